// Lock order: the device-list lock alone, around the read of the switch; the
// request methods it calls take their own locks outside it.
#include "context/internal/player_check_task.h"

#include <cstring>

#include "context/ipc_app_context.h"
#include "util/bounded_copy.h"
#include "util/secret_wipe.h"

namespace {
constexpr int32_t kReadSwitch = 0;
constexpr int32_t kCheckUser = 1;
}  // namespace

// A null user or password becomes an empty string, so both buffers hold a terminated text before
// any step runs.
IPCAppAuthenticateForPlayerTask::IPCAppAuthenticateForPlayerTask(int32_t* id_out, IPCAppContext* context,
                                                                 IPCDevice* device, int32_t list_kind, const char* user,
                                                                 const char* password, int32_t session_reset,
                                                                 int32_t event_id)
    : HostedTask(id_out, context, device, list_kind), session_reset_(session_reset), event_id_(event_id) {
  str_copy_field(user_, user != nullptr ? user : "");
  str_copy_field(password_, password != nullptr ? password : "");
  SetResultQueue(context->GetAppOutQueue(1));
}

// The credentials stay in the task for its whole life because the second step needs them; they are
// wiped here, when it ends.
IPCAppAuthenticateForPlayerTask::~IPCAppAuthenticateForPlayerTask() {
  secret_wipe(user_, sizeof user_);
  secret_wipe(password_, sizeof password_);
}

int32_t IPCAppAuthenticateForPlayerTask::SendRequest(int32_t step) {
  const IPCDeviceKey key{device_id_, list_kind_, -1};
  // Step 0 asks the device for its encryption switch; any other step sends the stored credentials.
  const int r = step == kReadSwitch
                    ? host_->GetEncryptSwitch(&sub_request_id_, &key, 1, event_id_)
                    : host_->CheckUserInfo(&sub_request_id_, &key, user_, password_, 1, session_reset_, event_id_);
  if (r != 0) {
    // Nothing was started: the task ends with the method's result.
    sub_request_id_ = kCommIdNotSent;
    result_ = r;
    GoToStep(-1);
  }
  // The request id travels through sub_request_id_, not the return value, so a started request
  // returns the same as a failed one.
  return kCommIdNotSent;
}

void IPCAppAuthenticateForPlayerTask::OnResponse(int32_t step) {
  // Only a switch read that succeeded goes on; a failed read or the answer to the user check ends
  // the task here.
  if (step != kReadSwitch || result_ != 0) {
    GoToStep(-1);
    return;
  }
  const int on = WithDevice([](IPCDevice* device, HVWCOMMHLIPC*) { return device->GetMediaEncryptSwitch(); });
  // A switch of 1 leads to the user check, while 0 or a negative value ends the task without one.
  GoToStep(on > 0 ? kCheckUser : -1);
}
