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
  // The casts through uint32_t stop a negative enabled from sign-extending over the mode half.
  // Enabled 1 with mode 2 gives 0x200000001, and enabled -1 with mode 2 gives 0x2FFFFFFFF, with
  // the mode intact.
  return static_cast<int64_t>(static_cast<uint32_t>(info.enabled)) |
         (static_cast<int64_t>(static_cast<uint32_t>(info.mode)) << 32);
}

}  // namespace

// ---------------------------------------------------------------- firewall

void FirewallRemoteTask::ApplyFirewall(IPCDevice* device, HVWCOMMHLIPC* comm, int whole) {
  // The first callable fills a configuration from the reply filed under comm_id_, the second puts
  // it in the device record. The switch section is demanded only for whole 1, because with whole 0
  // the enabled flag and filter mode of the reply are not stored and their absence does not
  // matter.
  ReadReply<HvWFirewallConfig_s>(
      [&](HvWFirewallConfig_s* config) {
        // The whole configuration is read from the switch section; a reply
        // without it would show the firewall as off with empty lists.
        if (whole && ReplyCarriesSections(comm, comm_id_, "firewall", {"ipctrl"}) != 0) return -1;
        return comm->OnGetFirewall(comm_id_, config);
      },
      [&](const HvWFirewallConfig_s& config) {
        if (whole) {
          device->SetFirewallConfig(config);
        } else {
          device->SetFirewallEntries(config);
        }
      });
}

int32_t IPCAppDevReqGetFirewallTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetFirewall(replies, DeviceWide(device));
}

// A plain read refreshes the enabled flag and filter mode together with the lists, so it needs
// whole 1 and its check for the switch section.
void IPCAppDevReqGetFirewallTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) { ApplyFirewall(device, comm, 1); }

IPCAppDevReqAddFirewallSectionTask::IPCAppDevReqAddFirewallSectionTask(int32_t* id_out, TaskHost* context,
                                                                       const IPCDeviceKey& key, int32_t list_type,
                                                                       int32_t row, const HvWFirewallEntry_s& section)
    : FirewallRemoteTask(id_out, context, key), list_type_(list_type), row_(row), section_(section) {}

int32_t IPCAppDevReqAddFirewallSectionTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->AddFirewallEntry(list_type_, row_, &section_, replies, DeviceWide(device));
}

void IPCAppDevReqAddFirewallSectionTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // The record's lists are replaced by those in the reply; the entry that was sent is not patched
  // in locally. The delete and edit tasks work the same way. Whole 0 is enough because none of the
  // three sends the enabled flag or the filter mode.
  ApplyFirewall(device, comm, 0);
}

IPCAppDevReqDeleteFirewallSectionTask::IPCAppDevReqDeleteFirewallSectionTask(int32_t* id_out, TaskHost* context,
                                                                             const IPCDeviceKey& key,
                                                                             const int32_t* rows, int32_t list_type,
                                                                             int32_t count)
    : FirewallRemoteTask(id_out, context, key), list_type_(list_type), count_(count) {
  // Unusable input is turned into an empty list first, then the upper bound is applied. Null rows
  // with count 5 give 0, a count of -3 gives 0, and a count of 20 gives 16, so only the first 16
  // indexes are kept and the rest are dropped without an error.
  if (rows == nullptr || count_ < 0) count_ = 0;
  if (count_ > kFirewallRowsMax) count_ = kFirewallRowsMax;
  // After the checks above a count over 0 implies that rows is not null, so this test also keeps
  // memcpy away from a null pointer.
  if (count_ > 0) memcpy(rows_, rows, sizeof(int32_t) * static_cast<size_t>(count_));
}

int32_t IPCAppDevReqDeleteFirewallSectionTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // A delete whose list was empty, negative in count or null ends here: no request is made and the
  // failure code is returned in place of a request id.
  if (count_ <= 0) return HV_RESULT_FAILED;
  return comm->DeleteFirewallEntries(rows_, list_type_, count_, replies, DeviceWide(device));
}

