// Readers of the network, wireless-bridge, access-point, onboarding and router
// wireless replies. Addresses arrive as 32-bit values, MACs as 48-bit values,
// enumerations as label positions (the value store's forms).
#include "devicemodel/hvwcommhlipc.h"

#include "devicemodel/network_records.h"
#include "devicemodel/wifi_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/bounded_copy.h"

namespace {

constexpr char kNetwork[] = "network";
constexpr char kWireless[] = "wireless";

}  // namespace

// The statuses of the single reads are dropped and 0 is returned, so a caller learns nothing from
// the return value about fields the reply lacked. Presetting the record makes such gaps visible.
int HVWCOMMHLIPC::OnGetWanStatus(int32_t comm_id, HvWWanStatus_s* status) {
  if (status == nullptr) return -1;
  IpcReply r(this, comm_id, kNetwork);
  r.In("wan_status");
  r.Int("error_code", &status->error_code);
  r.Int("down_speed", &status->down_speed);
  r.Int("up_speed", &status->up_speed);
  r.Int("proto", &status->proto);
  r.Int("link_status", &status->link_status);
  r.Int("pppoe_link_status", &status->pppoe_link_status);
  r.Long("mac", &status->mac);
  r.Int("ipaddr", &status->ipaddr);
  r.Int("netmask", &status->netmask);
  r.Int("gateway", &status->gateway);
  r.Int("pri_dns", &status->pri_dns);
  r.Int("snd_dns", &status->snd_dns);
  r.Int("up_time", &status->up_time);
  r.Int("phy_status", &status->phy_status);
  return 0;
}

// type chooses the one part of the record that is filled, and the caller has to look at that same
// part afterwards. A type that is not PPPoE, static or DHCP ends in the wan branch, so an unknown
// value is not an error. The return value is 0 once protocol is not null.
int HVWCOMMHLIPC::OnGetWanProtocol(int32_t comm_id, HvWWanProtocol_s* protocol, int32_t type) {
  if (protocol == nullptr) return -1;
  IpcReply r(this, comm_id, "protocol");
  if (type == kWanTypePppoe) {
    HvWPPPoE_s& p = protocol->pppoe;
    r.In("pppoe");
    r.Int("ip_mode", &p.ip_mode);
    r.Text("password", p.password);
    r.Text("username", p.username);
    r.Int("demand_idle", &p.demand_idle);
    r.Int("manual_idle", &p.manual_idle);
    r.Int("dial_mode", &p.dial_mode);
    r.Int("dns_mode", &p.dns_mode);
    r.Int("proto", &p.proto);
    r.Int("wan_type", &p.wan_type);
    r.Int("mtu", &p.mtu);
    r.Int("conn_mode", &p.conn_mode);
  } else if (type == kWanTypeStatic) {
    HvWStaticIP_s& s = protocol->static_ip;
    r.In("static");
    r.Int("pri_dns", &s.pri_dns);
    r.Int("snd_dns", &s.snd_dns);
    r.Int("mtu", &s.mtu);
    r.Int("ipaddr", &s.ipaddr);
    r.Int("proto", &s.proto);
    r.Int("wan_type", &s.wan_type);
    r.Int("fac_ipaddr", &s.fac_ipaddr);
    r.Int("gateway", &s.gateway);
    r.Int("netmask", &s.netmask);
  } else if (type == kWanTypeDhcp) {
    HvWWanDhcp_s& d = protocol->dhcp;
    r.In("dhcp");
    r.Int("mtu", &d.mtu);
    r.Int("dns_mode", &d.dns_mode);
    r.Int("enable_broadcast", &d.enable_broadcast);
    r.Text("hostname", d.hostname);
    r.Int("wan_type", &d.wan_type);
    r.Int("proto", &d.proto);
  } else {
    HvWWan_s& w = protocol->wan;
    r.In("wan");
    r.Int("wan_type", &w.wan_type);
    r.Int("proto", &w.proto);
    r.Int("wan_rate", &w.wan_rate);
    r.Long("fac_macaddr", &w.fac_macaddr);
    r.Long("macaddr", &w.macaddr);
  }
  return 0;
}

