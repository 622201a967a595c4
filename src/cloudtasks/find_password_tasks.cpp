/*
 * Serves five account operations with one task class, where op_ selects the message texts, the
 * request sent and the form of the report. PostFindPassword checks the texts an operation needs
 * before it creates the task, and the constructor copies them into the task's own fields.
 * SendRequest then passes them on together with time_stamp_, for which ReadServerTimeStamp reads
 * the server's value out of a reply.
 */
#include "cloudtasks/find_password_tasks.h"

#include <cstring>

#include "cloudapi/hvwcommhlipcfindpwd.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

struct OpInfo {
  const char* log;
  int32_t ok, fail, timeout;
};

// Info uses the operation's number as the index, so the rows must stand in the order of the
// FindPwdOp values, and a new operation needs its row at its own number.
constexpr OpInfo kOps[] = {
    {"IPCAppHandlerService:: Send FindPwdRequestReset\n", kMsgFindPasswordOk, kMsgFindPasswordFailed,
     kMsgFindPasswordTimeout},
    {"IPCAppHandlerService:: Send FindPwdSendSMS\n", kMsgFindPasswordCodeOk, kMsgFindPasswordCodeFailed,
     kMsgFindPasswordCodeTimeout},
    {"IPCAppHandlerService:: Send FindPwdVerify\n", kMsgFindPasswordVerifyOk, kMsgFindPasswordVerifyFailed,
     kMsgFindPasswordVerifyTimeout},
    {"IPCAppHandlerService:: Send FindPwdRegister\n", kMsgRegisterAccountOk, kMsgRegisterAccountFailed,
     kMsgRegisterAccountTimeout},
    {"IPCAppHandlerService:: Send FindResetPassword\n", kMsgRecoverPasswordOk, kMsgRecoverPasswordFailed,
     kMsgRecoverPasswordTimeout},
};

const OpInfo& Info(FindPwdOp op) { return kOps[static_cast<int>(op)]; }

HVWCOMMHLIPCFINDPWD* FindPwdComm(TaskHost* host) {
  // Gives null both for a missing comm and for one of another type, so callers test the result.
  return dynamic_cast<HVWCOMMHLIPCFINDPWD*>(host->GetComm(kCommFindPwd));
}

// Null does not fit, which makes every text checked with this a required one.
bool Fits(const char* text, size_t max_chars) { return text != nullptr && std::strlen(text) <= max_chars; }

}  // namespace

IPCAppFindPasswordTask::IPCAppFindPasswordTask(int32_t* id_out, CloudTaskHost* host, FindPwdOp op, const char* a,
                                               const char* b, const char* c, const char* d, const char* e)
    : HostedTask(id_out, host), op_(op) {
  if (a != nullptr) str_copy_field(phone_, a);
  // The second text always lands in code_, whatever the operation; for kRegister SendRequest sends
  // it as uName.
  if (b != nullptr) str_copy_field(code_, b);
  if (c != nullptr) str_copy_field(company_, c);
  if (d != nullptr) str_copy_field(address_, d);
  if (e != nullptr) str_copy_field(type_, e);
  SetTexts(Info(op).ok, Info(op).fail, Info(op).timeout);
}

int32_t IPCAppFindPasswordTask::SendRequest() {
  hvwlog_print(kLogModule, HVLOG_INFO, "%s", Info(op_).log);
  HVWCOMMHLIPCFINDPWD* fp = FindPwdComm(host_);
  if (fp == nullptr) return HV_RESULT_FAILED;
  msgq* q = host_->ReplyQueue();
  switch (op_) {
    case FindPwdOp::kRequestReset:
      return fp->RequestReset(phone_, time_stamp_, q);
    case FindPwdOp::kSendCode:
      return fp->SendSMS(phone_, time_stamp_, q);
    case FindPwdOp::kVerify:
      return fp->Verify(phone_, code_, time_stamp_, q);
    case FindPwdOp::kResetPassword:
      return fp->ResetPass(phone_, code_, time_stamp_, q);
    case FindPwdOp::kRegister: {
      HvWFindPwdRegister_s info;
      str_copy_field(info.uPhone, phone_);
      str_copy_field(info.uName, code_);
      str_copy_field(info.uCompany, company_);
      str_copy_field(info.uAddress, address_);
      str_copy_field(info.uType, type_);
      return fp->Register(&info, time_stamp_, q);
    }
  }
  return HV_RESULT_FAILED;
}

int IPCAppFindPasswordTask::ReadServerTimeStamp(int32_t comm_id, char* out, size_t cap) {
  HVWCOMMHLIPCFINDPWD* fp = FindPwdComm(host_);
  if (fp == nullptr || comm_id <= 0) return -1;
  char stamp[HVWCOMMHLIPCFINDPWD::kTimespanLen] = {};
  // An empty stamp counts as a failure even when the read succeeded, and out is then left
  // untouched.
  if (fp->OnGetTimespan(stamp, sizeof stamp, comm_id) != 0 || stamp[0] == '\0') return -1;
  return str_copy_bounded(out, cap, stamp) == 0 ? 0 : -1;
}

void IPCAppFindPasswordTask::Report() {
  // This operation reports the request id as a value with its result; the others use the base
  // class's report.
  if (op_ == FindPwdOp::kResetPassword) {
    PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValue, static_cast<uint32_t>(comm_id_), -1,
                      nullptr);
    return;
  }
  IPCBaseHandlerTask::Report();
}

int PostFindPassword(CloudTaskHost* host, int32_t* id_out, FindPwdOp op, const char* a, const char* b, const char* c,
                     const char* d, const char* e) {
  if (host == nullptr || !Fits(a, kFindPwdPhoneMax)) return HV_RESULT_FAILED;
  switch (op) {
    case FindPwdOp::kVerify:
    case FindPwdOp::kResetPassword:
      // One less than the field size leaves room for the terminator, so an accepted text is never
      // cut by the copy.
      if (!Fits(b, kFindPwdCodeLen - 1)) return HV_RESULT_FAILED;
      break;
    case FindPwdOp::kRegister:
      if (!Fits(b, kFindPwdTextLen - 1) || !Fits(c, kFindPwdTextLen - 1) || !Fits(d, kFindPwdTextLen - 1) ||
          !Fits(e, kFindPwdTextLen - 1)) {
        return HV_RESULT_FAILED;
      }
      break;
    // The remaining operations send only the first text, so the others are not checked.
    default:
      break;
  }
  return host->PostTask(new IPCAppFindPasswordTask(id_out, host, op, a, b, c, d, e), 0);
}
