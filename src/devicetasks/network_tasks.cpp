// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back).
#include "devicetasks/network_tasks.h"

#include <cstring>

#include "devicemodel/device_list_context.h"
#include "devicemodel/hvwcommhlipc.h"
#include "devicetasks/reply_sections.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/secret_wipe.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kApListKind = 2;

// The UPnP switch as the device record keeps it: enabled low, mode high.
int64_t UpnpValue(const HvWUpnpcInfo_s& info) {
  return static_cast<int64_t>(static_cast<uint32_t>(info.enabled)) |
         (static_cast<int64_t>(static_cast<uint32_t>(info.mode)) << 32);
}

}  // namespace

// ---------------------------------------------------------------- firewall

void FirewallRemoteTask::PeekFirewall(int whole) {
  Peek<HvWFirewallConfig_s>(
      [&](IPCDevice*, HVWCOMMHLIPC* comm, HvWFirewallConfig_s* config) {
        // The whole configuration is read from the switch section; a reply
        // without it would show the firewall as off with empty lists.
        if (whole && ReplyCarriesSections(comm, comm_id_, "firewall", {"ipctrl"}) != 0) return -1;
        return comm->OnGetFirewall(comm_id_, config);
      },
      [&](IPCDevice* device, const HvWFirewallConfig_s& config) {
        if (whole) {
          device->SetFirewallConfig(config);
        } else {
          device->SetFirewallEntries(config);
        }
      });
}

int32_t IPCAppDevReqGetFirewallTask::SendRequest() {
  return WithDevice(
      [&](IPCDevice* device, HVWCOMMHLIPC* comm) { return comm->GetFirewall(ReplyQueue(), DeviceWideTarget(device)); });
}

void IPCAppDevReqGetFirewallTask::OnResponse() { PeekFirewall(1); }

IPCAppDevReqAddFirewallSectionTask::IPCAppDevReqAddFirewallSectionTask(int32_t* id_out, TaskHost* context,
                                                                       const IPCDeviceKey& key, int32_t list_type,
                                                                       int32_t row, const HvWFirewallEntry_s& section)
    : FirewallRemoteTask(id_out, context, key), list_type_(list_type), row_(row), section_(section) {}

