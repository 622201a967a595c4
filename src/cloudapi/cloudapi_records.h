// Records the cloud request readers fill for their callers. Plain values, copied
// freely; no locking of their own.
#pragma once
#include <cstdint>
#include <vector>

#include "stores/store_records.h"

enum {
  APP_VERSION_TEXT_LEN = 257,
  APP_VERSION_DIGEST_LEN = 65,  // 64 hex digits (SHA-256) and the terminator
  APP_VERSION_MD5_LEN = 36,
  APP_UPGRADE_LEVEL_OPTIONAL = 1000,
  APP_UPGRADE_LEVEL_FORCED = 2000,
};

// The device network-search settings the local back end keeps. Addresses are IPv4
// addresses as unsigned 32-bit numbers, first octet most significant; ends[i]
// closes the range starts[i] opens.
struct IPCAppNetworkConfig_s {
  int32_t errorCode = 0;
  bool isDefault = true;
  std::vector<int64_t> starts;
  std::vector<int64_t> ends;
};

// The newest application version a version check found.
struct AppVersionInfo_s {
  int32_t versionCode = 0;
  char versionName[APP_VERSION_TEXT_LEN] = "";
  char versionLog[APP_VERSION_TEXT_LEN] = "";
  char appUrl[APP_VERSION_TEXT_LEN] = "";
  // The reply's "md5" when it is an MD5 text (up to 32 hex digits); empty when
  // the reply gave none or a longer digest (a cut digest would name no file).
  char md5[APP_VERSION_MD5_LEN] = "";
  int32_t size = 0;
  int32_t updateLevel = 0;  // APP_UPGRADE_LEVEL_*
  // The installer's digest as the reply gave it (hex: 32 digits MD5, 64 SHA-256),
  // empty when it gave none. The download checks the file against it; md5
  // cannot hold the SHA-256 form, so the check reads this field.
  char digest[APP_VERSION_DIGEST_LEN] = "";
};

enum {
  TERMINAL_LOGIN_LOG_MAX = 10,
  CLOUD_RECORD_TEXT_LEN = 256,
  MULTI_VERSION_MD5_LEN = 36,
};

// One sign-in of the cloud account on some terminal.
struct TerminalLoginLog_s {
  char ip[CLOUD_RECORD_TEXT_LEN] = "";
  char loginAt[CLOUD_RECORD_TEXT_LEN] = "";
  char location[CLOUD_RECORD_TEXT_LEN] = "";
  char model[CLOUD_RECORD_TEXT_LEN] = "";
  char appType[CLOUD_RECORD_TEXT_LEN] = "";
  char terminalUUID[CLOUD_RECORD_TEXT_LEN] = "";
};

// One configuration file the cloud keeps for the program: its kind, version,
// name and where to fetch it (with its MD5 when the cloud gives one).
struct MultiVersionConfig_s {
  char type[CLOUD_RECORD_TEXT_LEN] = "";
  int32_t version = 0;
  char name[CLOUD_RECORD_TEXT_LEN] = "";
  char url[CLOUD_RECORD_TEXT_LEN] = "";
  char md5[MULTI_VERSION_MD5_LEN] = "";
};

enum { FOREST_TEXT_LEN = 128 };

// A node of the project or site forest.
struct HvWVMSProjectForest_s {
  int64_t id = -1;
  char name[FOREST_TEXT_LEN] = "";
  char role[FOREST_TEXT_LEN] = "";
  int32_t lvl = -1;
  int64_t parentId = 0;  // the node whose "subs" held it; 0 for a top node
  int32_t devNum = 0;    // site forest only
};

// A camera under a forest node.
struct ForestIpcEntry_s {
  int64_t id = 0;
  int64_t pid = 0;
  int32_t channel = 0;
  char name[FOREST_TEXT_LEN] = "";
  int32_t status = 0;
};

// A recorder under a forest node.
struct ForestNvrEntry_s {
  int64_t id = 0;
  char name[FOREST_TEXT_LEN] = "";
};

// ---- records of the cloud reply readers ----
// Texts are NUL-terminated in fixed fields, cut to the field when longer; a
// reader leaves a field whose value the reply lacks as the caller set it.

enum {
  VMS_RESULT_MESSAGE_LEN = 400,
  CLOUD_DEVICE_PAGE_MAX = 20,
  CLOUD_IP_INFO_MAX = 20,
  CLOUD_MODELS_MAX = 20,
  CLOUD_OFFLINE_TIME_LEN = 65,
  PUSH_SUB_TYPES_MAX = 16,
  PLATFORM_KEY_LEN = 128,
  CLOUD_IP_TEXT_LEN = 48,
};

