// IPCDevice: the text fields of a VMS device row.
#include "devicemodel/device.h"

#include "util/bounded_copy.h"

namespace {

constexpr size_t kVmsNameChars = 12;  // the row's name text is 12 characters

}  // namespace

void IPCDevice::SetVmsName(const char* t) {
  // The 13-byte buffer limits the name to 12 bytes plus the terminator before it reaches the
  // record, so a 15-byte text keeps its first 12.
  char name[kVmsNameChars + 1] = {};
  str_copy_field(name, t != nullptr ? t : "");
  str_copy_field(base_.VmsName, name);
}

void IPCDevice::SetSiteUtc(const char* t) { str_copy_field(base_.VmsSite, t != nullptr ? t : ""); }

void IPCDevice::SetChannelName(const char* t) { str_copy_field(base_.VmsRowText, t != nullptr ? t : ""); }

// Both addresses are replaced on each call: a null one is stored as empty text, not left as it
// was.
void IPCDevice::SetRelayUrls(const char* http_url, const char* https_url) {
  str_copy_field(base_.RelayHttpUrl, http_url != nullptr ? http_url : "");
  str_copy_field(base_.RelayHttpsUrl, https_url != nullptr ? https_url : "");
}

void IPCDevice::SetSecondCloudAddress(const char* t) { str_copy_field(base_.AppServerUrl2, t != nullptr ? t : ""); }