int32_t IPCAppDevReqAddFirewallSectionTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->AddFirewallEntry(list_type_, row_, &section_, ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppDevReqAddFirewallSectionTask::OnResponse() { PeekFirewall(0); }

IPCAppDevReqDeleteFirewallSectionTask::IPCAppDevReqDeleteFirewallSectionTask(int32_t* id_out, TaskHost* context,
                                                                             const IPCDeviceKey& key,
                                                                             const int32_t* rows, int32_t list_type,
                                                                             int32_t count)
    : FirewallRemoteTask(id_out, context, key), list_type_(list_type), count_(count) {
  if (rows == nullptr || count_ < 0) count_ = 0;
  if (count_ > kFirewallRowsMax) count_ = kFirewallRowsMax;
  if (count_ > 0) memcpy(rows_, rows, sizeof(int32_t) * static_cast<size_t>(count_));
}

int32_t IPCAppDevReqDeleteFirewallSectionTask::SendRequest() {
  if (count_ <= 0) return HV_RESULT_FAILED;
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->DeleteFirewallEntries(rows_, list_type_, count_, ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppDevReqDeleteFirewallSectionTask::OnResponse() { PeekFirewall(0); }

IPCAppDevReqSetFirewallSectionTask::IPCAppDevReqSetFirewallSectionTask(int32_t* id_out, TaskHost* context,
                                                                       const IPCDeviceKey& key,
                                                                       const HvWFirewallEntry_s& section)
    : FirewallRemoteTask(id_out, context, key), section_(section) {}

int32_t IPCAppDevReqSetFirewallSectionTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetFirewallEntry(&section_, ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppDevReqSetFirewallSectionTask::OnResponse() { PeekFirewall(0); }

IPCAppDevReqSetFirewallStatusTask::IPCAppDevReqSetFirewallStatusTask(int32_t* id_out, TaskHost* context,
                                                                     const IPCDeviceKey& key, int32_t enabled,
                                                                     int32_t filter_mode)
    : FirewallRemoteTask(id_out, context, key), enabled_(enabled), filter_mode_(filter_mode) {}

int32_t IPCAppDevReqSetFirewallStatusTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetFirewallStatus(enabled_, filter_mode_, ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppDevReqSetFirewallStatusTask::OnResponse() { PeekFirewall(1); }

// ---------------------------------------------------------------- multicast

IPCAppDevReqGetMulticastTask::IPCAppDevReqGetMulticastTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                           int32_t stream)
    : RemoteSettingsTask(id_out, context, key), stream_(stream) {}

int32_t IPCAppDevReqGetMulticastTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetMulticast(stream_, ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppDevReqGetMulticastTask::PeekMulticast() {
  Peek<HvWMulticast_s>(
      [&](IPCDevice*, HVWCOMMHLIPC* comm, HvWMulticast_s* multicast) {
        return comm->OnGetMulticast(comm_id_, multicast, stream_);
      },
      [&](IPCDevice* device, const HvWMulticast_s& multicast) { device->SetMulticastConfig(stream_, multicast); });
}

void IPCAppDevReqGetMulticastTask::OnResponse() { PeekMulticast(); }

IPCAppDevReqSetMulticastTask::IPCAppDevReqSetMulticastTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                           int32_t stream, const HvWMulticast_s& multicast)
    : IPCAppDevReqGetMulticastTask(id_out, context, key, stream), multicast_(multicast) {}

int32_t IPCAppDevReqSetMulticastTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetMulticast(stream_, &multicast_, ReplyQueue(), DeviceWideTarget(device));
  });
}

// ---------------------------------------------------------------- UPnP

int32_t IPCAppDevReqGetUpnpcInfoTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetUpnpcConfig(ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppDevReqGetUpnpcInfoTask::OnResponse() {
  Peek<HvWUpnpcInfo_s>(
      [&](IPCDevice*, HVWCOMMHLIPC* comm, HvWUpnpcInfo_s* info) { return comm->OnGetUpnpcInfo(comm_id_, info); },
      [&](IPCDevice* device, const HvWUpnpcInfo_s& info) { device->SetUpnpStatus(UpnpValue(info)); });
}

int32_t IPCAppDevReqGetUpnpcStatusTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetUpnpStatus(ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppDevReqGetUpnpcStatusTask::OnResponse() {
  Peek<HvWUpnpStatus_s>(
      [&](IPCDevice*, HVWCOMMHLIPC* comm, HvWUpnpStatus_s* status) { return comm->OnGetUpnpStatus(comm_id_, status); },
      [&](IPCDevice* device, const HvWUpnpStatus_s& status) {
        UpnpInfo* upnp = device->GetUpnpInfo();
        for (int i = 0; i < kUpnpMappings && i < kUpnpSlotCount; ++i) upnp->mappings[i] = status.slot[i];
      });
}

IPCAppDevReqSetUpnpcInfoTask::IPCAppDevReqSetUpnpcInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                           int64_t enabled_and_mode)
    : RemoteSettingsTask(id_out, context, key), value_(enabled_and_mode) {}

int32_t IPCAppDevReqSetUpnpcInfoTask::SendRequest() {
  HvWUpnpcInfo_s info{};
  info.enabled = static_cast<int32_t>(value_ & 0xFFFFFFFF);
  info.mode = static_cast<int32_t>((value_ >> 32) & 0xFFFFFFFF);
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetUpnpcInfo(info, ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppDevReqSetUpnpcInfoTask::OnResponse() {
  ApplySent([&](IPCDevice* device) { device->SetUpnpStatus(value_); });
}

IPCAppDevReqSetUpnpPortTask::IPCAppDevReqSetUpnpPortTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                         int32_t ext_port, int32_t service)
    : RemoteSettingsTask(id_out, context, key), ext_port_(ext_port), service_(service) {}

int32_t IPCAppDevReqSetUpnpPortTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetUpnpExternalPort(ext_port_, service_, ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppDevReqSetUpnpPortTask::OnResponse() {
  ApplySent([&](IPCDevice* device) { device->SetUpnpExtPort(ext_port_, service_); });
}

// ---------------------------------------------------------------- WAN

IPCAppDevGetDeviceWanTypeTask::IPCAppDevGetDeviceWanTypeTask(int32_t* id_out, TaskHost* context,
                                                             const IPCDeviceKey& key, int32_t section)
    : RemoteSettingsTask(id_out, context, key), section_(section) {}

int32_t IPCAppDevGetDeviceWanTypeTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetWanProtocol(section_, ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppDevGetDeviceWanTypeTask::OnResponse() {
  Peek<HvWWanProtocol_s>(
      [&](IPCDevice*, HVWCOMMHLIPC* comm, HvWWanProtocol_s* protocol) {
        return comm->OnGetWanProtocol(comm_id_, protocol, section_);
      },
      [&](IPCDevice* device, const HvWWanProtocol_s& protocol) { device->SetWanConfig(protocol); });
}

IPCAppDevSetDeviceWanPPPoETask::IPCAppDevSetDeviceWanPPPoETask(int32_t* id_out, TaskHost* context,
                                                               const IPCDeviceKey& key, const HvWWan_s& wan,
                                                               const HvWPPPoE_s& pppoe)
    : RemoteSettingsTask(id_out, context, key), wan_(wan), pppoe_(pppoe) {}

IPCAppDevSetDeviceWanPPPoETask::~IPCAppDevSetDeviceWanPPPoETask() {
  secret_wipe(pppoe_.password, sizeof pppoe_.password);
}

int32_t IPCAppDevSetDeviceWanPPPoETask::SendRequest() {
  HvWWanProtocol_s protocol{};
  protocol.pppoe = pppoe_;
  const int32_t id = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetWanPppoe(&protocol, ReplyQueue(), DeviceWideTarget(device));
  });
  secret_wipe(protocol.pppoe.password, sizeof protocol.pppoe.password);
  return id;
}

IPCAppDevSetDeviceWanPPPoEConnectTask::IPCAppDevSetDeviceWanPPPoEConnectTask(int32_t* id_out, TaskHost* context,
                                                                             const IPCDeviceKey& key, int32_t operate)
    : RemoteSettingsTask(id_out, context, key), operate_(operate) {}

int32_t IPCAppDevSetDeviceWanPPPoEConnectTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->ChangeWanStatus(operate_, ReplyQueue(), DeviceWideTarget(device));
  });
}

