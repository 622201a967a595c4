// The handler tasks that put a device into a list: by its address (into a
// local list kind after a connect, or into the cloud list by a connect and a
// bind) and by its QR code (a bind with the cloud). Each prepares a record of
// its own for the length of its run (the list keeps its own copy), broadcasts
// that the list changed (type 2), ends the caller's usage event and reports
// once; on success the new device id rides in the 64-bit field. The work is
// the context's own operations, so these tasks reach the whole context. Run
// once on the handler thread; no lock is held across a wait.
#pragma once
#include <cstdint>

#include "devicemodel/device.h"
#include "devicemodel/device_list_context.h"
#include "tasks/handler_task_bases.h"
#include "tasks/hosted_task.h"

class IPCAppContext;

// The add parameters as the request methods fill them (zeroed first).
struct IPCAppAddDeviceParam_s {
  uint32_t http_port;
  uint32_t https_support;
  int32_t device_type;  // 0 camera, 1 recorder, 3 camera displayer, 4 doorbell
  char ip[128];
  char username[65];
  char password[65];
  char qr_code[257];
};

// The device by address: key = (id or -1, target list kind, -1).
class IPCAPPADDDEVICETASK : public HostedTask<IPCAppContext, IPCBaseDeviceTask> {
 public:
  IPCAPPADDDEVICETASK(int32_t* id_out, IPCAppContext* context, const IPCDeviceKey& key);
  ~IPCAPPADDDEVICETASK() override;
  IPCAppAddDeviceParam_s* Params() { return &params_; }
  void SetOptions(int32_t bind_retry, int32_t add_flag, int32_t event_id) {
    bind_retry_ = bind_retry;
    add_flag_ = add_flag;
    event_id_ = event_id;
  }
  int Run() override;

 private:
  IPCAppAddDeviceParam_s params_{};
  int32_t bind_retry_ = 0;
  int32_t add_flag_ = 0;
  int32_t event_id_ = 0;
};

// The device bound to the account by its QR code; the result's 64-bit field
// is the id of the listed device with that code (-1 when none matches).
class IPCAPPADDDEVICEBYQRCODETASK : public HostedTask<IPCAppContext, IPCBaseHandlerTask> {
 public:
  IPCAPPADDDEVICEBYQRCODETASK(int32_t* id_out, IPCAppContext* context);
  ~IPCAPPADDDEVICEBYQRCODETASK() override;
  IPCAppAddDeviceParam_s* Params() { return &params_; }
  void SetOptions(int32_t bind_retry, int32_t event_id) {
    bind_retry_ = bind_retry;
    event_id_ = event_id;
  }
  int Run() override;

 private:
  IPCAppAddDeviceParam_s params_{};
  int32_t bind_retry_ = 0;
  int32_t event_id_ = 0;
};

// Whether two QR texts name one device: for a maker code (new_code) the 16
// characters after the 3-character prefix, else the whole texts regardless of case.
bool QrCodesNameOneDevice(const char* new_code, const char* listed);
