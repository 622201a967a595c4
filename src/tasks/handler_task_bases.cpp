/*
 * Carries one-shot tasks from a first check or device lookup through send and wait to a posted
 * result. A derived class supplies the request and the reader of its reply; the Run methods here
 * decide whether to send, send again or stop. They share comm_id_, result_ and error_code_: a send
 * sets the first, the wait fills the other two, and Report turns those into the message. Device
 * tasks add a lookup under the device-list lock, which has to succeed before anything is sent.
 */
#include "tasks/handler_task_bases.h"

#include <string.h>

#include "devicemodel/device_list_context.h"
#include "tasks/device_reply_wait.h"
#include "tasks/task_host.h"
#include "util/bounded_copy.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"
#include "util/secret_wipe.h"
#include "util/time_util.h"

namespace {

constexpr int32_t kReplyLooks = 15000;
// Either code makes a remote device task log in again, but MarkSessionLost reacts to this one
// alone.
constexpr int32_t kSessionExpired = -2500;
constexpr int32_t kSessionExpired2 = -40209;
constexpr int32_t kStampRefused = -5;
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

}  // namespace

// ---------------------------------------------------------------- IPCBaseHandlerTask

void IPCBaseHandlerTask::Report() {
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}

void IPCBaseHandlerTask::SetTexts(int32_t ok_id, int32_t fail_id, int32_t timeout_id) {
  ok_text_ = ok_id;
  fail_text_ = fail_id;
  timeout_text_ = timeout_id;
}

void IPCBaseHandlerTask::WaitCommReply(int32_t comm_id) {
  WaitCommReply(comm_id, [this] { return DeviceLeft(); });
}

// TrackReply comes first because it frees the values of the previous reply, which must have been
// read by then. The error code is cleared so that one left from an earlier send is not taken for
// this reply's.
void IPCBaseHandlerTask::WaitCommReply(int32_t comm_id, const IPCWaitEnd& left) {
  TrackReply(comm_id);
  error_code_ = 0;
  result_ = WaitForDeviceReply(&error_code_, comm_id, kReplyLooks, nullptr, context_->ReplyQueue(), left);
}

// When nothing was sent, error_code_ keeps its earlier value. A timeout or a server error still
// answers 1, so the reader has to look at result_ itself.
int IPCBaseHandlerTask::WaitIfSent() {
  if (comm_id_ <= 0) {
    result_ = HV_RESULT_FAILED;
    return 0;
  }
  WaitCommReply(comm_id_);
  return result_ == HV_RESULT_CANCELLED ? 0 : 1;
}

int IPCBaseCloudCommandTask::Run() {
  result_ = PreCheck();
  if (result_ == 0) {
    comm_id_ = SendRequest();
    if (WaitIfSent()) OnResponse();
  }
  Report();
  return 0;
}

// Makes at most two sends, since relogin_count_ allows one refresh. If the refresh fails, its
// result replaces the server's and OnResponse still runs, seeing that failure; a second expiry
// also goes straight to OnResponse.
int IPCBaseCloudServiceCommandTask::Run() {
  result_ = PreCheck();
  if (result_ == 0) {
    for (;;) {
      comm_id_ = SendRequest();
      if (!WaitIfSent()) break;
      bool expired = result_ == HV_RESULT_SERVER_CODE && (error_code_ == -81700 || error_code_ == -82400);
      if (expired && relogin_count_ == 0) {
        result_ = context_->RefreshBizToken();
        ++relogin_count_;
        if (result_ == 0) continue;
      }
      OnResponse();
      break;
    }
  }
  Report();
  return 0;
}

// The final 1 selects the order texts, where the base method passes 0. The message then goes
// directly to the base PostResult, so a PostResult override in a derived task is not run on this
// path.
int IPCBaseCloudOrderCommandTask::PostResultMessage(int32_t ok_id, int32_t fail_id, int32_t timeout_id, int32_t kind,
                                                    uint32_t value, int64_t value64, const char* extra) {
  char text[kResultTextLen] = {};
  context_->GetResultMessage(text, result_, error_code_, ok_id, fail_id, timeout_id, 1);
  return IPCThreadTask::PostResult(text, kind, value, value64, extra);
}

// ---------------------------------------------------------------- IPCBASEFINDPASSWORDTASK

int IPCBASEFINDPASSWORDTASK::ReadServerTimeStamp(int32_t, char*, size_t) { return -1; }

int IPCBASEFINDPASSWORDTASK::Run() {
  // The clock gives seconds and the literal zeros make them milliseconds: 1700000000 becomes
  // "1700000000000", 13 characters plus the terminator in a 16-byte field.
  str_format_bounded(time_stamp_, sizeof(time_stamp_), "%lld000", static_cast<long long>(time_now()));
  result_ = PreCheck();
  if (result_ == 0) {
    comm_id_ = SendRequest();
    WaitIfSent();
  }
  // ReadServerTimeStamp overwrites time_stamp_ in place, so the second SendRequest picks up the
  // server's value. It has to read before the second wait, which releases the first reply. The
  // default reader returns -1, which means no second send.
  if (error_code_ == kStampRefused && ReadServerTimeStamp(comm_id_, time_stamp_, sizeof(time_stamp_)) >= 0) {
    comm_id_ = SendRequest();
    WaitIfSent();
  }
  Report();
  return 0;
}

// ---------------------------------------------------------------- IPCBaseDeviceTask

IPCBaseDeviceTask::IPCBaseDeviceTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCBaseHandlerTask(id_out, context), key_(key) {}

IPCDevice* IPCBaseDeviceTask::FindDeviceLocked() { return FindHeldDeviceLocked(record_, key_); }

