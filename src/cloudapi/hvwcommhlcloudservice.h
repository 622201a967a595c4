// HvWCommHLCloudService: the request API of an account's business cloud services
// (the value-added services): cloud storage of event recordings, service
// packages, the enterprise share service and friends, sharing by share group,
// the visitor and face albums, doorbell rings, custom voices, the app
// configuration and the business token every other call carries. One engine
// (protocol 0x40400: HTTPS pool, business-token URLs) on the value-added service
// schema. The class keeps no state: the account token and the business token
// live in the engine, and a URL is made when its request leaves, with the tokens
// the engine holds then (each value in it percent-encoded).
// Builders and readers run on the caller's thread; the engine locks its own
// queue and value store. The object owns its engine.
//
// Builders take their values, then the caller's out-queue, and return the comm
// id, or a negative code with nothing queued: -1 for a missing text or array (or
// a negative count), the schema check's code for a value outside the schema
// (-4 too long, -7 empty but required, ...). A list of count 0 goes out as an
// empty JSON array. Times in milliseconds.
//
// Readers take the comm id of a finished request and the caller's storage. Texts
// are cut to their field; a read that fails leaves its field as the caller set
// it, except that a time the reply carries as text becomes 0 when missing. List
// readers never write past the capacity the caller gives. Unless a line says
// otherwise a reader returns the OR of its reads (0, or -1 when one failed) and
// -1 for a missing output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cloudapi/cloud_service_records.h"
#include "comm/hvwcommhl.h"

struct msgq;
struct RingBuf;

constexpr uint32_t kCloudServiceProtocolWord = HVWCOMM_PROTOCOL_HTTPS | HVWCOMM_PROTOCOL_BUSINESS_CLOUDSERVICE;

class HvWCommHLCloudService : public HVWCOMMHL {
 public:
  static constexpr int32_t kTimeoutMs = 5000;
  // The business-token request of the context and the cloud-service tasks.
  static constexpr const char* kBizServiceId = "ipc.appService";
  // UploadVoice: the text percent-encoded has room for 255 characters, the
  // request path for what a queued file request keeps (287).
  static constexpr size_t kVoiceTextEncodedLen = 256;
  static constexpr size_t kVoicePathLen = COMM_URI_LEN;
  // A share id has at most the characters a queued request keeps.
  static constexpr size_t kShareIdMax = COMM_SHARE_ID_LEN - 1;

  // host is the endpoint as the context passes it, scheme included.
  HvWCommHLCloudService(const CommConfig* schema, const char* host, int32_t port);
  ~HvWCommHLCloudService() override = default;
  // Binds the existing engine again. 0.
  int Reinit(const CommConfig* schema, const char* host, int32_t port);

  // ---- business token and app configuration (hvwcommhlcloudservice_basic.cpp)
  // Goes out with the account token in its query, whatever business token the
  // engine holds.
  int GetBizToken(const char* bizServiceId, msgq* queue);
  int GetConfig(const char* ospf, int32_t versionCode, const char* const* configNames, int32_t count, msgq* queue);
  // bizToken and url cut to their buffers; -1 for a missing output.
  int OnGetBizToken(char* bizToken, size_t tokenCap, int32_t* expireIn, char* url, size_t urlCap, int32_t commId);
  int OnGetConfig(int32_t* showMallConfig, int32_t commId);

  // ---- cloud storage: events, index pages, file authorisations, keys
  // (hvwcommhlcloudservice_storage.cpp). shareId (null or "" for the caller's
  // own device) reads another account's shared device; at most kShareIdMax
  // characters (-4 otherwise).
  int GetEventListByPage(const char* deviceId, int32_t channelId, int64_t startTimestamp, int64_t endTimestamp,
                         int32_t limit, const char* shareId, msgq* queue);
  // start and startTimestamp go out only when 0 or more.
  int GetEventIndexesByPage(const char* deviceId, int32_t channelId, int64_t timestamp, int32_t start,
                            int32_t startTimestamp, int32_t limit, const char* shareId, msgq* queue);
  // Sends timestamps[first .. first+count-1], in order.
  int DeleteEvents(const char* deviceId, int32_t channelId, const int64_t* timestamps, int32_t first, int32_t count,
                   msgq* queue);
  int GetFileAuths(const char* deviceId, int32_t channelId, const char* const* urls, int32_t count, const char* shareId,
                   msgq* queue);
  int GetEventCalendar(const char* deviceId, int32_t channelId, const char* startDate, const char* endDate,
                       const char* shareId, msgq* queue);
  int GetEventCountOfDate(const char* deviceId, int32_t channelId, const char* date, const char* shareId, msgq* queue);
  // deviceId of exactly 40 characters.
  int GetAlarmImages(const char* deviceId, int32_t channelId, int64_t alarmTimestamp, msgq* queue);
  // start, startTimestamp and maxOffset go out only when 0 or more.
  int GetAlarmIndexesByPage(const char* deviceId, int32_t channelId, int64_t alarmTimestamp, int32_t start,
                            int32_t startTimestamp, int32_t maxOffset, int32_t limit, const char* shareId, msgq* queue);
  int GetDecryptKey(const char* secretKeyId, msgq* queue);

