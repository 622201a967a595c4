/*
 * Waits for a device's reply and ends early once the device leaves its list. The queue is
 * registered for wake-ups before the wait and unregistered with the same pair after it, whatever
 * the outcome.
 */
#include "tasks/device_reply_wait.h"

#include "devicemodel/device_access.h"
#include "devicemodel/device_list_watch.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

void WakeReplyWaiters(void* queue) { msgq_wake(static_cast<msgq*>(queue)); }

}  // namespace

int WaitForDeviceReply(int32_t* error_code, int32_t comm_id, int looks, HVMESSAGE* out, msgq* replies,
                       const IPCWaitEnd& left) {
  device_left_lists_watch(&WakeReplyWaiters, replies);
  const int r = IPCUtils::WaitForResultCodeUntil(error_code, static_cast<uint32_t>(comm_id), looks, out, replies, left);
  device_left_lists_unwatch(&WakeReplyWaiters, replies);
  // Only 1 means that left() ended the wait; other results pass through unchanged.
  if (r != 1) return r;
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: the device left the list while its reply %d was awaited\n",
               static_cast<int>(comm_id));
  return HV_RESULT_CANCELLED;
}

IPCWaitEnd DeviceKeyLeft(IPCDeviceListContext* list, const IPCDeviceKey& key) {
  // The key is captured by value, but the list by pointer, so the list must outlive the test. A
  // null list counts as left.
  return [list, key] { return list == nullptr || !IPCDeviceAccess::ByKey(list, key); };
}
