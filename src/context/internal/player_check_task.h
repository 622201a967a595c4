// The check before a device's video is played: the media-encryption switch is
// read first (a handler task, result on internal-appout); only when it is on
// are the user's credentials checked (CheckUserInfo). Executor thread; it
// reaches the context's request methods, so it lives beside the context.
// The credentials are wiped when the task ends; they are never logged.
#pragma once
#include <cstdint>

#include "devicetasks/executor_device_task.h"
#include "tasks/hosted_task.h"

class IPCAppContext;

class IPCAppAuthenticateForPlayerTask : public HostedTask<IPCAppContext, IPCAppExecutorDevTask> {
 public:
  // user and password must fit 64 characters (the request method checks).
  IPCAppAuthenticateForPlayerTask(int32_t* id_out, IPCAppContext* context, IPCDevice* device, int32_t list_kind,
                                  const char* user, const char* password, int32_t session_reset, int32_t event_id);
  ~IPCAppAuthenticateForPlayerTask() override;

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  // An expired session in a sub-result does not mark the device offline.
  void OnSessionError() override {}

 private:
  char user_[65] = {};
  char password_[65] = {};
  int32_t session_reset_;
  int32_t event_id_;
};
