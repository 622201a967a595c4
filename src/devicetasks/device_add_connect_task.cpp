// Lock order: the device-list lock, inside it the request object's engine lock.
#include "devicetasks/device_add_connect_task.h"

#include <utility>

#include "devicemodel/device_basic_info.h"
#include "util/hvwlog.h"

namespace {
// Puts one more step behind the inherited login: when that ends well, the device is asked for its
// basic information and the answer goes into the lent record. SendRequest and OnResponse handle
// that step here and leave the others to the base class. Whether the record ends up with a device
// id then settles the result.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
}  // namespace

IPCAppDeviceAddConnectTask::IPCAppDeviceAddConnectTask(int32_t* id_out, TaskHost* context,
                                                       std::shared_ptr<IPCDeviceLoan> loan, int32_t list_kind)
    : IPCAPPDEVICELOGINTASK(id_out, context, loan->device.get(), list_kind), loan_(std::move(loan)) {
  // The loan parameter has been moved from by now, so the account is read through loan_.
  // SetCredentials also chooses the first step.
  SetCredentials(loan_->device->GetUsername(), loan_->device->GetPassword(), 0);
}

int32_t IPCAppDeviceAddConnectTask::SendRequest(int32_t step) {
  if (step != kStepBasicInfo) return IPCAPPDEVICELOGINTASK::SendRequest(step);
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetDeviceBasicInfo(ReplyQueue(), DeviceTarget(device), nullptr, 0, nullptr);
  });
}

void IPCAppDeviceAddConnectTask::OnResponse(int32_t step) {
  if (step == kStepBasicInfo) {
    ReadBasicInfo();
    return;
  }
  IPCAPPDEVICELOGINTASK::OnResponse(step);
  // Logged in: the device says who it is before the list takes it.
  if (step == kStepLogin && result_ == 0 && step_ == -1) GoToStep(kStepBasicInfo);
}

void IPCAppDeviceAddConnectTask::ReadBasicInfo() {
  GoToStep(-1);
  auto info = std::make_unique<HvWDeviceBasicInfo_s>();
  const int read =
      result_ == 0
          ? WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnGetDeviceBasicInfo(comm_id_, info.get()); })
          : -1;
  const int kept = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    // Empty texts and a MAC of 0 are skipped, so they do not overwrite what the record already
    // holds.
    if (read == 0) {
      if (info->device_model[0] != '\0') device->SetDevModel(info->device_model);
      if (info->sw_version[0] != '\0') device->SetFirmwareVersion(info->sw_version);
      if (info->hw_version[0] != '\0') device->SetHardwareVersion(info->hw_version);
      if (info->fw_cur_id[0] != '\0') device->SetFwId(info->fw_cur_id);
      if (info->hw_id[0] != '\0') device->SetHwId(info->hw_id);
      if (info->mac > 0) device->SetMacFromInt64(info->mac);
    }
    if (device->GetDeviceId() > 0) return 0;
    if (read != 0 || info->mac <= 0) return -1;
    // With no id yet, a reply with MAC value 5 gives the record id 5; a MAC of 0 has already
    // returned -1 above.
    device->SetDeviceId(info->mac);
    return 0;
  });
  if (kept == 0) {
    // A device that answered the login but not this question stays usable
    // when it already has its id.
    result_ = 0;
    error_code_ = 0;
    return;
  }
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: connected device did not tell its MAC\n");
  // A failure code from the request itself is kept.
  if (result_ == 0) result_ = HV_RESULT_FAILED;
}
