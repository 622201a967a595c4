// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back).
#include "devicetasks/remote_setting_task.h"

#include "tasks/sdk_utils.h"
#include "tasks/task_host.h"
#include "util/hvwlog.h"

IPCRemoteSettingTask::IPCRemoteSettingTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t ok_id,
                                           int32_t fail_id, int32_t timeout_id)
    : IPCBaseRemoteDeviceTask(id_out, context, key) {
  SetTexts(ok_id, fail_id, timeout_id);
}

int32_t IPCRemoteSettingTask::SendRequest() {
  // The queue is fetched before the lock is taken, so only the lookup and Build run while the
  // device list is held.
  msgq* replies = context_->ReplyQueue();
  IPCDeviceAccess access = AccessDevice();
  HVWCOMMHLIPC* comm = access.comm();
  // A missing device or request object yields -1, which like any id of 0 or below means nothing
  // was sent.
  return comm != nullptr ? Build(access.device(), comm, replies) : HV_RESULT_FAILED;
}

void IPCRemoteSettingTask::OnResponse() {
  // After a failed or timed-out wait there is no reply to read, so Apply is skipped and the model
  // stays as it was.
  if (result_ != 0) return;
  // The access object lives until the method returns, which keeps the record in place throughout
  // Apply.
  IPCDeviceAccess access = AccessDevice();
  HVWCOMMHLIPC* comm = access.comm();
  if (comm != nullptr) {
    Apply(access.device(), comm);
  } else {
    // Removed while the reply was on its way: nothing left to write into.
    result_ = HV_RESULT_NO_DEVICE;
  }
}

IpcRequestTarget IPCRemoteSettingTask::DeviceWide(const IPCDevice* device) const {
  return IpcRequestTarget(device->IsCloudRoute(key_.list_kind, 0), -1, -1);
}

IpcRequestTarget IPCRemoteSettingTask::ChannelOf(const IPCDevice* device, int32_t channel_id, int with_type) const {
  return IpcRequestTarget(device->IsCloudRoute(key_.list_kind, 0), ChannelIdToNumber(channel_id),
                          with_type ? device->GetType() : -1);
}

IpcRequestTarget IPCRemoteSettingTask::KeyTarget(const IPCDevice* device) const {
  IpcRequestTarget target;
  device->MakeRequestTarget(&target, key_);
  return target;
}

void IPCRemoteSettingTask::ReaderFailed(int reader_result, const char* what) {
  ReadFailed(reader_result);
  if (what != nullptr) hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: Failed to peek %s\n", what);
}

void IPCRemoteSettingTask::TakePeekResult(int reader_result, int map, const char* what) {
  // The code is stored on success too, so a 0 here replaces one left by an earlier step.
  error_code_ = reader_result;
  if (reader_result == 0) return;
  // Without map the kind of failure survives only in the error code: when FollowUp finds the
  // device gone, rc -6 gives result -1 with error code -6.
  result_ = map ? IPCUtils::MapCommResult(reader_result) : HV_RESULT_FAILED;
  if (what != nullptr) hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: Failed to peek %s\n", what);
}
