// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back).
#include "devicetasks/device_info_tasks.h"

#include "util/hvwlog.h"

namespace {

// Three tasks that each ask a device one question and pass the answer on. SendRequest hands the
// request to the device's comm object through SendToDevice; OnResponse ends the step sequence and
// reads the reply back by comm_id_ through WithDevice. The client count leaves in the result
// message, while the bound user and the cloud status go into the device record. TakeRead folds a
// failed read into the shared result_ and error_code_.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// A read that fails turns a successful request into -1; a failed request keeps
// its own result (the first failure, never a merged code).
void TakeRead(int read, int32_t* result, int32_t* error_code) {
  // With result 0 and read 5 the task ends as HV_RESULT_FAILED with error code 5; with result
  // -2500 both values stay as they were.
  if (read == 0) return;
  if (*result == 0) {
    *result = HV_RESULT_FAILED;
    *error_code = read;
  }
}

}  // namespace

IPCAPPDEVICEGETNUMOFCLIENCONNECTIONTINFOTASK::IPCAPPDEVICEGETNUMOFCLIENCONNECTIONTINFOTASK(int32_t* id_out,
                                                                                           TaskHost* context,
                                                                                           IPCDevice* device,
                                                                                           int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  SetTexts(kMsgGetClientsOk, kMsgGetClientsFailed, kMsgGetClientsTimeout);
}

int32_t IPCAPPDEVICEGETNUMOFCLIENCONNECTIONTINFOTASK::SendRequest(int32_t) {
  return SendToDevice(
      [&](IPCDevice* device, HVWCOMMHLIPC* comm) { return comm->GetClientCount(ReplyQueue(), DeviceTarget(device)); });
}

void IPCAPPDEVICEGETNUMOFCLIENCONNECTIONTINFOTASK::OnResponse(int32_t) {
  GoToStep(-1);
  // After a failed request nothing is read, so count_ keeps its initial 0.
  if (result_ != 0) return;
  const int read = WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnGetClientNum(comm_id_, &count_); });
  if (read != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to get num of client info\n");
    TakeRead(read, &result_, &error_code_);
  }
}

void IPCAPPDEVICEGETNUMOFCLIENCONNECTIONTINFOTASK::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: APP_EXECUTOR_TASK_STATE_STOP get num of client info\n");
  // The count is sent beside whichever text fits the result, so a receiver has to check for
  // success before it uses the value: a failed request carries 0 here.
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValue, static_cast<uint32_t>(count_), -1, nullptr);
}

IPCAppDeviceGetCloudInfoTask::IPCAppDeviceGetCloudInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                           int32_t list_kind, int32_t channel)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_(channel) {}

int32_t IPCAppDeviceGetCloudInfoTask::SendRequest(int32_t) {
  return SendToDevice(
      [&](IPCDevice* device, HVWCOMMHLIPC* comm) { return comm->GetCloudBind(ReplyQueue(), DeviceTarget(device)); });
}

void IPCAppDeviceGetCloudInfoTask::OnResponse(int32_t) {
  GoToStep(-1);
  // Unlike the client count, this read does not look at result_ first. TakeRead afterwards keeps
  // an earlier failure and drops the read's own code.
  const int read = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    char user[kCloudBindUserLen] = {};
    const int rc = comm->OnGetBindUser(comm_id_, user, sizeof user);
    // The record changes only after a good read; otherwise it keeps the user it had instead of
    // taking the empty buffer.
    if (rc == 0) device->SetCloudBindUser(user);
    return rc;
  });
  TakeRead(read, &result_, &error_code_);
}

IPCAppDeviceGetCloudStatusTask::IPCAppDeviceGetCloudStatusTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                               int32_t list_kind, int32_t channel)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_(channel) {}

int32_t IPCAppDeviceGetCloudStatusTask::SendRequest(int32_t) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetCloudDeviceStatus(ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAppDeviceGetCloudStatusTask::OnResponse(int32_t) {
  GoToStep(-1);
  const int read = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    int32_t status[3] = {};
    const int rc = comm->OnGetDeviceStatus(comm_id_, &status[0], &status[1], &status[2]);
    // The three values are stored in one call and only after a good read, so the zeros status
    // starts with never reach the record on a failure.
    if (rc == 0) device->SetCloudStatus(status[0], status[1], status[2]);
    return rc;
  });
  TakeRead(read, &result_, &error_code_);
}
