// HVWCOMMHLCLOUD: the request API of the cloud account service and of the VMS
// service reached through the cloud. One engine (protocol 0x40004: HTTPS pool,
// cloud URL and token rules) bound to the cloud account schema, one host and port.
// HVWCOMMHLVMS is the same class on an engine with the VMS protocol word: every
// builder and reader here exists there unchanged.
// Builders and readers run on the caller's thread; the engine locks its own queue
// and value store. The object owns its engine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cloudapi/cloudapi_records.h"
#include "cloudapi/share_records.h"
#include "cloudapi/vms_media_records.h"
#include "cloudapi/vms_records.h"
#include "cloudapi/vms_row_decoder.h"
#include "comm/hvwcommhl.h"
#include "stores/store_records.h"
#include "util/hv_array_list.h"

struct cJSON;

typedef std::map<int64_t, std::vector<ForestIpcEntry_s>> ForestDeviceMap;

struct msgq;

constexpr uint32_t kCloudProtocolWord = HVWCOMM_PROTOCOL_HTTPS | HVWCOMM_PROTOCOL_BUSINESS_CLOUD;

class HVWCOMMHLCLOUD : public HVWCOMMHL {
 public:
  // defaultHost is not used; the engine goes to host:port.
  HVWCOMMHLCLOUD(const CommConfig* schema, const char* defaultHost, const char* host, int32_t port);
  ~HVWCOMMHLCLOUD() override = default;

  // Binds the engine again, keeping its protocol word.
  int Reinit(const CommConfig* schema, const char* host, int32_t port);
  // Points later requests at another host (pooled connections are dropped).
  int SetServerUrl(const char* url);
  const char* GetServerUrl() const { return GetIPDomain(); }
  // Login flag 0 and no token.
  int ClearLogin();
  int Noop() { return 0; }

  // ---- app versions (hvwcommhlcloud_versions.cpp)
  static constexpr int32_t kVersionTimeoutMs = 5000;
  // The comm id, or a negative setter code when a value is outside the schema
  // (texts 1..64 characters, version code 1..6400); nothing is sent then.
  int GetAppVersions(const char* packageName, const char* platform, const char* locale, int32_t versionCode,
                     msgq* queue);
  int GetNewestAppVersion(const char* packageName, const char* platform, const char* locale, msgq* queue);
  // The entry with the highest even version code (the first of equal codes)
  // into *info: 0 (also when no entry qualifies or the list is missing: *info
  // untouched), -1 for a "result" that is JSON null or a null record.
  int OnGetAppVersions(int32_t commId, AppVersionInfo_s* info);

  // The flat reply fields into *info; fields the reply lacks keep their value.
  // Without an "appUpdateType" the caller's own value is mapped (a level it
  // already holds is kept). -1 only for a null record.
  int OnGetNewestAppVersion(int32_t commId, AppVersionInfo_s* info);
  // The same with "upgradeLevel" kept as sent (-1 counts as optional) and the
  // installer digest from "md5" (StoreAppVersionDigest). -1 only for a null record.
  int OnGetNewestAppVersionWithPlatform(int32_t commId, AppVersionInfo_s* info);

  // ---- firmware list of a cloud device (hvwcommhlcloud_versions.cpp)
  // The comm id, or a negative setter code (device id 40 characters, firmware id
  // 1..32, hardware id 32).
  int GetFwList(const char* deviceId, const char* fwId, const char* hwId, msgq* queue);
  // The first "fwList" entry into *info; 0 and *info untouched when the list is
  // empty. Else the OR of the reads of fwType, fwVer, fwReleaseDate, fwId,
  // fwReleaseLog and the feature text. -1 for a null record.
  int OnGetFwList(int32_t commId, CloudFirmwareInfo_s* info);

  // ---- plain results of VMS operations (hvwcommhlcloud_results.cpp)
  // Each reads "message" and "errorCode" into *result; when either read fails it
  // logs one line naming the organisation (and the id) and returns the OR of the
  // two reads, else 0. -1 for a null result.
  int OnAddFavorites(int32_t commId, VmsResultMessage_s* result, const char* org);
  int OnAddView(int32_t commId, VmsResultMessage_s* result, const char* org);
  int OnBatchDeleteAlarms(int32_t commId, VmsResultMessage_s* result, const char* org);
  int OnBatchMarkAlarmsRead(int32_t commId, VmsResultMessage_s* result, const char* org);
  int OnDeleteFavorites(int32_t commId, VmsResultMessage_s* result, const char* org, int64_t favoritesId);
  int OnDeleteFavoritesDevice(int32_t commId, VmsResultMessage_s* result, const char* org, int64_t favoritesId);
  int OnDeleteView(int32_t commId, VmsResultMessage_s* result, const char* org, int64_t viewId);
  int OnEditFavorites(int32_t commId, VmsResultMessage_s* result, const char* org);
  int OnEditEvidence(int32_t commId, VmsResultMessage_s* result, const char* org);
  int OnModifyView(int32_t commId, VmsResultMessage_s* result, const char* org, int64_t viewId);
  int OnUpdateDevicePassword(int32_t commId, VmsResultMessage_s* result, const char* org, int64_t deviceId);
  // "reset": "message" and "errorCode", each only when its output is given; the
  // OR of the reads made. Logs nothing.
  int OnResetDevicePassword(int32_t commId, char* message, size_t messageCap, int32_t* errorCode);
  // "startLaunch": "errorCode" when the output is given (the read's code), else 0.
  int OnStartLaunch(int32_t commId, int32_t* errorCode);
  // "checkUserInfo": message and errorCode (their OR is the result, each read
  // only when its output is given), result.remainTime and result.secLeft, whose
  // read codes go to remainTimeRead and secLeftRead.
  int OnCheckUserInfo(int32_t commId, char* message, size_t messageCap, int32_t* errorCode, int32_t* remainTime,
                      char* secLeft, size_t secLeftCap, int32_t* remainTimeRead, int32_t* secLeftRead);
  // "tempkeylogin": the CSRF token and the session cookie, "HEMS_SID=..." with
  // *kind 1 when the type is exactly "HEMS", else "VMS_SID=..." with *kind 0.
  // The OR of the csrfToken and sessionId reads when either fails (cookie
  // untouched); -1 for null outputs or a cookie buffer too small; else 0.
  int OnTempkeyLogin(int32_t commId, char* cookie, size_t cookieCap, char* csrf, size_t csrfCap, int32_t* kind);

