// Lock order: the device-list lock and the onboarding context's lock are never
// held together (a reply is read under the first, stored under the second).
#include "devicetasks/onboard_tasks.h"

#include <string.h>

#include <vector>

#include "devicemodel/capability_blocks.h"
#include "devicemodel/onboard_context.h"
#include "devicereaders/ipc_reply.h"
#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/net_addr.h"
#include "util/num_parse.h"
#include "util/secret_wipe.h"
#include "util/time_util.h"

namespace {

// Runs the longer onboarding jobs as step machines: OnStart picks the first step, SendRequest
// sends that step's request or idles, and OnResponse reads the reply and names the next step, with
// -1 ending the task. Outcomes travel in result_ and error_code_. A step that is not due yet
// returns kCommIdNotSent after setting an idle time, and is then tried again. Waits announced by
// the device widen timeout_s_ first, so that the task does not run out of time while the device
// works. Logins are started through the task host and followed by the id kept in sub_request_id_.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int64_t kLookMs = 1000;          // the wall clock may jump: look again at least every second
constexpr int32_t kLowestCpeVersion = 10;  // 1.0 as major * 10 + minor
constexpr char kLoginUser[] = "login";
constexpr char kWireless[] = "wireless";

// "%d.%d" of a version text as major * 10 + minor; -1 when it is not one.
int32_t VersionNumber(const char* text) {
  // Null text and text without a dot both end as -1, which lies below every accepted version.
  const char* dot = text != nullptr ? strchr(text, '.') : nullptr;
  if (dot == nullptr) return -1;
  int64_t major = 0;
  int64_t minor = 0;
  size_t used = 0;
  if (num_parse_i64(text, static_cast<size_t>(dot - text), 0, 1000, &major) != NUM_PARSE_OK) return -1;
  // The major part must be a number right up to the dot, while the minor part is read as a prefix,
  // so "1.4.2" counts as 1.4.
  if (num_parse_i64_prefix(dot + 1, 0, 1000, &minor, &used) != NUM_PARSE_OK) return -1;
  // "1.4" gives 1 * 10 + 4 = 14. With both parts limited to 1000 the largest value is 11000, so
  // the cast cannot overflow.
  return static_cast<int32_t>(major * 10 + minor);
}

// A dotted IPv4 text in host order; false when it is not one.
bool ParseIpv4(const char* text, int32_t* out) {
  if (net_ipv4_text_valid(text) != 1) return false;
  *out = static_cast<int32_t>(net_ipv4_text_to_host(text));
  return true;
}

}  // namespace

// ---------------------------------------------------------------- shared

IPCDevice* IPCAppOnboardExecutorTask::TaskDeviceLocked() {
  // Default choice of record for the steps below; the address change overrides it to work on a
  // listed device.
  return context_ != nullptr ? context_->GetOnboardDevice() : nullptr;
}

IPCONBOARDCONTEXT* IPCAppOnboardExecutorTask::Onboard() {
  return context_ != nullptr ? context_->GetOnboardContext() : nullptr;
}

int IPCAppOnboardExecutorTask::PostProgress(int32_t code, int64_t percent) {
  HVMESSAGE m{};
  m.id = static_cast<uint32_t>(GetTaskId());
  m.code = code;
  m.value = 0xFFFFFFFFu;  // no text
  m.extra = percent;
  msgq* out = GetResultQueue();
  // A missing queue and a refused post count alike. The CPE scan remembers the -1, while the CPE
  // link ignores it.
  if (out == nullptr || msgq_post(&m, out) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: onboarding progress not posted\n");
    return -1;
  }
  return 0;
}

void IPCAppOnboardExecutorTask::CoverDeviceWait(int32_t wait_s) {
  // The time already used is added because the limit counts from the task's creation: 20 s in, a
  // 60 s wait needs 80 s plus kCommandTimeoutDefaultS. A negative wait counts as 0.
  const int64_t need = (time_now() - created_s_) + (wait_s > 0 ? wait_s : 0) + kCommandTimeoutDefaultS;
  // The limit is only raised, so a short second wait cannot undo a longer one; the value is capped
  // before it is narrowed to 32 bits.
  if (need > timeout_s_) timeout_s_ = static_cast<int32_t>(need < INT32_MAX ? need : INT32_MAX);
}