  // nextTimestamp, then entries 0..count-1 of the page (count: the caller's
  // array), each with key kind 0.
  int OnGetEventListByPage(HvWCloudStorageEvent_s* events, int32_t count, int64_t* nextTimestamp, int32_t commId);
  // The entries 0..count-1 of dateList / auths into texts[i] (cut to textCap;
  // a null texts[i] is skipped).
  int OnGetEventCalendar(char* const* dates, size_t textCap, int32_t count, int32_t commId);
  int OnGetFileAuths(char* const* auths, size_t textCap, int32_t count, int32_t commId);
  int OnGetEventCountOfDate(int32_t* count, int32_t commId);
  // Entry index of failedTimestampList.
  int OnDeleteEvents(char* timestamp, size_t cap, int32_t index, int32_t commId);
  // Each output may be null (not read).
  int OnGetAlarmImages(int32_t commId, char* snapshotUrl, size_t snapshotCap, char* liveUrl, size_t liveCap);
  // baseUrl, duration and encryptionKey into *event, then eventType 0 and
  // fileSize -1.
  int OnGetAlarmIndexesByPage(HvWCloudStorageEvent_s* event, int32_t commId);
  int OnGetAlarmIndexesNextIndex(int32_t* nextIndex, int32_t commId);
  int OnGetAlarmIndexEntry(HvWMediaIndexEntry_s* entry, int32_t index, int32_t commId);
  int OnGetEventIndexesNextIndex(int32_t* nextIndex, int32_t commId);
  int OnGetEventIndexEntry(HvWMediaIndexEntry_s* entry, int32_t index, int32_t commId);
  int OnGetDecryptKey(HvWDecryptKey_s* key, int32_t commId);

  // ---- service packages, devices of the sharing service, enterprise service
  // (hvwcommhlcloudservice_packages.cpp). kind: 0 cloud storage, 4 the
  // account-level service (no device goes out), any other a sharing service.
  int CheckProbation(const char* deviceId, int32_t kind, msgq* queue);
  // deviceType (0..4) goes out with kind 0 only.
  int OpenProbationService(const char* deviceId, int32_t channelId, int32_t deviceType, int32_t kind, msgq* queue);
  int GetServiceInfo(const char* deviceId, int32_t channelId, int32_t kind, msgq* queue);
  // states[0..count) as the state filter (states may be null for count 0).
  int GetServiceListByPage(const char* deviceId, int32_t channelId, int32_t start, int32_t limit, const int32_t* states,
                           int32_t count, int32_t kind, msgq* queue);
  int StartService(const char* deviceId, int32_t channelId, const char* serviceId, msgq* queue);
  int DisableService(const char* deviceId, int32_t channelId, const char* serviceId, msgq* queue);
  int EnableService(const char* deviceId, int32_t channelId, const char* serviceId, msgq* queue);
  int GetPredictServiceEndTime(const char* deviceId, int32_t channelId, const char* serviceId, msgq* queue);
  int GetLatestPackageInfo(const char* deviceId, int32_t channelId, msgq* queue);
  // sharing nonzero: the sharing service's devices, else cloud storage's.
  int GetServiceTransferableDeviceListByPage(int32_t start, int32_t limit, int32_t sharing, msgq* queue);
  // kind 0: cloud storage, else the sharing service.
  int TransferService(const char* destDeviceId, int32_t destChannelId, const char* sourceDeviceId,
                      int32_t sourceChannelId, int32_t kind, msgq* queue);
  int GetUnbindDeviceListByPage(int32_t start, int32_t limit, msgq* queue);
  int GetCompanyServiceInfo(msgq* queue);
  int GetCompanyServiceListByPage(int32_t start, int32_t limit, const int32_t* states, int32_t count, msgq* queue);
  int IsDeviceInCompanyService(const char* deviceId, int32_t channelId, msgq* queue);
  int AddDevice(const HvWSimpleDeviceResult_s* devices, int32_t count, msgq* queue);
  int DeleteDevice(const HvWSimpleDeviceResult_s* devices, int32_t count, msgq* queue);
  int GetDeviceListByPage(int32_t start, int32_t limit, msgq* queue);

