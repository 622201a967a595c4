// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back).
#include "devicetasks/maintenance_tasks.h"

#include <cstring>

#include "devicetasks/reply_sections.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/secret_wipe.h"
#include "util/time_util.h"

namespace {

// Runs device maintenance as executor steps: SendRequest issues the request of the current step,
// and OnResponse reads the reply and picks the next step, with -1 ending the task. result_ tells
// whether the request itself worked, while error_code_ takes the code found when the reply is
// read. Replies are read inside WithDevice, where values can go straight into the device record.
// The reboot task adds waiting steps that compare timestamps and idle, and the clock and port
// tasks chain requests so that a later one goes out only after the earlier one succeeded.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Step numbers count only within their own task, which is why the reboot and clock steps can share
// the values 11 to 13.
constexpr int32_t kStepReboot = 11;
constexpr int32_t kStepQuiet = 12;
constexpr int32_t kStepReconnect = 13;
constexpr int32_t kStepTimingMode = 11;
constexpr int32_t kStepDate = 12;
constexpr int32_t kStepTimeServer = 13;
constexpr int32_t kTimingManual = 1;

}  // namespace

// ---------------------------------------------------------------- reboot

IPCAPPDEVICEREBOOTTASK::IPCAPPDEVICEREBOOTTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  // The task ends by itself: the device is back, or it gave up after 70 s.
  EnableTaskTimeout(0);
  SetTexts(kMsgRebootOk, kMsgRebootFailed, kMsgRebootTimeout);
}

void IPCAPPDEVICEREBOOTTASK::OnStart() {
  // start_s_ stays fixed and measures the overall limit for giving up, while last_action_s_ moves
  // on with each phase and measures the pauses.
  start_s_ = last_action_s_ = time_now();
  GoToStep(kStepReboot);
}

// Tells the application how the reboot is going, under this task's id, apart from the final
// result. A missing context or queue, or a failed post, is only logged, so the reboot carries on.
// Codes passed as value arrive unsigned: -1 becomes 4294967295.
void IPCAPPDEVICEREBOOTTASK::PostProgress(int32_t code, uint32_t value) {
  HVMESSAGE m{};
  m.id = static_cast<uint32_t>(GetTaskId());
  m.code = code;
  m.value = value;
  msgq* out = context_ != nullptr ? context_->GetAppOutQueue(0) : nullptr;
  if (out == nullptr || msgq_post(&m, out) != 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to send reboot progress %d message\n",
                 static_cast<int>(code));
}

// A device login with the record's own account: the device answers again.
int32_t IPCAPPDEVICEREBOOTTASK::StartReconnect() {
  int32_t login = 0;
  // Success needs both a zero return and a nonzero login id. A login that cannot be started ends
  // the task at once; only one that was started and then failed is tried again, in OnResponse.
  const int r = context_->ReturnZeroHook(&login, GetDeviceKey());
  if (r != 0 || login == 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Device reconnect failed\n");
    // A zero return without a login id would read as success, so it is turned into a failure.
    result_ = r != 0 ? r : HV_RESULT_FAILED;
    GoToStep(-1);
    return kCommIdNotSent;
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: Device reconnecting...\n");
  // The login is a request of its own, followed by this id. The step sends nothing through the
  // device's request object, hence kCommIdNotSent.
  sub_request_id_ = login;
  last_action_s_ = time_now();
  return kCommIdNotSent;
}

// Only the reboot step sends a device request directly. The two waiting steps return without
// blocking and are entered again each second until their pause is over.
int32_t IPCAPPDEVICEREBOOTTASK::SendRequest(int32_t step) {
  const int64_t now = time_now();
  switch (step) {
    case kStepReboot:
      return SendToDevice(
          [&](IPCDevice* device, HVWCOMMHLIPC* comm) { return comm->Reboot(ReplyQueue(), DeviceTarget(device)); });
    case kStepQuiet:
      // Timestamp-gated: the step is tried again when the next second begins.
      if (now - last_action_s_ > kRebootQuietS) {
        // Restarts the count, so the first login also waits for the retry gap after the quiet
        // time.
        last_action_s_ = now;
        GoToStep(kStepReconnect);
      } else {
        IdleUntil(NextSecondDueMs());
      }
      return kCommIdNotSent;
    case kStepReconnect:
      // The gap must be exceeded, not just reached: with an action at second 100 and a gap of g,
      // the login starts at 101 + g at the earliest.
      if (now - last_action_s_ <= kRebootRetryGapS) {
        IdleUntil(NextSecondDueMs());
        return kCommIdNotSent;
      }
      return StartReconnect();
    default:
      result_ = HV_RESULT_FAILED;
      GoToStep(-1);
      return kCommIdNotSent;
  }
}

// Serves two replies: the answer to the reboot request, and the outcome of each login while the
// device restarts.
void IPCAPPDEVICEREBOOTTASK::OnResponse(int32_t step) {
  if (step == kStepReboot) {
    if (result_ != 0) {
      PostProgress(kRebootRefused, static_cast<uint32_t>(error_code_));
      GoToStep(-1);
      return;
    }
    WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
      // The list state is 0 while the device restarts and is set to 1 again only after a
      // successful login. If the task gives up, it leaves the state at 0.
      device->SetListState(0, list_kind_);
      return 0;
    });
    PostProgress(kRebootAccepted, 0);
    // The quiet time runs from the moment the device accepted the reboot, not from the start of
    // the task.
    last_action_s_ = time_now();
    GoToStep(kStepQuiet);
    return;
  }
  if (result_ != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: reconnect fail\n");
    const int64_t now = time_now();
    // The limit is looked at only when a login fails, so the task can end later than it. With 70
    // s, a failure at 69 s still leads to another try, and the next failure after that ends the
    // task.
    if (now - start_s_ < kRebootGiveUpS) {
      last_action_s_ = now;
      GoToStep(kStepReconnect);
      return;
    }
    // Replaces the last login's own failure, so the final result says that the device did not come
    // back. error_code_ keeps its value and goes out with the progress message.
    result_ = kRebootNotBack;
    PostProgress(kRebootNotBack, static_cast<uint32_t>(error_code_));
    GoToStep(-1);
    return;
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: reconnect success\n");
  PostProgress(kRebootBack, 0);
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    device->SetListState(1, list_kind_);
    return 0;
  });
  GoToStep(-1);
}

