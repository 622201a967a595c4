// Records the VMS alarm, favorites, view, evidence and cloud-storage readers
// fill. Plain values, copied freely (inner lists are vectors, so a copy copies
// every element); a reader allocates a record with the defaults below and hands
// it to the caller's list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cloudapi/cloudapi_records.h"

enum {
  VMS_ALARM_TEXT_LEN = 128,
  VMS_ALARM_PATH_LEN = 400,
  VMS_REPLAY_URI_LEN = 1024,
  VMS_REPLAY_M3U8_LEN = 10240,
  VMS_REPLAY_VIDEO_KEY_LEN = 2048,
  VMS_REPLAY_IMAGE_KEY_LEN = 1024,
};

// The resource text of an alarm whose resources are not a list.
constexpr char kVmsNoResource[] = "00000000000000";

struct HvWAlarmType_s {
  int32_t code = 0;
  int32_t categories = 0;
  char name[VMS_ALARM_TEXT_LEN] = "";
};

// One alarm message.
struct HvWAlarm_s {
  int64_t id = -1;
  int64_t siteId = -1;
  int64_t time = -1;
  int64_t sourceId = -1;
  int64_t typeCode = -1;
  int32_t sourceType = -1;
  int32_t channelNum = -1;
  int32_t fromStorageUuid = 0;  // 1 when mediaKey came from storageUuid
  char mediaKey[VMS_ALARM_TEXT_LEN] = "";
  char sourceName[VMS_ALARM_TEXT_LEN] = "";
  char type[VMS_ALARM_TEXT_LEN] = "";
  int32_t readMark = 0;
  char sitePath[VMS_ALARM_PATH_LEN] = "";
  char resource[VMS_ALARM_TEXT_LEN] = "";
  int64_t startTime = -1;
  int32_t duration = 20000;
};

// A page of a paged reply (-1 for a number the reply lacks).
struct VmsPage_s {
  int32_t first = -1;
  int32_t last = -1;
  int32_t number = -1;
  int32_t numberOfElements = -1;
  int32_t size = -1;
  int32_t totalElements = -1;
  int32_t totalPages = -1;
};

struct HvWUnreadAlarmNum_s {
  int64_t count = 0;
};

// A favorites folder.
struct FavoritesNode_s {
  int64_t id = 0;
  int64_t parentId = 0;
  char name[VMS_ALARM_TEXT_LEN] = "";
  int32_t hasChildren = 0;
  int32_t hasDevice = 0;
};

// A device in a favorites folder.
struct FavoritesDevice_s {
  int64_t id = -1;
  int64_t favoritesId = -1;
  int64_t siteId = -1;
  int32_t channel = 0;
  char deviceName[VMS_ALARM_TEXT_LEN] = "";
  char channelName[VMS_ALARM_TEXT_LEN] = "";
  char siteName[VMS_ALARM_TEXT_LEN] = "";
  int32_t online = 0;  // 1 when onlineStatus is exactly "ONLINE"
  int32_t supportCloudStorage = 0;
  int32_t parentOnline = 0;  // 1 when parentOnlineStatus is exactly "ONLINE"
};

// The result of a batch operation.
struct VmsBatchResult_s : VmsResultMessage_s {
  int32_t totalNum = 0;
  int32_t failNum = 0;
};

struct FavoritesDeviceResult_s {
  int64_t id = 0;
  int32_t errorCode = 0;
  char name[132] = "";
};

struct ViewPageInfo_s {
  int32_t number = -1;
  int32_t numberOfElements = -1;
  int32_t size = -1;
  int32_t totalElements = -1;
  int32_t totalPages = -1;
};

// A view (screen layout).
struct VmsView_s {
  char name[VMS_ALARM_TEXT_LEN] = "";
  int32_t type = -1;
  int64_t id = -1;
  int32_t deviceNum = -1;
  int32_t screenNum = -1;
};

// A window of a view.
struct VmsViewDevice_s {
  char devId[VMS_ALARM_TEXT_LEN] = "";
  char deviceName[VMS_ALARM_TEXT_LEN] = "";
  int64_t siteId = -1;
  int64_t deviceId = -1;
  int32_t windowNumId = -1;
  int32_t hasAuth = 0;
};

struct HvWEvidenceFile_s {
  int64_t fileId = -1;
  char fileName[129] = "";
  char fileKey[256] = "";
  int64_t fileSize = -1;
};

