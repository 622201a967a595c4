/*
 * Checks, builds and runs the account helper requests and the feedback upload. The Post functions
 * test the text lengths first, then create a task that keeps its own copies of the texts and hand
 * it to the host. When the task runs, it passes those copies to the cloud object together with the
 * host's reply queue. One class serves the account kinds: the kind picks the message texts and
 * limits, the cloud call and the form of the report. Both tables here are indexed by the value of
 * AccountOp, so their rows must stay in step with that enum.
 */
#include "cloudtasks/account_command_tasks.h"

#include <cstring>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/internal/default_cloud_comm.h"
#include "devicemodel/device_list_context.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// One row per kind. A limit counts the terminating zero, so 65 admits 64 characters. No limit may
// exceed kAccountTextFieldLen (288), the size of the task's fields, or a text could pass the check
// and still not fit whole.
struct OpInfo {
  int32_t ok, fail, timeout;
  size_t a, b, c;  // field limits (0: not taken)
};

// Texts and field sizes of each kind, in AccountOp order.
constexpr OpInfo kOps[] = {
    {kMsgSendCodeOk, kMsgSendCodeFailed, kMsgSendCodeTimeout, 65, 0, 0},
    {kMsgCheckCodeOk, kMsgCheckCodeFailed, kMsgCheckCodeTimeout, 288, 288, 0},
    {kMsgGetCodeOk, kMsgGetCodeFailed, kMsgGetCodeTimeout, 65, 0, 0},
    {kMsgCheckCodeOk, kMsgCheckCodeFailed, kMsgCheckCodeTimeout, 65, 64, 0},
    {kMsgGetCodeOk, kMsgGetCodeFailed, kMsgGetCodeTimeout, 0, 0, 0},
    {kMsgSuccess, kMsgFailed, kMsgTimeout, 256, 256, 256},
    {kMsgSuccess, kMsgFailed, kMsgTimeout, 65, 0, 0},
    {kMsgSuccess, kMsgFailed, kMsgTimeout, 65, 0, 0},
    {kMsgAccountStatusOk, kMsgAccountStatusNetwork, kMsgAccountStatusTimeout, 65, 0, 0},
};

// The enum value is the row number: kCheckResetCode is 3 and gets the fourth row, with limits 65,
// 64 and 0. The kind must be one of the enumerators.
const OpInfo& Info(AccountOp op) { return kOps[static_cast<int>(op)]; }

// A limit of 0 accepts whatever the caller passes, null included, because that kind ignores the
// argument. With any other limit a null text is refused.
bool FitsOrUnused(const char* text, size_t field) {
  return field == 0 || (text != nullptr && std::strlen(text) < field);
}

// Unlike FitsOrUnused, this lets null through, since a feedback text may be left out.
bool Fits(const char* text, size_t field) { return text == nullptr || std::strlen(text) < field; }

}  // namespace

void IPCAppCloudAccountCommandTask::FieldLimits(AccountOp op, size_t* a, size_t* b, size_t* c) {
  *a = Info(op).a;
  *b = Info(op).b;
  *c = Info(op).c;
}

IPCAppCloudAccountCommandTask::IPCAppCloudAccountCommandTask(int32_t* id_out, CloudTaskHost* host, AccountOp op,
                                                             const char* a, const char* b, const char* c,
                                                             const char* app_id, const char* terminal_id)
    : HostedTask(id_out, host), op_(op) {
  // The texts are copied because the task runs later on the handler thread, when the caller's
  // strings may be gone. A null argument leaves its field as the empty string.
  if (a != nullptr) str_copy_field(a_, a);
  if (b != nullptr) str_copy_field(b_, b);
  if (c != nullptr) str_copy_field(c_, c);
  if (app_id != nullptr) str_copy_field(app_id_, app_id);
  if (terminal_id != nullptr) str_copy_field(terminal_id_, terminal_id);
  SetTexts(Info(op).ok, Info(op).fail, Info(op).timeout);
}