// ---------------------------------------------------------------- system log

int32_t IPCAppDevCleanLogTask::SendRequest(int32_t) {
  return SendToDevice(
      [&](IPCDevice* device, HVWCOMMHLIPC* comm) { return comm->CleanSyslog(ReplyQueue(), DeviceTarget(device)); });
}

// The address is written straight into the caller's buffer when the reply arrives, so url must
// stay valid until the task has ended.
IPCAppDevDownloadLogTask::IPCAppDevDownloadLogTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                   int32_t list_kind, int32_t start_time, int32_t end_time,
                                                   int32_t type, char* url, size_t cap)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind),
      start_time_(start_time),
      end_time_(end_time),
      type_(type),
      url_(url),
      cap_(cap) {}

int32_t IPCAppDevDownloadLogTask::SendRequest(int32_t) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->DownloadLogs(start_time_, end_time_, type_, ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAppDevDownloadLogTask::OnResponse(int32_t) {
  GoToStep(-1);
  // Without a buffer the request still counts as done; the address is just not read.
  if (result_ != 0 || url_ == nullptr || cap_ == 0) return;
  error_code_ = WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnGetLogUrl(comm_id_, url_, cap_); });
}

IPCAppDevGetDeviceLogTask::IPCAppDevGetDeviceLogTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                     int32_t list_kind, const HvWLogQuery_s& query)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), query_(query) {}

int32_t IPCAppDevGetDeviceLogTask::SendRequest(int32_t) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->ReadLogs(&query_, ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAppDevGetDeviceLogTask::OnResponse(int32_t) {
  GoToStep(-1);
  if (result_ != 0) return;
  // Starts as true and changes only inside the callback. If the callback does not run, result_ is
  // left alone and the code returned by WithDevice tells the failure.
  bool carried = true;
  error_code_ = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    HvWDeviceLogInfo_s log{};
    // A reply without the module is no empty log: the record stays as it was.
    carried = ReplyCarriesSections(comm, comm_id_, "system", {}) == 0;
    if (!carried) return -1;
    const int r = comm->OnGetDeviceLog(&log, query_.page_num, comm_id_);
    device->SetLogInfo(log);
    return r;
  });
  if (!carried) result_ = HV_RESULT_FAILED;
}

// ---------------------------------------------------------------- daylight saving, time zone, clock

int32_t IPCAppDevGetDSTInfoTask::SendRequest(int32_t) {
  return SendToDevice(
      [&](IPCDevice* device, HVWCOMMHLIPC* comm) { return comm->GetDstConfig(ReplyQueue(), DeviceTarget(device)); });
}

void IPCAppDevGetDSTInfoTask::OnResponse(int32_t) {
  GoToStep(-1);
  if (result_ != 0) return;
  error_code_ = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    // Zeroed first, so a field that the reader does not fill is stored as 0 and not as stray
    // memory.
    HvWDstConfig_s dst{};
    const int r = comm->OnGetDstConfig(comm_id_, &dst);
    device->SetDstInfo(dst);
    return r;
  });
}

IPCAppDevSetDSTInfoTask::IPCAppDevSetDSTInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                 int32_t list_kind, const HvWDstConfig_s& dst)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), dst_(dst) {}

int32_t IPCAppDevSetDSTInfoTask::SendRequest(int32_t) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetDstConfig(&dst_, ReplyQueue(), DeviceTarget(device));
  });
}

IPCAppDevSetTimeZoneTask::IPCAppDevSetTimeZoneTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                   int32_t list_kind, const char* zone_id, const char* time_zone)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  // Null counts as an empty text. Both texts are copied into the task, so the caller's strings may
  // go away once the constructor returns.
  str_copy_field(zone_id_, zone_id != nullptr ? zone_id : "");
  str_copy_field(time_zone_, time_zone != nullptr ? time_zone : "");
}

