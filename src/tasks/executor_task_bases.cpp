// Lock order: the device-list lock alone (never held while posting or waiting).
#include "tasks/executor_task_bases.h"

#include <algorithm>
#include <vector>

#include "devicemodel/device_list_context.h"
#include "tasks/task_host.h"
#include "util/bounded_copy.h"
#include "platform/clock.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"
#include "util/time_util.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// This is the lowest int32_t and thus negative, so AfterSend would take it for a failed send.
// StepSend therefore tests for it before calling AfterSend.
constexpr int32_t kNotSent = static_cast<int32_t>(0x80000000u);
constexpr int32_t kSessionExpired = -2500;
constexpr int32_t kSessionExpired2 = -40209;
constexpr int64_t kKeepAlivePeriodS = 1800;
constexpr int32_t kKeepAliveMaxTicks = 1800000;
constexpr int64_t kWaitLookMs = 1000;

}  // namespace

const char* StateName(ExecutorState state) {
  switch (state) {
    case kStateDone:
      return "done";
    case kStateStart:
      return "start";
    case kStateLogin:
      return "login";
    case kStateLoginSent:
      return "login sent";
    case kStateToken:
      return "token";
    case kStateTokenSent:
      return "token sent";
    case kStateSend:
      return "send";
    case kStateWait:
      return "wait";
  }
  // Reached for values outside ExecutorState. The switch has no default, so a compiler can warn
  // about a state without a name.
  return "unknown";
}

// ---------------------------------------------------------------- IPCBaseExecutorTask

IPCBaseExecutorTask::IPCBaseExecutorTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind)
    : IPCThreadTask(id_out, context), list_kind_(list_kind), send_time_s_(time_now()) {
  if (device != nullptr) {
    has_device_ = 1;
    device_id_ = device->GetDeviceId();
    IPCDeviceListContext* list = context != nullptr ? context->GetDeviceListContext() : nullptr;
    if (list != nullptr) record_ = list->HoldListedRecord(device);
  }
}

IPCDevice* IPCBaseExecutorTask::FindDeviceLocked() {
  return has_device_ ? FindHeldDeviceLocked(record_, GetDeviceKey()) : nullptr;
}

int IPCBaseExecutorTask::IsDeviceOnline() {
  const IPCDeviceAccess access = AccessDevice();
  return access.device() != nullptr ? access.device()->IsOnlineInList(list_kind_) : 0;
}

int IPCBaseExecutorTask::DeviceCheck() {
  if (!has_device_) return 0;
  // A device that is gone reads as -1 and so ends the task just like a list state other than 0 or
  // 1. The access object goes away with the lambda, before SetState runs.
  const int state = [&] {
    const IPCDeviceAccess access = AccessDevice();
    return access.device() != nullptr ? access.device()->GetListState(list_kind_) : -1;
  }();
  if (state == 0 || state == 1) return 1;
  result_ = HV_RESULT_CANCELLED;
  SetState(kStateDone);
  return 0;
}

void IPCBaseExecutorTask::OnSessionError() {
  // Only -2500 counts here. The other expiry code, -40209, can lead to a re-login in
  // SessionExpired but leaves the device's list state alone.
  if (error_code_ != kSessionExpired || !has_device_ || !session_reset_) return;
  MarkDeviceOffline(GetDeviceKey());
}

int IPCBaseExecutorTask::PostResult(const char* text, int32_t kind, uint32_t value, int64_t value64,
                                    const char* extra) {
  // Done before the report goes out, so a receiver that looks at the list on this result finds the
  // device already marked.
  OnSessionError();
  return IPCThreadTask::PostResult(text, kind, value, value64, extra);
}

int IPCBaseExecutorTask::PostResultMessage(int32_t ok_id, int32_t fail_id, int32_t timeout_id, int32_t kind,
                                           uint32_t value, int64_t value64, const char* extra) {
  OnSessionError();
  return IPCThreadTask::PostResultMessage(ok_id, fail_id, timeout_id, kind, value, value64, extra);
}