void IPCAppDevReqDeleteFirewallSectionTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  ApplyFirewall(device, comm, 0);
}

IPCAppDevReqSetFirewallSectionTask::IPCAppDevReqSetFirewallSectionTask(int32_t* id_out, TaskHost* context,
                                                                       const IPCDeviceKey& key,
                                                                       const HvWFirewallEntry_s& section)
    : FirewallRemoteTask(id_out, context, key), section_(section) {}

int32_t IPCAppDevReqSetFirewallSectionTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Only the entry itself goes out, with no list type or row beside it as in the add request, so
  // whatever tells the device which entry is meant has to be in section_.
  return comm->SetFirewallEntry(&section_, replies, DeviceWide(device));
}

void IPCAppDevReqSetFirewallSectionTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  ApplyFirewall(device, comm, 0);
}

IPCAppDevReqSetFirewallStatusTask::IPCAppDevReqSetFirewallStatusTask(int32_t* id_out, TaskHost* context,
                                                                     const IPCDeviceKey& key, int32_t enabled,
                                                                     int32_t filter_mode)
    : FirewallRemoteTask(id_out, context, key), enabled_(enabled), filter_mode_(filter_mode) {}

int32_t IPCAppDevReqSetFirewallStatusTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetFirewallStatus(enabled_, filter_mode_, replies, DeviceWide(device));
}

// This request changes the two values that whole 0 would leave alone. With 0 the record would go
// on showing the former enabled flag and filter mode after a successful change.
void IPCAppDevReqSetFirewallStatusTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) { ApplyFirewall(device, comm, 1); }

// ---------------------------------------------------------------- multicast

IPCAppDevReqGetMulticastTask::IPCAppDevReqGetMulticastTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                           int32_t stream)
    : IPCRemoteSettingTask(id_out, context, key), stream_(stream) {}

int32_t IPCAppDevReqGetMulticastTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetMulticast(stream_, replies, DeviceWide(device));
}

void IPCAppDevReqGetMulticastTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // The same stream_ is used to send the request, to read the reply and to choose where the result
  // is stored. They must agree, or one stream's settings would be filed under the other.
  ReadReply<HvWMulticast_s>(
      [&](HvWMulticast_s* multicast) { return comm->OnGetMulticast(comm_id_, multicast, stream_); },
      [&](const HvWMulticast_s& multicast) { device->SetMulticastConfig(stream_, multicast); });
}

IPCAppDevReqSetMulticastTask::IPCAppDevReqSetMulticastTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                           int32_t stream, const HvWMulticast_s& multicast)
    : IPCAppDevReqGetMulticastTask(id_out, context, key, stream), multicast_(multicast) {}

// Only the request differs from the get task. The inherited Apply reads the reply to the set
// request as a multicast configuration, so the record takes what the reply holds and not
// multicast_.
int32_t IPCAppDevReqSetMulticastTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetMulticast(stream_, &multicast_, replies, DeviceWide(device));
}

// ---------------------------------------------------------------- UPnP

int32_t IPCAppDevReqGetUpnpcInfoTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetUpnpcConfig(replies, DeviceWide(device));
}

void IPCAppDevReqGetUpnpcInfoTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // The two reply fields are packed by UpnpValue, so the record has the same form whether it was
  // filled by this read or by the set task, which stores its packed value directly.
  ReadReply<HvWUpnpcInfo_s>([&](HvWUpnpcInfo_s* info) { return comm->OnGetUpnpcInfo(comm_id_, info); },
                            [&](const HvWUpnpcInfo_s& info) { device->SetUpnpStatus(UpnpValue(info)); });
}

int32_t IPCAppDevReqGetUpnpcStatusTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetUpnpStatus(replies, DeviceWide(device));
}

void IPCAppDevReqGetUpnpcStatusTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  ReadReply<HvWUpnpStatus_s>([&](HvWUpnpStatus_s* status) { return comm->OnGetUpnpStatus(comm_id_, status); },
                             [&](const HvWUpnpStatus_s& status) {
                               // The mappings are written straight into the record through this
                               // pointer, without a setter, so the other fields of UpnpInfo stay
                               // as they were.
                               UpnpInfo* upnp = device->GetUpnpInfo();
                               // The loop stops at the smaller of the two array sizes, which keeps
                               // both indexes in range if one constant changes. Mappings beyond
                               // that point would keep their old values.
                               for (int i = 0; i < kUpnpMappings && i < kUpnpSlotCount; ++i)
                                 upnp->mappings[i] = status.slot[i];
                             });
}

IPCAppDevReqSetUpnpcInfoTask::IPCAppDevReqSetUpnpcInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                           int64_t enabled_and_mode)
    : IPCRemoteSettingTask(id_out, context, key), value_(enabled_and_mode) {}

int32_t IPCAppDevReqSetUpnpcInfoTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Reverses the packing of UpnpValue: 0x200000001 gives enabled 1 and mode 2. Masking after the
  // shift drops the sign bits that a negative value_ brings in from the left.
  HvWUpnpcInfo_s info{};
  info.enabled = static_cast<int32_t>(value_ & 0xFFFFFFFF);
  info.mode = static_cast<int32_t>((value_ >> 32) & 0xFFFFFFFF);
  return comm->SetUpnpcInfo(info, replies, DeviceWide(device));
}

// The reply is not read here. The value that was sent is already packed the way the record keeps
// it, so it is stored as it is.
void IPCAppDevReqSetUpnpcInfoTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) { device->SetUpnpStatus(value_); }

IPCAppDevReqSetUpnpPortTask::IPCAppDevReqSetUpnpPortTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                         int32_t ext_port, int32_t service)
    : IPCRemoteSettingTask(id_out, context, key), ext_port_(ext_port), service_(service) {}

int32_t IPCAppDevReqSetUpnpPortTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetUpnpExternalPort(ext_port_, service_, replies, DeviceWide(device));
}

void IPCAppDevReqSetUpnpPortTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // Takes the port from the request, not from the reply, and files it under the same service
  // number that was sent.
  device->SetUpnpExtPort(ext_port_, service_);
}

// ---------------------------------------------------------------- WAN

IPCAppDevGetDeviceWanTypeTask::IPCAppDevGetDeviceWanTypeTask(int32_t* id_out, TaskHost* context,
                                                             const IPCDeviceKey& key, int32_t section)
    : IPCRemoteSettingTask(id_out, context, key), section_(section) {}

int32_t IPCAppDevGetDeviceWanTypeTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetWanProtocol(section_, replies, DeviceWide(device));
}

void IPCAppDevGetDeviceWanTypeTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // section_ is passed again when reading, because the reply has to be searched for the section
  // that was asked for. The record then receives the whole protocol structure, not just that
  // section's part.
  ReadReply<HvWWanProtocol_s>(
      [&](HvWWanProtocol_s* protocol) { return comm->OnGetWanProtocol(comm_id_, protocol, section_); },
      [&](const HvWWanProtocol_s& protocol) { device->SetWanConfig(protocol); });
}

IPCAppDevSetDeviceWanPPPoETask::IPCAppDevSetDeviceWanPPPoETask(int32_t* id_out, TaskHost* context,
                                                               const IPCDeviceKey& key, const HvWWan_s& wan,
                                                               const HvWPPPoE_s& pppoe)
    : IPCRemoteSettingTask(id_out, context, key), wan_(wan), pppoe_(pppoe) {}

IPCAppDevSetDeviceWanPPPoETask::~IPCAppDevSetDeviceWanPPPoETask() {
  secret_wipe(pppoe_.password, sizeof pppoe_.password);
}