  int OnCheckProbation(int32_t* probation, int32_t commId);
  // The state, then what the state and kind say the reply carries; returns the
  // state read's result when it fails, 0 for a state without a service (but the
  // user numbers of kind 1), else the OR of the other reads. The product name,
  // the current flag and the kind are left alone.
  int OnGetServiceInfo(HvWCloudServiceInfo_s* info, int64_t* remainTime, int64_t* serviceEndTimestamp, int32_t commId,
                       int32_t kind);
  // total (-1 when the reply has none), then entries 0..count-1: each one's
  // state, and its details while every read so far succeeded and its state is
  // not "unprobation".
  int OnGetServiceListByPage(int32_t* total, HvWCloudServiceInfo_s* services, int32_t count, int32_t commId,
                             int32_t kind);
  int OnGetLatestPackageInfo(HvWCloudServiceInfo_s* info, int32_t commId);
  int OnGetPredictServiceEndTime(int64_t* serviceEndTimestamp, int32_t commId);
  // total (its read's result when it fails), then entries 0..count-1.
  int OnGetServiceTransferableDeviceListByPage(int32_t* total, HvWCloudStorageDeviceForServiceTransfer_s* devices,
                                               int32_t count, int32_t commId);
  // total, and up to capacity entries (*count the number read; a malformed MAC
  // text gives MAC 0). total's result when it fails or the list is empty.
  int OnGetUnbindDeviceListByPage(int32_t* total, HvWCloudStorageUnbindDevice_s* devices, int32_t capacity,
                                  int32_t* count, int32_t commId);
  // The state's result when it fails; else 0 whatever the other reads gave.
  int OnGetCompanyServiceInfo(HvWCompanyShareServiceInfo_s* info, int32_t commId);
  // total, then up to capacity entries (count may be null); an entry's details
  // only when its state was read and is not "unprobation".
  int OnGetCompanyServiceListByPage(int32_t* total, HvWCompanyShareServiceInfo_s* services, int32_t capacity,
                                    int32_t* count, int32_t commId);
  int OnIsDeviceInCompanyService(int32_t* isInCompanyService, int32_t commId);
  // Entries 0..count-1 of addResults / deleteResults; 0 (-1 without the array).
  int OnAddDevice(HvWSimpleDeviceResult_s* results, int32_t count, int32_t commId);
  int OnDeleteDevice(HvWSimpleDeviceResult_s* results, int32_t count, int32_t commId);
  // total and up to capacity entries (count may be null).
  int OnGetDeviceListByPage(int32_t* total, HvWSimpleDeviceResult_s* devices, int32_t capacity, int32_t* count,
                            int32_t commId);

  // ---- friends and sharing (hvwcommhlcloudservice_sharing.cpp)
  int AddFriend(const char* cloudUserName, const char* alias, msgq* queue);
  int DeleteFriend(const char* cloudUserName, msgq* queue);
  int ModifyAlias(const char* cloudUserName, const char* alias, msgq* queue);
  int GetFriendListByPage(int32_t start, int32_t limit, msgq* queue);
  // A friend goes out under its mail address, or its mobile number when it has
  // no mail address.
  int SynchronizeFriendList(const HvWFriendEntry_s* friends, int32_t count, msgq* queue);
  // Each device's periods and permissions joined with "|" into one text of at
  // most 255 characters; a longer one is refused (-4).
  int ShareDeviceListByGroup(const char* shareGroupId, const char (*sharerUserNames)[COMMHL_JOIN_TEXT_LEN],
                             int32_t count, const HvWShareDeviceInfo_s* devices, int32_t deviceCount, msgq* queue);
  int ChangeIntimateShareEnableStatus(const char* deviceId, const char* subDevice,
                                      const std::vector<std::string>& disableShareIds,
                                      const std::vector<std::string>& enableShareIds, msgq* queue);

