// Lock order: the group-tree lock alone (the running VMS load id); the
// launchers and the list load take their own locks, never inside it.
#include "context/internal/vms_device_list_tasks.h"

#include "context/ipc_app_context.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kCloudList = 0;
constexpr int32_t kBroadcastListChanged = 2;
constexpr int32_t kBroadcastListPublished = 8;
// A VMS device task ends within its own whole-task time-out (the page request
// waits up to 60 s); the wait is bounded beyond that so a lost message cannot
// hold the handler thread for ever.
constexpr int kLaunchWaitLooks = 120000;

}  // namespace

VmsListWrapperTask::VmsListWrapperTask(int32_t* id_out, IPCAppContext* context) : HostedTask(id_out, context) {}

void VmsListWrapperTask::AwaitLaunch(int launch_result, int32_t id) {
  if (launch_result != 0 || id == 0) {
    ++failed_launches_;
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: VMS device task not started (%d), not waited for\n",
                 launch_result);
    return;
  }
  HVMESSAGE m{};
  if (IPCUtils::WaitForResult(static_cast<uint32_t>(id), kLaunchWaitLooks, &m, host_->GetAppOutQueue(1)) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: no result of VMS device task %d\n", static_cast<int>(id));
    return;
  }
  // A task that ran and failed counts like one that could not start.
  if (m.code != 0) ++failed_launches_;
}

int VmsListWrapperTask::Finish(int32_t kind, uint32_t value, int64_t value64) {
  if (failed_launches_ == 0) {
    result_ = 0;
    return PostResult("", kind, value, value64, nullptr);
  }
  result_ = HV_RESULT_FAILED;
  return PostResultMessage(kMsgSuccess, kMsgFailed, kMsgTimeout, kind, value, value64, nullptr);
}

VMSDeviceByDeviceIdTASK::VMSDeviceByDeviceIdTASK(int32_t* id_out, IPCAppContext* context)
    : VmsListWrapperTask(id_out, context) {}

int VMSDeviceByDeviceIdTASK::Run() {
  if (device_id_ > 0) {
    int32_t id = 0;
    const int r = host_->VmsGetDeviceById(&id, vms_id_, device_id_);
    AwaitLaunch(r, id);
  } else if (id_count_ > 0) {
    const int32_t count = id_count_ < kVmsDeviceIdCapacity ? id_count_ : kVmsDeviceIdCapacity;
    // Every task is started before the first wait: they run side by side.
    std::vector<int32_t> ids(static_cast<size_t>(count), 0);
    std::vector<int> results(static_cast<size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i) results[i] = host_->VmsGetDeviceById(&ids[i], vms_id_, device_ids_[i]);
    for (int32_t i = 0; i < count; ++i) AwaitLaunch(results[i], ids[i]);
  }
  return Finish(kResultKindValue, static_cast<uint32_t>(device_id_ & 0xFFFFFFFF), -1);
}

VMSDeviceInRegionBatchTASK::VMSDeviceInRegionBatchTASK(int32_t* id_out, IPCAppContext* context)
    : VmsListWrapperTask(id_out, context) {}

int VMSDeviceInRegionBatchTASK::Run() {
  if (region_id_ > 0) {
    int32_t id = 0;
    const int r = host_->VmsGetDevicesInRegion(&id, vms_id_, project_id_, region_id_);
    AwaitLaunch(r, id);
  }
  // The cloud list is reconnected whether or not a region was loaded.
  int32_t connect_id = 0;
  const int r = host_->ConnectDevice(&connect_id, kCloudList, GetStatisticsEvent());
  AwaitLaunch(r, connect_id);
  return Finish(kResultKindValue, static_cast<uint32_t>(region_id_), -1);
}

VMSOnlyDeviceInRegionTASK::VMSOnlyDeviceInRegionTASK(int32_t* id_out, IPCAppContext* context)
    : VmsListWrapperTask(id_out, context) {}

int VMSOnlyDeviceInRegionTASK::Run() {
  if (region_id_ > 0) {
    int32_t id = 0;
    const int r = host_->VmsGetDevicesInRegion(&id, vms_id_, project_id_, region_id_);
    AwaitLaunch(r, id);
  }
  return Finish(kResultKindValue, static_cast<uint32_t>(region_id_), -1);
}

VMSDeviceInRegionBatchPassthroughTASK::VMSDeviceInRegionBatchPassthroughTASK(int32_t* id_out, IPCAppContext* context)
    : VmsListWrapperTask(id_out, context) {}

int VMSDeviceInRegionBatchPassthroughTASK::Run() {
  int32_t id = 0;
  const int r = host_->VmsDevicePassthrough(&id, vms_id_, site_id_, page_number_);
  AwaitLaunch(r, id);
  return Finish(kResultKindValue64, 0xFFFFFFFFu, site_id_);
}

VMSDeviceInSiteTASK::VMSDeviceInSiteTASK(int32_t* id_out, IPCAppContext* context)
    : VmsListWrapperTask(id_out, context) {}

int VMSDeviceInSiteTASK::Run() {
  if (vms_id_[0] != '\0') {
    int32_t id = 0;
    const int r = host_->VmsGetDevicesInSite(&id, vms_id_, site_id_, device_types_);
    AwaitLaunch(r, id);
  }
  return Finish(kResultKindValue, 0xFFFFFFFFu, -1);
}

IPCAppLoadVMSDeviceListTask::IPCAppLoadVMSDeviceListTask(int32_t* id_out, IPCAppContext* context, int32_t load_value)
    : HostedTask(id_out, context), load_value_(load_value) {}

int IPCAppLoadVMSDeviceListTask::Run() {
  char text[kVmsLoadResultTextLen] = {};
  int32_t error = 0;
  // The load value is handed on; the load itself does not use it.
  (void)load_value_;
  result_ = host_->LoadCloudDeviceList(&error, text, 0, nullptr);
  error_code_ = error;
  if (result_ == 0) text[0] = '\0';
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (list != nullptr) {
    // From here on a new VMS load is accepted, whatever this one's result.
    list->LockGroups();
    if (list->GetVmsListRequestId() == GetTaskId()) list->SetVmsListRequestId(0);
    list->UnlockGroups();
  }
  host_->BroadcastMessage(kBroadcastListChanged, 0, 1, 0);
  host_->BroadcastMessage(kBroadcastListPublished, 0, 1, 0);
  if (list != nullptr) list->RefreshPreviewList();
  return PostResult(text, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}
