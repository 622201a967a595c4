// Readers of the network, wireless-bridge, access-point, service-port, UPnP and
// firewall replies. Addresses arrive as 32-bit values, MACs as 48-bit values,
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

int HVWCOMMHLIPC::OnGetDhcpIp(HvWWanProtocol_s* protocol, int32_t comm_id) {
  if (protocol == nullptr) return -1;
  IpcReply r(this, comm_id, kNetwork);
  r.Int("ipv4", &protocol->dhcp.ipv4);
  r.Int("result", &protocol->dhcp.result);
  return 0;
}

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

int HVWCOMMHLIPC::OnGetNetworkLink(int32_t comm_id, HvWNetworkLink_s* link) {
  if (link == nullptr) return -1;
  IpcReply r(this, comm_id, kNetwork);
  r.Int("link_type", &link->link_type);
  r.Text("ssid", link->ssid);
  r.Int("rssi", &link->rssi);
  return 0;
}

int HVWCOMMHLIPC::OnGetWdsInfo(HvWWdsInfo_s* info, int32_t band, int32_t comm_id) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id, kWireless);
  r.In(band != 0 ? "wlan_wds_5g" : "wlan_wds_2g");
  r.Text("ssid", info->ssid);
  r.Long("bssid", &info->bssid);
  return r.result();
}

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

int HVWCOMMHLIPC::OnGetBridgeScanList(HvWOnboardWifiInfo* list, int32_t count, int32_t motor_scan, int32_t band_2g,
                                      int32_t comm_id) {
  if (list == nullptr || count < 0) return -1;
  const char* table = motor_scan != 0 ? (band_2g != 0 ? "wlan_motor_scan_2g" : "wlan_motor_scan_5g")
                                      : (band_2g != 0 ? "wlan_fresh_scanlist_2g" : "wlan_fresh_scanlist_5g");
  IpcReply r(this, comm_id, kWireless);
  r.In(table);
  IpcReply names(this, comm_id, kWireless);  // a missing name does not count against the result
  names.In(table);
  for (int32_t i = 0; i < count; ++i) {
    HvWOnboardWifiInfo& ap = list[i];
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

int HVWCOMMHLIPC::OnGetCetPorts(int32_t comm_id, HvWServicePorts_s* ports) {
  if (ports == nullptr) return -1;
  IpcReply r(this, comm_id, "cet");
  r.In("rtsp");
  r.Int("port", &ports->rtsp_port);
  r.In("vhttpd");
  r.Int("port", &ports->vhttpd_port);
  return r.result();
}

int HVWCOMMHLIPC::OnGetHttpdPort(int32_t comm_id, HvWServicePorts_s* ports) {
  if (ports == nullptr) return -1;
  IpcReply r(this, comm_id, "uhttpd");
  r.In("main");
  const bool https = r.Int("https_support", &ports->https_support) == 0 && ports->https_support != 0;
  return r.Int(https ? "listen_https" : "listen_http", &ports->listen_port);
}

int HVWCOMMHLIPC::OnGetUpnpcInfo(int32_t comm_id, HvWUpnpcInfo_s* info) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id, "upnpc");
  r.In("upnpc_info");
  r.Int("enabled", &info->enabled);
  r.Int("mode", &info->mode);
  return r.result();
}

int HVWCOMMHLIPC::OnGetUpnpStatus(int32_t comm_id, HvWUpnpStatus_s* status) {
  if (status == nullptr) return -1;
  IpcReply r(this, comm_id, "upnpc");
  r.In("upnp_status");
  // Rows by service number: 0 the web server, 1 RTSP, 3 the video server.
  const int32_t rows[kUpnpSlotCount] = {0, 1, 3};
  for (int32_t s = 0; s < kUpnpSlotCount; ++s) {
    HvWUpnpSlot_s& slot = status->slot[s];
    r.IntAt("ipaddr", rows[s], &slot.ipaddr);
    r.IntAt("inner_port", rows[s], &slot.inner_port);
    r.IntAt("ext_port", rows[s], &slot.ext_port);
    r.IntAt("status", rows[s], &slot.status);
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetFirewall(int32_t comm_id, HvWFirewallConfig_s* config) {
  if (config == nullptr) return -1;
  IpcReply head(this, comm_id, "firewall");
  head.In("ipctrl");
  head.Int("enabled", &config->enabled);
  head.Int("filter_mode", &config->filter_mode);
  IpcReply r(this, comm_id, "firewall");
  const struct {
    const char* table;
    int32_t* count;
    HvWFirewallEntry_s* entries;
  } lists[] = {{"blacklist", &config->blacklist_count, config->blacklist},
               {"whitelist", &config->whitelist_count, config->whitelist}};
  for (const auto& l : lists) {
    r.In(l.table);
    *l.count = r.CountUpTo("start_ip", kFirewallListMax);
    for (int32_t i = 0; i < *l.count; ++i) {
      // The row's section name, "<list>_<instance>", from the name the reply
      // gave the row.
      int32_t instance = 0;
      if (r.RowNumber("start_ip", i, &instance) == 0)
        str_format_bounded(l.entries[i].name, sizeof l.entries[i].name, "%s_%d", l.table, static_cast<int>(instance));
      r.TextAt("desc", i, l.entries[i].desc);
      r.TextAt("start_ip", i, l.entries[i].start_ip);
      r.TextAt("end_ip", i, l.entries[i].end_ip);
    }
  }
  return r.result();
}
