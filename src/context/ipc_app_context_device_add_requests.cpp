// The request methods that add a device: by address (AddDevice, AddNewDevice),
// by QR code, and the device just onboarded. They name a device the list does
// not hold yet, so they look nothing up: each fills its handler task's add
// parameters (texts that do not fit are refused) and posts it.
// Lock order: the device-list lock alone, only while the onboarded device is read.
#include <cstring>
#include <new>

#include "context/internal/device_add_tasks.h"
#include "context/ipc_app_context.h"
#include "devicemodel/onboard_context.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int kToHandler = 0;

// The caller's text fits the field (null counts as empty).
template <size_t N>
bool Fits(const char (&)[N], const char* text) {
  return text == nullptr || strnlen(text, N) < N;
}

template <size_t N>
void CopyText(char (&field)[N], const char* text) {
  str_copy_field(field, text != nullptr ? text : "");
}

}  // namespace

int IPCAppContext::AddDevice(int32_t* id_out, const char* ip, int32_t http_port, const char* user, const char* password,
                             const IPCDeviceKey* key, int32_t device_type, int32_t bind_retry, int32_t add_flag,
                             int32_t event_id) {
  IPCAppAddDeviceParam_s probe{};
  if (key == nullptr || !Fits(probe.ip, ip) || !Fits(probe.username, user) || !Fits(probe.password, password)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: add device refused: no key or a text too long\n");
    return HV_RESULT_FAILED;
  }
  auto* task = new (std::nothrow) IPCAPPADDDEVICETASK(id_out, this, *key);
  if (task == nullptr) return HV_RESULT_FAILED;
  IPCAppAddDeviceParam_s* p = task->Params();
  p->device_type = device_type;
  CopyText(p->ip, ip);
  p->http_port = static_cast<uint32_t>(http_port);
  CopyText(p->username, user);
  CopyText(p->password, password);
  task->SetOptions(bind_retry, add_flag, event_id);
  return PostTask(task, kToHandler);
}

int IPCAppContext::AddNewDevice(int32_t* id_out, int32_t list_kind, const char* ip, int32_t http_port, const char* user,
                                const char* password, int32_t bind_retry, int32_t add_flag, int32_t event_id) {
  const IPCDeviceKey key{-1, list_kind, -1};
  return AddDevice(id_out, ip, http_port, user, password, &key, DEVICE_TYPE_CAMERA, bind_retry, add_flag, event_id);
}

int IPCAppContext::AddDeviceByQRCode(int32_t* id_out, const char* qr_code, const char* user, const char* password,
                                     const char* ip, int32_t bind_retry, int32_t event_id, int32_t to_internal) {
  IPCAppAddDeviceParam_s probe{};
  if (!Fits(probe.qr_code, qr_code) || !Fits(probe.username, user) || !Fits(probe.password, password) ||
      !Fits(probe.ip, ip)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: add device by QR code refused: a text too long\n");
    return HV_RESULT_FAILED;
  }
  auto* task = new (std::nothrow) IPCAPPADDDEVICEBYQRCODETASK(id_out, this);
  if (task == nullptr) return HV_RESULT_FAILED;
  IPCAppAddDeviceParam_s* p = task->Params();
  CopyText(p->qr_code, qr_code);
  CopyText(p->username, user);
  CopyText(p->password, password);
  CopyText(p->ip, ip);
  task->SetOptions(bind_retry, event_id);
  task->SetResultQueue(GetAppOutQueue(to_internal));
  return PostTask(task, kToHandler);
}

int IPCAppContext::AddOnboardedDevice(int32_t* id_out, int32_t list_kind, int32_t http_port, const char* user,
                                      const char* password, int32_t bind_retry, int32_t event_id) {
  IPCONBOARDCONTEXT* onboard = GetOnboardContext();
  if (onboard == nullptr || device_list_ == nullptr) return HV_RESULT_FAILED;
  IPCAppAddDeviceParam_s p{};
  int64_t device_id = 0;
  device_list_->Lock();
  IPCDevice* d = onboard->GetDevice();
  CopyText(p.ip, d->GetIP());
  CopyText(p.qr_code, d->GetQRCode());
  device_id = d->GetDeviceId();
  device_list_->Unlock();
  if (list_kind != 0) {
    const IPCDeviceKey key{device_id, list_kind, -1};
    return AddDevice(id_out, p.ip, http_port, user, password, &key, DEVICE_TYPE_CAMERA, bind_retry, 1, event_id);
  }
  return AddDeviceByQRCode(id_out, p.qr_code, user, password, p.ip, bind_retry, event_id, 0);
}