void IPCAppOnboardExecutorTask::IdleUntilWall(int64_t at_s) {
  // The target is wall time but IdleUntil takes monotonic time, so only the remaining span is
  // carried over. A target 3 s ahead is cut to 1000 ms and worked out again on the next pass; a
  // past target gives 0.
  int64_t left_ms = at_s * 1000 - plat::wall_epoch_ms();
  if (left_ms > kLookMs) left_ms = kLookMs;
  if (left_ms < 0) left_ms = 0;
  IdleUntil(plat::monotonic_ms() + left_ms);
}

bool IPCAppOnboardExecutorTask::PollDue(int64_t* last_s) {
  const int64_t now = time_now();
  // INT64_MIN means not asked yet and lets the first request go at once; testing it first also
  // keeps the subtraction from overflowing. After an ask at 100, a call at 102 is refused and
  // idles towards 103.
  if (*last_s != INT64_MIN && now - *last_s < kOnboardPollGapS) {
    IdleUntilWall(*last_s + kOnboardPollGapS);
    return false;
  }
  *last_s = now;
  return true;
}

// ---------------------------------------------------------------- login

IPCAPPONBOARDLOGINTASK::IPCAPPONBOARDLOGINTASK(int32_t* id_out, TaskHost* context)
    : IPCAppOnboardExecutorTask(id_out, context) {
  SetTexts(kMsgOk, kMsgFailed, kMsgTimeout);
}

// OnStop wipes the password as well; this covers a task destroyed without reaching it.
IPCAPPONBOARDLOGINTASK::~IPCAPPONBOARDLOGINTASK() { secret_wipe(password_, sizeof password_); }

void IPCAPPONBOARDLOGINTASK::SetAccount(const char* password, const char* second, int32_t flag) {
  // Call this before the task starts, since OnStart reads the flag to decide where the password
  // comes from.
  default_flag_ = flag;
  if (flag == 0 && password != nullptr) str_copy_field(password_, password);
  if (second != nullptr) str_copy_field(second_, second);
}

void IPCAPPONBOARDLOGINTASK::OnStart() {
  step_ = kStepLogin;
  if (default_flag_ == 0) return;
  if (context_ == nullptr || context_->GetOnboardDefaultPassword(password_, sizeof password_) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "IPCAppExecutorDev:: onboarding login: the deployment gives no default password\n");
    result_ = HV_RESULT_FAILED;
    // Ending here means that no login is attempted without a password.
    SetNextStep(-1);
  }
}

int32_t IPCAPPONBOARDLOGINTASK::SendRequest(int32_t step) {
  switch (step) {
    case kStepLogin: {
      int32_t login_id = 0;
      // A login id of 0 counts as a failure even when the call itself returns 0, because there
      // would be nothing to follow.
      if (context_->OnboardDeviceLogin(&login_id, kLoginUser, password_, 1, 1) != 0 || login_id == 0) {
        result_ = HV_RESULT_FAILED;
        SetNextStep(-1);
        return kCommIdNotSent;
      }
      // The login is a request of its own, so this step has no comm id; OnResponse for kStepLogin
      // finds the login's outcome in result_.
      sub_request_id_ = login_id;
      return kCommIdNotSent;
    }
    case kStepModuleSpec:
      return SendToDevice(
          [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->GetModuleSpec(ReplyQueue(), LocalTarget()); });
    case kStepSys:
      return SendToDevice(
          [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->GetSystemSys(ReplyQueue(), LocalTarget()); });
    default:
      result_ = HV_RESULT_FAILED;
      SetNextStep(-1);
      return kCommIdNotSent;
  }
}

