// The handler tasks of the cloud session: log in, log out, switch the account and
// check a password. Each runs once on
// the handler thread and leaves its outcome on the result queue under its task
// id (the login's messages are posted by the host's login itself). Passwords are
// wiped from the task as soon as the login has run; tokens never pass through it.
#pragma once
#include <cstdint>

#include "cloudtasks/cloud_task_host.h"
#include "tasks/handler_task_bases.h"

enum {
  kLoginAccountLen = 65,
  kLoginPasswordLen = 64,
};

class IPCAPPCLOUDLOGINTASK : public CloudTask<IPCBaseHandlerTask> {
 public:
  IPCAPPCLOUDLOGINTASK(int32_t* id_out, CloudTaskHost* host);
  ~IPCAPPCLOUDLOGINTASK() override;
  // Options A to D as the request method takes them (B: load the device list
  // afterwards; C: results on internal-appout). 0, or -1 (nothing kept) for a
  // null text or one that does not fit its field.
  int SetLogin(const char* user, const char* password, int32_t a, int32_t b, int32_t c, int32_t d);
  // What the host's login returns: 0, or -1 when it could not post its result.
  int Run() override;

 private:
  char user_[kLoginAccountLen] = {};
  char password_[kLoginPasswordLen] = {};
  int32_t options_[4] = {};
};

class IPCAPPCLOUDLOGOUTTASK : public CloudTask<IPCBaseHandlerTask> {
 public:
  IPCAPPCLOUDLOGOUTTASK(int32_t* id_out, CloudTaskHost* host);
  // Posts the logout's result with texts 22, 23 and 24.
  int Run() override;
};
