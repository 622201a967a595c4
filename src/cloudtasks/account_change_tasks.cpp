/*
 * Carries out one account operation, such as a password change, a registration or an account
 * switch, as a task on the cloud host. PostAccountChange checks the inputs and queues the task,
 * and Run picks the path by kind. Modify, register and reset share SendAndWait, which leaves the
 * outcome in result_ and error_code_ for their own methods to turn into text and post. After a
 * success with flag_ set, modify goes on to a logout and reset to a login, so the password has to
 * last until then in the reset case.
 */
#include "cloudtasks/account_change_tasks.h"

#include <cstring>

#include "cloudapi/hvwcommhlcloud.h"
#include "util/secret_wipe.h"
#include "cloudtasks/internal/default_cloud_comm.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int kReplyLooks = 15000;

// Strictly less leaves room for the terminator: an 8-byte field takes 7 characters. Null does not
// fit, so callers need no separate test.
bool Fits(const char* text, size_t field) { return text != nullptr && std::strlen(text) < field; }

}  // namespace

IPCAppCloudAccountChangeTask::IPCAppCloudAccountChangeTask(int32_t* id_out, CloudTaskHost* host, AccountChange kind,
                                                           const char* account, const char* password,
                                                           const char* second, const char* country, int32_t flag)
    : HostedTask(id_out, host), kind_(kind), flag_(flag) {
  if (account != nullptr) str_copy_field(account_, account);
  if (password != nullptr) str_copy_field(password_, password);
  if (second != nullptr) str_copy_field(second_, second);
  if (country != nullptr) str_copy_field(country_, country);
}

// Covers the ways out that wipe nothing themselves, such as a task deleted before Run.
IPCAppCloudAccountChangeTask::~IPCAppCloudAccountChangeTask() {
  secret_wipe(password_, sizeof password_);
  secret_wipe(second_, sizeof second_);
}

// The callers ignore the return value and work from result_, error_code_ and comm_id_, so these
// must be set on both ways out.
int IPCAppCloudAccountChangeTask::SendAndWait() {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  msgq* q = host_->ReplyQueue();
  const char* failure = "IPCAppHandlerCloud:: Failed to set password\n";
  // Preset so that a missing cloud object reaches the check below without a comm id from a
  // request.
  comm_id_ = HV_RESULT_FAILED;
  if (cloud != nullptr) {
    switch (kind_) {
      case AccountChange::kModifyPassword:
        failure = "IPCAppHandlerCloud:: Failed to ModifyCloudPassword cloud\n";
        comm_id_ = cloud->ModifyCloudPassword(account_, password_, second_, q);
        break;
      case AccountChange::kRegister:
        failure = "IPCAppHandlerCloud:: Failed to Register\n";
        comm_id_ = cloud->Register(account_, password_, country_, q);
        break;
      default:
        comm_id_ = cloud->ResetCloudPassword(account_, password_, second_, q);
        break;
    }
  }
  // The request holds its own copy of the old password and the code.
  if (kind_ != AccountChange::kResetPassword) secret_wipe(password_, sizeof password_);
  secret_wipe(second_, sizeof second_);
  // Cleared ahead of the early return, so a request that was not sent is not reported with an
  // older code.
  error_code_ = 0;
  if (comm_id_ <= 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "%s", failure);
    result_ = HV_RESULT_FAILED;
    return result_;
  }
  result_ = IPCUtils::WaitForResultCode(&error_code_, static_cast<uint32_t>(comm_id_), kReplyLooks, nullptr, q);
  return result_;
}

int IPCAppCloudAccountChangeTask::RunModify() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppHandlerCloud:: HandleModifyCloudPassword\n");
  SendAndWait();
  char text[kResultTextLen] = {};
  host_->GetResultMessage(text, result_, error_code_, kMsgAccountChangePasswordOk, kMsgAccountChangePasswordFailed,
                          kMsgAccountChangePasswordTimeout, 0);
  // Comes after GetResultMessage so that the specific text replaces the general failure text.
  if (error_code_ == kOldPasswordWrong) str_copy_field(text, IPCUtils::MessageText(kMsgOldPasswordWrong));
  if (flag_ == 0 || result_ != 0) return PostResult(text, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
  // PostResult is not handed the result, so result_ is set before each post: first the progress
  // code, then what CloudLogout returned. If the progress post fails, the method ends with -1 and
  // no logout is made.
  result_ = kAccountPasswordChanged;
  if (PostResult(text, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr) != 0) return -1;
  result_ = host_->CloudLogout(error_code_, text);
  return PostResult(text, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}

int IPCAppCloudAccountChangeTask::RunRegister() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppHandlerCloud:: HandleRegister\n");
  SendAndWait();
  // Fetched before the post because cloud_ip_ goes out with it; this happens after a failed
  // request too.
  FetchCloudIP(DefaultCloudComm(host_), comm_id_);
  char text[kResultTextLen] = {};
  host_->GetResultMessage(text, result_, error_code_, kMsgSignUpOk, kMsgSignUpFailed, kMsgSignUpTimeout, 0);
  // The text above needed the raw result, so the mapping comes after it. Success with the flag set
  // becomes kAccountSignedUp; anything else is shifted, so success without the flag is posted as 0
  // - kSignUpOffset.
  result_ = flag_ != 0 && result_ == 0 ? kAccountSignedUp : result_ - kSignUpOffset;
  return PostResult(text, kResultKindText, 0xFFFFFFFFu, -1, cloud_ip_);
}