void IPCAPPONBOARDLOGINTASK::OnResponse(int32_t step) {
  // Ending is the default, and only a branch that calls GoToStep again carries on. An early return
  // below therefore finishes the task with the result_ it has set.
  GoToStep(-1);
  switch (step) {
    case kStepLogin:
      if (result_ != 0) return;
      error_code_ = 0;  // the login's value, not a code
      GoToStep(kStepModuleSpec);
      return;
    case kStepModuleSpec:
      if (result_ != 0) {
        // Replaces the request's own result, so that a caller can tell a failure at this step from
        // one at the "sys" step.
        result_ = kOnboardSpecFailed;
        return;
      }
      ReadModuleSpec();
      return;
    case kStepSys: {
      HvWSystemSys_s sys{};
      // A failed request is not read at all; it and an unreadable reply both end as
      // kOnboardSysFailed.
      const int rc =
          result_ == 0
              ? WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnGetSystemSys(&sys, 1, comm_id_); })
              : -1;
      if (rc != 0) {
        result_ = kOnboardSysFailed;
        return;
      }
      // Stored only after a good read, since OnStop reports quickset_done from here on success.
      sys_ = sys;
      return;
    }
    default:
      result_ = HV_RESULT_FAILED;
      return;
  }
}

void IPCAPPONBOARDLOGINTASK::ReadModuleSpec() {
  char cpe_version[sizeof(ModuleSpec::cpe_version)] = {};
  const int rc = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    ModuleSpec* modules = device->GetModuleSpec(-1);
    if (modules == nullptr) return -1;
    const int r = comm->OnGetModuleSpec(comm_id_, modules, "module_spec", -1, 1);
    // Copied inside the lambda because the module record belongs to the device, which may be
    // touched only under the device-list lock. The copy is also what the log line prints.
    str_copy_field(cpe_version, modules->cpe_version);
    return r;
  });
  const int32_t version = VersionNumber(cpe_version);
  // "1.0" gives 10 and passes, "0.9" gives 9 and is refused. A reply that cannot be read ends with
  // the same result as a version that is too low.
  if (rc != 0 || version < kLowestCpeVersion) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: onboarding device version too low (%s)\n", cpe_version);
    result_ = HV_RESULT_DEVICE_TOO_OLD;
    return;
  }
  GoToStep(kStepSys);
}

void IPCAPPONBOARDLOGINTASK::OnStop() {
  secret_wipe(password_, sizeof password_);
  // The text runs opposite to the flag: "0" when the default password was used, "1" when the
  // caller's was.
  const char* used_default = default_flag_ != 0 ? "0" : "1";
  // Success carries quickset_done as its value; a failure uses the text-only kind with -1 in that
  // place.
  if (result_ == 0) {
    PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValue64Text, 0xFFFFFFFFu, sys_.quickset_done,
                      used_default);
  } else {
    PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindText, 0xFFFFFFFFu, -1, used_default);
  }
}

// ---------------------------------------------------------------- CPE link

IPCAPPONBOARDCONNECTWIFITASK::IPCAPPONBOARDCONNECTWIFITASK(int32_t* id_out, TaskHost* context,
                                                           const HvWOnboardWifiInfo& wifi)
    : IPCAppOnboardExecutorTask(id_out, context), wifi_(wifi) {
  SetTexts(kMsgOk, kMsgFailed, kMsgTimeout);
}

IPCAPPONBOARDCONNECTWIFITASK::~IPCAPPONBOARDCONNECTWIFITASK() { secret_wipe(wifi_.password, sizeof wifi_.password); }

void IPCAPPONBOARDCONNECTWIFITASK::OnStart() {
  connect_wait_s_ = 0;
  search_wait_s_ = 0;
  phase_start_s_ = 0;
  last_result_ask_s_ = INT64_MIN;
  // Without a network name there is no uplink to set, so the task goes straight to the search.
  step_ = wifi_.ssid[0] != '\0' ? kStepConnect : kStepSearch;
}