// An evidence record and its files.
struct HvWEvidenceRecord {
  int64_t id = -1;
  char name[65] = "";
  int64_t typeTagId = -1;
  char typeTagName[33] = "";
  int64_t resultTagId = -1;
  char resultTagName[33] = "";
  int64_t deviceId = -1;
  char deviceName[VMS_ALARM_TEXT_LEN] = "";
  int64_t eventTime = -1;
  int64_t updateTime = -1;
  char description[129] = "";
  char tags[512] = "";
  std::vector<HvWEvidenceFile_s> files;
};

struct HvWEvidenceSimpleRecord {
  int64_t id = -1;
  char name[65] = "";
  std::vector<HvWEvidenceFile_s> files;
};

struct AddEvidenceResult_s : VmsResultMessage_s {
  int64_t id = 0;
};

struct HvWEvidenceDeleteMessage {
  int64_t evidenceId = -1;
  char evidenceName[65] = "";
  char message[VMS_RESULT_MESSAGE_LEN] = "";
  int32_t errorCode = -1;
};

struct HvWEvidenceFileDeleteMessage {
  int64_t fileId = -1;
  char fileName[129] = "";
  char message[VMS_RESULT_MESSAGE_LEN] = "";
  int32_t errorCode = -1;
};

struct EvidenceTag_s {
  int64_t id = 0;
  char name[33] = "";
  char operation[32] = "";
  char type[39] = "";  // "TYPE" or "RESULT"
};

// A picture of a device's schedule.
struct ScheduleImage_s {
  std::string startTime = "-1";
  int32_t index = -1;
  int32_t size = -1;
  std::string fileId = "-1";
  int32_t eventType = -1;
  int32_t mediaType = -1;
  int32_t channel = -1;
  int64_t eventFeatures = 0;
};

// An event of the cloud-storage time line.
struct CloudTimelineEvent_s {
  std::string uuid;
  std::string eventLocalTime;
  int64_t eventTimestamp = 0;
  int64_t duration = 0;
  std::vector<int32_t> eventTypes;
  std::vector<int64_t> videoTimestamps;
};

// One replayed event: its playlist and the keys to decrypt video and picture.
// Decoded bytes are not text: each buffer comes with its length.
struct ReplayIndexData_s {
  char uuid[256] = "";
  char videoUri[VMS_REPLAY_URI_LEN] = "";
  int64_t videoDuration = 0;
  unsigned char m3u8[VMS_REPLAY_M3U8_LEN] = {};
  int32_t m3u8Len = 0;
  int64_t videoStartTimestamp = 0;
  int64_t videoUriExpiresAt = 0;
  char videoEncryptionMethod[VMS_ALARM_TEXT_LEN] = "";
  unsigned char videoKey[VMS_REPLAY_VIDEO_KEY_LEN] = {};
  int32_t videoKeyLen = 0;
  char imageUri[VMS_REPLAY_URI_LEN] = "";
  int32_t imageStartOffset = 0;
  int64_t imageLength = 0;
  int64_t imageUriExpiresAt = 0;
  char imageEncryptionMethod[VMS_ALARM_TEXT_LEN] = "";
  unsigned char imageKey[VMS_REPLAY_IMAGE_KEY_LEN] = {};
  int32_t imageKeyLen = 0;
  unsigned char imageIv[VMS_REPLAY_IMAGE_KEY_LEN] = {};
  int32_t imageIvLen = 0;
  int64_t createTime = 0;
};

struct CloudEventImage_s {
  std::string uri;
  int32_t startOffset = 0;
  int32_t length = 0;
  int64_t uriExpiresAt = 0;
  std::string encryptionMethod;
  std::string key;
  std::string iv;
};

// An event picture set of the cloud storage.
struct CloudEventRecord_s {
  std::string uuid;
  int64_t createTime = 0;
  int64_t startTimestamp = 0;
  std::string eventLocalTime;
  int32_t duration = 0;
  std::vector<CloudEventImage_s> images;
  std::vector<int32_t> eventTypes;
};

// A recorded span of a channel.
struct ChannelVideo_s {
  int64_t startTime = 0;
  int64_t endTime = 0;
  int32_t videoType = 0;
  std::string fileId;
  int64_t time = 0;
  std::vector<int32_t> videoTypes;
  int32_t eventType = 0;
};