int IPCBaseExecutorTask::Cancel() {
  // Set before Run, so the shared step machines go to their done case and report from within this
  // call.
  SetState(kStateDone);
  result_ = HV_RESULT_CANCELLED;
  Run();
  return 0;
}

// Any step but -1 is sent on the next run. The result is not touched, so ending after a good reply
// reports that reply's result.
void IPCBaseExecutorTask::SetNextStep(int32_t step) {
  step_ = step;
  if (step == -1) {
    SetState(kStateDone);
    comm_id_ = kNotSent;
    sub_request_id_ = kNotSent;
  } else {
    SetState(kStateSend);
  }
}

void IPCBaseExecutorTask::ResetSendTime() { send_time_s_ = time_now(); }

int IPCBaseExecutorTask::AfterSend(ExecutorState next_state) {
  if (comm_id_ <= 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutor:: Failed to send command\n");
    result_ = IPCUtils::MapCommResult(comm_id_);
    // A comm id that maps to 0 would otherwise report success for a request that was never sent.
    if (result_ == 0) result_ = HV_RESULT_FAILED;
    SetState(kStateDone);
    return -1;
  }
  TrackReply(comm_id_);
  SetState(next_state);
  // Restarted for each request, so the command limit applies to one send and not to the whole
  // task.
  send_time_s_ = time_now();
  return 0;
}

int IPCBaseExecutorTask::CheckCommandTimeout() {
  int64_t now = time_now();
  // With the limit of 15 and a send at 100, 115 is still in time and 116 is overdue. A clock
  // reading of 99 also counts as a time-out, since the elapsed time can no longer be told.
  if (now >= send_time_s_ && now - send_time_s_ <= command_timeout_s_) return 0;
  hvwlog_print(kLogModule, HVLOG_ERROR,
               "IPCAppExecutor:: Executor command timeout reqID = %d, commid = %d, uiReqID = %d\n", GetTaskId(),
               comm_id_, sub_request_id_);
  result_ = HV_RESULT_TIMEOUT;
  return 1;
}

// A return of 1 does not mean success. After a reply or a command time-out the state is unchanged
// and result_ tells the outcome; only a queue error sets the state to done, which is why callers
// test for that state separately.
int IPCBaseExecutorTask::WaitReply(int comm_reply) {
  if (context_ == nullptr) return 0;
  HVMESSAGE rec{};
  int r;
  if (comm_reply) {
    if (CheckCommandTimeout()) return 1;
    r = IPCUtils::WaitForResult(static_cast<uint32_t>(comm_id_), 0, &rec, context_->ReplyQueue());
  } else {
    r = IPCUtils::WaitForResult(static_cast<uint32_t>(sub_request_id_), 0, &rec, context_->GetAppOutQueue(1));
  }
  // Here the code means that nothing has arrived yet, not that the task has run out of time.
  if (r == HV_RESULT_TIMEOUT) {
    IdleUntilReplyOrTimeout(comm_reply);
    return 0;
  }
  if (r != 0) {
    result_ = r;
    SetState(kStateDone);
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutor:: Failed to get rsp, queue access error\n");
    return 1;
  }
  if (comm_reply) {
    result_ = IPCUtils::MapCommResult(rec.code);
    error_code_ = static_cast<int32_t>(rec.value);
    // A reply can arrive properly and still carry a server error: a code mapped to 0 with value
    // -2500 becomes HV_RESULT_SERVER_CODE, the result that the session and token expiry tests look
    // for.
    if (result_ == 0 && error_code_ != 0) result_ = HV_RESULT_SERVER_CODE;
  } else {
    // A sub-request's code is already a result and needs no mapping. Its error code sits in the
    // low 32 bits of extra.
    result_ = rec.code;
    error_code_ = static_cast<int32_t>(rec.extra & 0xFFFFFFFF);
  }
  return 1;
}

