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
#include <vector>

#include "cloudapi/cloudapi_records.h"
#include "cloudapi/share_records.h"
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
  // installer digest from "md5". -1 only for a null record.
  int OnGetNewestAppVersionWithPlatform(int32_t commId, AppVersionInfo_s* info);

  // ---- firmware list of a cloud device (hvwcommhlcloud_versions.cpp)
  // The comm id, or a negative setter code (device id 40 characters, firmware id
  // 1..32, hardware id 32).
  int GetFwList(const char* deviceId, const char* fwId, const char* hwId, msgq* queue);
  // The first "fwList" entry into *info; 0 and *info untouched when the list is
  // empty. Else the OR of the reads of fwType, fwVer, fwReleaseDate, fwId,
  // fwReleaseLog and spec. -1 for a null record.
  int OnGetFwList(int32_t commId, CloudFirmwareInfo_s* info);

  // ---- plain results of VMS operations (hvwcommhlcloud_results.cpp)
  // Each reads "message" and "errorCode" into *result; when either read fails it
  // logs one line naming the organisation (and the id) and returns the OR of the
  // two reads, else 0. -1 for a null result.
  int OnAddFavorites(int32_t commId, VmsResultMessage_s* result, const char* org);
  int OnAddView(int32_t commId, VmsResultMessage_s* result, const char* org);
  int OnBatchDeleteAlarm(int32_t commId, VmsResultMessage_s* result, const char* org);
  int OnMarkAlarmRead(int32_t commId, VmsResultMessage_s* result, const char* org);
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

  // ---- account, service-address, binding and configuration requests
  // (hvwcommhlcloud_account.cpp). Builders return the comm id, or a negative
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
  int BindDeviceByQRCode(const char* qrCode, const char* localUserName, const char* localPassword,
                         int withPassword, msgq* queue);
  // The bound device's id; -1 for a null buffer, else the read's code.
  int OnBindDeviceByQRCode(int32_t commId, char* deviceId, size_t cap);
  // "getMultiVersionConfig" with the program's identity and the kind, name and
  // version of each configuration held.
  int GetMultiVersionConfig(const char* appType, const char* os, int32_t version, const char* cloudUserName,
                            const MultiVersionConfig_s* current, int32_t count, msgq* queue);
  // The "configs" entries, at most cap of them, into entries; *count gets the
  // number the reply holds. The OR of the reads (0 without entries).
  int OnGetMultiVersionConfig(int32_t commId, int32_t* count, MultiVersionConfig_s* entries, int32_t cap);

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
  // "offlineTime" into times[i]; the OR of the reads made.
  int OnGetLastOfflineTimeByDeviceList(int32_t commId, int32_t* codes, char (*times)[CLOUD_OFFLINE_TIME_LEN],
                                       int32_t capacity, int32_t* count);
  // -1 for a null buffer, else the read's code.
  int OnGetQRCodeByDeviceId(int32_t commId, char* qrCode, size_t cap);
  // Entry `index` of "statusList": errorCode and deviceId; when the code is 0
  // also isSupport, storageVersion (when supported) and reportTime (a decimal
  // text). The OR of the reads of errorCode, deviceId and isSupport; -1 for a null
  // isSupport or errorCode.
  int OnCheckStorageSupport(char* deviceId, size_t deviceIdCap, int32_t* isSupport, char* storageVersion,
                            size_t versionCap, int64_t* reportTime, int32_t* errorCode, int32_t index,
                            int32_t commId);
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

 protected:
  // For the classes that are this API on an engine with another protocol word.
  HVWCOMMHLCLOUD(const CommConfig* schema, const char* host, int32_t port, uint32_t protocolWord);

 private:
  static void WalkForest(HvArrayList<HvWVMSProjectForest_s>* nodes, const cJSON* array, int64_t parentId,
                         ForestDeviceMap* devices, std::vector<ForestNvrEntry_s>* nvrs, bool site, int depth);
};
