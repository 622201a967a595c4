// IPCShareInfo: one device share or social share, as the share-list context
// keeps it and the device database stores it. A plain record; whoever holds the
// list holds its lock.
#pragma once
#include <cstdint>

enum { kShareTextLen = 64, kShareDeviceIdLen = 68, kSharePeriodMax = 4, kSharePasswordLen = 60 };

// Weekday mask: bit 0 Monday .. bit 6 Sunday.
struct IPCSharePeriod {
  int32_t weekdays;
  int32_t start_hour;
  int32_t start_minute;
  int32_t end_hour;
  int32_t end_minute;
};

struct IPCSocialShare {
  int32_t expiry_month;
  int32_t expiry_day;
  int32_t expiry_hour;
  int32_t expiry_minute;
  uint32_t platforms;  // 1 wechat, 2 moments, 4 qq, 8 weibo
  char password[kSharePasswordLen];
};

struct IPCShareInfo {
  char share_id[kShareTextLen];
  int64_t created_time;
  char other_party[kShareTextLen];
  int64_t DeviceID;
  char device_id[kShareDeviceIdLen];
  int32_t channel;
  int32_t device_type;
  char alias[kShareTextLen];
  int32_t online;
  int32_t multi_channel;
  char share_name[kShareTextLen];
  int32_t seq_num;
  int32_t share_type;  // 0 device share, 1 social share
  // Device share: the period count; social share: the expiry year.
  int32_t period_count;
  union {
    IPCSharePeriod periods[kSharePeriodMax];
    IPCSocialShare social;
  };
  char sharer_alias[kShareTextLen];
  char sharer_user_name[kShareTextLen];
  int32_t permission;  // 1 preview, 2 playback, 4 msg, 8 voice, 16 motor
  int32_t enable;

  // A new entry: all zero but enable 1.
  static IPCShareInfo Make() {
    IPCShareInfo s{};
    s.enable = 1;
    return s;
  }
};
