// Records of the device's network, wireless-bridge, access-point, service-port,
// UPnP and firewall requests and replies. Plain fixed-width records owned by the
// caller: the request methods read them, the readers fill them (a value the
// reply lacks is not written). Addresses are 32-bit values with the first octet
// most significant; MACs are 48-bit values; enumerations are label positions.
#pragma once
#include <cstdint>

enum {
  kNetTextLen = 256,
  kDhcpHostnameLen = 68,
  kFirewallListMax = 16,
  kUpnpSlotCount = 3,
};

// WAN types (wan_type: "pppoe", "static", "dhcp").
enum : int32_t {
  kWanTypePppoe = 0,
  kWanTypeStatic = 1,
  kWanTypeDhcp = 2,
};

struct HvWPPPoE_s {
  int32_t ip_mode;  // 0 dynamic, 1 static
  char password[kNetTextLen];
  char username[kNetTextLen];
  int32_t demand_idle;
  int32_t manual_idle;
  int32_t dial_mode;  // "auto", "normal", "special1".."special7"
  int32_t dns_mode;   // 0 manual, 1 dynamic
  int32_t proto;      // "0", "pppoe", "static", "dhcp"
  int32_t wan_type;
  int32_t mtu;        // 576..1492
  int32_t conn_mode;  // 0 auto, 1 manual, 2 demand
};

struct HvWStaticIP_s {
  int32_t pri_dns;
  int32_t snd_dns;
  int32_t ipaddr;
  int32_t fac_ipaddr;
  int32_t gateway;
  int32_t netmask;
  int32_t proto;
  int32_t wan_type;
  int32_t mtu;  // 576..1500
};

struct HvWWanDhcp_s {
  int32_t dns_mode;
  int32_t enable_broadcast;
  char hostname[kDhcpHostnameLen];
  int32_t proto;
  int32_t wan_type;
  int32_t mtu;     // 576..1500
  int32_t result;  // 0 waiting, 1 success
  int32_t ipv4;
};

struct HvWWan_s {
  int32_t proto;
  int32_t wan_type;
  int32_t wan_rate;  // "auto", "10F", "10H", "100F", "100H", "1000F"
  int64_t fac_macaddr;
  int64_t macaddr;
};

// The WAN protocol: the variant of the WAN type it holds.
union HvWWanProtocol_s {
  HvWPPPoE_s pppoe;
  HvWStaticIP_s static_ip;
  HvWWanDhcp_s dhcp;
  HvWWan_s wan;
};

// Section "wan_status" of "network"; proto is the position in "dhcp",
// "static", "pppoe" (not the order of wan_type).
struct HvWWanStatus_s {
  int32_t error_code;
  int32_t down_speed;
  int32_t up_speed;
  int32_t proto;
  int32_t link_status;
  int32_t pppoe_link_status;
  int64_t mac;
  int32_t ipaddr;
  int32_t netmask;
  int32_t gateway;
  int32_t pri_dns;
  int32_t snd_dns;
  int32_t up_time;
  int32_t phy_status;
};

struct HvWLanInfo_s {
  int32_t ip_mode;  // 0 manual, 1 dynamic
  int64_t macaddr;
  int32_t ipaddr;
  int32_t netmask;
};

struct HvWNetworkLink_s {
  int32_t link_type;  // 0 ethernet, 1 wifi
  char ssid[kNetTextLen];
  int32_t rssi;  // 0..4
};

struct HvWWdsInfo_s {
  char ssid[kNetTextLen];
  int64_t bssid;
};

struct HvWWdsStatus_s {
  int32_t connect_status;  // 0..2
  int32_t signal;
  int32_t noise;
  int32_t ccq;
  int32_t tx_rate;
  int32_t rx_rate;
  int32_t ack_number;
  char conn_time[kNetTextLen];
};

struct HvWDefaultAp_s {
  char ssid[kNetTextLen];
  int32_t status;  // 0 off, 1 on
};

// Input of the port sets, filled by the port readers.
struct HvWServicePorts_s {
  int32_t listen_port;  // the uhttpd HTTP or HTTPS port
  int32_t rtsp_port;
  int32_t vhttpd_port;
  int32_t https_support;  // 1 the listen port is the HTTPS one
};

struct HvWUpnpcInfo_s {
  int32_t enabled;  // 0 off, 1 on
  int32_t mode;     // 0 auto, 1 manual
};

struct HvWUpnpSlot_s {
  int32_t inner_port;
  int32_t ext_port;
  int32_t ipaddr;
  int32_t status;
};

// The mappings of the web server (slot 0), RTSP (1) and the video server (2).
struct HvWUpnpStatus_s {
  HvWUpnpSlot_s slot[kUpnpSlotCount];
};

// One row of the firewall's black or white list; name is the row's section
// ("blacklist_<n>" / "whitelist_<n>", n 1..16).
struct HvWFirewallEntry_s {
  char start_ip[kNetTextLen];
  char end_ip[kNetTextLen];
  char name[kNetTextLen];
  char desc[kNetTextLen];
};

struct HvWFirewallConfig_s {
  int32_t enabled;      // 0 off, 1 on
  int32_t filter_mode;  // 0 blacklist, 1 whitelist
  int32_t blacklist_count;
  int32_t whitelist_count;
  HvWFirewallEntry_s blacklist[kFirewallListMax];
  HvWFirewallEntry_s whitelist[kFirewallListMax];
};