int32_t IPCAppDevSetDeviceWanPPPoETask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The structure starts zeroed, so everything in it besides the PPPoE part goes to the call as 0
  // or empty.
  HvWWanProtocol_s protocol{};
  protocol.pppoe = pppoe_;
  const int32_t id = comm->SetWanPppoe(&protocol, replies, DeviceWide(device));
  // The stack copy holds the password too, so it is wiped before returning, which is why the id is
  // kept in a variable first. pppoe_ itself stays intact, so Build can be called again; the
  // destructor clears that one.
  secret_wipe(protocol.pppoe.password, sizeof protocol.pppoe.password);
  return id;
}

IPCAppDevSetDeviceWanPPPoEConnectTask::IPCAppDevSetDeviceWanPPPoEConnectTask(int32_t* id_out, TaskHost* context,
                                                                             const IPCDeviceKey& key, int32_t operate)
    : IPCRemoteSettingTask(id_out, context, key), operate_(operate) {}

int32_t IPCAppDevSetDeviceWanPPPoEConnectTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // This class has no Apply of its own, so it does not itself put a new link state in the record.
  // IPCAppDevGetDeviceNetStatusTask is the task here that stores a WAN status.
  return comm->ChangeWanStatus(operate_, replies, DeviceWide(device));
}

IPCAppDevSetDeviceWanStaticTask::IPCAppDevSetDeviceWanStaticTask(int32_t* id_out, TaskHost* context,
                                                                 const IPCDeviceKey& key, const HvWWan_s& wan,
                                                                 const HvWStaticIP_s& static_ip)
    : IPCRemoteSettingTask(id_out, context, key), wan_(wan), static_ip_(static_ip) {}

int32_t IPCAppDevSetDeviceWanStaticTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  HvWWanProtocol_s protocol{};
  protocol.static_ip = static_ip_;
  return comm->SetWanStatic(&protocol, replies, DeviceWide(device));
}

void IPCAppDevSetDeviceWanStaticTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  char address[IPC_IPV4_TEXT_CAP] = {};
  IPCUtils::FormatIPv4(static_cast<uint32_t>(static_ip_.ipaddr), address, sizeof address);
  // The address must be in the record before the reconnect below, which is given only the device
  // and no address. In the reverse order the connection would be rebuilt while the record still
  // held the old one.
  device->SetIP(address);
  // The connection is rebuilt for the new address; the device table keeps
  // the address it had until the device is saved by another change.
  if (context_->GetDeviceListContext()->ReconnectDevice(device) != 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: reconnect after the address change is pending\n");
  // Reached whether or not the reconnect succeeded, since a failure there is only logged. The
  // state is set for the list named in the task's key, not for other lists.
  device->SetListState(1, key_.list_kind);
}

int32_t IPCAppDevGetDeviceNetStatusTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetWanStatus(replies, DeviceWide(device));
}

void IPCAppDevGetDeviceNetStatusTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // The status is first read into a separate structure and then handed to the record in one call,
  // so the record is not filled field by field from the reply.
  ReadReply<HvWWanStatus_s>([&](HvWWanStatus_s* status) { return comm->OnGetWanStatus(comm_id_, status); },
                            [&](const HvWWanStatus_s& status) { device->SetWanStatus(status); });
}

// ---------------------------------------------------------------- platform binding

IPCAppDevGetDevicePlatformBoundTask::IPCAppDevGetDevicePlatformBoundTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key, int32_t module)
    : IPCRemoteSettingTask(id_out, context, key), module_(module) {}

int32_t IPCAppDevGetDevicePlatformBoundTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Only the low byte of the module flag is sent: 1 stays 1, 257 also becomes 1, and 256 becomes 0
  // and so selects the other module.
  return comm->GetHumsInfo(replies, DeviceWide(device), static_cast<uint8_t>(module_ & 0xFF));
}

void IPCAppDevGetDevicePlatformBoundTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // The reply is read from the module the device's capabilities name; a
  // request for the other module finds nothing there and fails.
  const ModuleSpec* modules = device->GetModuleSpec(-1);
  // A device without a module specification counts as 0, the same as one whose hums_config is 0.
  // module_ plays no part in this choice.
  const int hums = modules != nullptr && modules->hums_config != 0 ? 1 : 0;
  ReadReply<HvWHumsInfo_s>(
      [&](HvWHumsInfo_s* info) { return comm->OnGetHumsInfo(comm_id_, info, static_cast<uint8_t>(hums)); },
      [&](const HvWHumsInfo_s& info) { device->SetHumsConfig(info); });
}

IPCAppDevSetDevicePlatformBoundTask::IPCAppDevSetDevicePlatformBoundTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key, int32_t module,
                                                                         const HvWHumsInfo_s& config)
    : IPCRemoteSettingTask(id_out, context, key), module_(module), config_(config) {}

int32_t IPCAppDevSetDevicePlatformBoundTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The flag is cut to its low byte exactly as in the read task, so one module value selects the
  // same module in both.
  return comm->SetHumsInfo(&config_, static_cast<uint8_t>(module_ & 0xFF), replies, DeviceWide(device));
}

void IPCAppDevSetDevicePlatformBoundTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // Stores the configuration that was sent. The reply is not read back, so any adjustment made by
  // the device shows up only after a new read.
  device->SetPlatformBindConfig(config_);
}

// ---------------------------------------------------------------- Wi-Fi and access point

int32_t IPCAPPDEVGETWIFICONNECTIONINFOTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetConnectionType(replies, DeviceWide(device));
}

void IPCAPPDEVGETWIFICONNECTIONINFOTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // Values the reply lacks stay 0 or empty; the result stays 0.
  HvWNetworkLink_s link{};
  // The return value is dropped on purpose of the rule above: a reply without these values does
  // not turn into a failed task.
  comm->OnGetNetworkLink(comm_id_, &link);
  // The whole structure replaces the former one. A value missing from this reply therefore becomes
  // 0 or empty in the record and does not keep what an earlier read had stored.
  device->SetWifiConnectionInfo(link);
}

int32_t IPCAPPEXITWIFIDIRECTMODETASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetApStatus(0, replies, DeviceWide(device));
}

void IPCAPPEXITWIFIDIRECTMODETASK::OnResponse() {
  // The work sits in OnResponse and not in Apply because it must also run for two failure results.
  // Any other failure returns here and leaves the device in its list. result_ is not assigned in
  // this method, so a timeout is not rewritten as success.
  if (result_ != 0 && result_ != HV_RESULT_TIMEOUT && result_ != HV_RESULT_UNREACHABLE) return;
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    // The list state has to change before SaveDevice, so that the saved record already carries it.
    // If saving fails, the error is logged and the state in memory stays changed.
    device->SetListState(-1, kApListKind);
    if (list->SaveDevice(device) != 0)
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: save after leaving access-point mode failed\n");
    return 0;
  });
}

// Passes its own three message codes for success, failure and timeout to the base class, where the
// other constructors in this file leave them out.
IPCAPPDEVSETAPPASSWORDTASK::IPCAPPDEVSETAPPASSWORDTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                       const char* ap_key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetWifiPasswordOk, kMsgSetWifiPasswordFailed,
                           kMsgSetWifiPasswordTimeout) {
  // A null key is taken as an empty string. The field has 64 bytes, so a key of 63 characters
  // still fits with its terminator.
  str_copy_field(key_text_, ap_key != nullptr ? ap_key : "");
}

IPCAPPDEVSETAPPASSWORDTASK::~IPCAPPDEVSETAPPASSWORDTASK() { secret_wipe(key_text_, sizeof key_text_); }

int32_t IPCAPPDEVSETAPPASSWORDTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Sends the task's own copy of the key, so the caller's buffer may be gone by the time this
  // runs. The copy is left in place for a repeated call.
  return comm->SetDefaultApKey(key_text_, replies, DeviceWide(device));
}
