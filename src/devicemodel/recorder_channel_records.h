// Records of a recorder's channel management ("chm"): a camera to add, a row of
// the channel table, a camera of the added list and one of the discovery list.
// Plain fixed-width records owned by the caller; the readers fill them (a value
// the reply lacks is not written), the MAC texts are written by the caller.
#pragma once
#include <cstdint>

enum {
  kChmTextLen = 256,
  kChmCiphertextLen = 288,  // one camera's password as the recorder's key encrypts it
};

// A camera to add; its password is never sent itself (the caller's ciphertext is).
struct HvWChmNewDevice_s {
  char password[kChmTextLen];
  char port[kChmTextLen];
  char connect_prot[kChmTextLen];
  char uuid[kChmTextLen];
  char ip[kChmTextLen];
};

// One row of the channel table "chn_info".
struct HvWChmChannelInfo_s {
  int32_t id;  // channel number from 1
  int32_t ip;
  int32_t fps;
  int32_t port;
  int32_t vender;
  int32_t online;  // position in "0", "1"
  int32_t record;
  int32_t stream;  // 0 video, 1 complex
  int32_t motion_det;
  int32_t resolution;       // position in "1280*720", "704*576", "640*480"
  int32_t passwd_strength;  // 0 low, 1 normal, 2 high
  int64_t mac;
  char capability[kChmTextLen];
  char preview_policy[kChmTextLen];
  char connect_prot[kChmTextLen];
  char manufacturers[kChmTextLen];
  char name[kChmTextLen];
  char rate[kChmTextLen];
};

// One camera of the recorder's "added_list".
struct HvWChmAddedDevice_s {
  int32_t id;
  int32_t auth_result;
  int32_t conn_status;
  int32_t capability;  // the reply's text read as a decimal number
  int32_t vender;
  int32_t ifidx;
  int32_t online;  // 0 for "1", 1 for "2"
  int32_t add_by_url;
  char name[kChmTextLen];
  char alias[kChmTextLen];
  char username[kChmTextLen];
  char ciphertext[kChmTextLen];
  char ip[kChmTextLen];
  char passwd_strength[kChmTextLen];
  char rtsp_prot[kChmTextLen];
  char manufacturers[kChmTextLen];
  char port[kChmTextLen];
  char uuid[kChmTextLen];
  int64_t mac;
  char mac_text[kChmTextLen];
  char connect_prot[kChmTextLen];
};

// One camera of the recorder's discovery list "probe_list".
struct HvWChmProbeDevice_s {
  int32_t vender;
  int32_t ifidx;
  int32_t new_device;
  int32_t factory_default;
  int32_t status;
  char port[kChmTextLen];
  char ip[kChmTextLen];
  char uuid[kChmTextLen];
  char name[kChmTextLen];
  char connect_prot[kChmTextLen];
  char mac_text[kChmTextLen];
  int64_t mac;
};
