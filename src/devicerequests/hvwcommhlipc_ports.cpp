// Media encryption, the service ports the device opens (RTSP, the web and video
// servers, HTTPS), UPnP port mapping and the device's IP firewall. Each builds
// one request with IpcRequest; a refused value returns its code with nothing
// sent (the firewall requests too: their task waits for no reply then).
#include "devicemodel/hvwcommhlipc.h"

#include "devicemodel/network_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kCet[] = "cet";
constexpr char kUpnpc[] = "upnpc";
constexpr char kFirewall[] = "firewall";

// A recorder's channel keeps media encryption in the recorder's media server,
// asked through the cloud with the parent recorder's number.
bool UnderRecorder(const HVWCOMMHLIPC* ipc) { return ipc->GetParentDeviceNumber() > 0; }

const char* FirewallList(int32_t list) { return list == 0 ? "blacklist" : list == 1 ? "whitelist" : nullptr; }

// An unknown list or service selects nothing to change: 0 with nothing sent
// (no comm id: there is no reply to wait for).
int NothingForSelector(const char* what, int32_t selector) {
  hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: %s: selector %d unknown, nothing sent\n", what,
               static_cast<int>(selector));
  return 0;
}

}  // namespace

// ---- media encryption and service ports ----

int HVWCOMMHLIPC::GetMediaEncrypt(msgq* queue, IpcRequestTarget target, int32_t* out_comm_id) {
  IpcSendOptions options;
  options.out_comm_id = out_comm_id;
  options.use_parent = UnderRecorder(this) ? 1 : 0;
  return IpcGetSections(this, UnderRecorder(this) ? "media_server" : kCet, {"media_encrypt"}, kIpcTimeoutMs, queue,
                        target, options);
}

int HVWCOMMHLIPC::SetMediaEncrypt(int32_t enabled, msgq* queue, IpcRequestTarget target) {
  IpcSendOptions options;
  options.use_parent = UnderRecorder(this) ? 1 : 0;
  IpcRequest r(this, UnderRecorder(this) ? "media_server" : kCet, target);
  r.Open("media_encrypt").Int("enabled", enabled).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue, options);
}

int HVWCOMMHLIPC::GetServicePort(int32_t selector, int32_t rtsp, msgq* queue, IpcRequestTarget target,
                                 const IpcShareRecord* share_list, int32_t share_count, int32_t* out_comm_id) {
  const char* module = kCet;
  const char* section = nullptr;
  if (rtsp != 0) {
    section = "rtsp";
  } else if (selector == 0) {
    section = "vhttpd";
  } else if (selector == 1) {
    module = "media_server";
    section = "main";
  } else {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: service port selector %d unknown, nothing sent\n",
                 static_cast<int>(selector));
    return -1;
  }
  IpcSendOptions options;
  options.share_list = share_list;
  options.share_count = share_count;
  options.out_comm_id = out_comm_id;
  return IpcGetSections(this, module, {section}, kIpcShortTimeoutMs, queue, target, options);
}

int HVWCOMMHLIPC::GetCetPorts(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kCet, {"rtsp", "vhttpd"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetCetPorts(const HvWServicePorts_s* ports, msgq* queue, IpcRequestTarget target) {
  if (ports == nullptr) return -1;
  IpcRequest r(this, kCet, target);
  r.Open("rtsp").Int("port", ports->rtsp_port).Close();
  r.Open("vhttpd").Int("port", ports->vhttpd_port).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetHttpdConfig(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, "uhttpd", {"main"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetHttpdPort(const HvWServicePorts_s* ports, msgq* queue, IpcRequestTarget target) {
  if (ports == nullptr) return -1;
  IpcRequest r(this, "uhttpd", target);
  r.Open("main").Int(ports->https_support == 1 ? "listen_https" : "listen_http", ports->listen_port).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

// ---- UPnP ----

int HVWCOMMHLIPC::GetUpnpcConfig(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kUpnpc, {"upnp_status", "upnpc_info"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetUpnpStatus(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kUpnpc, {"upnp_status"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetUpnpcInfo(HvWUpnpcInfo_s info, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kUpnpc, target);
  r.Open("upnpc_info").Int("enabled", info.enabled).Int("mode", info.mode).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetUpnpExternalPort(int32_t ext_port, int32_t service, msgq* queue, IpcRequestTarget target) {
  const char* section = service == 0 ? "uhttpd" : service == 1 ? "rtsp" : service == 3 ? "vhttpd" : nullptr;
  if (section == nullptr) return NothingForSelector("UPnP external port", service);
  IpcRequest r(this, kUpnpc, target);
  r.Open(section).Int("ext_port", ext_port).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

// ---- firewall ----

int HVWCOMMHLIPC::GetFirewall(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kFirewall, {"ipctrl", "blacklist", "whitelist"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetFirewallStatus(int32_t enabled, int32_t filter_mode, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kFirewall, target);
  r.Open("ipctrl").Int("enabled", enabled).Int("filter_mode", filter_mode).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::AddFirewallEntry(int32_t list, int32_t row, const HvWFirewallEntry_s* entry, msgq* queue,
                                   IpcRequestTarget target) {
  if (entry == nullptr) return -1;
  const char* table = FirewallList(list);
  if (table == nullptr) return NothingForSelector("firewall add", list);
  IpcRequest r(this, kFirewall, target);
  r.Open(table)
      .TextAt("start_ip", row, entry->start_ip)
      .TextAt("end_ip", row, entry->end_ip)
      .TextAt("desc", row, entry->desc)
      .Close();
  return r.Send(kIpcKindAdd, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetFirewallEntry(const HvWFirewallEntry_s* entry, msgq* queue, IpcRequestTarget target) {
  if (entry == nullptr) return -1;
  // The entry's name is its row section ("blacklist_3"); the dictionary knows
  // only those of instances 1 to 16, so any other name is refused.
  IpcRequest r(this, kFirewall, target);
  r.Open(entry->name).Text("start_ip", entry->start_ip).Text("end_ip", entry->end_ip).Text("desc", entry->desc).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::DeleteFirewallEntries(const int32_t* instances, int32_t list, int32_t count, msgq* queue,
                                        IpcRequestTarget target) {
  if (instances == nullptr || count < 0) return -1;
  const char* table = FirewallList(list);
  if (table == nullptr) return NothingForSelector("firewall delete", list);
  // A list holds instances 1 to 16: more numbers than that name rows twice.
  if (count > kFirewallListMax) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: firewall delete of %d rows refused, at most %d\n",
                 static_cast<int>(count), static_cast<int>(kFirewallListMax));
    return -1;
  }
  IpcRequest r(this, kFirewall, target);
  r.Instances(table, instances, count);
  return r.Send(kIpcKindDelete, kIpcTimeoutMs, queue);
}