  // ---- VMS-over-cloud requests. Each builder returns the comm id or a negative
  // code: -7 for an empty VMS id (-2 for one that is not 32 hexadecimal digits, or
  // a cloud-access id or path prefix that could change the request target), a
  // setter's code (logged with the request and the organisation; nothing queued),
  // or -1 from the engine. No comm id is taken for a path that is refused. The
  // body states only the keys the request sends.
  //
  // Organisation and session (hvwcommhlcloud_vms_org.cpp).
  static constexpr int32_t kVmsTimeoutMs = 5000;
  // "login" with the user name alone ("HALVERNID").
  int LoginWithoutPassword(const char* userName, msgq* queue);
  int TempKeyLogin(const char* vmsId, msgq* queue);
  // GET "<prefix>/api/v1/vms/tempkey" (no prefix: the plain path).
  int GetTempKey(const char* pathPrefix, msgq* queue);
  // "<prefix>/api/v1/app/vms": the organisations of the account.
  int GetUserVmsList(const char* pathPrefix, msgq* queue);
  int GetAccountIdsInfo(msgq* queue);
  int GetCurrentUser(const std::string& vmsId, msgq* queue);
  int StartLaunch(const char* cloudAccessId, msgq* queue);
  int GetLaunchStatus(const char* cloudAccessId, msgq* queue);
  int GetServerComponent(const char* vmsId, msgq* queue);
  // kind 1 the PC client ("PC_CLIENT"), 0 the plug-in ("PLUGIN"); -1 otherwise.
  int GetLatestSoftwareVersion(const char* vmsId, int32_t kind, msgq* queue);
  // "RELAY" with relay set, else "STUN".
  int GetRelayServerUrl(const char* vmsId, int relay, int32_t deviceId, msgq* queue);
  int GetRootSites(const char* vmsId, msgq* queue);
  int GetChildrenSites(const char* vmsId, int64_t siteId, msgq* queue);
  int GetSiteForest(const char* vmsId, const char* role, msgq* queue);
  int GetSitePermissions(const char* vmsId, int64_t siteId, msgq* queue);
  int GetRootRegions(const char* vmsId, int32_t projectId, msgq* queue);
  int GetChildrenRegions(const char* vmsId, int32_t projectId, int32_t regionId, msgq* queue);
  // The schema holds no forestWithRegion comm: always -1.
  int GetProjectForestWithRegion(const char* vmsId, msgq* queue);
  // searchValue sent when non-empty.
  int GetSiteDeviceTree(const char* vmsId, const char* searchValue, msgq* queue);

  // Devices (hvwcommhlcloud_vms_devices.cpp).
  static constexpr int32_t kDeviceDetailsTimeoutMs = 15000;
  static constexpr int32_t kIpcPageTimeoutMs = 60000;
  static constexpr int32_t kIpcPageSize = 10;
  static constexpr int32_t kCheckUserInfoTimeoutMs = 10000;
  static constexpr int32_t kScheduleImagesTimeoutMs = 15000;
  int GetDeviceDetails(const char* vmsId, int64_t deviceId, msgq* queue);
  int GetDeviceNumInRegionList(const char* vmsId, std::vector<int32_t> regionIds, msgq* queue);
  int GetDeviceInRegion(const char* vmsId, int32_t regionId, int32_t projectId, msgq* queue);
  int GetSiteDeviceList(const char* vmsId, int64_t siteId, std::vector<std::string> deviceTypes, msgq* queue);
  // Pages of kIpcPageSize rows, online devices first, recorders' channels in order.
  int GetIpcPage(const char* vmsId, int64_t siteId, int32_t pageNumber, msgq* queue);
  int GetBasicInfos(const char* vmsId, std::vector<int64_t> deviceIds, msgq* queue);
  int UpdateDevicePassword(const char* vmsId, int64_t siteId, int64_t deviceId, const char* password, msgq* queue);
  int CheckUserInfo(const char* vmsId, int64_t siteId, int64_t deviceId, const char* username, const char* password,
                    msgq* queue);
  int ResetDeviceAccount(const char* vmsId, int64_t siteId, int64_t deviceId, const char* username,
                         const char* password, msgq* queue);
  int GetScheduleImagesList(const std::string& vmsId, int64_t siteId, int64_t deviceId, const char* startTime,
                            const char* endTime, int32_t index, int32_t number, const char* eventFeature,
                            std::vector<int32_t> eventTypes, msgq* queue);
  // A device request relayed by the cloud (no path).
  int Passthrough(const char* deviceId, const char* requestData, msgq* queue);