int32_t IPCAPPONBOARDCONNECTWIFITASK::SendRequest(int32_t step) {
  switch (step) {
    case kStepConnect:
      return SendToDevice(
          [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->SetWdsUplink(&wifi_, 1, ReplyQueue(), LocalTarget()); });
    case kStepConnectWait:
      // Nothing is sent in this step. With a start at 1000 and a wait of 30 s it idles until 1030,
      // then switches to the search, whose request goes out on the next pass.
      if (time_now() - phase_start_s_ >= connect_wait_s_) {
        GoToStep(kStepSearch);
      } else {
        IdleUntilWall(phase_start_s_ + connect_wait_s_);
      }
      return kCommIdNotSent;
    case kStepSearch:
      return SendToDevice(
          [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->StartMotorSearch(0, 1, ReplyQueue(), LocalTarget()); });
    case kStepSearchResult:
      // The device searches for a minute or more: it is asked again after a
      // pause, not on every tick.
      if (!PollDue(&last_result_ask_s_)) return kCommIdNotSent;
      return SendToDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) {
        return comm->GetMotorSearchResult(0, 1, ReplyQueue(), LocalTarget());
      });
    default:
      result_ = HV_RESULT_FAILED;
      SetNextStep(-1);
      return kCommIdNotSent;
  }
}

// Shared by the connect and search replies, which both carry a wait time. Restarting
// phase_start_s_ makes the waits and the progress of each phase count from its own reply.
bool IPCAPPONBOARDCONNECTWIFITASK::StartPhase(int32_t* wait_s) {
  int32_t seconds = 0;
  if (WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnConnectWifi(comm_id_, &seconds); }) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: CPE link: no wait time in the reply\n");
    result_ = HV_RESULT_FAILED;
    return false;
  }
  *wait_s = seconds;
  phase_start_s_ = time_now();
  // Widened before the wait begins; otherwise the whole-task time-out could end the task while the
  // device is still busy.
  CoverDeviceWait(seconds);
  // Start and now are the same here, so this posts 0 percent for the new phase.
  Progress(phase_start_s_);
  return true;
}

void IPCAPPONBOARDCONNECTWIFITASK::Progress(int64_t now) {
  // Independent of the wait the device announced: 30 s into a phase gives 30 * 100 / 120 = 25.
  PostProgress(0, (now - phase_start_s_) * 100 / kOnboardProgressScaleS);
}

void IPCAPPONBOARDCONNECTWIFITASK::OnResponse(int32_t step) {
  GoToStep(-1);
  if (result_ != 0) return;
  switch (step) {
    case kStepConnect:
      if (StartPhase(&connect_wait_s_)) GoToStep(kStepConnectWait);
      return;
    case kStepSearch:
      if (StartPhase(&search_wait_s_)) GoToStep(kStepSearchResult);
      return;
    case kStepSearchResult:
      ReadSearchResult();
      return;
    default:
      result_ = HV_RESULT_FAILED;
      return;
  }
}

void IPCAPPONBOARDCONNECTWIFITASK::ReadSearchResult() {
  int32_t found = 0;
  if (WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnGetMotorSearchResult(comm_id_, &found, 1); }) !=
      0) {
    // Nothing to wait for: a reply without its result ends the link at once.
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: CPE link: no search result in the reply\n");
    result_ = HV_RESULT_FAILED;
    return;
  }
  // Still searching is no failure: the result is asked for again until the announced wait is used
  // up. With a wait of 60 s, a reply at 59 s asks again and one at 60 s ends as a time-out.
  if (found == kOnboardStillSearching) {
    const int64_t now = time_now();
    if (now - phase_start_s_ < search_wait_s_) {
      Progress(now);
      GoToStep(kStepSearchResult);
    } else {
      result_ = HV_RESULT_TIMEOUT;
    }
    return;
  }
  // Any other nonzero value is passed on as the device's code. Zero changes nothing, so the task
  // ends with the good result_ it came with.
  if (found != 0) {
    result_ = HV_RESULT_SERVER_CODE;
    error_code_ = found;
  }
}

void IPCAPPONBOARDCONNECTWIFITASK::OnStop() {
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValue64, 0xFFFFFFFFu, 100, nullptr);
}

// ---------------------------------------------------------------- CPE scan

IPCAPPONBOARDCPESCANWIFITASK::IPCAPPONBOARDCPESCANWIFITASK(int32_t* id_out, TaskHost* context)
    : IPCAppOnboardExecutorTask(id_out, context) {
  SetTexts(kMsgOk, kMsgFailed, kMsgTimeout);
}