int32_t IPCAppDevSetTimeZoneTask::SendRequest(int32_t) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetTimeZone(zone_id_, time_zone_, ReplyQueue(), DeviceTarget(device));
  });
}

IPCAppSetDeviceClockInfoTask::IPCAppSetDeviceClockInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                           int32_t list_kind, const HvWClockInfo_s& clock)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), clock_(clock) {
  SetTexts(kMsgSetDeviceTimeOk, kMsgSetDeviceTimeFailed, kMsgSetDeviceTimeTimeout);
}

// The device is asked to change its timing mode only when the record holds another one. Going from
// mode 0 to manual (1) runs steps 11 and 12, from 1 to 0 runs 11 and 13, and staying at 1 runs 12
// alone.
void IPCAppSetDeviceClockInfoTask::OnStart() {
  // Preset to the wanted mode, so if the record cannot be read the mode step is skipped and the
  // date or server is sent directly.
  int32_t stored = clock_.timing_mode;
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    stored = device->GetTimingMode();
    return 0;
  });
  if (stored != clock_.timing_mode) {
    GoToStep(kStepTimingMode);
  } else {
    GoToStep(clock_.timing_mode == kTimingManual ? kStepDate : kStepTimeServer);
  }
}

int32_t IPCAppSetDeviceClockInfoTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) -> int32_t {
    switch (step) {
      case kStepTimingMode:
        return comm->SetTimingMode(clock_.timing_mode, ReplyQueue(), DeviceTarget(device));
      case kStepDate:
        return comm->SetDeviceClock(clock_.seconds_from_1970, ReplyQueue(), DeviceTarget(device));
      // Stands for the time server step, the only other step this task goes to.
      default:
        return comm->SetNtpServer(clock_.server, ReplyQueue(), DeviceTarget(device));
    }
  });
}

void IPCAppSetDeviceClockInfoTask::OnResponse(int32_t step) {
  // The date or time server follows only once the device took the new mode. A failed mode change
  // ends the task with that failure.
  if (step == kStepTimingMode && result_ == 0) {
    GoToStep(clock_.timing_mode == kTimingManual ? kStepDate : kStepTimeServer);
    return;
  }
  GoToStep(-1);
}

// ---------------------------------------------------------------- service ports

IPCAppDevGetPortTask::IPCAppDevGetPortTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  // Starting values for the struct that both reads fill in turn; 80 and 554 are the standard HTTP
  // and RTSP ports.
  ports_.listen_port = 80;
  ports_.rtsp_port = 554;
  ports_.vhttpd_port = 8080;
  ports_.https_support = 0;
}

// Step 10 asks for the RTSP and vhttpd ports, step 11 for the web server's settings.
int32_t IPCAppDevGetPortTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return step == 10 ? comm->GetCetPorts(ReplyQueue(), DeviceTarget(device))
                      : comm->GetHttpdConfig(ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAppDevGetPortTask::OnResponse(int32_t step) {
  if (result_ != 0) {
    GoToStep(-1);
    return;
  }
  if (step == 10) {
    bool carried = true;
    // The first reply is read into ports_ only. The device record is not touched until the second
    // reply is in.
    error_code_ = WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) {
      carried = ReplyCarriesSections(comm, comm_id_, "cet", {"rtsp", "vhttpd"}) == 0;
      return carried ? comm->OnGetCetPorts(comm_id_, &ports_) : -1;
    });
    if (!carried) {
      // Ports the reply did not carry are not shown as the device's.
      result_ = HV_RESULT_FAILED;
      GoToStep(-1);
      return;
    }
    GoToStep(11);
    return;
  }
  GoToStep(-1);
  // Stored only now: a failed second read keeps the record as it was.
  bool carried = true;
  const int32_t r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    carried = ReplyCarriesSections(comm, comm_id_, "uhttpd", {"main"}) == 0;
    if (!carried) return -1;
    const int read = comm->OnGetHttpdPort(comm_id_, &ports_);
    device->SetPortInfo(ports_);
    return read;
  });
  // The first nonzero code wins: 5 from the first read stays even if the second returns 0, and a
  // second code of 7 is taken only after a first of 0.
  if (error_code_ == 0) error_code_ = r;
  if (!carried) result_ = HV_RESULT_FAILED;
}

IPCAppDevSetPortTask::IPCAppDevSetPortTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                           const HvWServicePorts_s& ports)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), ports_(ports) {}

// The ports are set in two requests that both read from ports_, in the same step order as the
// reading task.
int32_t IPCAppDevSetPortTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return step == 10 ? comm->SetCetPorts(&ports_, ReplyQueue(), DeviceTarget(device))
                      : comm->SetHttpdPort(&ports_, ReplyQueue(), DeviceTarget(device));
  });
}

// The web server's port is sent only after step 10 succeeded. If step 11 then fails, the ports
// already set by step 10 are not taken back.
void IPCAppDevSetPortTask::OnResponse(int32_t step) { GoToStep(step == 10 && result_ == 0 ? 11 : -1); }