int32_t IPCAppCloudAccountCommandTask::SendRequest() {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  if (cloud == nullptr) return HV_RESULT_FAILED;
  msgq* q = host_->ReplyQueue();
  // The texts used here must match the limits in kOps: kSendModifyDevPwdCode has three zeros and
  // sends none, and only kResetDeviceLocalPwdCode sends c_. The app and terminal ids go out only
  // with the two kinds that send a sign-up or reset code.
  switch (op_) {
    case AccountOp::kSendRegisterCode:
      return cloud->GetRegVeriCode(a_, app_id_, terminal_id_, q);
    case AccountOp::kCheckRegisterCode:
      return cloud->CheckRegVeriCode(a_, b_, q);
    case AccountOp::kSendResetCode:
      return cloud->GetResetPasswordVeriCode(a_, app_id_, terminal_id_, q);
    case AccountOp::kCheckResetCode:
      return cloud->CheckResetPasswordVeriCode(a_, b_, q);
    case AccountOp::kSendModifyDevPwdCode:
      return cloud->GetSpecDevConfVC(q);
    case AccountOp::kResetDeviceLocalPwdCode:
      return cloud->GetResetDeviceLocalPwdVC(a_, b_, c_, q);
    case AccountOp::kResetPasswordEmail:
      return cloud->GetResetPasswordEmail(a_, q);
    case AccountOp::kResendEmail:
      return cloud->ResendRegEmail(a_, q);
    case AccountOp::kAccountStatus:
      return cloud->GetCloudAccountStatus(a_, q);
  }
  // Reached only for a value outside the enumerators, as each case above returns.
  return HV_RESULT_FAILED;
}

void IPCAppCloudAccountCommandTask::OnResponse() {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  // These are the same two kinds for which Report passes on cloud_ip_, so the two conditions must
  // change together.
  if (op_ == AccountOp::kSendRegisterCode || op_ == AccountOp::kCheckRegisterCode) FetchCloudIP(cloud, comm_id_);
  if (op_ == AccountOp::kAccountStatus) {
    // Cleared first, so a failed request reports status 0 and not a value left from before.
    status_ = 0;
    if (result_ == 0 && cloud != nullptr) cloud->OnGetCloudAccountStatus(comm_id_, &status_);
  }
}

void IPCAppCloudAccountCommandTask::Report() {
  // Only the sign-up code kinds and the account status need extra values in their message; the
  // remaining kinds use the base class report.
  switch (op_) {
    case AccountOp::kSendRegisterCode:
    case AccountOp::kCheckRegisterCode:
      PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindText, 0xFFFFFFFFu, -1, cloud_ip_);
      return;
    case AccountOp::kAccountStatus: {
      // The 64-bit value tells the caller how the name reads (e-mail or phone).
      HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
      // Stays -1 when there is no cloud object. The check looks only at the name, so it is made
      // whatever the result of the status request was.
      const int check = cloud != nullptr ? cloud->CheckValue(a_, "cloudUserName", "login", nullptr, 0) : -1;
      PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindBoth, static_cast<uint32_t>(status_), check,
                        nullptr);
      return;
    }
    default:
      IPCBaseCloudCommandTask::Report();
  }
}

// ---------------------------------------------------------------- feedback

IPCAPPCLOUDUPLOADFEEDBACKTASK::IPCAPPCLOUDUPLOADFEEDBACKTASK(int32_t* id_out, CloudTaskHost* host, const char* app_name,
                                                             const char* message, const char* platform,
                                                             const char* platform_version, const char* app_version,
                                                             const char* phone)
    : HostedTask(id_out, host) {
  // The two arrays run in parallel: entry i of texts goes to entry i of fields, so both must keep
  // the same order. The loop uses one size for them all, which holds only while each of these
  // fields is kFeedbackShortLen long.
  const char* const texts[] = {app_name, platform, platform_version, app_version, phone};
  char* const fields[] = {app_name_, platform_, platform_version_, app_version_, phone_};
  for (int i = 0; i < 5; ++i) {
    if (texts[i] != nullptr) str_copy_bounded(fields[i], kFeedbackShortLen, texts[i]);
  }
  if (message != nullptr) str_copy_field(message_, message);
  SetTexts(kMsgSendFeedbackOk, kMsgSendFeedbackNetwork, kMsgSendFeedbackTimeout);
}

int32_t IPCAPPCLOUDUPLOADFEEDBACKTASK::SendRequest() {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  if (cloud == nullptr) return HV_RESULT_FAILED;
  char model[256] = {};
  char hardware[256] = {};
  IPCDEVICELIST own;
  // The device details are filled in only when the copy returns exactly 1. With no device or with
  // several there is no single model to name, and both texts go out empty.
  if (host_->CopyOwnDevices(&own, 0, 0) == 1 && own.get(0) != nullptr) {
    str_copy_field(model, own.get(0)->GetDevModel());
    str_copy_field(hardware, own.get(0)->GetHardwareVersion());
  }
  // Turns an empty field into null, so an optional text the caller left out and one passed as ""
  // reach the cloud call alike.
  auto opt = [](const char* t) { return t[0] != '\0' ? t : nullptr; };
  return cloud->UploadFeedback(app_name_, message_, model, hardware, "", opt(phone_), opt(platform_),
                               opt(platform_version_), opt(app_version_), host_->ReplyQueue());
}

