// Network, wireless-bridge, access-point and onboarding requests: the WAN link
// and its protocol, the bridge unit reached through a "cpe" forward, the
// device's own access point and the steps that join a fresh device to Wi-Fi.
// Each builds one request with IpcRequest; no state of their own.
#include "devicemodel/hvwcommhlipc.h"

#include "devicemodel/network_records.h"
#include "devicemodel/wifi_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kNetwork[] = "network";
constexpr char kProtocol[] = "protocol";
constexpr char kWireless[] = "wireless";
constexpr char kWlan[] = "wlan";
constexpr char kOnboarding[] = "onboarding";

// Send options for requests meant for the bridge unit; the other options keep their defaults. A
// wireless request sent without them, as in GetWirelessHost, does not ask for the bridge.
IpcSendOptions Bridge() {
  IpcSendOptions options;
  options.bridge = 1;
  return options;
}

// The sections of the chosen bands (2.4 GHz first); -1 when neither is chosen.
int BandSections(HVWCOMMHLIPC* ipc, int32_t kind, const char* section_2g, const char* section_5g, int32_t band_2g,
                 int32_t band_5g, msgq* queue, const IpcRequestTarget& target) {
  // Any non-zero value chooses a band. The check comes before the request is built, because
  // without a band it would hold no section.
  if (band_2g == 0 && band_5g == 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: %s: no band chosen, nothing sent\n", section_2g);
    return -1;
  }
  IpcRequest r(ipc, kWireless, target);
  // Both bands share one request and thus one comm id, so choosing both still gives the caller a
  // single Send result. The kind is the caller's: the same bare section form serves reads and the
  // start of a scan.
  if (band_2g != 0) r.Section(section_2g);
  if (band_5g != 0) r.Section(section_5g);
  return r.Send(kind, kIpcTimeoutMs, queue, Bridge());
}

// "null ( <action_2g> <action_5g> )" with the chosen actions holding "null".
int BandActions(HVWCOMMHLIPC* ipc, const char* action_2g, const char* action_5g, int32_t band_2g, int32_t band_5g,
                msgq* queue, const IpcRequestTarget& target) {
  if (band_2g == 0 && band_5g == 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: %s: no band chosen, nothing sent\n", action_2g);
    return -1;
  }
  IpcRequest r(ipc, kWireless, target);
  // Here the band names are keys inside one "null" group, unlike BandSections, where they are
  // sections. With only 5 GHz chosen the group holds action_5g alone.
  r.Open("null");
  if (band_2g != 0) r.Text(action_2g, "null");
  if (band_5g != 0) r.Text(action_5g, "null");
  r.Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue, Bridge());
}

}  // namespace

// ---- WAN and network ----