  // Alarms, favorites and views (hvwcommhlcloud_vms_events.cpp).
  int GetAlarmTypes(const char* vmsId, msgq* queue);
  // Sort rows pair names and directions by index (the shorter list bounds them);
  // page size when above 0, number when 0 or more; the lists when non-empty (no
  // source ids: none in the template), source when non-empty, times when
  // non-zero, readStatus when 0 or more.
  int GetAlarmMessagesPage(const std::string& vmsId, std::vector<std::string> sortNames,
                           std::vector<std::string> sortDirections, int32_t pageSize, int32_t pageNumber,
                           std::vector<int32_t> types, std::vector<int64_t> sourceIds, const char* source,
                           int64_t startTime, int64_t endTime, int32_t readStatus, msgq* queue);
  // Each time sent when non-zero.
  int GetRealtimeAlarmList(const char* vmsId, int64_t startTime, int64_t endTime, msgq* queue);
  int GetUnreadAlarmNum(const char* vmsId, msgq* queue);
  int BatchDeleteAlarm(const char* vmsId, std::vector<int64_t> ids, msgq* queue);
  int MarkAlarmRead(const char* vmsId, std::vector<int64_t> ids, msgq* queue);
  // Ids are sent when non-zero.
  int GetRootFavorites(const char* vmsId, msgq* queue);
  int GetChildrenFavorites(const char* vmsId, int64_t favoritesId, msgq* queue);
  int AddFavorites(const char* vmsId, const char* name, int64_t parentId, std::vector<int64_t> deviceIds, msgq* queue);
  int EditFavorites(const char* vmsId, const char* name, int64_t favoritesId, std::vector<int64_t> deviceIds,
                    msgq* queue);
  int DeleteFavorites(const char* vmsId, int64_t favoritesId, msgq* queue);
  int GetDeviceInFavorites(const char* vmsId, int64_t favoritesId, msgq* queue);
  int AddFavoritesDevice(const char* vmsId, int64_t favoritesId, std::vector<int64_t> deviceIds, int64_t siteId,
                         msgq* queue);
  int DeleteFavoritesDevice(const char* vmsId, int64_t favoritesId, std::vector<int64_t> deviceIds, msgq* queue);
  // Sort texts when non-empty, page size when above 0, number and type when 0 or more.
  int GetViewPage(const char* vmsId, const char* sortDirection, const char* sortName, int32_t pageSize,
                  int32_t pageNumber, int32_t type, msgq* queue);
  int GetViewDetail(const char* vmsId, int64_t viewId, msgq* queue);
  // The view's windows are entry i (below count) of four parallel arrays: site
  // ids, device ids, window numbers, device-id texts. The texts stay the
  // caller's (they are copied into the request, never freed here). Null arrays
  // with a count above 0 give -1, nothing taken. A negative screenNum is logged
  // and not sent; the view is still submitted.
  int AddView(const char* vmsId, const int64_t* siteIds, const int64_t* deviceIds, const int32_t* windowNumIds,
              const char* const* devIds, int32_t count, const char* name, int32_t screenNum, int32_t type, msgq* queue);
  int ModifyView(const char* vmsId, int64_t viewId, const int64_t* siteIds, const int64_t* deviceIds,
                 const int32_t* windowNumIds, const char* const* devIds, int32_t count, const char* name,
                 int32_t screenNum, msgq* queue);
  int DeleteView(const char* vmsId, int64_t viewId, msgq* queue);

  // Evidence records and cloud-storage video (hvwcommhlcloud_vms_media.cpp).
  static constexpr int32_t kTimelinePageSize = 7000;
  static constexpr int32_t kTimelineTimeoutMs = 10000;
  static constexpr int32_t kReplayTimeoutMs = 60000;
  int GetPredefinedTag(const char* vmsId, msgq* queue);
  // -1 when there are fewer sort directions than names.
  int GetEvidencePage(const char* vmsId, const VmsEvidenceQuery& query, msgq* queue);
  int GetEvidenceFilePage(const char* vmsId, int32_t pageNumber, int32_t pageSize, msgq* queue);
  // -7 for an empty name too. deviceId sent when above 0, description and tags
  // when non-empty.
  int AddEvidence(const char* vmsId, const char* name, int64_t typeTagId, int64_t resultTagId, int64_t deviceId,
                  int64_t eventTime, const char* description, const char* tags, msgq* queue);
  int GetEvidenceDetail(const char* vmsId, int64_t evidenceId, msgq* queue);
  // As AddEvidence; clearDeviceLink 1 is sent only when the flag is set.
  int EditEvidence(const char* vmsId, int64_t evidenceId, const char* name, int64_t typeTagId, int64_t resultTagId,
                   int64_t deviceId, int clearDeviceLink, int64_t eventTime, const char* description, const char* tags,
                   msgq* queue);
  // The password cut to 255 characters; none sends an empty text.
  int DeleteEvidences(const char* vmsId, std::vector<int64_t> evidenceIds, const char* password, msgq* queue);
  int DeleteEvidenceFiles(const char* vmsId, int64_t evidenceId, std::vector<int64_t> fileIds, msgq* queue);
  // Ids and times sent when above 0.
  int GetReplayCalendar(const std::string& vmsId, int64_t siteId, int64_t deviceId, int64_t startLocalTime,
                        int64_t endLocalTime, msgq* queue);
  // One page of kTimelinePageSize events; ids and times sent when non-zero.
  int LocalTimelineQuery(const char* vmsId, int64_t siteId, int64_t deviceId, int64_t startLocalTime,
                         int64_t endLocalTime, msgq* queue);
  int GetReplayDetail(const char* vmsId, int64_t siteId, int64_t deviceId, const char* uuid, msgq* queue);
  int GetVideoReplayDetail(const char* vmsId, int64_t siteId, int64_t deviceId, const char* devId, const char* uuid,
                           msgq* queue);
  int GetCloudEventThumbnail(const char* vmsId, int64_t siteId, int64_t deviceId, int64_t startLocalTime,
                             int64_t endLocalTime, int ascending, int32_t pageNumber, int32_t pageSize, msgq* queue);
  // The recorded spans of a channel on the local day of `time` (seconds).
  int GetChannelVideoResult(const char* vmsId, int64_t siteId, int64_t deviceId, int64_t time, int32_t channel,
                            int32_t timeout, msgq* queue);