// The reply comes as a post to a context queue, which starts the executor's
// next tick; until then only a time-out can end the wait. Both time-outs run on
// the wall clock in whole seconds and fire once a full second past the limit.
// The wall clock may jump, so the task looks again at least every second.
void IPCBaseExecutorTask::IdleUntilReplyOrTimeout(int comm_reply) {
  int64_t due_s = INT64_MAX;
  if (timeout_enabled_) due_s = created_s_ + timeout_s_ + 1;
  // The earlier limit wins. A task created at 100 with a limit of 60 is due at 161; a command sent
  // at 120 with a limit of 15 is due at 136, so 136 is used. At wall time 135.4 that leaves 600
  // ms.
  if (comm_reply && send_time_s_ + command_timeout_s_ + 1 < due_s) due_s = send_time_s_ + command_timeout_s_ + 1;
  int64_t left_ms = kWaitLookMs;
  if (due_s != INT64_MAX) {
    left_ms = due_s * 1000 - plat::wall_epoch_ms();
    if (left_ms > kWaitLookMs) left_ms = kWaitLookMs;
    // A limit already passed asks for the next step at once.
    if (left_ms < 0) left_ms = 0;
  }
  AwaitUntil(plat::monotonic_ms() + left_ms);
}

int64_t IPCBaseExecutorTask::NextSecondDueMs() {
  const int64_t wall_ms = plat::wall_epoch_ms();
  // A wall time 250 ms into its second leaves 750 ms, and one exactly on a second leaves the full
  // 1000. Adding 1000 before the second remainder keeps the value from going negative for times
  // before the epoch.
  const int64_t into_second = (wall_ms % 1000 + 1000) % 1000;
  return plat::monotonic_ms() + (1000 - into_second);
}

int IPCBaseExecutorTask::LoginAllowed() {
  if (!has_device_) return 0;
  const IPCDeviceAccess access = AccessDevice();
  IPCDevice* d = access.device();
  return d != nullptr && (list_kind_ != 0 || d->GetBaseInfo()->LanReachable == 1) ? 1 : 0;
}

// ---------------------------------------------------------------- IPCSimpleBaseExecutorTask

IPCSimpleBaseExecutorTask::IPCSimpleBaseExecutorTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                     int32_t list_kind)
    : IPCBaseExecutorTask(id_out, context, device, list_kind) {
  comm_id_ = kNotSent;
  // StepWaitReply compares the ids with kNotSent, so the base's initial 0 would look like a
  // request in flight.
  sub_request_id_ = kNotSent;
}

void IPCSimpleBaseExecutorTask::SetTexts(int32_t ok_id, int32_t fail_id, int32_t timeout_id) {
  ok_text_ = ok_id;
  fail_text_ = fail_id;
  timeout_text_ = timeout_id;
}

void IPCSimpleBaseExecutorTask::OnStop() {
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}

void IPCSimpleBaseExecutorTask::SendDeviceLogin() {
  sub_request_id_ = kNotSent;
  // Room for 64 characters and the terminator.
  char user[65] = {};
  char password[65] = {};
  int32_t login_id = kNotSent;
  // Asked for by key at each login, so nothing is kept in the task between a first login and a
  // re-login.
  if (CopyDeviceCredentials(GetDeviceKey(), user, password) != 0) {
    result_ = HV_RESULT_CANCELLED;
    SetState(kStateDone);
    return;
  }
  int r = context_->DeviceLogin(&login_id, GetDeviceKey(), user, password, 1, 1);
  if (r != 0) {
    result_ = r;
    SetState(kStateDone);
    return;
  }
  sub_request_id_ = login_id;
  SetState(kStateLoginSent);
}

void IPCSimpleBaseExecutorTask::WaitDeviceLogin() {
  // This wait has no command time-out, as WaitReply checks that only for comm replies; the task's
  // own time-out can still end it.
  if (WaitReply(0) == 0) return;
  if (GetState() == kStateDone) {
    OnLoginDone();
    return;
  }
  if (result_ != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutor:: Dev login failed\n");
    SetState(kStateDone);
  } else {
    // The step number is unchanged, so after a re-login the request that met the expired session
    // is sent again.
    SetState(kStateSend);
  }
  OnLoginDone();
}

