// The one wait for a reply that only a listed device gives. A device that
// leaves its list answers nothing more (its request object goes with the
// record), so such a wait must not sit out its whole limit: while it lasts,
// every record leaving a list wakes it (a removal posts nothing to the reply
// queue), and the caller's own test says whether its device is the one that
// went. Waits for a cloud reply have no device and use IPCUtils directly.
#pragma once
#include <cstdint>

#include "devicemodel/device.h"
#include "platform/result.h"
#include "tasks/sdk_utils.h"

class IPCDeviceListContext;

// As IPCUtils::WaitForResultCode (looks as its tries, the record into out when
// out is given), but once left() says the device left its list the wait ends
// at once with -13 and error code 0, logged; a reply already queued is taken
// first. left runs on the waiting thread and may take the device-list lock.
int WaitForDeviceReply(int32_t* error_code, int32_t comm_id, int looks, HVMESSAGE* out, msgq* replies,
                       const IPCWaitEnd& left);

// The test of a wait on the device a key found: true once the key finds no
// device listed in its list kind. Takes the device-list lock.
IPCWaitEnd DeviceKeyLeft(IPCDeviceListContext* list, const IPCDeviceKey& key);
