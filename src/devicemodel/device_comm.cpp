// IPCDevice request-object lifecycle: create, register with the comm
// executor, unregister and destroy.
// Lock order (taken inside the callees): comm executor lock, then engine lock.
#include "devicemodel/device.h"

#include <new>

#include "comm/comm_executor.h"
#include "comm/hvwcommhl.h"

int IPCDevice::CreateComm(const char* share_id, int32_t sub_device) {
  HVWCOMMUNICATION* cloud_engine = cloud_comm_ != nullptr ? cloud_comm_->GetComm() : nullptr;
  uint32_t protocol = base_.HttpsSupport != 0 ? HVWCOMMHLIPC_PROTOCOL_HTTPS : HVWCOMMHLIPC_PROTOCOL_HTTP;
  comm_ = new (std::nothrow) HVWCOMMHLIPC(cloud_engine, schema_, base_.IP, base_.HttpPort, protocol);
  if (comm_ == nullptr) return 0;
  if (IsInList(0) && base_.ShareFlag != 0) comm_->SetShareInfo(share_id, sub_device);
  comm_->SetDeviceID(base_.CloudDeviceID);  // null-safe: the field is an array
  comm_->SetDeviceNumber(base_.DeviceID);
  comm_->SetVmsID(base_.VmsId);
  comm_->SetParentDeviceNumber(base_.VmsDeviceId2);
  if (cloud_comm_ != nullptr) {
    char access_id[65] = {};
    if (cloud_comm_->GetCloudAccessID(access_id, sizeof(access_id)) == 0) comm_->SetCloudAccessID(access_id);
  }
  if (comm_executor_ != nullptr) comm_executor_->RegisterComm(comm_->GetComm());
  return 0;
}

int IPCDevice::DestroyComm() {
  if (comm_ == nullptr) return 0;
  if (comm_executor_ != nullptr) comm_executor_->UnregisterComm(comm_->GetComm());
  delete comm_;
  comm_ = nullptr;
  return 0;
}

void IPCDevice::SetComm(HVWCOMMHLIPC* comm, int delete_old) {
  if (comm == comm_) return;
  if (delete_old) DestroyComm();
  comm_ = comm;
}

int IPCDevice::GetCommLoginState() const { return comm_ != nullptr ? comm_->GetLoginState() : 0; }
