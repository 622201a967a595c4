// The cloud account's own handler tasks beyond log-in and log-out: change and
// reset the password, sign up, verify a password and switch the account. Each
// runs once on the handler thread and posts its message(s) under its task id
// (the progress codes 101, 102 and 103 before a follow-up); the passwords are
// wiped from the task once sent.
#pragma once
#include <cstdint>

#include "cloudtasks/cloud_session_tasks.h"
#include "cloudtasks/cloud_task_host.h"
#include "tasks/handler_task_bases.h"

enum class AccountChange { kModifyPassword, kRegister, kResetPassword, kVerifyPassword, kSwitchAccount };

enum {
  kAccountSignedUp = 101,
  kAccountPasswordChanged = 102,
  kAccountPasswordReset = 103,
  kSignUpOffset = 200,
  kOldPasswordWrong = -20601,
};

class IPCAppCloudAccountChangeTask : public CloudTask<IPCBaseHandlerTask> {
 public:
  // account, password (old one for a change, new one for a reset), second text
  // (new password, or the verification code), country code, the follow-up flag.
  IPCAppCloudAccountChangeTask(int32_t* id_out, CloudTaskHost* host, AccountChange kind, const char* account,
                               const char* password, const char* second, const char* country, int32_t flag);
  ~IPCAppCloudAccountChangeTask() override;
  int Run() override;

 private:
  // Sends the kind's request and waits (bounded); the result.
  int SendAndWait();
  int RunModify();
  int RunRegister();
  int RunReset();

  AccountChange kind_;
  char account_[kLoginAccountLen] = {};
  char password_[kLoginPasswordLen] = {};
  char second_[kLoginPasswordLen] = {};
  char country_[kLoginPasswordLen] = {};
  int32_t flag_ = 0;
};

// The password change of the signed-in account: old password, then the new one.
class IPCAPPCLOUDMODIFYPWDTASK : public IPCAppCloudAccountChangeTask {
 public:
  IPCAPPCLOUDMODIFYPWDTASK(int32_t* id_out, CloudTaskHost* host, const char* account, const char* old_password,
                           const char* new_password, int32_t flag)
      : IPCAppCloudAccountChangeTask(id_out, host, AccountChange::kModifyPassword, account, old_password, new_password,
                                     nullptr, flag) {}
};

// -1 (no task) for a missing text or one longer than its field (account 64,
// the others 63 characters); else create and post to the handler thread.
int PostAccountChange(CloudTaskHost* host, int32_t* id_out, AccountChange kind, const char* account,
                      const char* password, const char* second, const char* country, int32_t flag);