  // ---- readers of the VMS organisation and device replies. List readers append
  // records they allocate to the caller's list (which owns them) and return -1 for
  // a null list; texts are cut to their fields. Numbers the schema keeps as text
  // are not numbers here: a member of another JSON type counts as missing.
  //
  // Projects, regions and forests (hvwcommhlcloud_vms_org_readers.cpp).
  // "result" entries until the first one missing a member: that one is dropped,
  // logged, and the OR of its reads returned; the ones before stay.
  int OnGetRootProjects(int32_t commId, HvArrayList<HvWVMSProject_s>* list, const char* org);
  int OnGetChildrenProjects(int32_t commId, HvArrayList<HvWVMSProject_s>* list, const char* org, int64_t parentSiteId);
  // Every entry, whatever its reads gave; the OR of all reads.
  int OnGetRootRegions(int32_t commId, HvArrayList<HvWVMSRegion_s>* list);
  int OnGetChildrenRegions(int32_t commId, HvArrayList<HvWVMSRegion_s>* list);
  int OnGetDeviceNumInRegionList(int32_t commId, HvArrayList<RegionDeviceNum_s>* list);
  // The forest under "subs" of the result text; the text read's code.
  int OnGetProjectForest(int32_t commId, HvArrayList<HvWVMSProjectForest_s>* nodes, ForestDeviceMap* devices,
                         std::vector<ForestNvrEntry_s>* nvrs);
  // -1 too when the result is JSON null.
  int OnGetSiteDeviceTree(int32_t commId, HvArrayList<HvWVMSProjectForest_s>* nodes, ForestDeviceMap* devices);
  int OnGetForestWithRegion(int32_t commId, char* text, size_t cap);
  int OnGetUserVmsList(int32_t commId, HvArrayList<HvWEnterprises_s>* list);
  int OnGetTempkey(int32_t commId, std::string* key);
  // errorCode, message and the result's roleName (empty when missing); the OR of
  // the three reads, logged when not 0.
  int OnGetCurrentUser(int32_t commId, VmsResultMessage_s* result, std::string* roleName, const char* org);
  // Appended only when both reads worked; else logged and their OR returned.
  int OnGetPermissions(int32_t commId, HvArrayList<SitePermission_s>* list, const char* org, int64_t siteId);
  // status; for 2 (running) and 3 (failed) the URL, for 3 failedCode in place of
  // errorCode. Other states leave the URL. The OR of the errorCode, status and
  // failedCode reads.
  int OnGetLaunchStatus(int32_t commId, int32_t* status, int32_t* errorCode, std::string* url);
  // The OR of the latestSoftware reads; -1 for a null record.
  int OnGetLatestSoftwareVersion(int32_t commId, VmsLatestSoftware_s* software);
  int OnGetServerComponent(int32_t commId, HvArrayList<ServerComponent_s>* list, const char* org);

  // Device rows (hvwcommhlcloud_vms_device_readers.cpp). The capability blocks are
  // filled by the row decoder; without one the rows are read and appended, a line
  // is logged and the reader returns -1.
  void SetRowDecoder(VmsRowDecoder* decoder) { rowDecoder_ = decoder; }
  // Every "result" row; 0.
  int OnGetDeviceInRegion(int32_t commId, HvArrayList<HvWRegionDevice_s>* list, int32_t* count);
  // page.last and page.number, then every "content" row: 0, or the OR of the two
  // page reads when the page holds no row.
  int OnGetIpcPage(int32_t commId, HvArrayList<HvWRegionDevice_s>* list, int32_t* last, int32_t* number,
                   int32_t* count);
  // The single row, appended in every case; the code of its siteId read.
  int OnGetDeviceDetails(int32_t commId, HvArrayList<HvWRegionDevice_s>* list);
  // url, port, ssl and deviceUrl of the comm's group (entry index, -1 for a single
  // object); 0 for a null record, else the OR of the four reads.
  int ReadRelayInfo(int32_t commId, const char* comm, const char* group, int32_t index, RelayServerInfo_s* relay);
  int OnGetRelayServerUrl(int32_t commId, RelayServerInfo_s* relay);
  int OnGetSiteDeviceList(int32_t commId, HvArrayList<HvWSiteDevice_s>* list);
  int OnGetBasicInfos(int32_t commId, HvArrayList<IPCPLAYINGDEVICEBASICINFO>* list, const char* org);

  // ---- readers of the VMS alarm, favorites, view, evidence and cloud-storage
  // replies. List readers append records they allocate to the caller's list and
  // return -1 for a null output; texts are cut to their fields; a member of the
  // wrong JSON type counts as missing unless a line says otherwise.
  //
  // Alarms, favorites and views (hvwcommhlcloud_vms_event_readers.cpp).
  // Every "result" entry; -1 (logged) when there is none or an entry lacks a
  // member (that entry is dropped and the walk stops).
  int OnGetAlarmTypeList(int32_t commId, HvArrayList<HvWAlarmType_s>* list);
  // The alarms of "content" (a missing resource list gives kVmsNoResource), then
  // the "page" record; the text read's code, -1 when the page record cannot be made.
  int OnGetAlarmMessagesPage(int32_t commId, HvArrayList<HvWAlarm_s>* alarms, HvArrayList<VmsPage_s>* pages,
                             const char* org);
  // The alarms of the result array (a missing resource list leaves it empty).
  int OnGetAlarmMessagesList(int32_t commId, HvArrayList<HvWAlarm_s>* alarms, const char* org);
  // One count record, appended even when the read failed; the read's code.
  int OnGetUnreadAlarmNum(int32_t commId, HvArrayList<HvWUnreadAlarmNum_s>* list);
  // Every "result" entry whatever its reads gave; the OR of all reads.
  int OnGetRootFavorites(int32_t commId, HvArrayList<FavoritesNode_s>* list, const char* org);
  int OnGetChildrenFavorites(int32_t commId, HvArrayList<FavoritesNode_s>* list, const char* org, int64_t rootId);
  int OnGetDeviceInFavorites(int32_t commId, HvArrayList<FavoritesDevice_s>* list, int64_t favoritesId);
  // The batch result and one record per "list" entry; the OR of all reads.
  int OnAddFavoritesDevice(int32_t commId, VmsBatchResult_s* result, HvArrayList<FavoritesDeviceResult_s>* list,
                           int64_t favoritesId);
  int OnGetViewPage(int32_t commId, ViewPageInfo_s* page, HvArrayList<VmsView_s>* list, const char* org);
  int OnGetViewDetail(int32_t commId, HvArrayList<VmsViewDevice_s>* list, const char* org, int64_t viewId);

