// The cloud's word on a refused user check, kept on the device record.
#include "devicemodel/device.h"

#include "util/bounded_copy.h"

void IPCDevice::SetLoginSecLeft(const char* text) { str_copy_field(login_sec_left_, text != nullptr ? text : ""); }