void IPCAPPONBOARDCPESCANWIFITASK::OnStart() {
  wait_s_ = 0;
  start_s_ = 0;
  // Zero is enough here, as kStepScanList sets the real time before the first fresh list is paced
  // by it.
  last_list_s_ = 0;
  progress_refused_ = 0;
  step_ = kStepStartScan;
}

int32_t IPCAPPONBOARDCPESCANWIFITASK::SendRequest(int32_t step) {
  switch (step) {
    case kStepStartScan:
      return SendToDevice(
          [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->StartMotorScan(0, 1, ReplyQueue(), LocalTarget()); });
    case kStepScanList:
      return SendToDevice(
          [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->GetMotorScanList(0, 1, ReplyQueue(), LocalTarget()); });
    case kStepFreshList: {
      // The time is taken before the request leaves: the next one is due 3 s
      // after this one was asked for, whenever its reply comes.
      if (!PollDue(&last_list_s_)) return kCommIdNotSent;
      return SendToDevice(
          [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->GetFreshScanList(0, 1, ReplyQueue(), LocalTarget()); });
    }
    default:
      result_ = HV_RESULT_FAILED;
      SetNextStep(-1);
      return kCommIdNotSent;
  }
}

int32_t IPCAPPONBOARDCPESCANWIFITASK::TakeList(int motor_scan, int64_t now) {
  // Must name the table that belongs to motor_scan, because the entries are counted here and then
  // read by OnGetBridgeScanList using the flag.
  const char* table = motor_scan != 0 ? "wlan_motor_scan_5g" : "wlan_fresh_scanlist_5g";
  std::vector<HvWOnboardWifiInfo> entries;
  int32_t count = 0;
  int rc = WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) {
    count = IpcReply(comm, comm_id_, kWireless).In(table).CountUpTo("bssid", kOnboardScanMax);
    // An empty list is a normal answer, not an error: rc stays 0 and nothing is read.
    if (count <= 0) return 0;
    entries.assign(static_cast<size_t>(count), HvWOnboardWifiInfo{});
    return comm->OnGetBridgeScanList(entries.data(), count, motor_scan, 0, comm_id_);
  });
  // A read error goes to error_code_ and leaves result_ alone, so one bad list does not stop the
  // scan.
  error_code_ = rc;
  IPCONBOARDCONTEXT* onboard = Onboard();
  // An empty or unreadable list keeps the previous entries in the context. The store happens after
  // WithDevice has returned, which keeps the two locks apart.
  if (rc == 0 && count > 0 && onboard != nullptr) {
    onboard->Lock();
    onboard->ClearWifiList();
    onboard->AddScannedWifiList(count, entries.data());
    onboard->Unlock();
  }
  // 5 s into a 20 s wait gives 25. A wait of zero or less reports 100 and avoids the division.
  const int64_t percent = wait_s_ > 0 ? (now - start_s_) * 100 / wait_s_ : 100;
  // Only noted here, so the scan goes on; OnStop turns it into a failure.
  if (PostProgress(result_, percent) != 0) progress_refused_ = 1;
  return count;
}