// ---------------------------------------------------------------- request helpers

namespace {

// Gives the constructors of the named tasks one common function type, which lets a plain table of
// pointers choose the class at run time.
template <class Task>
IPCAppCloudAccountCommandTask* MakeAccountTask(int32_t* id_out, CloudTaskHost* host, const char* a, const char* b,
                                               const char* c, const char* app_id, const char* terminal_id) {
  return new Task(id_out, host, a, b, c, app_id, terminal_id);
}

using AccountTaskMaker = IPCAppCloudAccountCommandTask* (*)(int32_t*, CloudTaskHost*, const char*, const char*,
                                                            const char*, const char*, const char*);

// The named task of each kind, in AccountOp order.
constexpr AccountTaskMaker kAccountTaskMakers[] = {
    MakeAccountTask<IPCAPPCLOUDSENDREGISTERVERIFYCODETASK>,     MakeAccountTask<IPCAPPCLOUDCHECKREGISTERVERIFYCODETASK>,
    MakeAccountTask<IPCAPPCLOUDSENDRESETPWDVERIFYCODETASK>,     MakeAccountTask<IPCAPPCLOUDCHECKRESETPWDVERIFYCODETASK>,
    MakeAccountTask<IPCAppCloudSendModifyDevPwdVerifyCodeTask>, MakeAccountTask<IPCAPPCLOUDGETRESETDEVICELOCALPWDVC>,
    MakeAccountTask<IPCAPPCLOUDGETRESETPASSWORDEMAILTASK>,      MakeAccountTask<IPCAPPCLOUDRESENDEMAILTASK>,
    MakeAccountTask<IPCAPPCLOUDGETACCOUNTSTATUSTASK>,
};

}  // namespace

IPCAppCloudAccountCommandTask* NewAccountCommandTask(int32_t* id_out, CloudTaskHost* host, AccountOp op, const char* a,
                                                     const char* b, const char* c, const char* app_id,
                                                     const char* terminal_id) {
  const auto index = static_cast<size_t>(op);
  if (index >= sizeof kAccountTaskMakers / sizeof kAccountTaskMakers[0]) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandlerCloud:: unknown account request kind %d\n",
                 static_cast<int>(op));
    return nullptr;
  }
  return kAccountTaskMakers[index](id_out, host, a, b, c, app_id, terminal_id);
}

int PostAccountCommand(CloudTaskHost* host, int32_t* id_out, AccountOp op, const char* a, const char* b, const char* c,
                       const char* app_id, const char* terminal_id) {
  const OpInfo& info = Info(op);
  // The lengths are tested before a task exists, so a refused request posts nothing. For
  // kCheckResetCode, for example, a code of 63 characters passes and one of 64 is refused, while c
  // may be null.
  if (host == nullptr || !FitsOrUnused(a, info.a) || !FitsOrUnused(b, info.b) || !FitsOrUnused(c, info.c)) {
    return HV_RESULT_FAILED;
  }
  IPCAppCloudAccountCommandTask* task = NewAccountCommandTask(id_out, host, op, a, b, c, app_id, terminal_id);
  return task != nullptr ? host->PostTask(task, 0) : HV_RESULT_FAILED;
}

int PostUploadFeedback(CloudTaskHost* host, int32_t* id_out, const char* app_name, const char* message,
                       const char* platform, const char* platform_version, const char* app_version, const char* phone) {
  // Only the application name and the message are required. The short texts may have up to 31
  // characters and the message up to 1023.
  if (host == nullptr || app_name == nullptr || message == nullptr || !Fits(app_name, kFeedbackShortLen) ||
      !Fits(message, kFeedbackMessageLen) || !Fits(platform, kFeedbackShortLen) ||
      !Fits(platform_version, kFeedbackShortLen) || !Fits(app_version, kFeedbackShortLen) ||
      !Fits(phone, kFeedbackShortLen)) {
    return HV_RESULT_FAILED;
  }
  return host->PostTask(new IPCAPPCLOUDUPLOADFEEDBACKTASK(id_out, host, app_name, message, platform, platform_version,
                                                          app_version, phone),
                        0);
}
