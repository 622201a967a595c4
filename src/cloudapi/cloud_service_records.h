// The records of the value-added service requests: what callers pass to the
// builders (devices, audio formats, share devices, friends) and what the
// readers fill (service packages, events, index entries, ring logs, visitors,
// voices, device lists, share results, decryption keys). Plain values with
// fixed-size texts, always terminated; the caller owns them.
#pragma once
#include <cstdint>

#include "comm/hvwcommhl.h"

enum {
  CS_DEVICE_ID_LEN = 68,
  CS_TEXT_LEN = 256,
  CS_ID_LEN = 64,
  CS_URL_LEN = 512,
  CS_SHORT_LEN = 4,
  CS_ALIAS_LEN = 72,
  CS_RING_NOTE_LEN = 68,
  CS_SHARE_NAME_LEN = 32,
  CS_SHARE_ITEMS_MAX = 16,
  CS_RING_SNAPSHOT_LEN = 580,
  CS_DECRYPT_KEY_LEN = 1024,
  CS_IV_LEN = 64,
};

// Where a package call goes: the cloud storage service, the sharing services
// (any other kind) or the account-level service.
enum : int32_t {
  kServiceKindCloudStorage = 0,
  kServiceKindVideoShare = 1,
  kServiceKindAccount = 4,
};

// Service states, by their index in the schema.
enum : int32_t {
  kServiceUnprobation = 0,
  kServiceUsing = 1,
  kServicePaused = 2,
  kServiceExpired = 3,
  kServiceUnused = 4,
  kServiceUnpaid = 5,
};

// What the key field of an event holds.
enum : int32_t {
  kEventKeyIsKey = 0,          // the encryption key itself
  kEventKeyIsSecretKeyId = 1,  // a secret key id, resolved with getDecryptKey
};

struct HvWSimpleDeviceResult_s {
  char deviceId[CS_DEVICE_ID_LEN] = "";
  int32_t channelId = 0;
  int32_t errorCode = 0;
};

struct HvWAudioFormat_s {
  char format[CS_SHORT_LEN] = "";
  int32_t sampleRate = 0;
  int32_t bitWidth = 0;
  int32_t channel = 0;
};

// One device shared with a share group; type 0 device, 1 social.
struct HvWShareDeviceInfo_s {
  char deviceId[CS_TEXT_LEN] = "";
  char subDevice[CS_TEXT_LEN] = "";
  char category[CS_TEXT_LEN] = "";
  char version[CS_TEXT_LEN] = "";
  char name[CS_SHARE_NAME_LEN] = "";
  int32_t type = 0;
  char periods[CS_SHARE_ITEMS_MAX][COMMHL_JOIN_TEXT_LEN] = {};
  int32_t periodCount = 0;
  char permissions[CS_SHARE_ITEMS_MAX][COMMHL_JOIN_TEXT_LEN] = {};
  int32_t permissionCount = 0;
  char groupId[CS_TEXT_LEN] = "";
};

struct HvWFriendEntry_s {
  char mobile[CS_TEXT_LEN] = "";
  char mail[CS_TEXT_LEN] = "";
  char alias[CS_TEXT_LEN] = "";
};

// A service package. The product name, the current flag and the service kind
// are the cloud-service data context's: no reader writes them.
struct HvWCloudServiceInfo_s {
  int32_t serviceDuration = 0;
  char serviceDurationUnit[CS_SHORT_LEN] = "";
  int32_t fileDuration = 0;
  int32_t shareUserNum = 0;
  int32_t watchUserNum = 0;
  int32_t windowNum = 0;
  int64_t startTimestamp = 0;
  int64_t endTimestamp = 0;
  int32_t availPackageNum = 0;
  char serviceId[CS_ID_LEN] = "";
  int32_t productId = 0;
  char productName[CS_ID_LEN] = "";
  int32_t origin = 0;  // 0 probation, 1 paid
  int32_t state = 0;   // kServiceUnprobation ... kServiceUnpaid
  int32_t current = 0;
  int32_t serviceKind = 0;
};