  // Evidence records and cloud-storage video (hvwcommhlcloud_vms_media_readers.cpp).
  // The page and the records with their files; the text read's code, -1 when a
  // record cannot be made.
  int OnGetEvidencePage(int32_t commId, VmsPage_s* page, HvArrayList<HvWEvidenceRecord>* list, const char* org);
  int OnGetEvidenceFilePage(int32_t commId, VmsPage_s* page, HvArrayList<HvWEvidenceSimpleRecord>* list,
                            const char* org);
  int OnGetEvidenceDetail(int32_t commId, HvWEvidenceRecord* record, const char* org);
  // message and errorCode; the new id only when errorCode is 0 (a non-zero code is
  // the server's answer, not a failed read). The OR of the reads made.
  int OnAddEvidence(int32_t commId, AddEvidenceResult_s* result, const char* org);
  int OnDeleteEvidences(int32_t commId, HvWEvidenceDeleteMessage* overall, HvArrayList<HvWEvidenceDeleteMessage>* list,
                        const char* org);
  int OnDeleteEvidenceFiles(int32_t commId, HvWEvidenceFileDeleteMessage* overall,
                            HvArrayList<HvWEvidenceFileDeleteMessage>* list, const char* org);
  // Tags of type exactly "TYPE" to typeTags, "RESULT" to resultTags; any other
  // type is dropped and makes the result -1. The OR of the reads.
  int OnGetPredefinedTag(int32_t commId, HvArrayList<EvidenceTag_s>* typeTags, HvArrayList<EvidenceTag_s>* resultTags);
  int OnGetCalendar(int32_t commId, VmsResultMessage_s* result, HvArrayList<int64_t>* days, const char* org);
  int OnGetScheduleImagesList(int32_t commId, int32_t* totalNum, int32_t* index, int32_t* errorCode,
                              std::string* message, HvArrayList<ScheduleImage_s>* list, const char* org, int64_t siteId,
                              int64_t deviceId);
  int OnLocalTimelineQuery(int32_t commId, VmsResultMessage_s* result, int32_t* total,
                           HvArrayList<CloudTimelineEvent_s>* list, int64_t deviceId);
  // -1 when the result does not parse or names another device, or when a decoded
  // playlist or key does not fit its buffer (that buffer is left empty).
  int OnGetReplayDetail(int32_t commId, ReplayIndexData_s* data, const char* org, int64_t deviceId);
  int OnGetVideoReplayDetail(int32_t commId, std::string* uri);
  int OnGetCloudEventThumbnail(int32_t commId, std::vector<CloudEventRecord_s>* events);
  int OnGetChannelVideoResult(int32_t commId, int32_t* userId, std::vector<ChannelVideo_s>* videos);

  // ---- account, service-address, binding and configuration requests
  // (hvwcommhlcloud_account*.cpp). Builders return the comm id, or a negative
  // setter code when a value is outside the schema; nothing is sent then.
  static constexpr int32_t kAccountTimeoutMs = 5000;
  static constexpr int32_t kServicePortTls = 443;
  static constexpr int32_t kServicePortPush = 50553;
  static constexpr int32_t kServicePortWifi = 8085;
  // "requestUrl" with "type" "all".
  int GetServiceUrls(msgq* queue);
  // "login" with "username", "password" (when given) and "idmLoginType"
  // ("IDM" with idm set, "HALVERNID" otherwise). The engine keeps the session
  // token of the reply.
  int Login(const char* userName, const char* password, msgq* queue, int idm);
  int GetTerminalLoginLogs(msgq* queue);
  // Up to TERMINAL_LOGIN_LOG_MAX entries into table; *count gets how many. 0, or
  // -1 for a null table or count.
  int OnGetTerminalLoginLogs(TerminalLoginLog_s* table, int32_t* count, int32_t commId);
  // "bindDeviceByQRCode": "qrCode", "localUserName" and, with withPassword,
  // "localPassword" (-1 for a null one), else the no-check form "nopwd".
  int BindDeviceByQRCode(const char* qrCode, const char* localUserName, const char* localPassword, int withPassword,
                         msgq* queue);
  // The bound device's id; -1 for a null buffer, else the read's code.
  int OnBindDeviceByQRCode(int32_t commId, char* deviceId, size_t cap);
  // "getMultiVersionConfig" with the program's identity and the kind, name and
  // version of each configuration held.
  int GetMultiVersionConfig(const char* appType, const char* os, int32_t version, const char* cloudUserName,
                            const MultiVersionConfig_s* current, int32_t count, msgq* queue);
  // The "configs" entries, at most cap of them, into entries; an entry whose url
  // or md5 does not fit its field is refused (left out, logged). *count gets the
  // entries written plus those the reply holds beyond cap. The OR of the reads
  // (0 without entries).
  int OnGetMultiVersionConfig(int32_t commId, int32_t* count, MultiVersionConfig_s* entries, int32_t cap);

  // ---- the other cloud account requests (hvwcommhlcloud_account_<family>.cpp).
  // Each returns the comm id, or the code of the first value the schema refuses
  // (nothing is sent then; see cloudapi/internal/request_values.h). "When given": a text
  // that is non-null and non-empty, a list with a count above 0. Text lists are
  // arrays of count texts.
  //
  // Users and passwords (hvwcommhlcloud_account_users.cpp). The builders that
  // take a user name for "cloudUserName" send "accountType" 0 for an e-mail
  // address and 1 for a telephone number; any other name gives -6.
  // countryCode is checked but not sent.
  int Register(const char* email, const char* cloudPassword, const char* countryCode, msgq* queue);
  int ResendRegEmail(const char* email, msgq* queue);
  // cloudUserName = the engine's user name. The engine forgets its token once it
  // has built the request.
  int Logout(msgq* queue);
  int ResetCloudPassword(const char* cloudUserName, const char* cloudPassword, const char* veriCode, msgq* queue);
  int GetCloudAccountStatus(const char* cloudUserName, msgq* queue);
  int GetRegVeriCode(const char* cloudUserName, const char* appType, const char* terminalUUID, msgq* queue);
  int GetResetPasswordVeriCode(const char* cloudUserName, const char* appType, const char* terminalUUID, msgq* queue);
  int CheckRegVeriCode(const char* cloudUserName, const char* veriCode, msgq* queue);
  int CheckResetPasswordVeriCode(const char* cloudUserName, const char* veriCode, msgq* queue);
  int ModifyCloudPassword(const char* cloudUserName, const char* oldPassword, const char* newPassword, msgq* queue);
  int GetResetPasswordEmail(const char* email, msgq* queue);
  int GetResetDeviceLocalPwdVC(const char* secretCode, const char* encryptedEmail, const char* locale, msgq* queue);
  // The cloud account schema holds no "helloCloud": always -1, nothing sent.
  int HelloCloud(const char* terminalUUID, msgq* queue);