int HVWCOMMHLIPC::GetWanStatus(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kNetwork, {"wan_status"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetLoopback(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kNetwork, {"loopback"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetWanProtocol(int32_t type, msgq* queue, IpcRequestTarget target) {
  // Types other than the three named ones fall back to "wan", the section in which the setters
  // below store wan_type. A caller that does not yet know the protocol can therefore ask with such
  // a type and read it first.
  const char* section = type == kWanTypePppoe    ? "pppoe"
                        : type == kWanTypeStatic ? "static"
                        : type == kWanTypeDhcp   ? "dhcp"
                                                 : "wan";
  return IpcGetSections(this, kProtocol, {section}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetWanDhcp(const HvWWanProtocol_s* protocol, msgq* queue, IpcRequestTarget target) {
  if (protocol == nullptr) return -1;
  IpcRequest r(this, kProtocol, target);
  // The request writes two sections: "wan" selects the protocol and "dhcp" holds its parameters.
  // Both travel in one Send, so the device does not get the new type without its settings.
  // SetWanPppoe and SetWanStatic follow the same pattern.
  r.Open("wan").Int("wan_type", kWanTypeDhcp).Close();
  // Only the MTU is read from the record; the caller need not fill its PPPoE or static parts.
  r.Open("dhcp").Int("mtu", protocol->dhcp.mtu).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetWanPppoe(const HvWWanProtocol_s* protocol, msgq* queue, IpcRequestTarget target) {
  if (protocol == nullptr) return -1;
  IpcRequest r(this, kProtocol, target);
  r.Open("wan").Int("wan_type", kWanTypePppoe).Close();
  r.Open("pppoe")
      .Text("username", protocol->pppoe.username)
      .Text("password", protocol->pppoe.password)
      .Int("dial_mode", protocol->pppoe.dial_mode)
      .Int("mtu", protocol->pppoe.mtu)
      .Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetWanStatic(const HvWWanProtocol_s* protocol, msgq* queue, IpcRequestTarget target) {
  if (protocol == nullptr) return -1;
  // Only the static part of the record is used. All six values are sent as they are, zeros
  // included, so the caller has to fill in each of them, DNS servers and MTU too.
  const HvWStaticIP_s& s = protocol->static_ip;
  IpcRequest r(this, kProtocol, target);
  r.Open("wan").Int("wan_type", kWanTypeStatic).Close();
  r.Open("static")
      .Int("ipaddr", s.ipaddr)
      .Int("netmask", s.netmask)
      .Int("gateway", s.gateway)
      .Int("mtu", s.mtu)
      .Int("pri_dns", s.pri_dns)
      .Int("snd_dns", s.snd_dns)
      .Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetOnboardStaticIp(int32_t wan_type, int32_t ipaddr, int32_t netmask, msgq* queue,
                                     IpcRequestTarget target) {
  IpcRequest r(this, kProtocol, target);
  r.Open("wan").Int("wan_type", wan_type).Close();
  // The static section is written whatever wan_type says, and it holds only address and netmask.
  // Gateway, MTU and DNS are not part of this request; SetWanStatic sends them.
  r.Open("static").Int("ipaddr", ipaddr).Int("netmask", netmask).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::ChangeWanStatus(int32_t operate, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kNetwork, target);
  // "proto" is fixed at 0; only the operation is the caller's choice.
  r.Open("change_wan_status").Int("proto", 0).Int("operate", operate).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

// ---- wireless bridge ----

int HVWCOMMHLIPC::GetWanAndSys(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kNetwork, target);
  // A section belongs to the module named last: "wan_status" is asked of "network", and "sys" of
  // "system". Swapping the calls would ask the wrong module.
  r.Section("wan_status").Module("system").Section("sys");
  return r.Send(kIpcKindGet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetWdsInfo(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target) {
  // Decides which module the request starts in. With 2.4 GHz chosen it asks "wireless" for
  // wlan_wds_2g and wlan_wds_2g_status, then switches to "network" for "lan". With no band it
  // starts in "network" and asks for "lan" alone.
  const bool wireless = band_2g != 0 || band_5g != 0;
  IpcRequest r(this, wireless ? kWireless : kNetwork, target);
  if (band_2g != 0) r.Section("wlan_wds_2g").Section("wlan_wds_2g_status");
  if (band_5g != 0) r.Section("wlan_wds_5g").Section("wlan_wds_5g_status");
  if (wireless) r.Module(kNetwork);
  // Asked in every case, so the request is never empty. That is why a call without a band is valid
  // here, while the band helpers refuse it.
  r.Section("lan");
  return r.Send(kIpcKindGet, kIpcTimeoutMs, queue, Bridge());
}

int HVWCOMMHLIPC::SetWdsUplink(const HvWOnboardWifiInfo* wifi, int32_t band, msgq* queue, IpcRequestTarget target) {
  if (wifi == nullptr) return -1;
  // An empty password means an open network: the "key" entry is then left out and "encryption" is
  // 0. With a password both go together, the key and encryption 1.
  const bool keyed = wifi->password[0] != '\0';
  IpcRequest r(this, kWireless, target);
  // The 2.4 GHz section of the dictionary has no "enable" and "locktoap": that
  // form is refused at their store and never sent.
  r.Open(band != 0 ? "wlan_wds_5g" : "wlan_wds_2g");
  if (keyed) r.Text("key", wifi->password);
  r.Text("ssid", wifi->ssid)
      .Int("encryption", keyed ? 1 : 0)
      .Int("enable", 1)
      .Int("locktoap", 0)
      .Int("auto_distance", 1)
      .Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue, Bridge());
}

int HVWCOMMHLIPC::SetWdsDistance(int32_t auto_distance, int32_t ack_number, int32_t band_2g, int32_t band_5g,
                                 msgq* queue, IpcRequestTarget target) {
  // The band helpers above cannot be used because each section carries values here, so the check
  // is repeated. Both chosen bands get the same two values, and ack_number is sent even when
  // auto_distance is non-zero.
  if (band_2g == 0 && band_5g == 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: wds distance: no band chosen, nothing sent\n");
    return -1;
  }
  IpcRequest r(this, kWireless, target);
  if (band_2g != 0) r.Open("wlan_wds_2g").Int("auto_distance", auto_distance).Int("ack_number", ack_number).Close();
  if (band_5g != 0) r.Open("wlan_wds_5g").Int("auto_distance", auto_distance).Int("ack_number", ack_number).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue, Bridge());
}

int HVWCOMMHLIPC::GetMotorSearchResult(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target) {
  return BandSections(this, kIpcKindGet, "motor_search_result_2g", "motor_search_result_5g", band_2g, band_5g, queue,
                      target);
}

int HVWCOMMHLIPC::GetFreshScanList(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target) {
  return BandSections(this, kIpcKindGet, "wlan_fresh_scanlist_2g", "wlan_fresh_scanlist_5g", band_2g, band_5g, queue,
                      target);
}

int HVWCOMMHLIPC::StartMotorScan(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target) {
  // Starts the scan as a "do" request, yet with plain sections, so it goes through BandSections.
  // StartMotorSearch and StopMotorScan use the "null" group form of BandActions instead; the two
  // forms are not interchangeable.
  return BandSections(this, kIpcKindDo, "wlan_motor_start_scan_2g", "wlan_motor_start_scan_5g", band_2g, band_5g, queue,
                      target);
}

int HVWCOMMHLIPC::GetMotorScanList(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target) {
  return BandSections(this, kIpcKindGet, "wlan_motor_scan_2g", "wlan_motor_scan_5g", band_2g, band_5g, queue, target);
}

int HVWCOMMHLIPC::StartMotorSearch(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target) {
  return BandActions(this, "wlan_motor_search_2g", "wlan_motor_search_5g", band_2g, band_5g, queue, target);
}

int HVWCOMMHLIPC::StopMotorScan(int32_t band_2g, int32_t band_5g, msgq* queue, IpcRequestTarget target) {
  return BandActions(this, "wlan_motor_stop_scan_2g", "wlan_motor_stop_scan_5g", band_2g, band_5g, queue, target);
}

int HVWCOMMHLIPC::GetWirelessHost(int32_t first, int32_t second, msgq* queue, IpcRequestTarget target) {
  // Only first == 0 with second != 0 adds "wlan_bs". All other combinations, both zero included,
  // ask for "wlan_host_2g" alone.
  if (first == 0 && second != 0) {
    return IpcGetSections(this, kWireless, {"wlan_bs", "wlan_host_2g"}, kIpcShortTimeoutMs, queue, target);
  }
  return IpcGetSections(this, kWireless, {"wlan_host_2g"}, kIpcShortTimeoutMs, queue, target);
}

// ---- the device's access point ----

int HVWCOMMHLIPC::GetApPasswordStatus(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kWlan, target);
  // The name reads like a get, but it is an action of the "wlan" module and goes out with the "do"
  // kind. GetOnboardConnectStatus works the same way.
  r.Section("get_ap_pwd_status");
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetDefaultAp(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kWlan, {"default_ap"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetDefaultApKey(const char* key, msgq* queue, IpcRequestTarget target) {
  // Only null is refused here; an empty key is passed on to the request, and its length is not
  // checked in this method.
  if (key == nullptr) return -1;
  IpcRequest r(this, kWlan, target);
  r.Open("default_ap").Text("key", key).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetApStatus(int32_t status, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kWlan, target);
  r.Open("set_ap_status").Int("status", status).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

// ---- onboarding ----

int HVWCOMMHLIPC::OnboardScan(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kOnboarding, target);
  r.Section("scan");
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::OnboardConnect(const HvWOnboardWifiInfo* wifi, msgq* queue, IpcRequestTarget target) {
  // Only the record pointer is checked. The password rules live in CheckWifiPassword, which this
  // method does not call, so a caller that wants a local error text must run that first.
  if (wifi == nullptr) return -1;
  IpcRequest r(this, kOnboarding, target);
  // The BSSID is a 48-bit hardware address, too wide for Int, so it is stored with Long.
  r.Open("connect").Text("ssid", wifi->ssid).Text("password", wifi->password).Long("bssid", wifi->bssid);
  // A static address travels with its gateway and netmask (each when given);
  // without one the device takes its address by DHCP and neither is sent.
  // "Given" is non-zero: addresses from 128.0.0.0 up (192.168.x.x, every
  // usual netmask) are negative as signed 32-bit values.
  if (wifi->ipaddr != 0) {
    // The three addresses are tied together: with ipaddr 0 a gateway or netmask in the record is
    // ignored. With ipaddr set and gateway 0, only address and netmask are sent.
    r.Int("ipaddr", wifi->ipaddr);
    if (wifi->gateway != 0) r.Int("gateway", wifi->gateway);
    if (wifi->netmask != 0) r.Int("netmask", wifi->netmask);
  }
  r.Int("auth", wifi->auth).Int("encryption", wifi->encryption).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetOnboardConnectStatus(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kOnboarding, target);
  // OnboardConnect only sends the order to join; how the join went is asked with this separate
  // request.
  r.Section("get_connect_status");
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}