// In the DHCP case this completes the record that OnGetWanProtocol fills: it writes ipv4 and
// result, which that reader does not touch, so the two can run in either order on one record. The
// parameters are in the opposite order to that reader's.
int HVWCOMMHLIPC::OnGetDhcpIp(HvWWanProtocol_s* protocol, int32_t comm_id) {
  if (protocol == nullptr) return -1;
  IpcReply r(this, comm_id, kNetwork);
  r.Int("ipv4", &protocol->dhcp.ipv4);
  r.Int("result", &protocol->dhcp.result);
  return 0;
}

// Returns the reader's overall result, so a problem with the reads shows here, unlike in
// OnGetWanStatus.
int HVWCOMMHLIPC::OnGetLanInfo(HvWLanInfo_s* lan, int32_t comm_id) {
  if (lan == nullptr) return -1;
  IpcReply r(this, comm_id, kNetwork);
  r.In("lan");
  r.Int("ip_mode", &lan->ip_mode);
  r.Long("macaddr", &lan->macaddr);
  r.Int("ipaddr", &lan->ipaddr);
  r.Int("netmask", &lan->netmask);
  return r.result();
}

// No section is entered; the three keys are read directly under the network module. The return
// value is 0 even if none of them was there.
int HVWCOMMHLIPC::OnGetNetworkLink(int32_t comm_id, HvWNetworkLink_s* link) {
  if (link == nullptr) return -1;
  IpcReply r(this, comm_id, kNetwork);
  r.Int("link_type", &link->link_type);
  r.Text("ssid", link->ssid);
  r.Int("rssi", &link->rssi);
  return 0;
}

// band is a flag and not a number of gigahertz: 0 selects the 2.4 GHz section and every other
// value the 5 GHz one, so passing 2 would read 5 GHz.
int HVWCOMMHLIPC::OnGetWdsInfo(HvWWdsInfo_s* info, int32_t band, int32_t comm_id) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id, kWireless);
  r.In(band != 0 ? "wlan_wds_5g" : "wlan_wds_2g");
  r.Text("ssid", info->ssid);
  r.Long("bssid", &info->bssid);
  return r.result();
}

// Both bands end in the same connect_status field, so callers need not know that the key differs.
// band has the same meaning as in OnGetWdsInfo.
int HVWCOMMHLIPC::OnGetWdsStatus(HvWWdsStatus_s* status, int32_t band, int32_t comm_id) {
  if (status == nullptr) return -1;
  IpcReply r(this, comm_id, kWireless);
  r.In(band != 0 ? "wlan_wds_5g_status" : "wlan_wds_2g_status");
  // The 2.4 GHz section names its connection status "status".
  r.Int(band != 0 ? "connect_status" : "status", &status->connect_status);
  r.Int("signal", &status->signal);
  r.Int("noise", &status->noise);
  r.Int("ccq", &status->ccq);
  r.Int("tx_rate", &status->tx_rate);
  r.Int("rx_rate", &status->rx_rate);
  r.Int("ack_number", &status->ack_number);
  r.Text("conn_time", status->conn_time);
  return r.result();
}