IPCAppDevSetDeviceWanStaticTask::IPCAppDevSetDeviceWanStaticTask(int32_t* id_out, TaskHost* context,
                                                                 const IPCDeviceKey& key, const HvWWan_s& wan,
                                                                 const HvWStaticIP_s& static_ip)
    : RemoteSettingsTask(id_out, context, key), wan_(wan), static_ip_(static_ip) {}

int32_t IPCAppDevSetDeviceWanStaticTask::SendRequest() {
  HvWWanProtocol_s protocol{};
  protocol.static_ip = static_ip_;
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetWanStatic(&protocol, ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppDevSetDeviceWanStaticTask::OnResponse() {
  if (result_ != 0) return;
  char address[IPC_IPV4_TEXT_CAP] = {};
  IPCUtils::FormatIPv4(static_cast<uint32_t>(static_ip_.ipaddr), address, sizeof address);
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    device->SetIP(address);
    // The connection is rebuilt for the new address; the device table keeps
    // the address it had until the device is saved by another change.
    if (list->ReconnectDevice(device) != 0)
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: reconnect after the address change is pending\n");
    device->SetListState(1, key_.list_kind);
    return 0;
  });
}

int32_t IPCAppDevGetDeviceNetStatusTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetWanStatus(ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppDevGetDeviceNetStatusTask::OnResponse() {
  Peek<HvWWanStatus_s>(
      [&](IPCDevice*, HVWCOMMHLIPC* comm, HvWWanStatus_s* status) { return comm->OnGetWanStatus(comm_id_, status); },
      [&](IPCDevice* device, const HvWWanStatus_s& status) { device->SetWanStatus(status); });
}

// ---------------------------------------------------------------- platform binding

IPCAppDevGetDevicePlatformBoundTask::IPCAppDevGetDevicePlatformBoundTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key, int32_t module)
    : RemoteSettingsTask(id_out, context, key), module_(module) {}

