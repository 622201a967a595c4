// Device settings that live only in the program's own record and dev.db (the
// password it uses, the voice-call mode, hidden channels, the HTTP port it
// connects to): handler tasks that change the record and write it, with no
// request to the device; and the executor task that switches the device's WAN
// port to DHCP and follows it to the address it obtains, with timestamp-gated
// steps (the executor thread never sleeps).
#pragma once
#include <cstdint>

#include "devicemodel/network_records.h"
#include "devicetasks/executor_device_task.h"
#include "tasks/handler_task_bases.h"

class IPCAPPMODIFYDEVICEPWDTASK : public IPCBASELOCALDEVICETASK {
 public:
  IPCAPPMODIFYDEVICEPWDTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, const char* password);
  ~IPCAPPMODIFYDEVICEPWDTASK() override;

 protected:
  void DoLocal() override;

 private:
  char password_[65] = {};
};

class IPCAPPDEVSETVOICECALLMODETASK : public IPCBASELOCALDEVICETASK {
 public:
  IPCAPPDEVSETVOICECALLMODETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t mode);

 protected:
  void DoLocal() override;

 private:
  int32_t mode_;
};

// A channel outside 0..255, or a list kind other than 0 and 1, changes nothing
// and still succeeds.
class IPCAPPSETISHIDECHANNELTASK : public IPCBASELOCALDEVICETASK {
 public:
  IPCAPPSETISHIDECHANNELTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t hidden,
                             int32_t channel);

 protected:
  void DoLocal() override;

 private:
  int32_t hidden_;
  int32_t channel_;
};

class IPCAPPSETISHIDEINACTIVECHANNELTASK : public IPCBASELOCALDEVICETASK {
 public:
  IPCAPPSETISHIDEINACTIVECHANNELTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t hide);

 protected:
  void DoLocal() override;

 private:
  int32_t hide_;
};

// The device is added again under the new port in place of its record (which
// keeps its list state if the add fails).
class IPCAPPMODIFYDEVICEHTTPPORTTASK : public IPCBASELOCALDEVICETASK {
 public:
  IPCAPPMODIFYDEVICEHTTPPORTTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t port);

 protected:
  void DoLocal() override;

 private:
  int32_t port_;
};

// Sets the WAN port to DHCP, polls the address the device obtains (3 s after
// the change, then 1 s apart), moves the record there and reconnects it, and
// releases the static address.
class IPCAppDevSetDeviceWanDHCPTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDevSetDeviceWanDHCPTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                const HvWWan_s& wan, const HvWWanDhcp_s& dhcp);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  HvWWan_s wan_;
  HvWWanDhcp_s dhcp_;
  int64_t not_before_ms_ = 0;
};
