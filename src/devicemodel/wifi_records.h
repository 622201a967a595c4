// Wi-Fi records of the device protocol: a network as scanned or handed to a
// device for onboarding, an access point of a device's scan list, and a
// router's own wireless settings. Plain fixed-width records owned by the caller;
// text fields hold the schema's longest value and the terminator.
#pragma once
#include <cstdint>

// One Wi-Fi network (the onboarding list's element; the input of the connect
// and uplink requests). Field order is fixed.
struct HvWOnboardWifiInfo {
  char ssid[256];
  char password[256];  // empty: an open network
  int64_t bssid;       // 48-bit MAC value, first octet most significant
  int32_t ipaddr;      // static address, 0 for none
  int32_t netmask;
  int32_t gateway;
  int32_t auth;        // security type 0..8: 0 open, 1 WEP, 2..4 WPA kinds
  int32_t encryption;  // 0..8
  int32_t rssi;        // 0..100
  int32_t snr;         // 0..120
  int32_t noise;       // -120..0
  int32_t tdma_enable;
  int32_t signal;  // -120..0
  char device_name[72];
};

// One row of a device's access-point scan ("ap_list" of "onboarding").
struct HvWScanWifiAp_s {
  char ssid[512];
  int64_t bssid;
  int32_t auth;
  int32_t encryption;
  int32_t rssi;
};

// A router's wireless settings: its 2.4 GHz host network ("wlan_host_2g") and
// its base-station network ("wlan_bs") of module "wireless".
struct HvWRouterWifiSetting_s {
  int32_t enable;
  char ssid[33];
  int32_t encryption;
  char key[64];
  int32_t bs_enable;
  int32_t wifi_enable;
  char bs_ssid[33];
  int32_t bs_encryption;
  char bs_key[64];
};
