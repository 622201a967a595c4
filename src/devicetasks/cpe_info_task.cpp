// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back).
#include "devicetasks/cpe_info_task.h"

#include "platform/clock.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kStepWirelessLan = 11;
constexpr int32_t kStepWanSys = 12;
constexpr int32_t kStepIdle = 13;  // sends nothing: the whole-task time-out ends the task
constexpr int64_t kRoundGapS = 5;
constexpr int64_t kLookMs = 1000;  // the wall clock may jump: look again at least every second

int64_t NowS() { return plat::wall_epoch_ms() / 1000; }

// The bridge is asked on the local route, device-wide.
IpcRequestTarget LocalTarget() { return IpcRequestTarget(0, -1, -1); }

}  // namespace

IPCAPPDEVGETCPEINFOTASK::IPCAPPDEVGETCPEINFOTASK(int32_t* id_out, TaskHost* context, IPCDevice* device)
    : IPCAppExecutorDevTask(id_out, context, device, kCpeListKind) {
  SetTexts(kMsgOk, kMsgFailed, kMsgTimeout);
}

void IPCAPPDEVGETCPEINFOTASK::OnStart() {
  last_round_s_ = NowS() - kRoundGapS;
  step_ = kStepWirelessLan;
}

int32_t IPCAPPDEVGETCPEINFOTASK::SendRequest(int32_t step) {
  if (step == kStepIdle) {
    IdleUntil(plat::monotonic_ms() + kLookMs);
    return kCommIdNotSent;
  }
  if (step == kStepWanSys) {
    return SendToDevice(
        [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->GetWanAndSys(ReplyQueue(), LocalTarget()); });
  }
  if (NowS() - last_round_s_ <= kRoundGapS) {
    IdleUntil(plat::monotonic_ms() + kLookMs);
    return kCommIdNotSent;
  }
  return SendToDevice(
      [&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->GetWdsInfo(0, 1, ReplyQueue(), LocalTarget()); });
}

void IPCAPPDEVGETCPEINFOTASK::OnResponse(int32_t step) {
  if (result_ != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: CPE round failed (%d), next round\n",
                 static_cast<int>(result_));
    last_round_s_ = NowS();
    GoToStep(kStepWirelessLan);
    return;
  }
  if (step == kStepWanSys) {
    ReadWanSys();
  } else {
    ReadWirelessLan();
  }
}

void IPCAPPDEVGETCPEINFOTASK::ReadWirelessLan() {
  HvWWdsInfo_s link{};
  HvWWdsStatus_s status{};
  HvWLanInfo_s lan{};
  // The readers' results are not checked: what the reply lacks stays zero.
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    comm->OnGetWdsInfo(&link, 1, comm_id_);
    comm->OnGetWdsStatus(&status, 1, comm_id_);
    comm->OnGetLanInfo(&lan, comm_id_);
    device->SetCpeWirelessLan(status, link, lan);
    return 0;
  });
  error_code_ = 0;
  GoToStep(kStepWanSys);
}

void IPCAPPDEVGETCPEINFOTASK::ReadWanSys() {
  HvWWanStatus_s wan{};
  HvWSystemSys_s sys{};
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    comm->OnGetWanStatus(comm_id_, &wan);
    comm->OnGetSystemSys(&sys, 1, comm_id_);
    device->SetCpeWanSys(sys, wan);
    return 0;
  });
  // The round's mark; a queue that refuses it leaves the task to its time-out.
  HVMESSAGE round{};
  round.id = static_cast<uint32_t>(GetTaskId());
  round.code = 0;
  if (msgq_post(&round, GetResultQueue()) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: CPE round not posted, waiting for the time-out\n");
    GoToStep(kStepIdle);
    return;
  }
  last_round_s_ = NowS();
  GoToStep(kStepWirelessLan);
}
