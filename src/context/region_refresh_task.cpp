// Lock order: the device-list lock alone; it is released before the per-device
// requests are posted (posting one takes that lock itself).
#include "context/internal/region_refresh_task.h"

#include <string>

#include "context/ipc_app_context.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

}  // namespace

IPCAPPUPDATEDEVICELISTFORNOTSAMEREGIONTASK::IPCAPPUPDATEDEVICELISTFORNOTSAMEREGIONTASK(int32_t* id_out,
                                                                                       IPCAppContext* context,
                                                                                       int32_t list_kind)
    : HostedTask(id_out, context, nullptr, list_kind) {
  if (context != nullptr) SetResultQueue(context->GetAppOutQueue(1));
}

// Works in two passes: the devices to ask about are copied under the lock, then the requests are
// posted without it. The device's own strings are not read after the unlock.
int32_t IPCAPPUPDATEDEVICELISTFORNOTSAMEREGIONTASK::SendRequest(int32_t) {
  struct Ask {
    size_t slot;
    std::string cloud_id;
    IPCDevice* device;  // compared with the listed records again when posted, never read here
  };
  std::vector<Ask> asks;
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  list->Lock();
  IPCDEVICELIST* devices = list->GetDeviceList();
  // One slot per list position, where 0 means nothing to wait for. The vector must not be resized
  // afterwards, because each request is given the address of its slot.
  slots_.assign(static_cast<size_t>(devices->count()), 0);
  for (int32_t i = 0; i < devices->count(); ++i) {
    IPCDevice* d = devices->get(i);
    // Devices of the same region and those without a server URL keep slot 0 and are not asked
    // about.
    if (d == nullptr || d->IsSameRegion() != 0 || d->GetBaseInfo()->CloudServerUrl[0] == '\0') continue;
    asks.push_back(Ask{static_cast<size_t>(i), d->GetCloudDeviceId(), d});
  }
  list->Unlock();
  for (const Ask& a : asks) {
    if (host_->GetDeviceInfoByServerUrlFromCloud(&slots_[a.slot], a.cloud_id.c_str(), a.device) != 0) {
      // A request that could not be posted is dropped from the wait, but its failure stays in the
      // result while the others go on.
      slots_[a.slot] = 0;
      result_ |= HV_RESULT_FAILED;
    }
  }
  SetState(kStateWait);
  return kCommIdNotSent;
}

void IPCAPPUPDATEDEVICELISTFORNOTSAMEREGIONTASK::OnResponse(int32_t) {
  bool pending = false;
  for (int32_t& slot : slots_) {
    if (slot == 0) continue;
    // Set before the look at the queue, so a pass that collects the last answer still goes back to
    // waiting. With two answers ready, one pass zeroes both slots and the next one saves.
    pending = true;
    HVMESSAGE m{};
    if (IPCUtils::WaitForResult(static_cast<uint32_t>(slot), 0, &m, host_->GetAppOutQueue(1)) != 0) continue;
    slot = 0;
    // Codes are merged by OR, so one failure is not cleared by a later success; error_code_
    // instead keeps the last non-zero extra.
    result_ |= m.code;
    if (m.extra != 0) error_code_ = static_cast<int32_t>(m.extra);
  }
  if (pending) {
    SetState(kStateWait);
    return;
  }
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  // The list is saved once, after no slot is pending, and under the lock so that it cannot change
  // between the two saves.
  list->Lock();
  list->SaveDeviceList(list->GetDeviceList());
  list->SaveCapabilities();
  list->Unlock();
  SetNextStep(-1);
}

void IPCAPPUPDATEDEVICELISTFORNOTSAMEREGIONTASK::OnStop() {
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: ##### update device for not same region list end\n");
  PostResultMessage(kMsgSuccess, kMsgFailed, kMsgTimeout, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}