// The enterprise share service.
struct HvWCompanyShareServiceInfo_s {
  int32_t state = 0;
  char serviceId[CS_ID_LEN] = "";
  int32_t productId = 0;
  int32_t serviceDuration = 0;
  char serviceDurationUnit[CS_SHORT_LEN] = "";
  int32_t deviceNum = 0;
  int32_t shareUserNum = 0;
  int32_t watchUserNum = 0;
  int64_t startTimestamp = 0;
  int64_t endTimestamp = 0;
  int64_t serviceEndTimestamp = 0;
  int64_t remainTime = 0;
  int32_t availPackageNum = 0;
};

// One recorded event or visit-history entry (times in milliseconds).
struct HvWCloudStorageEvent_s {
  int64_t videoTimestamp = 0;
  int64_t timestamp = 0;
  int64_t fileSize = 0;
  int32_t keyKind = kEventKeyIsKey;
  int32_t duration = 0;
  int32_t maxDuration = 0;
  int32_t eventType = 0;
  char baseUrl[CS_TEXT_LEN] = "";
  char snapshotUrl[CS_URL_LEN] = "";
  char key[CS_ID_LEN] = "";  // encryptionKey or secretKeyId, by keyKind
};

// One entry of an index page; frameType 0 "I", 1 "VI".
struct HvWMediaIndexEntry_s {
  int32_t timestamp = 0;
  int32_t offset = 0;
  int32_t size = 0;
  int32_t frameType = 0;
  char url[CS_TEXT_LEN] = "";
  char auth[CS_TEXT_LEN] = "";
};

// One doorbell ring.
struct HvWRingLog_s {
  int64_t timestamp = 0;
  int32_t cloudStorageStatus = 0;
  char snapshotUrl[CS_RING_SNAPSHOT_LEN] = "";
  char note[CS_RING_NOTE_LEN] = "";  // the user's, set by the cloud-service data store only
};

struct HvWVisitor_s {
  char visitorId[CS_ID_LEN] = "";
  char comment[CS_TEXT_LEN] = "";
  char faceUrl[CS_URL_LEN] = "";
  char secretKeyId[CS_ID_LEN] = "";
  int32_t isWatched = 0;
  char comparisonList[CS_TEXT_LEN] = "";
};

struct HvWCloudVoice_s {
  char fileId[CS_ID_LEN] = "";
  char voiceUrl[CS_URL_LEN] = "";
  int32_t expireTime = 0;
  char type[CS_SHORT_LEN] = "";
  char format[CS_SHORT_LEN] = "";
  int32_t sampleRate = 0;
  int32_t bitWidth = 0;
  int32_t channel = 0;
};

struct HvWCloudVoiceEntry_s {
  char fileId[CS_ID_LEN] = "";
  char text[CS_TEXT_LEN] = "";
};

struct HvWCloudStorageUnbindDevice_s {
  char deviceId[CS_DEVICE_ID_LEN] = "";
  int32_t channelId = 0;
  char deviceType[CS_TEXT_LEN] = "";
  char alias[CS_ALIAS_LEN] = "";
  uint64_t mac = 0;  // the 48-bit address, 0 when the reply's text is malformed
};

struct HvWCloudStorageDeviceForServiceTransfer_s {
  char deviceId[CS_DEVICE_ID_LEN] = "";
  int32_t channelId = 0;
  int32_t boundStatus = 0;
  int32_t isOnline = 0;
  int32_t isPause = 0;
  int32_t transferablePackageNum = 0;
  int64_t serviceEndTimestamp = 0;
  char deviceType[CS_TEXT_LEN] = "";
  char alias[CS_ALIAS_LEN] = "";
};

// The outcome of one share, one share-state change or one friend.
struct HvWShareResult_s {
  int32_t errorCode = 0;
  char userName[CS_TEXT_LEN] = "";  // sharerUserName or cloudUserName
  char deviceId[CS_TEXT_LEN] = "";
  char shareId[CS_TEXT_LEN] = "";
  char subDevice[CS_TEXT_LEN] = "";
};

struct HvWDecryptKey_s {
  int32_t type = 0;
  char decryptKey[CS_DECRYPT_KEY_LEN] = "";
  char iv[CS_IV_LEN] = "";
};