// The plain result of a cloud or VMS operation (0 = success).
struct VmsResultMessage_s {
  char message[VMS_RESULT_MESSAGE_LEN] = "";
  int32_t errorCode = 0;
};

// One device of the cloud account. The caller of the page reader passes
// CLOUD_DEVICE_PAGE_MAX of them.
struct CloudDeviceInfo_s {
  char deviceModel[256] = "";
  char deviceType[256] = "";
  char deviceName[256] = "";
  char alias[65] = "";
  char fwId[512] = "";
  char hwId[256] = "";
  int64_t deviceMac = 0;  // the MAC address as a 48-bit number
  char deviceId[516] = "";
  char deviceHwVer[512] = "";
  char appServerUrl[263] = "";
  int32_t status = 0;  // 0 offline, 1 online
  int32_t isSameRegion = 0;
};

// The addresses "requestUrl" returns: the nine plain addresses and the five
// split endpoints of the region record (url = the address as sent), and the
// device models the service names.
struct CloudServiceUrls_s : IPCServiceUrls_s {
  CloudServiceUrls_s() : IPCServiceUrls_s() {}  // every address starts empty
  int32_t modelCount = 0;                       // as many as the reply holds; models keeps the first CLOUD_MODELS_MAX
  char models[CLOUD_MODELS_MAX][256] = {};
};

// The first "fwList" entry of a cloud device's firmware list.
struct CloudFirmwareInfo_s {
  int32_t fwType = 0;
  char fwVer[256] = "";
  char fwReleaseDate[256] = "";
  char fwReleaseLog[1024] = "";
  char fwReleaseLogUrl[512] = "";
  int32_t fwLocation = 0;
  char fwId[256] = "";
  char spec[1032] = "";  // the firmware's feature text (JSON)
};

// One plug-in of a device or of the plug-in store.
struct CloudPluginInfo_s {
  char pluginId[256] = "";
  char name[256] = "";
  char version[256] = "";
  char size[256] = "";
  char author[256] = "";
  char tag[256] = "";
  char updateLog[1024] = "";
  char webZipForAppUrl[256] = "";
  char descForAppUrl[256] = "";
  char icoForAppUrl[256] = "";
  char releaseTime[256] = "";
  char components[256] = "";
  int32_t property = 0;
  int32_t canUpdate = 0;
  char goodIcoUrl[256] = "";
  char excellentImgUrl[256] = "";
};

struct CloudPluginCounts_s {
  int32_t installedNum = 0;
  int32_t canUpdateNum = 0;
  int32_t notInstalledNum = 0;
  int32_t goodNum = 0;
  int32_t excellentNum = 0;
};

// One message of the feedback conversation.
struct FeedbackMessage_s {
  char msg[300] = "";
  int32_t from = 0;  // 0 the user, 1 the service
  int64_t time = 0;
};

// A push message or a notification.
struct IPCAppPushMessage_s {
  int64_t receivedAt = 0;  // seconds since 1970 when the push was read
  uint32_t commId = 0;
  char msgId[64] = "";
  int32_t msgType =
      0;  // 0 newDeviceMsg, 1 DeviceOffline, 2 ShareStatusChangedEvent, 3 serviceMsg, 4 basicMsg, 5 ringMsg
  int32_t attachMsgType = 0;
  int64_t time = 0;
  char content[256] = "";
  char title[68] = "";
  int32_t subTypes[PUSH_SUB_TYPES_MAX] = {};  // the first doubles as the single subType
  int32_t subTypeCount = 0;
  char webPageUrl[512] = "";
  int32_t channelId = 0;
  char actionType[64] = "";
  char iconUrl[512] = "";
  int32_t isNeedPopup = 0;
  char snapshotUrl[512] = "";
  char deviceId[68] = "";
  int32_t shareStatus = 0;  // 0 ready, 1 accepted, 2 rejected, 3 canceled, 4 modified, 5 exited
};

// A public address and where it is; the caller's table holds CLOUD_IP_INFO_MAX.
struct CloudIpInfo_s {
  char ip[CLOUD_IP_TEXT_LEN] = "";
  char location[256] = "";
};

// Application keys of the sharing platforms, as the cloud sends them.
struct PlatformAppKeys_s {
  char umengAppKey[PLATFORM_KEY_LEN] = "";
  char weChatAppKey[PLATFORM_KEY_LEN] = "";
  char weChatAppSecret[PLATFORM_KEY_LEN] = "";
  char qqAppKey[PLATFORM_KEY_LEN] = "";
  char qqAppSecret[PLATFORM_KEY_LEN] = "";
  char weiboAppKey[PLATFORM_KEY_LEN] = "";
  char weiboAppSecret[PLATFORM_KEY_LEN] = "";
};
