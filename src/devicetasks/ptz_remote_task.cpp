// Lock order: the device-list lock alone.
#include "devicetasks/ptz_remote_task.h"

#include "tasks/ipc_thread_task.h"

PtzRemoteTask::PtzRemoteTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t ok_id,
                             int32_t fail_id, int32_t timeout_id, int32_t payload_kind)
    : IPCRemoteSettingTask(id_out, context, key, ok_id, fail_id, timeout_id), payload_kind_(payload_kind) {}

void PtzRemoteTask::Report() {
  // Text goes out only for the text payload kind; for other kinds the pointer is null and the
  // listener has just the comm id.
  const char* text = payload_kind_ == kResultKindText ? cloud_ip_ : nullptr;
  PostResultMessage(ok_text_, fail_text_, timeout_text_, payload_kind_, static_cast<uint32_t>(comm_id_), -1, text);
}

IpcRequestTarget PtzRemoteTask::SendTarget(const IPCDevice* device, int with_type) {
  // Kept because the reply readers must name the same channel and type as the request did.
  sent_ = ChannelOf(device, channel_, with_type);
  return sent_;
}

void PtzRemoteTask::FetchMoveCloudIP() {
  if (key_.list_kind != 0) return;
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  // The address is looked up through the passthrough comm, so both the device and its comm must
  // still exist here.
  if (comm != nullptr) FetchCloudIPFromEngine(comm->GetPassthroughComm(), word_ > 0 ? word_ : comm_id_);
}