// count has to be known beforehand, and list must have room for that many entries. The reply is
// not asked for its own length: rows 0 to count - 1 are all requested, even if the table is
// shorter. A count of 0 leaves list untouched.
int HVWCOMMHLIPC::OnGetBridgeScanList(HvWOnboardWifiInfo* list, int32_t count, int32_t motor_scan, int32_t band_2g,
                                      int32_t comm_id) {
  if (list == nullptr || count < 0) return -1;
  // Two flags choose among four tables: motor_scan 1 with band_2g 0 gives "wlan_motor_scan_5g".
  // The band flag runs opposite to the one in OnGetWdsInfo, as nonzero means 2.4 GHz here.
  const char* table = motor_scan != 0 ? (band_2g != 0 ? "wlan_motor_scan_2g" : "wlan_motor_scan_5g")
                                      : (band_2g != 0 ? "wlan_fresh_scanlist_2g" : "wlan_fresh_scanlist_5g");
  IpcReply r(this, comm_id, kWireless);
  r.In(table);
  IpcReply names(this, comm_id, kWireless);  // a missing name does not count against the result
  names.In(table);
  for (int32_t i = 0; i < count; ++i) {
    HvWOnboardWifiInfo& ap = list[i];
    // The index i names the same access point in every column, so the arrays in the reply have to
    // run in parallel.
    names.TextAt("ssid", i, ap.ssid);
    r.IntAt("encryption", i, &ap.encryption);
    r.IntAt("rssi", i, &ap.rssi);
    r.LongAt("bssid", i, &ap.bssid);
    r.IntAt("snr", i, &ap.snr);
    r.IntAt("noise", i, &ap.noise);
    r.IntAt("signal", i, &ap.signal);
    r.IntAt("tdma_enable", i, &ap.tdma_enable);
    r.TextAt("device_name", i, ap.device_name);
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetDefaultAp(int32_t comm_id, HvWDefaultAp_s* ap) {
  if (ap == nullptr) return -1;
  IpcReply r(this, comm_id, "wlan");
  r.In("default_ap");
  r.Text("ssid", ap->ssid);
  r.Int("status", &ap->status);
  return r.result();
}

// The value handed back is the reply's wait_time, and the status of that read is returned.
// OnCpeScanWifi and OnScanWifi have the same body, so a change in how the wait is read has to be
// made in all three.
int HVWCOMMHLIPC::OnConnectWifi(int32_t comm_id, int32_t* seconds) {
  if (seconds == nullptr) return -1;
  return IpcReply(this, comm_id).Int("wait_time", seconds);
}

int HVWCOMMHLIPC::OnCpeScanWifi(int32_t comm_id, int32_t* seconds) {
  if (seconds == nullptr) return -1;
  return IpcReply(this, comm_id).Int("wait_time", seconds);
}

int HVWCOMMHLIPC::OnScanWifi(int32_t comm_id, int32_t* seconds) {
  if (seconds == nullptr) return -1;
  return IpcReply(this, comm_id).Int("wait_time", seconds);
}

// A nonzero band_5g selects 5 GHz, the opposite of band_2g in OnGetBridgeScanList. The result is
// read under a different key than the section's name.
int HVWCOMMHLIPC::OnGetMotorSearchResult(int32_t comm_id, int32_t* result, int32_t band_5g) {
  if (result == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In(band_5g != 0 ? "motor_search_result_5g" : "motor_search_result_2g");
  return r.Int("monitor_search_res", result);
}

int HVWCOMMHLIPC::OnGetConnectStatus(int32_t comm_id, int32_t* status) {
  if (status == nullptr) return -1;
  return IpcReply(this, comm_id).Int("status", status);
}

// All three outputs are required, even if the caller wants just one. They are read through one
// reader, so the return value covers them together.
int HVWCOMMHLIPC::OnGetOnboardInfo(int32_t comm_id, int32_t* connect_time, int32_t* support_ap, int64_t* mac) {
  if (connect_time == nullptr || support_ap == nullptr || mac == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.Int("connect_time", connect_time);
  r.Int("support_ap", support_ap);
  r.Long("mac", mac);
  return r.result();
}

// max is the number of entries that aps can hold. *count is set before the rows are read and stays
// set when the return value reports a problem, so a caller can still use the rows that arrived.
int HVWCOMMHLIPC::OnGetScanWifiList(int32_t comm_id, HvWScanWifiAp_s* aps, int32_t max, int32_t* count) {
  if (aps == nullptr || count == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("ap_list");
  *count = r.CountUpTo("ssid", max);
  // The ssid column fixes the number of rows for all columns, cut to max: with 30 networks listed
  // and max 20, *count is 20 and the last entry written is aps[19].
  for (int32_t i = 0; i < *count; ++i) {
    // The name goes through r here, so a missing one does count against the result, unlike in
    // OnGetBridgeScanList.
    r.TextAt("ssid", i, aps[i].ssid);
    r.LongAt("bssid", i, &aps[i].bssid);
    r.IntAt("auth", i, &aps[i].auth);
    r.IntAt("encryption", i, &aps[i].encryption);
    r.IntAt("rssi", i, &aps[i].rssi);
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetRouterWifiSetting(int32_t comm_id, HvWRouterWifiSetting_s* setting) {
  if (setting == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("wlan_host_2g");
  r.Int("enable", &setting->enable);
  r.Text("ssid", setting->ssid);
  r.Int("encryption", &setting->encryption);
  r.Text("key", setting->key);
  // Both sections use the keys ssid, encryption and key, so the reads have to stay below their own
  // In call. Moved above this line, the bs_ fields would be filled from the host network.
  r.In("wlan_bs");
  r.Int("bs_enable", &setting->bs_enable);
  r.Int("wifi_enable", &setting->wifi_enable);
  r.Text("ssid", setting->bs_ssid);
  r.Int("encryption", &setting->bs_encryption);
  r.Text("key", setting->bs_key);
  return r.AnyFound();  // a router may have either network
}