int IPCAppCloudAccountChangeTask::RunReset() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppHandlerCloud:: HandleCloudReqResetPassword\n");
  SendAndWait();
  // With no login to follow, the password has no further use and is wiped before the single result
  // is posted.
  if (flag_ == 0 || result_ != 0) {
    secret_wipe(password_, sizeof password_);
    return PostResultMessage(kMsgAccountSetPasswordOk, kMsgAccountSetPasswordFailed, kMsgAccountSetPasswordDisconnected,
                             kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
  }
  // The progress code carries the success text.
  char text[kResultTextLen] = {};
  // Zeros are passed for result and error because only a successful reset gets this far.
  host_->GetResultMessage(text, 0, 0, kMsgAccountSetPasswordOk, kMsgAccountSetPasswordFailed,
                          kMsgAccountSetPasswordDisconnected, 0);
  result_ = kAccountPasswordReset;
  if (PostResult(text, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr) != 0) {
    secret_wipe(password_, sizeof password_);
    return -1;
  }
  // Options as the login takes them: A 1, D 1, then B the flag and C 0.
  const int r = host_->CloudLogin(GetTaskId(), account_, password_, 1, 1, flag_, 0);
  secret_wipe(password_, sizeof password_);
  return r;
}

int IPCAppCloudAccountChangeTask::Run() {
  switch (kind_) {
    case AccountChange::kModifyPassword:
      return RunModify();
    case AccountChange::kRegister:
      return RunRegister();
    case AccountChange::kResetPassword:
      return RunReset();
    case AccountChange::kVerifyPassword: {
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppHandlerCloud:: Handle cloud pwd verify\n");
      // Verification does not use SendAndWait: the host makes the call and is given error_code_ to
      // fill, and the password is wiped before the result is posted.
      result_ = host_->VerifyCloudPassword(&error_code_, account_, password_, nullptr, 0);
      secret_wipe(password_, sizeof password_);
      char text[kResultTextLen] = {};
      host_->GetResultMessage(text, result_, error_code_, kMsgLoginOk, kMsgLoginFailed, kMsgLoginTimeout, 0);
      return PostResult(text, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
    }
    case AccountChange::kSwitchAccount: {
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppHandlerCloud:: Handle new account login\n");
      const int r = host_->SwitchLoginAccountAndReport(GetTaskId(), account_, password_);
      secret_wipe(password_, sizeof password_);
      return r;
    }
  }
  return -1;
}

// The checks come before the task is allocated. Over-long text is refused rather than cut, since a
// cut password would be a different one. Only modify and reset need second, and only register
// needs country; for other kinds they may be null, which the constructor skips.
int PostAccountChange(CloudTaskHost* host, int32_t* id_out, AccountChange kind, const char* account,
                      const char* password, const char* second, const char* country, int32_t flag) {
  if (host == nullptr || !Fits(account, kLoginAccountLen) || !Fits(password, kLoginPasswordLen)) {
    return HV_RESULT_FAILED;
  }
  const bool needs_second = kind == AccountChange::kModifyPassword || kind == AccountChange::kResetPassword;
  if ((needs_second && !Fits(second, kLoginPasswordLen)) ||
      (kind == AccountChange::kRegister && !Fits(country, kLoginPasswordLen))) {
    return HV_RESULT_FAILED;
  }
  // Modify has a task class of its own, whose constructor takes neither a kind nor a country.
  if (kind == AccountChange::kModifyPassword) {
    return host->PostTask(new IPCAPPCLOUDMODIFYPWDTASK(id_out, host, account, password, second, flag), 0);
  }
  return host->PostTask(new IPCAppCloudAccountChangeTask(id_out, host, kind, account, password, second, country, flag),
                        0);
}