  // Devices, binding, firmware and plug-ins (hvwcommhlcloud_account_devices.cpp).
  // protocol and deviceType each when given.
  int GetDeviceList(const char* protocol, const char* deviceType, msgq* queue);
  // protocol and deviceTypeList when given, then index and limit.
  int GetDeviceListByPage(const char* protocol, const char* const* deviceTypes, int32_t typeCount, int32_t index,
                          int32_t limit, msgq* queue);
  int GetDeviceInfo(const char* deviceId, msgq* queue);
  int GetLastOfflineTimeByDeviceList(const char* const* deviceIds, int32_t count, msgq* queue);
  int SetAlias(const char* deviceId, const char* alias, msgq* queue);
  // "barcode", "localUserName" and, with withPassword, "localPassword" (-1 for a
  // null one), else the no-check form "nopwd"; either way the body names it
  // "localPassword".
  int Bind(const char* barcode, const char* localUserName, const char* localPassword, int withPassword, msgq* queue);
  // cloudUserName = the engine's user name.
  int UnbindDevice(const char* deviceId, msgq* queue);
  // With qrCode set the code goes as "qrCode" to getDeviceStatusByQRCode, else as
  // "barcode" to getDeviceStatusByBarcode.
  int GetDeviceStatus(const char* code, int qrCode, msgq* queue);
  int GetFwDownloadProgress(const char* deviceId, msgq* queue);
  int UpdateFw(const char* fwId, const char* deviceId, msgq* queue);
  int GetDevicePluginsNum(const char* deviceId, msgq* queue);
  int GetDeviceInstalledPlugins(const char* deviceId, int32_t indexStart, int32_t indexEnd, msgq* queue);
  int GetDeviceCanUpdatePlugins(const char* deviceId, int32_t indexStart, int32_t indexEnd, msgq* queue);
  int GetDeviceNotInstalledPlugins(const char* deviceId, int32_t indexStart, int32_t indexEnd, msgq* queue);
  int CheckPluginUpdate(const char* deviceId, const char* pluginId, const char* version, int32_t property, msgq* queue);
  int GetPlugins(const char* deviceId, int32_t indexStart, int32_t indexEnd, const char* category, msgq* queue);
  int CheckStorageSupport(const char* const* deviceIds, int32_t count, msgq* queue);
  int GetQRCodeByDeviceId(const char* deviceId, msgq* queue);
  int GetSpecDevConfVC(msgq* queue);

  // Push registration and notifications (hvwcommhlcloud_account_push.cpp). The
  // push forms go over the engine's push connection as a length-prefixed frame
  // whose body carries the comm id as "id".
  // versionCode only when 0 or more.
  int PostPushInfo(const char* mobileType, int32_t versionCode, const char* appPackageName, const char* pushType,
                   const char* deviceToken, const char* terminalUUID, const char* appType, int32_t needBadge,
                   msgq* queue);
  // deviceToken when given; a badge of 10000 or more is sent as 9999.
  int SetBadge(const char* terminalUUID, const char* mobileType, const char* appType, const char* deviceToken,
               int32_t badge, msgq* queue);
  // Always over the push connection.
  int PostAppInfo(const char* packageName, int32_t versionCode, int32_t needBadge, msgq* queue);
  // The types under "subscribeDeviceType" with deviceTypes set, else under
  // "subscribeMsgType"; over the push connection with push set.
  int SubscribeMsg(const char* const* types, int32_t count, int deviceTypes, int push, msgq* queue);
  int SubscribeMsgByPush(const char* const* types, int32_t count, int deviceTypes, msgq* queue);
  // deviceToken and pushType when given; the push form does not send pushType.
  int SubscribeAppMsg(const char* const* msgTypes, int32_t count, const char* terminalUUID, const char* mobileType,
                      const char* deviceToken, const char* appType, const char* pushType, int push, msgq* queue);
  // direction 0 "desc", 1 "asc"; deviceToken when given.
  int GetNotificationByPage(int64_t indexTime, int32_t direction, int32_t limit, const char* terminalUUID,
                            const char* mobileType, const char* deviceToken, const char* appType,
                            const char* const* msgTypes, int32_t typeCount, msgq* queue);
  int GetPushToken(const char* termId, const char* appId, const char* appVer, const char* appVersionCode,
                   const char* osType, const char* osVer, const char* protocolVersion, const char* signature,
                   msgq* queue);

  // Feedback, versions and service addresses (hvwcommhlcloud_account_app.cpp).
  // phoneNumber, platform, platformVer and appVer each when given.
  int UploadFeedback(const char* appName, const char* msg, const char* deviceModel, const char* deviceHwVer,
                     const char* fwVer, const char* phoneNumber, const char* platform, const char* platformVer,
                     const char* appVer, msgq* queue);
  int CheckUnreadFeedback(const char* appName, msgq* queue);
  int FetchFeedback(const char* appName, int32_t start, int32_t limit, int32_t backward, msgq* queue);
  // cloudUserName when given.
  int GetNewestAppVersionWithPlatform(const char* appPackageName, int32_t currentVersionCode, const char* platform,
                                      const char* platformVersion, const char* cloudUserName, msgq* queue);
  int RequestUrl(const char* type, msgq* queue);
  int GetHlsUrl(msgq* queue);
  int GetNewCloudUrl(msgq* queue);
  int GetRelayMasterUrl(msgq* queue);
  int GetRelaysUrl(msgq* queue);
  int GetRelayUrl(msgq* queue);
  int GetStatUrl(msgq* queue);
  int GetStorageUrl(msgq* queue);
  int GetStunUrl(msgq* queue);
  int GetNewCaRelaysUrl(msgq* queue);
  int GetNewCaRelayUrl(msgq* queue);
  int RequestPlatformInfo(msgq* queue);
  int GetIpInfo(const char (*ips)[CLOUD_IP_TEXT_LEN], int32_t count, msgq* queue);