  // Up to capacity entries; 0 (-1 without the array or the count).
  int OnGetFriendListByPage(HvWFriendEntry_s* friends, int32_t capacity, int32_t* count, int32_t commId);
  int OnSynchronizeFriendList(int32_t commId, HvWShareResult_s* results, int32_t capacity, int32_t* count);
  int OnShareDeviceListByGroup(int32_t commId, HvWShareResult_s* results, int32_t capacity, int32_t* count);
  int OnChangeIntimateShareEnableStatus(int32_t commId, HvWShareResult_s* disabled, int32_t disabledCapacity,
                                        int32_t* disabledCount, HvWShareResult_s* enabled, int32_t enabledCapacity,
                                        int32_t* enabledCount);

  // ---- visitor and face albums, visit history, doorbell rings
  // (hvwcommhlcloudservice_visitors.cpp). visitor nonzero: the visitor album,
  // 0 the face album; ring nonzero: the doorbell ring service.
  int AddVisitorListIntoComparison(int32_t visitor, int32_t comparisonType, const char* const* visitorIds,
                                   int32_t count, const char* deviceId, int32_t channelId, msgq* queue);
  int DeleteVisitorListFromComparison(int32_t visitor, int32_t comparisonType, const char* const* visitorIds,
                                      int32_t count, const char* deviceId, int32_t channelId, msgq* queue);
  int AddWatchedVisitorList(int32_t visitor, const char* deviceId, int32_t channelId, int32_t count,
                            const char* const* visitorIds, msgq* queue);
  int CancelWatchedVisitorList(int32_t visitor, const char* deviceId, int32_t channelId, int32_t count,
                               const char* const* visitorIds, msgq* queue);
  int GetComparisonType(const char* deviceId, int32_t channelId, msgq* queue);
  int ModifyComparisonType(int32_t visitor, int32_t activeComparisonType, const char* deviceId, int32_t channelId,
                           msgq* queue);
  int GetVisitorListOfComparisonByPage(int32_t visitor, int32_t comparisonType, const char* sequenceId, int32_t limit,
                                       const char* deviceId, int32_t channelId, msgq* queue);
  int GetAlarmConfig(int32_t ring, const char* deviceId, int32_t channelId, msgq* queue);
  int ModifyAlarmConfig(int32_t ring, const char* deviceId, int32_t channelId, int32_t isEnabled, msgq* queue);
  int GetHistoryCalendar(int32_t visitor, const char* startDate, const char* endDate, const char* deviceId,
                         int32_t channelId, msgq* queue);
  int GetHistoryCountOfDate(int32_t ring, const char* date, const char* deviceId, int32_t channelId, msgq* queue);
  int GetHistoryByPage(int32_t visitor, int64_t startTimestamp, int64_t endTimestamp, int32_t limit,
                       const char* deviceId, int32_t channelId, msgq* queue);
  int DeleteHistoryList(int32_t ring, const int64_t* timestamps, int32_t count, const char* deviceId, int32_t channelId,
                        msgq* queue);
  int GetVisitorListFromHistoryOfDateByPage(int32_t visitor, const char* date, const char* sequenceId, int32_t limit,
                                            const char* deviceId, int32_t channelId, msgq* queue);
  int GetVisitorListFromHistoryByPage(int32_t visitor, const char* sequenceId, int32_t limit, const char* deviceId,
                                      int32_t channelId, msgq* queue);
  int GetSingleVisitorHistoryCalendar(int32_t visitor, const char* visitorId, const char* startDate,
                                      const char* endDate, const char* deviceId, int32_t channelId, msgq* queue);
  int GetSingleVisitorHistoryCountOfDate(const char* date, const char* visitorId, const char* deviceId,
                                         int32_t channelId, msgq* queue);
  int GetSingleVisitorHistoryCount(const char* visitorId, const char* deviceId, int32_t channelId, msgq* queue);
  int GetSingleVisitorHistoryByPage(int32_t visitor, const char* visitorId, int64_t startTimestamp,
                                    int64_t endTimestamp, int32_t limit, const char* deviceId, int32_t channelId,
                                    msgq* queue);
  // watched 0 or 1 filters on the watched flag (false, true); any other value
  // sends no filter.
  int GetVisitorListByPage(int32_t visitor, const char* deviceId, int32_t channelId, const char* sequenceId,
                           int32_t limit, int32_t watched, msgq* queue);
  int GetVisitorInfo(int32_t visitor, const char* deviceId, int32_t channelId, const char* visitorId, msgq* queue);
  int ModifyVisitorComment(int32_t visitor, const char* deviceId, int32_t channelId, const char* visitorId,
                           const char* comment, msgq* queue);
  int DeleteVisitor(const char* deviceId, int32_t channelId, const char* visitorId, msgq* queue);
  int GetVisitorCountOfDate(int32_t visitor, const char* date, const char* deviceId, int32_t channelId, msgq* queue);
  int GetHistoryListByPage(const char* deviceId, int32_t channelId, int64_t startTimestamp, int64_t endTimestamp,
                           int32_t limit, msgq* queue);
  int CleanAllHistoryList(const char* deviceId, int32_t channelId, msgq* queue);
  // The fixed-flag forms.
  int DeleteVisitHistoryList(const int64_t* timestamps, int32_t count, const char* deviceId, int32_t channelId,
                             msgq* queue);
  int DeleteRingHistoryList(const char* deviceId, int32_t channelId, int32_t count, const int64_t* timestamps,
                            msgq* queue);
  int GetVisitHistoryCountOfDate(const char* date, const char* deviceId, int32_t channelId, msgq* queue);
  int GetRingHistoryCountOfDate(const char* deviceId, int32_t channelId, const char* date, msgq* queue);
  int GetRingAlarmConfig(const char* deviceId, int32_t channelId, msgq* queue);
  int GetVisitorAlarmConfig(const char* deviceId, int32_t channelId, msgq* queue);
  int ModifyRingAlarmConfig(const char* deviceId, int32_t channelId, int32_t isEnabled, msgq* queue);
  int ModifyVisitorAlarmConfig(int32_t isEnabled, const char* deviceId, int32_t channelId, msgq* queue);

