// Readers of the replies to the device's do-actions: the wait time a reboot,
// reset or firmware download announces, and the user id.
#include "devicemodel/hvwcommhlipc.h"

#include "devicereaders/ipc_reply.h"

int HVWCOMMHLIPC::OnGetWaitTime(int32_t comm_id, int32_t* seconds) {
  if (seconds == nullptr) return -1;
  IpcReply r(this, comm_id);
  if (r.Int("wait_time", seconds) == 0) return 0;
  // Some firmware spells the key so.
  return r.Int("wati_time", seconds);
}

int HVWCOMMHLIPC::OnGetUserId(int32_t comm_id, int32_t* user_id) {
  if (user_id == nullptr) return -1;
  return IpcReply(this, comm_id).Int("user_id", user_id);
}
