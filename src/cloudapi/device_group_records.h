// Records of the device-management requests: a device group, one device of a
// group (also the input of the move and alarm-update builders) and the
// authority data of a shared device. Plain values, copied freely.
#pragma once
#include <cstdint>

enum {
  DEVICE_GROUP_TEXT_LEN = 256,
  DEVICE_GROUP_SWITCH_LEN = 257,  // one '0' or '1' per channel, up to 256 channels
  DEVICE_GROUP_PAGE_MAX = 128,    // entries a page asks for and its reader's callers hold
  AUTHORITY_CHANNELS_MAX = 256,
};

struct HvWDeviceGroup_s {
  char deviceGroupId[DEVICE_GROUP_TEXT_LEN] = "";
  char deviceGroupName[DEVICE_GROUP_TEXT_LEN] = "";
  int32_t activeMode = 0;
  int32_t deviceNumber = 0;
};

struct HvWDeviceGroupMember_s {
  char deviceId[DEVICE_GROUP_TEXT_LEN] = "";
  char deviceGroupId[DEVICE_GROUP_TEXT_LEN] = "";
  char channelBitmap[DEVICE_GROUP_SWITCH_LEN] = "";
  char alarmSwitch[DEVICE_GROUP_SWITCH_LEN] = "";
  char cameraAlarmSwitch[DEVICE_GROUP_SWITCH_LEN] = "";
  char videoBlockSwitch[DEVICE_GROUP_SWITCH_LEN] = "";
};
// The group tasks' name of the same record (their inputs and working lists).
using HvWDEVICEGROUPDEVICEINFO_s = HvWDeviceGroupMember_s;

// About 130 KB: callers keep it off the stack.
struct HvWAuthorityData_s {
  int32_t max_channels = 0;
  int32_t added_chn = 0;
  int32_t video_share = 0;
  int32_t chn_id[AUTHORITY_CHANNELS_MAX] = {};
  char chn_name[AUTHORITY_CHANNELS_MAX][DEVICE_GROUP_TEXT_LEN] = {};
  char share_func[AUTHORITY_CHANNELS_MAX][DEVICE_GROUP_TEXT_LEN] = {};
  char version[DEVICE_GROUP_TEXT_LEN] = "";
  int32_t reonboarding = 0;
};