  // maxAddedNum (-1 without it); without both arrays only that read's result.
  // Else up to capacity addResultList entries: visitorId into visitorIds[i]
  // and errorCode into errorCodes[i] where each is given (count may be null).
  int OnAddVisitorListIntoComparison(int32_t commId, char (*visitorIds)[CS_ID_LEN], int32_t* errorCodes,
                                     int32_t capacity, int32_t* count, int32_t* maxAddedNum);
  // Up to capacity failedVisitorIdList entries into texts[i] where non-null.
  int OnDeleteVisitorListFromComparison(int32_t commId, char* const* texts, size_t textCap, int32_t capacity,
                                        int32_t* count);
  // Entries 0..count-1 of addResultList / cancelResultList (-1 without either
  // array).
  int OnAddWatchedVisitorList(int32_t commId, char (*visitorIds)[CS_ID_LEN], int64_t* errorCodes, int32_t count);
  int OnCancelWatchedVisitorList(int32_t commId, char (*visitorIds)[CS_ID_LEN], int64_t* errorCodes, int32_t count);
  // Always 0.
  int OnGetComparisonType(int32_t commId, int32_t* activeComparisonType);
  // isEnabled into pair[0], activeComparisonType into pair[1]; the second
  // read's result.
  int OnGetAlarmConfig(int32_t commId, int32_t* pair);
  int OnGetRingAlarmConfig(int32_t commId, int32_t* isEnabled);
  int OnGetHistoryCountOfDate(int32_t commId, int32_t* count);
  int OnGetRingHistoryCountOfDate(int32_t commId, int32_t* count);
  int OnGetVisitorCountOfDate(int32_t commId, int32_t* count);
  int OnGetSingleVisitorHistoryCount(int32_t commId, int32_t* count);
  int OnGetSingleVisitorHistoryCountOfDate(int32_t commId, int32_t* count);
  // Every dateList entry (up to 15 characters each), appended in order.
  int OnGetHistoryCalendar(int32_t commId, std::vector<std::string>* dates);
  int OnGetSingleVisitorHistoryCalendar(int32_t commId, std::vector<std::string>* dates);
  // nextTimestamp, then up to capacity historyList entries with key kind 1; an
  // entry without a positive duration takes its maximum duration.
  int OnGetHistoryByPage(int32_t commId, HvWCloudStorageEvent_s* events, int32_t capacity, int32_t* count,
                         int64_t* nextTimestamp);
  int OnGetSingleVisitorHistoryByPage(int32_t commId, HvWCloudStorageEvent_s* events, int32_t capacity, int32_t* count,
                                      int64_t* nextTimestamp);
  // Up to capacity failedTimestampList entries, whatever the array held.
  int OnDeleteHistoryList(int32_t commId, int64_t* timestamps, int32_t capacity, int32_t* count);
  int OnGetHistoryListByPage(int32_t commId, int64_t* nextTimestamp, int32_t* count, HvWRingLog_s* logs,
                             int32_t capacity);
  int OnGetVisitorInfo(int32_t commId, HvWVisitor_s* visitor);
  // nextSequenceId, then up to capacity visitorList entries; a missing
  // comparisonList is not a failure. OnGetVisitorListByPage stops after
  // nextSequenceId when the list is empty.
  int OnGetVisitorListByPage(int32_t commId, int32_t* count, HvWVisitor_s* visitors, int32_t capacity,
                             char* nextSequenceId, size_t nextCap);
  int OnGetVisitorListFromHistoryByPage(int32_t commId, char* nextSequenceId, size_t nextCap, HvWVisitor_s* visitors,
                                        int32_t capacity, int32_t* count);
  int OnGetVisitorListOfComparisonByPage(int32_t commId, char* nextSequenceId, size_t nextCap, HvWVisitor_s* visitors,
                                         int32_t capacity, int32_t* count);
  int OnGetVisitorListFromHistoryOfDateByPage(int32_t commId, char* nextSequenceId, size_t nextCap,
                                              HvWVisitor_s* visitors, int32_t capacity, int32_t* count);