int32_t IPCAppDevGetDevicePlatformBoundTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetHumsInfo(ReplyQueue(), DeviceWideTarget(device), static_cast<uint8_t>(module_ & 0xFF));
  });
}

void IPCAppDevGetDevicePlatformBoundTask::OnResponse() {
  // The reply is read from the module the device's capabilities name; a
  // request for the other module finds nothing there and fails.
  Peek<HvWHumsInfo_s>(
      [&](IPCDevice* device, HVWCOMMHLIPC* comm, HvWHumsInfo_s* info) {
        const ModuleSpec* modules = device->GetModuleSpec(-1);
        const int hums = modules != nullptr && modules->hums_config != 0 ? 1 : 0;
        return comm->OnGetHumsInfo(comm_id_, info, static_cast<uint8_t>(hums));
      },
      [&](IPCDevice* device, const HvWHumsInfo_s& info) { device->SetHumsConfig(info); });
}

IPCAppDevSetDevicePlatformBoundTask::IPCAppDevSetDevicePlatformBoundTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key, int32_t module,
                                                                         const HvWHumsInfo_s& config)
    : RemoteSettingsTask(id_out, context, key), module_(module), config_(config) {}

int32_t IPCAppDevSetDevicePlatformBoundTask::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetHumsInfo(&config_, static_cast<uint8_t>(module_ & 0xFF), ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAppDevSetDevicePlatformBoundTask::OnResponse() {
  ApplySent([&](IPCDevice* device) { device->SetPlatformBindConfig(config_); });
}

// ---------------------------------------------------------------- Wi-Fi and access point

int32_t IPCAPPDEVGETWIFICONNECTIONINFOTASK::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetConnectionType(ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAPPDEVGETWIFICONNECTIONINFOTASK::OnResponse() {
  if (result_ != 0) return;
  // Values the reply lacks stay 0 or empty; the result stays 0.
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    HvWNetworkLink_s link{};
    comm->OnGetNetworkLink(comm_id_, &link);
    device->SetWifiConnectionInfo(link);
    return 0;
  });
}

int32_t IPCAPPEXITWIFIDIRECTMODETASK::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetApStatus(0, ReplyQueue(), DeviceWideTarget(device));
  });
}

void IPCAPPEXITWIFIDIRECTMODETASK::OnResponse() {
  if (result_ != 0 && result_ != HV_RESULT_TIMEOUT && result_ != HV_RESULT_UNREACHABLE) return;
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    device->SetListState(-1, kApListKind);
    if (list->SaveDevice(device) != 0)
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: save after leaving access-point mode failed\n");
    return 0;
  });
}

IPCAPPDEVSETAPPASSWORDTASK::IPCAPPDEVSETAPPASSWORDTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                       const char* ap_key)
    : RemoteSettingsTask(id_out, context, key) {
  str_copy_field(key_text_, ap_key != nullptr ? ap_key : "");
  SetTexts(kMsgSetWifiPasswordOk, kMsgSetWifiPasswordFailed, kMsgSetWifiPasswordTimeout);
}

IPCAPPDEVSETAPPASSWORDTASK::~IPCAPPDEVSETAPPASSWORDTASK() { secret_wipe(key_text_, sizeof key_text_); }

int32_t IPCAPPDEVSETAPPASSWORDTASK::SendRequest() {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetDefaultApKey(key_text_, ReplyQueue(), DeviceWideTarget(device));
  });
}
