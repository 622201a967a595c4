// The remote tasks of a device's network settings: the IP firewall, multicast,
// UPnP, the WAN link (status, configuration, PPPoE, static address, dial), the
// remote management platform, the Wi-Fi link in use, leaving access-point mode
// and the access-point key. Each is created by its request method, runs once
// on the handler thread (find, send, wait, one re-login, read, report) and
// keeps its request values by value; the access-point key is wiped at the end.
#pragma once
#include <cstdint>

#include "devicemodel/cloud_side_records.h"
#include "devicemodel/image_records.h"
#include "devicemodel/network_records.h"
#include "devicetasks/remote_setting_task.h"

enum {
  kApKeyLen = 64,
  kFirewallRowsMax = 16,
};

// ---- firewall

// Both firewall replies are read whole: whole 1 keeps the record as read,
// 0 only its lists (the device's enabled and filter mode stay).
class FirewallRemoteTask : public IPCRemoteSettingTask {
 public:
  using IPCRemoteSettingTask::IPCRemoteSettingTask;

 protected:
  void ApplyFirewall(IPCDevice* device, HVWCOMMHLIPC* comm, int whole);
};

class IPCAppDevReqGetFirewallTask : public FirewallRemoteTask {
 public:
  using FirewallRemoteTask::FirewallRemoteTask;

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAppDevReqAddFirewallSectionTask : public FirewallRemoteTask {
 public:
  IPCAppDevReqAddFirewallSectionTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t list_type,
                                     int32_t row, const HvWFirewallEntry_s& section);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t list_type_;
  int32_t row_;
  HvWFirewallEntry_s section_;
};

// The row indexes are copied (at most 16, a list's rows).
class IPCAppDevReqDeleteFirewallSectionTask : public FirewallRemoteTask {
 public:
  IPCAppDevReqDeleteFirewallSectionTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                        const int32_t* rows, int32_t list_type, int32_t count);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t rows_[kFirewallRowsMax] = {};
  int32_t list_type_;
  int32_t count_;
};

class IPCAppDevReqSetFirewallSectionTask : public FirewallRemoteTask {
 public:
  IPCAppDevReqSetFirewallSectionTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                     const HvWFirewallEntry_s& section);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWFirewallEntry_s section_;
};

class IPCAppDevReqSetFirewallStatusTask : public FirewallRemoteTask {
 public:
  IPCAppDevReqSetFirewallStatusTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t enabled,
                                    int32_t filter_mode);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_;
  int32_t filter_mode_;
};

// ---- multicast (stream 0 main, 1 minor)

class IPCAppDevReqGetMulticastTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevReqGetMulticastTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t stream);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

  int32_t stream_;
};

class IPCAppDevReqSetMulticastTask : public IPCAppDevReqGetMulticastTask {
 public:
  IPCAppDevReqSetMulticastTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t stream,
                               const HvWMulticast_s& multicast);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  HvWMulticast_s multicast_;
};

// ---- UPnP

class IPCAppDevReqGetUpnpcInfoTask : public IPCRemoteSettingTask {
 public:
  using IPCRemoteSettingTask::IPCRemoteSettingTask;

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAppDevReqGetUpnpcStatusTask : public IPCRemoteSettingTask {
 public:
  using IPCRemoteSettingTask::IPCRemoteSettingTask;

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// enabled in the low 32 bits, mode in the high 32 bits.
class IPCAppDevReqSetUpnpcInfoTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevReqSetUpnpcInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int64_t enabled_and_mode);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int64_t value_;
};

// service 0 web server, 1 RTSP, 3 video server; any other sends nothing.
class IPCAppDevReqSetUpnpPortTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevReqSetUpnpPortTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t ext_port,
                              int32_t service);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t ext_port_;
  int32_t service_;
};

// ---- WAN

// section 0 pppoe, 1 static, 2 dhcp, any other the wan section.
class IPCAppDevGetDeviceWanTypeTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevGetDeviceWanTypeTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t section);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t section_;
};

// The WAN section record is kept as the caller gave it; only the PPPoE record is
// sent. The PPPoE password is wiped at the end.
class IPCAppDevSetDeviceWanPPPoETask : public IPCRemoteSettingTask {
 public:
  IPCAppDevSetDeviceWanPPPoETask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, const HvWWan_s& wan,
                                 const HvWPPPoE_s& pppoe);
  ~IPCAppDevSetDeviceWanPPPoETask() override;

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  HvWWan_s wan_;
  HvWPPPoE_s pppoe_;
};

class IPCAppDevSetDeviceWanPPPoEConnectTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevSetDeviceWanPPPoEConnectTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t operate);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t operate_;
};

// After success the device's address becomes the sent one, its connection is
// rebuilt for it and it counts as online in the key's list.
class IPCAppDevSetDeviceWanStaticTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevSetDeviceWanStaticTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, const HvWWan_s& wan,
                                  const HvWStaticIP_s& static_ip);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWWan_s wan_;
  HvWStaticIP_s static_ip_;
};

class IPCAppDevGetDeviceNetStatusTask : public IPCRemoteSettingTask {
 public:
  using IPCRemoteSettingTask::IPCRemoteSettingTask;

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// ---- remote management platform (module flag: non-zero low byte "hums_config", else "cloud_config")

class IPCAppDevGetDevicePlatformBoundTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevGetDevicePlatformBoundTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t module);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t module_;
};

class IPCAppDevSetDevicePlatformBoundTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevSetDevicePlatformBoundTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t module,
                                      const HvWHumsInfo_s& config);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t module_;
  HvWHumsInfo_s config_;
};

// ---- Wi-Fi and access point

class IPCAPPDEVGETWIFICONNECTIONINFOTASK : public IPCRemoteSettingTask {
 public:
  using IPCRemoteSettingTask::IPCRemoteSettingTask;

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// A device that stops answering has left access-point mode as asked: on
// success, no reply or a network failure the device leaves list kind 2.
class IPCAPPEXITWIFIDIRECTMODETASK : public IPCRemoteSettingTask {
 public:
  using IPCRemoteSettingTask::IPCRemoteSettingTask;

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void OnResponse() override;
};

// The key must have fewer than 64 characters (the request method refuses more).
class IPCAPPDEVSETAPPASSWORDTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVSETAPPASSWORDTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, const char* ap_key);
  ~IPCAPPDEVSETAPPASSWORDTASK() override;

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  char key_text_[kApKeyLen] = {};
};
