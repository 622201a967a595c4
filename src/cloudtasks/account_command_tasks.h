// The account helper tasks of the handler thread: verification codes for sign-up,
// password reset and the device password, the reset and sign-up e-mails, the
// account's status and the feedback upload. One frame sends the request of its
// kind and reports with the kind's texts.
#pragma once
#include <cstdint>

#include "cloudtasks/cloud_task_host.h"
#include "tasks/handler_task_bases.h"

enum class AccountOp {
  kSendRegisterCode,
  kCheckRegisterCode,
  kSendResetCode,
  kCheckResetCode,
  kSendModifyDevPwdCode,
  kResetDeviceLocalPwdCode,
  kResetPasswordEmail,
  kResendEmail,
  kAccountStatus,
};

enum {
  kAccountTextFieldLen = 288,
  kFeedbackShortLen = 32,
  kFeedbackMessageLen = 1024,
};

class IPCAppCloudAccountCommandTask : public CloudTask<IPCBaseCloudCommandTask> {
 public:
  // a, b, c: the kind's texts in its request's order (account, code; e-mail;
  // secret code, encrypted e-mail, locale); app_id and terminal_id for the
  // send-code kinds.
  IPCAppCloudAccountCommandTask(int32_t* id_out, CloudTaskHost* host, AccountOp op, const char* a, const char* b,
                                const char* c, const char* app_id, const char* terminal_id);
  int32_t GetStatus() const { return status_; }
  // The largest text (terminating zero included) each argument of the kind takes.
  static void FieldLimits(AccountOp op, size_t* a, size_t* b, size_t* c);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;
  void Report() override;

 private:
  AccountOp op_;
  char a_[kAccountTextFieldLen] = {};
  char b_[kAccountTextFieldLen] = {};
  char c_[kAccountTextFieldLen] = {};
  char app_id_[128] = {};
  char terminal_id_[128] = {};
  int32_t status_ = 0;
};

// Each account helper by its own name: the frame above with its kind fixed.
template <AccountOp kOp>
class IPCAppCloudAccountCommandTaskOf : public IPCAppCloudAccountCommandTask {
 public:
  IPCAppCloudAccountCommandTaskOf(int32_t* id_out, CloudTaskHost* host, const char* a, const char* b, const char* c,
                                  const char* app_id, const char* terminal_id)
      : IPCAppCloudAccountCommandTask(id_out, host, kOp, a, b, c, app_id, terminal_id) {}
};

// clang-format off
class IPCAPPCLOUDSENDREGISTERVERIFYCODETASK final : public IPCAppCloudAccountCommandTaskOf<AccountOp::kSendRegisterCode> { using IPCAppCloudAccountCommandTaskOf::IPCAppCloudAccountCommandTaskOf; };
class IPCAPPCLOUDCHECKREGISTERVERIFYCODETASK final : public IPCAppCloudAccountCommandTaskOf<AccountOp::kCheckRegisterCode> { using IPCAppCloudAccountCommandTaskOf::IPCAppCloudAccountCommandTaskOf; };
class IPCAPPCLOUDSENDRESETPWDVERIFYCODETASK final : public IPCAppCloudAccountCommandTaskOf<AccountOp::kSendResetCode> { using IPCAppCloudAccountCommandTaskOf::IPCAppCloudAccountCommandTaskOf; };
class IPCAPPCLOUDCHECKRESETPWDVERIFYCODETASK final : public IPCAppCloudAccountCommandTaskOf<AccountOp::kCheckResetCode> { using IPCAppCloudAccountCommandTaskOf::IPCAppCloudAccountCommandTaskOf; };
class IPCAppCloudSendModifyDevPwdVerifyCodeTask final : public IPCAppCloudAccountCommandTaskOf<AccountOp::kSendModifyDevPwdCode> { using IPCAppCloudAccountCommandTaskOf::IPCAppCloudAccountCommandTaskOf; };
class IPCAPPCLOUDGETRESETDEVICELOCALPWDVC final : public IPCAppCloudAccountCommandTaskOf<AccountOp::kResetDeviceLocalPwdCode> { using IPCAppCloudAccountCommandTaskOf::IPCAppCloudAccountCommandTaskOf; };
class IPCAPPCLOUDGETRESETPASSWORDEMAILTASK final : public IPCAppCloudAccountCommandTaskOf<AccountOp::kResetPasswordEmail> { using IPCAppCloudAccountCommandTaskOf::IPCAppCloudAccountCommandTaskOf; };
class IPCAPPCLOUDRESENDEMAILTASK final : public IPCAppCloudAccountCommandTaskOf<AccountOp::kResendEmail> { using IPCAppCloudAccountCommandTaskOf::IPCAppCloudAccountCommandTaskOf; };
class IPCAPPCLOUDGETACCOUNTSTATUSTASK final : public IPCAppCloudAccountCommandTaskOf<AccountOp::kAccountStatus> { using IPCAppCloudAccountCommandTaskOf::IPCAppCloudAccountCommandTaskOf; };
// clang-format on

// The named task of a kind; null for a value outside the kinds.
IPCAppCloudAccountCommandTask* NewAccountCommandTask(int32_t* id_out, CloudTaskHost* host, AccountOp op, const char* a,
                                                     const char* b, const char* c, const char* app_id,
                                                     const char* terminal_id);

class IPCAPPCLOUDUPLOADFEEDBACKTASK : public CloudTask<IPCBaseCloudCommandTask> {
 public:
  IPCAPPCLOUDUPLOADFEEDBACKTASK(int32_t* id_out, CloudTaskHost* host, const char* app_name, const char* message,
                                const char* platform, const char* platform_version, const char* app_version,
                                const char* phone);

 protected:
  // The model and hardware version of the account's one own cloud device (else empty).
  int32_t SendRequest() override;
  void OnResponse() override {}

 private:
  char app_name_[kFeedbackShortLen] = {};
  char message_[kFeedbackMessageLen] = {};
  char platform_[kFeedbackShortLen] = {};
  char platform_version_[kFeedbackShortLen] = {};
  char app_version_[kFeedbackShortLen] = {};
  char phone_[kFeedbackShortLen] = {};
};

// Request helpers: -1 (no task) for a text that is null or does not fit its
// field; else create and post to the handler thread.
int PostAccountCommand(CloudTaskHost* host, int32_t* id_out, AccountOp op, const char* a, const char* b, const char* c,
                       const char* app_id, const char* terminal_id);
int PostUploadFeedback(CloudTaskHost* host, int32_t* id_out, const char* app_name, const char* message,
                       const char* platform, const char* platform_version, const char* app_version, const char* phone);