void IPCSimpleBaseExecutorTask::StepSend() {
  // Clears the ids of the previous step, so an old reply id cannot be taken for this step's.
  comm_id_ = kNotSent;
  sub_request_id_ = kNotSent;
  comm_id_ = SendRequest(step_);
  // Zero and other negative ids also go to AfterSend, which ends the task with an error. A
  // sub-request skips AfterSend and so does not restart the send time. If neither id is set the
  // state stays as it is, which also preserves a done state set inside SendRequest.
  if (comm_id_ != kNotSent) {
    AfterSend(kStateWait);
  } else if (sub_request_id_ != kNotSent) {
    SetState(kStateWait);
  }
}

int IPCSimpleBaseExecutorTask::SessionExpired() const {
  // The result is tested as well because error_code_ may still hold the value of an earlier reply,
  // for instance after a command time-out.
  return result_ == HV_RESULT_SERVER_CODE && (error_code_ == kSessionExpired || error_code_ == kSessionExpired2);
}

int IPCSimpleBaseExecutorTask::StepWaitReply() {
  bool has_comm = comm_id_ != kNotSent;
  if (has_comm || sub_request_id_ != kNotSent) {
    // When both ids are set, the comm reply is the one awaited. With neither set there is nothing
    // to wait for and the step counts as decided.
    if (WaitReply(has_comm ? 1 : 0) == 0) return 0;
  }
  return 1;
}

int IPCSimpleBaseExecutorTask::Run() {
  if (timeout_enabled_ && CheckTaskTimeout()) {
    SetState(kStateDone);
  } else if (has_device_) {
    DeviceCheck();
  }
  switch (GetState()) {
    case kStateStart:
      OnStart();
      // OnStart may have ended the task; without this return the next line would overwrite the
      // done state. The report follows on the next run.
      if (GetState() == kStateDone) return 0;
      SetState(LoginAllowed() && NeedLogin() ? kStateLogin : kStateSend);
      break;
    case kStateLogin:
      SendDeviceLogin();
      break;
    case kStateLoginSent:
      WaitDeviceLogin();
      break;
    case kStateSend:
      StepSend();
      break;
    case kStateWait:
      if (!StepWaitReply()) return 0;
      if (GetState() == kStateDone) break;
      // One re-login per task: the first expiry logs in and repeats the step, while a second goes
      // to OnResponse as an ordinary server error. OnResponse also receives command time-outs, so
      // it has to look at result_ first.
      if (has_device_ && SessionExpired() && relogin_count_ < 1 && LoginAllowed() && CanRelogin()) {
        ++relogin_count_;
        SetState(kStateLogin);
      } else {
        OnResponse(step_);
      }
      break;
    case kStateDone:
      OnStop();
      // The other paths return 0, so a task that becomes done during a step reports on the run
      // after it.
      return -1;
    // The token states belong to the business-cloud machine and would end up here as a failure.
    default:
      result_ = HV_RESULT_FAILED;
      SetState(kStateDone);
      break;
  }
  return 0;
}

// ---------------------------------------------------------------- IPCCloudServiceBaseExecutorTask

IPCCloudServiceBaseExecutorTask::IPCCloudServiceBaseExecutorTask(int32_t* id_out, TaskHost* context,
                                                                 const char* cloud_device_id, int32_t channel)
    : IPCSimpleBaseExecutorTask(id_out, context, nullptr, -1), channel_(channel) {
  // The base was given no device, so the device check, login and session marking do not apply to
  // this task. A null id leaves the field empty.
  if (cloud_device_id != nullptr) str_copy_field(cloud_device_id_, cloud_device_id);
}

int IPCCloudServiceBaseExecutorTask::TokenExpired(int32_t code) {
  return code == -82419 || code == -82400 || code == -81700;
}

