// Records the VMS organisation and device readers fill: projects and regions, the
// device rows with their capability blocks, organisations, permissions and the
// VMS software and component versions. Plain values, copied freely; a reader
// allocates a record zero-filled (defaults below) and hands it to the caller's list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "devicemodel/audio_records.h"  // HvWSpeakerCapability_s, HvWMicrophoneCapability_s
#include "devicemodel/capability_blocks.h"
#include "devicemodel/capability_read_records.h"
#include "devicemodel/device_basic_info.h"
#include "devicemodel/notification_records.h"  // HvWAlarmAudioTypeCapability_s
#include "devicemodel/device_list.h"           // IPCPLAYINGDEVICEBASICINFO

enum {
  VMS_NAME_LEN = 128,
  VMS_LONG_TEXT_LEN = 400,
  VMS_ENTERPRISE_TEXT_LEN = 128,
  VMS_SOFTWARE_TEXT_LEN = 256,
  VMS_RELEASE_NOTE_LEN = 16384,
};

// A project or site.
struct HvWVMSProject_s {
  int64_t siteId = 0;
  char siteName[VMS_NAME_LEN] = "";
  int32_t siteLevel = 0;
  int64_t reserved = 0;
  int32_t hasChildren = 0;
  int32_t hasDevices = 0;
  int32_t siteDeviceNum = 0;
  char roleType[VMS_LONG_TEXT_LEN] = "";
  char timeZone[452] = "";
};

// A region of a project (ids are the low 32 bits of the reply's numbers).
struct HvWVMSRegion_s {
  char text[VMS_LONG_TEXT_LEN] = "";  // not filled by the readers
  int32_t hasChildren = 0;
  int32_t levelOrder = 0;
  int32_t parentId = 0;
  int32_t projectId = 0;
  int32_t regionId = 0;
  int32_t regionLevel = 0;
  char regionName[VMS_NAME_LEN] = "";
};

struct RegionDeviceNum_s {
  int32_t regionId = 0;
  int32_t deviceNum = 0;
  int32_t parentId = 0;
};

// The capability blocks of a device row, filled by the capability decoders from
// the row's capability members (the device's own reply forms; the device tasks
// turn the read forms into the device model's blocks).
struct VmsRowCapabilities {
  HvWDeviceBasicInfo_s deviceInfo = {};
  ModuleSpec moduleSpec = {};
  HvWSpeakerCapability_s speaker = {};
  HvWMicrophoneCapability_s microphone = {};
  ImageCapability image = {};
  MotorCapability motor = {};
  PTZCapability ptz = {};
  SmartDetection smartDetection = {};
  AICapability aiEnhance = {};
  ImageSwitchConfig imageSwitch = {};
  HvWAlarmAudioTypeCapability_s alarmAudioType = {};
  HvWPlaybackScale_s scale[kPlaybackScaleMax] = {};
  int32_t scaleNum = 0;  // filled entries of scale
  HvWFishEyeCapability_s fishEye = {};
};

// A relay (or STUN) server of a device.
struct RelayServerInfo_s {
  char url[VMS_NAME_LEN] = "";
  int32_t port = 0;
  int32_t ssl = 0;
  int32_t deviceUrl = 0;
};

// One device (or recorder channel) row of the VMS.
struct HvWRegionDevice_s {
  int64_t id = 0;
  int64_t siteId = 0;
  int64_t reserved = 0;
  int64_t parentId = 0;  // the recorder's id for a channel of a recorder
  int64_t parentSiteId = 0;
  char devId[VMS_NAME_LEN] = "";
  char deviceName[VMS_NAME_LEN] = "";
  char deviceModel[VMS_LONG_TEXT_LEN] = "";
  char deviceType[VMS_LONG_TEXT_LEN] = "";
  char firmwareVersion[VMS_LONG_TEXT_LEN] = "";
  char hardwareVersion[VMS_LONG_TEXT_LEN] = "";
  char macAddress[448] = "";
  char onlineStatus[VMS_LONG_TEXT_LEN] = "";
  char parentOnlineStatus[VMS_LONG_TEXT_LEN] = "";
  int32_t channel = 0;
  char username[VMS_NAME_LEN] = "";
  char password[36] = "";
  int32_t capability = 0;  // the low 32 bits of the reply's number
  int32_t success = 0;
  int32_t msgPushEnabled = 0;  // filled by the message-push decoder
  int32_t mediaEncrypt = 0;    // filled by the media-encryption decoder
  char siteUtc[VMS_NAME_LEN] = "";
  int32_t packageStatus = 0;
  VmsRowCapabilities caps;
  RelayServerInfo_s relay;
  char channelName[VMS_NAME_LEN] = "";
};

// A device of a site as the site device list gives it.
struct HvWSiteDevice_s {
  int64_t id = -1;
  char deviceName[VMS_NAME_LEN] = "";
  char channelName[VMS_NAME_LEN] = "";
  int32_t online = 0;  // 1 when onlineStatus is exactly "ONLINE"
  int64_t siteId = -1;
  int64_t parentId = -1;
  int64_t capability = 0;
  int32_t channel = 0;
};

// The daylight-saving switch of an organisation: month, week of the month, day,
// hour and minute.
struct VmsDstPoint_s {
  int32_t month = 0;
  int32_t serial = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
};

// An organisation of the account.
struct HvWEnterprises_s {
  char vmsId[VMS_ENTERPRISE_TEXT_LEN] = "";
  char vmsName[VMS_ENTERPRISE_TEXT_LEN] = "";
  char onlineStatus[VMS_ENTERPRISE_TEXT_LEN] = "";
  char ownerAccountId[VMS_ENTERPRISE_TEXT_LEN] = "";
  char timeZone[VMS_ENTERPRISE_TEXT_LEN] = "";
  char url[VMS_ENTERPRISE_TEXT_LEN] = "";
  int32_t notCloud = 1;  // 0 when vmsType is exactly "cloud"
  int32_t dstEnable = 0;
  int64_t dstOffset = 0;
  VmsDstPoint_s dstStart;
  VmsDstPoint_s dstEnd;
};

struct SitePermission_s {
  char roleName[VMS_NAME_LEN] = "";
  char roleId[VMS_NAME_LEN] = "";
};

// The newest PC client of the VMS and the oldest one still allowed.
struct VmsLatestSoftware_s {
  int32_t versionCode = 0;
  int32_t forceVersionCode = 0;
  int32_t fileSize = 0;
  char version[VMS_SOFTWARE_TEXT_LEN] = "";
  char forceVersion[VMS_SOFTWARE_TEXT_LEN] = "";
  char releaseNote[VMS_RELEASE_NOTE_LEN] = "";
  char releaseDate[VMS_SOFTWARE_TEXT_LEN] = "";
  char downloadUrl[VMS_SOFTWARE_TEXT_LEN] = "";
};

struct ServerComponent_s {
  char name[VMS_SOFTWARE_TEXT_LEN] = "";
  char version[VMS_SOFTWARE_TEXT_LEN] = "";
};

// ---- values of the VMS requests ----

// A page of evidence records: sort rows (names and directions pair by index),
// the page, and the filters (ids and times when above 0, the search text when
// non-empty).
struct VmsEvidenceQuery {
  std::vector<std::string> sortNames;
  std::vector<std::string> sortDirections;
  int32_t pageSize = 0;
  int32_t pageNumber = -1;
  int64_t typeTagId = 0;
  int64_t resultTagId = 0;
  int64_t deviceId = 0;
  int64_t startTime = 0;
  int64_t endTime = 0;
  std::string searchValue;
};
