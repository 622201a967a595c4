// Records of the device's cloud side and system readers: the platform ("hums")
// settings, a share to update, the cloud client's state, the device clock and
// the "sys" settings and the IoT companion. Plain fixed-width records owned by the caller.
#pragma once
#include <cstdint>

enum {
  kHumsServerLen = 259,
  kHumsTextLen = 256,
  kShareEntryTextLen = 512,
  kShareEntryIdLen = 520,
  kClockTextLen = 128,
  kClockServerLen = 256,
  kSysHostnameLen = 256,
  kSysAliasLen = 68,
};

// The IoT companion's description ("iot_device_info" of "iot_control").
struct HvWIotDeviceInfo_s {
  char type[256];
  char uuid[256];
  char alias[256];
  char device_model[256];
  char sw_version[256];
  char hw_version[256];
  char qr_code[256];
};

struct HvWHumsInfo_s {
  uint8_t enable;  // 0 off, 1 on
  char server[kHumsServerLen];
  int32_t port;  // 1025..65535
  char mfrs_id[kHumsTextLen];
  char comment[kHumsTextLen];
};

// Only share_id and seq are sent.
struct HvWShareEntry_s {
  int32_t kind;
  char text[kShareEntryTextLen];
  char share_id[kShareEntryIdLen];
  int32_t seq;
};

struct HvWCloudClientInfo_s {
  int32_t disconnect_reason;   // 0..100
  int32_t connect_status;      // 0 or 1
  int32_t fw_download_status;  // 0..3
  int32_t reconnect_time;
  int32_t fw_download_progress;  // percent
  int32_t fw_verify_status;      // 0..3
};

struct HvWClockInfo_s {
  int32_t timing_mode;  // 0 ntp, 1 manual
  int32_t seconds_from_1970;
  char timezone[kClockTextLen];
  char zone_id[kClockTextLen];
  char server[kClockServerLen];
  char local_time[kClockTextLen];
};

struct HvWSystemSys_s {
  char hostname[kSysHostnameLen];
  char dev_alias[kSysAliasLen];
  int32_t quickset_done;
  int32_t is_factory;
};