// Testing found_ first spares the lock for a task that has found nothing, and keeps "never found"
// apart from "found and then removed".
bool IPCBaseDeviceTask::DeviceLeft() { return found_ != 0 && AccessDevice().device() == nullptr; }

// On the first look record_ is empty and the key decides; afterwards FindDeviceLocked checks the
// held record instead. Hold is called while the access guard still has the lock, so the record
// cannot go between lookup and reference.
int IPCBaseDeviceTask::FindDevice() {
  const IPCDeviceAccess access = AccessDevice();
  found_ = access.device() != nullptr ? 1 : 0;
  // A second look (after a re-login) keeps the record of the first.
  if (found_ && !record_) record_ = access.Hold();
  return found_ ? 0 : HV_RESULT_NO_DEVICE;
}

// Runs before the result is posted, so the list already shows the device offline when the receiver
// reads the message. PostResultMessage ends in the virtual PostResult, so one report may come here
// twice, with the same arguments.
void IPCBaseDeviceTask::MarkSessionLost() {
  if (error_code_ != kSessionExpired || !found_) return;
  const IPCDeviceAccess access = AccessDevice();
  if (access.device() != nullptr) access.device()->SetListState(0, key_.list_kind);
}

int IPCBaseDeviceTask::PostResult(const char* text, int32_t kind, uint32_t value, int64_t value64, const char* extra) {
  MarkSessionLost();
  return IPCThreadTask::PostResult(text, kind, value, value64, extra);
}

int IPCBaseDeviceTask::PostResultMessage(int32_t ok_id, int32_t fail_id, int32_t timeout_id, int32_t kind,
                                         uint32_t value, int64_t value64, const char* extra) {
  MarkSessionLost();
  return IPCThreadTask::PostResultMessage(ok_id, fail_id, timeout_id, kind, value, value64, extra);
}

int IPCBaseRemoteDeviceTask::Run() {
  // A task that has already logged in again skips the lookup and relies on the result_ it has.
  if (relogin_count_ < 1) result_ = FindDevice();
  if (result_ != 0) {
    Report();
    return 0;
  }
  for (;;) {
    comm_id_ = SendRequest();
    if (!WaitIfSent()) break;
    bool expired =
        result_ == HV_RESULT_SERVER_CODE && (error_code_ == kSessionExpired || error_code_ == kSessionExpired2);
    if (!expired) {
      OnResponse();
      break;
    }
    // Leaving here keeps the expired-session code in result_ and error_code_, so the report
    // carries it and MarkSessionLost can act on it.
    if (!auto_relogin_ || relogin_count_ >= 1) break;
    int32_t login_id = 0;
    if (PostRelogin(&login_id) != 0 || login_id == 0) break;
    HVMESSAGE rec{};
    // The login's answer is matched by its task id on the queue that the login posts to. If this
    // wait fails, the original expiry is reported; if the login itself fails, its own code and
    // error replace it.
    int r = IPCUtils::WaitForResult(static_cast<uint32_t>(login_id), kReplyLooks, &rec, context_->GetAppOutQueue(1));
    ++relogin_count_;
    if (r != 0) break;
    result_ = rec.code;
    error_code_ = static_cast<int32_t>(rec.extra & 0xFFFFFFFF);
    if (result_ != 0) break;
  }
  Report();
  return 0;
}

// Copies both strings while the lock is held, so the caller can post a login after the lock is
// released without touching the record. The buffers stay as they were when the device is gone.
int IPCBaseDeviceTask::CopyFoundAccount(char (&user)[65], char (&password)[65]) {
  const IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  if (device != nullptr) {
    str_copy_field(user, device->GetUsername());
    str_copy_field(password, device->GetPassword());
  }
  return device != nullptr ? 0 : -1;
}

int IPCBaseRemoteDeviceTask::PostRelogin(int32_t* login_id) {
  char user[65] = {};
  char password[65] = {};
  int r = CopyFoundAccount(user, password) == 0 ? context_->DeviceLogin(login_id, key_, user, password, 1, 1)
                                                : HV_RESULT_FAILED;
  // The wipe covers the failed copy as well, so the stack copy of the password does not outlive
  // the call.
  secret_wipe(password, sizeof password);
  return r;
}

int IPCBASEREMOTEONBOARDDEVICETASK::PostRelogin(int32_t* login_id) {
  char user[65] = {};
  char password[65] = {};
  int r = CopyFoundAccount(user, password) == 0 ? context_->OnboardDeviceLogin(login_id, user, password, 1, 1)
                                                : HV_RESULT_FAILED;
  secret_wipe(password, sizeof password);
  return r;
}

// Leaves record_ empty, because the onboarding device belongs to no list; later accesses ask the
// context again through FindDeviceLocked.
int IPCBASEREMOTEONBOARDDEVICETASK::FindDevice() {
  found_ = AccessDevice().device() != nullptr ? 1 : 0;
  return found_ ? 0 : HV_RESULT_FAILED;
}

IPCDevice* IPCBASEREMOTEONBOARDDEVICETASK::FindDeviceLocked() {
  return context_ != nullptr ? context_->GetOnboardDevice() : nullptr;
}

int IPCBASELOCALDEVICETASK::Run() {
  result_ = FindDevice();
  if (result_ == 0) DoLocal();
  Report();
  return 0;
}

// Posts no result: the return value alone tells the tick hook whether to come back.
int IPCDEVICECLEANUPTASK::Run() {
  IPCDeviceListContext* list = context_ != nullptr ? context_->GetDeviceListContext() : nullptr;
  return list != nullptr && list->PurgeRemovedDevices() > 0 ? 1 : 0;
}