  // ---- custom voices (hvwcommhlcloudservice_voices.cpp)
  // volume always 100.
  int Words2voice(const char* clientId, const char* text, const char* voiceType, const char* tone, int32_t speechRate,
                  const HvWAudioFormat_s* format, msgq* queue);
  int DeleteVoices(const char* const* fileIds, int32_t count, msgq* queue);
  int GetVoiceLocations(const char* const* fileIds, int32_t count, msgq* queue);
  int GetUploadToken(const char* clientId, msgq* queue);
  int GetVoiceListByPage(int32_t start, int32_t limit, int32_t type, msgq* queue);
  int GetTransResult(const char* fileId, int32_t retryTimes, msgq* queue);
  int UploadNotify(const char* fileId, int32_t state, msgq* queue);
  int ModifyVoiceText(const char* fileId, const char* text, msgq* queue);
  // POSTs the unread bytes of the ring (left unread) as
  // "application/octet-stream", with the engine's default time-out; the query
  // carries the given tokens, the text and the audio format, each
  // percent-encoded. A text or path that does not fit is refused (-4).
  int UploadVoice(const char* clientId, const char* bizToken, const char* uploadToken, const char* text,
                  const HvWAudioFormat_s* format, RingBuf* ring, msgq* queue);

  int OnWords2voice(int32_t commId, char* fileId, size_t cap);
  // Up to capacity failedFileIdList entries into texts[i] where non-null; 0 at
  // once for an empty list.
  int OnDeleteVoices(int32_t commId, char* const* texts, size_t textCap, int32_t capacity, int32_t* count);
  int OnGetUploadToken(int32_t commId, char* uploadToken, size_t tokenCap, int32_t* expireTime);
  // Each output may be null (not read).
  int OnGetTransResult(int32_t commId, char* voiceUrl, size_t urlCap, int32_t* expireTime, char* fileId,
                       size_t fileIdCap, int32_t* retryTimes);
  int OnUploadVoice(int32_t commId, char* fileId, size_t fileIdCap, char* voiceUrl, size_t urlCap, int32_t* expireTime);
  // Up to capacity voiceFileList entries; 0 at once for an empty list.
  int OnGetVoiceLocations(int32_t commId, HvWCloudVoice_s* voices, int32_t capacity, int32_t* count);
  int OnGetVoiceListByPage(int32_t commId, int32_t* total, int32_t* count, HvWCloudVoiceEntry_s* entries,
                           int32_t capacity);
};