void IPCAPPONBOARDCPESCANWIFITASK::OnResponse(int32_t step) {
  // One reading of the clock per reply: the progress a caller acts on and the
  // choice of the next step see the same time.
  const int64_t now = time_now();
  switch (step) {
    case kStepStartScan: {
      GoToStep(-1);
      if (result_ != 0) return;
      int32_t seconds = 0;
      if (WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnCpeScanWifi(comm_id_, &seconds); }) != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: CPE scan: no wait time in the reply\n");
        result_ = HV_RESULT_FAILED;
        return;
      }
      wait_s_ = seconds;
      // Base for both the percentage and the end of the scan, taken from the same clock reading as
      // the rest of this reply.
      start_s_ = now;
      CoverDeviceWait(seconds);
      GoToStep(kStepScanList);
      return;
    }
    case kStepScanList:
      GoToStep(-1);
      if (result_ != 0) return;
      last_list_s_ = now;  // before the progress record a waiting caller acts on
      // The count is ignored on purpose of the flow: even an empty first list is followed by fresh
      // ones.
      TakeList(1, now);
      GoToStep(kStepFreshList);
      return;
    case kStepFreshList:
      // An empty fresh list ends the scan early. A failed reply skips TakeList and falls through
      // to the time check, so it is asked for again while time remains.
      if (result_ == 0 && TakeList(0, now) == 0) {
        GoToStep(-1);
        return;
      }
      if (now - start_s_ < wait_s_) {
        GoToStep(kStepFreshList);
        return;
      }
      // Once the wait has passed the scan counts as done, even if the last request failed; the
      // entries stored earlier stand.
      result_ = 0;
      error_code_ = 0;
      GoToStep(-1);
      return;
    default:
      result_ = HV_RESULT_FAILED;
      GoToStep(-1);
      return;
  }
}

void IPCAPPONBOARDCPESCANWIFITASK::OnStop() {
  // Only a success is turned into a failure, so an earlier error keeps its own code.
  if (result_ == 0 && progress_refused_) result_ = HV_RESULT_FAILED;
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValue64, 0xFFFFFFFFu, 100, nullptr);
}

// ---------------------------------------------------------------- connect status

IPCAPPONBOARDGETCONNECTSTATUSTASK::IPCAPPONBOARDGETCONNECTSTATUSTASK(int32_t* id_out, TaskHost* context,
                                                                     int32_t onboard_timeout_s)
    : IPCAppOnboardExecutorTask(id_out, context), onboard_timeout_s_(onboard_timeout_s) {
  SetTexts(kMsgWifiStatusOk, kMsgWifiStatusFailed, kMsgWifiStatusTimeout);
  // Raised only, so a short onboarding time-out leaves the default limit in place.
  if (onboard_timeout_s > timeout_s_) timeout_s_ = onboard_timeout_s;
}

void IPCAPPONBOARDGETCONNECTSTATUSTASK::OnStart() {
  start_s_ = time_now();
  last_ask_s_ = INT64_MIN;
  // The task has this single step; OnResponse hands the number back to GoToStep to repeat it.
  step_ = 11;
}

int32_t IPCAPPONBOARDGETCONNECTSTATUSTASK::SendRequest(int32_t) {
  // Checking last_ask_s_ first guarantees one request even when the onboarding time-out is zero.
  if (last_ask_s_ != INT64_MIN && time_now() - start_s_ >= onboard_timeout_s_) {
    // The onboarding time-out passed during the pause: the last answer stands.
    SetNextStep(-1);
    return kCommIdNotSent;
  }
  if (!PollDue(&last_ask_s_)) return kCommIdNotSent;
  return SendToDevice(
      [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->GetOnboardConnectStatus(ReplyQueue(), LocalTarget()); });
}

void IPCAPPONBOARDGETCONNECTSTATUSTASK::OnResponse(int32_t step) {
  GoToStep(-1);
  // Starts as a positive value, which means not finished, so only a status read from a reply can
  // end the wait early.
  int32_t status = 1;
  if (result_ == 0) {
    const int rc =
        WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnGetConnectStatus(comm_id_, &status); });
    IPCONBOARDCONTEXT* onboard = Onboard();
    if (rc != 0) {
      ReadFailed(rc);
    } else if (onboard != nullptr) {
      onboard->SetConnectStatus(status);
    }
    if (result_ == 0 && status <= 0) return;
  }
  // Failed replies are repeated too. With a time-out of 60 s, a reply at 59 s asks again, while at
  // 60 s the -1 set above stands and the last result is reported.
  if (time_now() - start_s_ < onboard_timeout_s_) GoToStep(step);
}

// ---------------------------------------------------------------- address change

IPCAPPONBOARDMODIFYIPTASK::IPCAPPONBOARDMODIFYIPTASK(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                     int32_t list_kind)
    : IPCAppOnboardExecutorTask(id_out, context, device, device != nullptr ? list_kind : 1),
      given_device_(device != nullptr ? 1 : 0) {
  SetTexts(kMsgOk, kMsgFailed, kMsgTimeout);
  timeout_enabled_ = 0;
}