int IPCCloudServiceBaseExecutorTask::Run() {
  if (timeout_enabled_ && CheckTaskTimeout()) SetState(kStateDone);
  switch (GetState()) {
    case kStateStart:
      OnStart();
      if (GetState() != kStateDone) SetState(kStateSend);
      break;
    case kStateToken:
      comm_id_ = context_->SendBizTokenRequest(context_->ReplyQueue());
      // A failed send ends the task here. The step number is kept during the token exchange, so
      // the refused request can be repeated.
      AfterSend(kStateTokenSent);
      break;
    case kStateTokenSent:
      if (WaitReply(1) == 0) return 0;
      if (result_ != 0) {
        SetState(kStateDone);
        break;
      }
      // Arrival of the reply is not enough: the token must also be accepted, or the task ends as
      // failed with this error code.
      error_code_ = context_->ApplyBizTokenReply(comm_id_);
      if (error_code_ == 0) {
        SetState(kStateSend);
      } else {
        result_ = HV_RESULT_FAILED;
        SetState(kStateDone);
      }
      break;
    case kStateSend:
      StepSend();
      break;
    case kStateWait:
      if (!StepWaitReply()) return 0;
      if (GetState() == kStateDone) break;
      if (result_ == HV_RESULT_SERVER_CODE && TokenExpired(error_code_)) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutor:: #### Executor task biz token expired sendTime = %d.\n",
                     token_refreshes_);
        // The count is raised after the test, so the first expiry reads 0 and fetches a token. The
        // second reads 1 and ends the task with the server error still in result_, without calling
        // OnResponse.
        SetState(token_refreshes_ == 0 ? kStateToken : kStateDone);
        ++token_refreshes_;
      } else {
        OnResponse(step_);
      }
      break;
    case kStateDone:
      OnStop();
      return -1;
    default:
      result_ = HV_RESULT_FAILED;
      SetState(kStateDone);
      break;
  }
  return 0;
}

// ---------------------------------------------------------------- KeepDeviceAliveTask

KeepDeviceAliveTask::KeepDeviceAliveTask()
    : IPCBaseExecutorTask(nullptr, nullptr, nullptr, -1), last_pass_s_(time_now()) {}

int KeepDeviceAliveTask::Run() {
  ++ticks_;
  int64_t now = time_now();
  // The comparison is strict: after a pass at 1000 the next is due at 2801, hence the extra second
  // in the wait below. The tick limit still brings a pass if the clock was set back and the
  // difference stays negative.
  if (!(now - last_pass_s_ > kKeepAlivePeriodS || ticks_ > kKeepAliveMaxTicks)) {
    // Nothing before the next pass. A wall clock that is set wakes the executor
    // (it watches the clock), and this step looks again.
    int64_t left_ms = (last_pass_s_ + kKeepAlivePeriodS + 1) * 1000 - plat::wall_epoch_ms();
    IdleUntil(plat::monotonic_ms() + std::max<int64_t>(0, left_ms));
    return 0;
  }
  // Restarted before the list is looked at, so a pass that finds no list also waits a full period
  // for the next try.
  last_pass_s_ = now;
  ticks_ = 0;
  // Keys are gathered under the guard and used after its scope ends, since the device-list lock
  // must not be held while requests are posted.
  std::vector<IPCDeviceKey> keys;
  {
    const IPCDeviceListGuard guard = LockedDeviceList();
    if (guard.list() == nullptr) return 0;
    IPCDEVICELIST* devices = guard.list()->GetDeviceList();
    for (int32_t kind : {1, 2}) {
      for (int32_t i = 0; i < devices->count(); ++i) {
        IPCDevice* d = devices->get(i);
        // A device online in both lists gets two keys, and so one request for each list.
        if (d != nullptr && d->IsOnlineInList(kind)) keys.push_back(IPCDeviceKey{d->GetDeviceId(), kind, -1});
      }
    }
  }
  for (const IPCDeviceKey& key : keys) {
    if (key.list_kind == 1) hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutor:: Keep alive send get video port.\n");
    // The request id is not kept, and no reply is waited for in this task.
    int32_t id = 0;
    context_->GetDeviceVideoPort(&id, key, nullptr, 0);
  }
  return 0;
}