  // Shares (hvwcommhlcloud_account_shares.cpp). The list builders send one entry
  // per record.
  // The intimate form of each record: its period and permission lists joined with "|".
  int ShareDeviceList(const CloudShareInfo_s* shares, int32_t count, msgq* queue);
  // The social form: the relay keys in snake_case with "share_info" when the
  // record's relayVersion is set, else in camelCase with "shareInfo"; the share's
  // password when it has one. -1 for a null record.
  int ShareDeviceSocial(const CloudShareInfo_s* share, msgq* queue);
  int GetShareInfoSocialForApp(const char* shareId, msgq* queue);
  int GetShareInfoSocialListByPage(const char* seqId, int32_t limit, const char* category, msgq* queue);
  int CancelSocialShareInfo(const CloudShareRef_s* refs, int32_t count, msgq* queue);
  int HandleShareInvitation(const CloudShareRef_s* refs, int32_t count, msgq* queue);
  int GetIntimateShareInfo(const char* shareId, msgq* queue);
  int GetIntimateShareListForOwner(const char* seqId, int32_t limit, const char* category, msgq* queue);
  int GetIntimateShareListByDeviceForOwner(const char* seqId, int32_t limit, const char* deviceId,
                                           const char* subDevice, msgq* queue);
  int GetIntimateShareListBySharerForOwner(const char* seqId, int32_t limit, const char* category,
                                           const char* sharerUserName, msgq* queue);
  int GetIntimateShareListForSharer(const char* seqId, int32_t limit, const char* category, msgq* queue);
  int DeleteIntimateShareListForOwner(const CloudShareRef_s* refs, int32_t count, msgq* queue);
  int CancelIntimateShareListForSharer(const CloudShareRef_s* refs, int32_t count, msgq* queue);

  // ---- readers of the account and device replies. Unless a line says otherwise a
  // reader returns 0, fields the reply lacks keep what the caller set, texts are
  // cut to their field, and list readers read at most `capacity` entries and set
  // *count to the number read. See cloudapi/reply_reader.h for the pattern.
  //
  // Service addresses (hvwcommhlcloud_services.cpp). The nine plain addresses
  // where the reply has them; each endpoint's address split into host and port.
  // OnGetServiceUrls reads every endpoint afresh: a missing or unusable address
  // gives defaultHost with the service's port, as does an address without a port.
  // -1 for a null record.
  int OnGetServiceUrls(int32_t commId, IPCServiceUrls_s* urls, const char* defaultHost);
  // OnRequestUrl keeps what the reply leaves out: a missing address keeps the
  // record's, an address without a port keeps the record's port, and an empty
  // address gives defaultHost (the cloud's default web-service address) with the
  // service's port. -1 for a null record.
  int OnRequestUrl(int32_t commId, CloudServiceUrls_s* urls, const char* defaultHost);
  // Then the "models" list: modelCount = the reply's count (even above
  // CLOUD_MODELS_MAX), the first CLOUD_MODELS_MAX names into models.
  int OnRequestUrlWithModels(int32_t commId, CloudServiceUrls_s* urls, const char* defaultHost);
  int OnRequestUrlGetUrl(int32_t commId, char* url, size_t cap);
  int OnRequestUrlGetIp(int32_t commId, char* ip, size_t cap);
  // The seven platform keys; -1 for a null record.
  int OnRequestPlatformInfo(int32_t commId, PlatformAppKeys_s* keys);
  // The OR of the two reads.
  int OnGetPushToken(int32_t commId, std::string* pushToken, std::string* pushServerUrl);
  int OnGetIpInfo(int32_t commId, CloudIpInfo_s* table, int32_t capacity, int32_t* count);

  // Devices (hvwcommhlcloud_devices.cpp).
  int OnGetCloudAccountStatus(int32_t commId, int32_t* status);
  // The device's fields but its id.
  int OnGetDeviceInfo(int32_t commId, CloudDeviceInfo_s* info);
  // Entry `index` of "deviceList", its id too.
  int OnGetDeviceList(int32_t commId, int32_t index, CloudDeviceInfo_s* info);
  // Every "deviceList" entry (at most capacity), then totalNum and currentIndex.
  int OnGetDeviceListByPage(int32_t commId, CloudDeviceInfo_s* devices, int32_t capacity, int32_t* count,
                            int32_t* totalNum, int32_t* currentIndex);
  // "online" and "bindStatus", "appServerUrl" and "isSameRegion" when their
  // outputs are given; the OR of the reads made.
  int OnGetDeviceStatus(int32_t commId, int32_t* online, int32_t* bindStatus, char* appServerUrl, size_t urlCap,
                        int32_t* isSameRegion);
  // Per entry its "error_code" into codes[i] and, when that is 0, its
  // "offlineTime" into times[i], and its "deviceId" into ids[i] when ids is
  // given; the OR of the reads made.
  int OnGetLastOfflineTimeByDeviceList(int32_t commId, int32_t* codes, char (*times)[CLOUD_OFFLINE_TIME_LEN],
                                       int32_t capacity, int32_t* count, char (*ids)[CLOUD_OFFLINE_TIME_LEN] = nullptr);
  // -1 for a null buffer, else the read's code.
  int OnGetQRCodeByDeviceId(int32_t commId, char* qrCode, size_t cap);
  // Entry `index` of "statusList": errorCode and deviceId; when the code is 0
  // also isSupport, storageVersion (when supported) and reportTime (a decimal
  // text). The OR of the reads of errorCode, deviceId and isSupport; -1 for a null
  // isSupport or errorCode.
  int OnCheckStorageSupport(char* deviceId, size_t deviceIdCap, int32_t* isSupport, char* storageVersion,
                            size_t versionCap, int64_t* reportTime, int32_t* errorCode, int32_t index, int32_t commId);
  // Entry `index` of the plug-in "list": the twelve texts; the installed form
  // adds property and canUpdate, the store form goodIcoUrl and excellentImgUrl.
  // -1 for a null record.
  int OnGetInstalledPlugin(int32_t commId, int32_t index, CloudPluginInfo_s* plugin);
  int OnGetPluginEntry(int32_t commId, int32_t index, CloudPluginInfo_s* plugin);
  int OnGetStorePlugin(int32_t commId, int32_t index, CloudPluginInfo_s* plugin);
  int OnGetDevicePluginsNum(int32_t commId, CloudPluginCounts_s* counts);

  // Messages (hvwcommhlcloud_messages.cpp).
  // A push: its comm id, the time it was read, msgId, msgType, time, title,
  // content and the badge, then the members of its kind. The OR of the reads
  // that decide it; -1 for a null record.
  int OnGetPushMsg(int32_t commId, IPCAppPushMessage_s* msg, int32_t* badge);
  // The OR of the reads of each entry's msgId, msgType, title, content, time,
  // subType and actionType; -1 for a null array or count.
  int OnGetNotificationByPage(int32_t commId, IPCAppPushMessage_s* msgs, int32_t capacity, int32_t* count);
  // -1 for a null array or count.
  int OnFetchFeedback(int32_t commId, FeedbackMessage_s* msgs, int32_t capacity, int32_t* count);
  // The read's code; 0 for a null output.
  int OnCheckUnreadFeedback(int32_t commId, int32_t* unread);