void IPCAPPONBOARDMODIFYIPTASK::SetAddress(const char* address, const char* netmask) {
  if (address != nullptr) str_copy_field(address_, address);
  if (netmask != nullptr) str_copy_field(netmask_, netmask);
}

IPCDevice* IPCAPPONBOARDMODIFYIPTASK::TaskDeviceLocked() {
  // A listed device is looked up again on each access instead of being kept as a pointer, since
  // the record may leave the list between steps.
  return given_device_ ? FindDeviceLocked() : IPCAppOnboardExecutorTask::TaskDeviceLocked();
}

void IPCAPPONBOARDMODIFYIPTASK::OnStart() {
  step_ = kStepChange;
  // Both texts are checked before the first request, so a bad address or netmask ends the task
  // with the device unchanged.
  if (!ParseIpv4(address_, &ipaddr_) || !ParseIpv4(netmask_, &mask_)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: address change refused: not an IPv4 address\n");
    result_ = HV_RESULT_FAILED;
    SetNextStep(-1);
  }
}

int32_t IPCAPPONBOARDMODIFYIPTASK::SendRequest(int32_t step) {
  if (step == kStepChange) {
    return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
      return comm->SetOnboardStaticIp(1, ipaddr_, mask_, ReplyQueue(), DeviceTarget(device));
    });
  }
  if (step == kStepLogin) {
    // The comparison includes the limit, hence the + 1 below: a change at 100 still waits at 115
    // and logs in at 116.
    if (time_now() - change_s_ <= kOnboardReloginDelayS) {
      IdleUntilWall(change_s_ + kOnboardReloginDelayS + 1);
      return kCommIdNotSent;
    }
    return PostLogin();
  }
  result_ = HV_RESULT_FAILED;
  SetNextStep(-1);
  return kCommIdNotSent;
}

// The device login of the record's account: the same road as every other
// login (probe, then the encryption the device offers).
int32_t IPCAPPONBOARDMODIFYIPTASK::PostLogin() {
  char user[kOnboardTextLen] = {};
  char password[kOnboardTextLen] = {};
  IPCDeviceAccess access = AccessTaskDevice();
  IPCDevice* device = access.device();
  if (device != nullptr) {
    str_copy_field(user, device->GetUsername());
    str_copy_field(password, device->GetPassword());
  }
  // The account is copied out so that the lock can be given up before the login is started. After
  // this, device serves only as a null test and must not be dereferenced.
  access.Release();
  int32_t login_id = 0;
  // Stays the result when the record is gone and no login can be started.
  int r = HV_RESULT_CANCELLED;
  if (device != nullptr) {
    r = given_device_ ? context_->DeviceLogin(&login_id, GetDeviceKey(), user, password, 1, 1)
                      : context_->OnboardDeviceLogin(&login_id, user, password, 1, 1);
  }
  // Wiped ahead of the result check, so both the failure and the success path pass through it.
  secret_wipe(password, sizeof password);
  if (r != 0 || login_id == 0) {
    // Keeps the login's own code where there is one; a return of 0 without an id becomes a plain
    // failure.
    result_ = r != 0 ? r : HV_RESULT_FAILED;
    SetNextStep(-1);
    return kCommIdNotSent;
  }
  sub_request_id_ = login_id;
  return kCommIdNotSent;
}

void IPCAPPONBOARDMODIFYIPTASK::OnResponse(int32_t step) {
  GoToStep(-1);
  if (result_ != 0) return;
  if (step == kStepChange) {
    // Done only after the device accepted the change, and before the login step, which has to
    // reach the new address.
    const int rc = WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->SetIPDomain(address_, 80, ""); });
    if (rc != 0) {
      result_ = HV_RESULT_FAILED;
      return;
    }
    // The delay before the login counts from the accepted change, not from the start of the task.
    change_s_ = time_now();
    GoToStep(kStepLogin);
    return;
  }
  error_code_ = 0;  // the login's value, not a code
}