  // Shares (hvwcommhlcloud_shares.cpp). Bar lists keep their first
  // SHARE_BAR_ITEMS_MAX pieces. List readers take SHARE_PAGE_MAX as capacity and
  // return -1 for a null array or count.
  int OnGetIntimateShareInfo(int32_t commId, CloudShareInfo_s* share);
  int OnGetIntimateShareListByDeviceForOwner(int32_t commId, CloudShareInfo_s* shares, int32_t capacity,
                                             int32_t* count);
  int OnGetIntimateShareListBySharerForOwner(int32_t commId, CloudShareInfo_s* shares, int32_t capacity,
                                             int32_t* count);
  int OnGetIntimateShareListForOwner(int32_t commId, CloudShareInfo_s* shares, int32_t capacity, int32_t* count);
  int OnGetIntimateShareListForSharer(int32_t commId, CloudShareInfo_s* shares, int32_t capacity, int32_t* count);
  // A social share; a reply without its password leaves the password empty, and
  // the underscore spellings of the relay members win over the others.
  int OnGetShareInfoSocialForApp(int32_t commId, CloudShareInfo_s* share);
  int OnGetShareInfoSocialListByPage(int32_t commId, CloudShareInfo_s* shares, int32_t capacity, int32_t* count);
  // -1 for a null buffer.
  int OnShareDeviceSocial(int32_t commId, char* shareId, size_t cap);
  // Entry `index` of "shareIdCheckResult", each member only when its output is
  // given; the OR of the reads made.
  int OnPassthroughForShare(int32_t commId, int32_t index, char* shareId, size_t shareIdCap, char* subDevice,
                            size_t subDeviceCap, int32_t* errorCode);
  int OnShareDeviceList(int32_t commId, ShareListResult_s* results, int32_t capacity, int32_t* count);

  // ---- helpers of the readers and the capability decoders (hvwcommhlcloud_json.cpp) ----
  // Splits "a|b||c" (up to 255 characters) at the bars, empty pieces dropped, into
  // the first outCap 256-byte strings of out; *count gets the number stored, never
  // more than outCap. 0, or -1 for null arguments. The inverse of JoinWithBar.
  static int SplitWithBar(char (*out)[COMMHL_JOIN_TEXT_LEN], int outCap, int* count, const char* text);
  // A member's number: a text is read as a whole decimal number (clamped to the
  // type's range; any other text gives 0), a JSON number by its value, true as 1;
  // null and other kinds give 0.
  static int32_t JsonToInt(const cJSON* item);
  static int64_t JsonToInt64(const cJSON* item);
  static double JsonToDouble(const cJSON* item);
  // The index of the first text of the null-terminated list equal to text, -1
  // when none is (or either is null).
  static int IndexOfString(const char* const* list, const char* text);
  // The index of the entry of the JSON array with the largest even (even set) or
  // odd (even clear) "versionCode" (missing counts as 0; the first of equal codes
  // wins); -1 for a null array or when no entry qualifies.
  static int FindAppVersionIndex(const cJSON* array, int even);

  // Forest walks, depth first, each node before its children. A value that is not
  // an array adds nothing. The list owns the nodes it is given.
  static void ParseProjectForest(HvArrayList<HvWVMSProjectForest_s>* nodes, const cJSON* array, int64_t parentId,
                                 ForestDeviceMap* devices, std::vector<ForestNvrEntry_s>* nvrs);
  static void ParseSiteForest(HvArrayList<HvWVMSProjectForest_s>* nodes, const cJSON* array, int64_t parentId,
                              ForestDeviceMap* devices);
  // The cameras of a node; a node id already in the map keeps its first entries.
  static void ParseForestDevices(const cJSON* array, int64_t nodeId, ForestDeviceMap* devices);
  static void ParseForestNvrs(const cJSON* array, std::vector<ForestNvrEntry_s>* nvrs);

  // ---- the VMS tasks' names of requests and readers above. The task family
  // names these operations differently from the request tables; each name is
  // the operation it forwards to, so both readers of the code find it.
  const char* GetServerHost() const { return GetServerUrl(); }
  int GetAlarmTypeList(const char* vmsId, msgq* queue) { return GetAlarmTypes(vmsId, queue); }
  int BatchDeleteAlarms(const char* vmsId, std::vector<int64_t> ids, msgq* queue) {
    return BatchDeleteAlarm(vmsId, std::move(ids), queue);
  }
  int BatchMarkAlarmsRead(const char* vmsId, std::vector<int64_t> ids, msgq* queue) {
    return MarkAlarmRead(vmsId, std::move(ids), queue);
  }
  // GET "/api/v1/vms/halvernIds" ("info"); its reply is not read.
  int GetMakerIds(msgq* queue) { return GetAccountIdsInfo(queue); }
  // The reset of a device's cloud password: always for the user "admin".
  int ResetDevicePassword(const char* vmsId, int64_t siteId, int64_t deviceId, const char* password, msgq* queue) {
    return ResetDeviceAccount(vmsId, siteId, deviceId, "admin", password, queue);
  }
  int OnGetTempKey(int32_t commId, std::string* key) { return OnGetTempkey(commId, key); }
  int OnGetRealtimeAlarmList(int32_t commId, HvArrayList<HvWAlarm_s>* alarms, const char* org) {
    return OnGetAlarmMessagesList(commId, alarms, org);
  }

 protected:
  // For the classes that are this API on an engine with another protocol word.
  HVWCOMMHLCLOUD(const CommConfig* schema, const char* host, int32_t port, uint32_t protocolWord);

 private:
  VmsRowDecoder* rowDecoder_ = nullptr;  // the caller's; see SetRowDecoder
  static void WalkForest(HvArrayList<HvWVMSProjectForest_s>* nodes, const cJSON* array, int64_t parentId,
                         ForestDeviceMap* devices, std::vector<ForestNvrEntry_s>* nvrs, bool site, int depth);
};
