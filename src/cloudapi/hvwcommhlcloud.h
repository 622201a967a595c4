// HVWCOMMHLCLOUD: the request API of the cloud account service and of the VMS
// service reached through the cloud. One engine (protocol 0x40004: HTTPS pool,
// cloud URL and token rules) bound to the cloud account schema, one host and port.
// Builders and readers run on the caller's thread; the engine locks its own queue
// and value store. The object owns its engine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "cloudapi/cloudapi_records.h"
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

  int Reinit(const CommConfig* schema, const char* host, int32_t port);
  // Points later requests at another host (pooled connections are dropped).
  int SetServerUrl(const char* url);
  const char* GetServerUrl() const { return GetIPDomain(); }
  // Login flag 0 and no token.
  int ClearLogin();
  int Noop() { return 0; }

  // Splits "a|b||c" at the bars (empty pieces dropped) into 256-byte strings;
  // *count gets the number of pieces. outCap bounds what is written. 0, or -1 for
  // null arguments.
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
  // The flat reply fields into *info; -1 only for a null record.
  int OnGetNewestAppVersion(int32_t commId, AppVersionInfo_s* info);

  // ---- firmware list of a cloud device (hvwcommhlcloud_versions.cpp)
  // The comm id, or a negative setter code (device id 40 characters, firmware id
  // 1..32, hardware id 32).
  int GetFwList(const char* deviceId, const char* fwId, const char* hwId, msgq* queue);
  // *supported = 1 when the first firmware entry's feature text (JSON) has
  // "cloudStorage" true, else 0. 0, or -1 for a null out.
  int OnGetFwList(int32_t commId, int32_t* supported);

  // ---- account, service-address, binding and configuration requests
  // (hvwcommhlcloud_account.cpp). Builders return the comm id, or a negative
  // setter code when a value is outside the schema; nothing is sent then.
  static constexpr int32_t kAccountTimeoutMs = 5000;
  static constexpr int32_t kServicePortTls = 443;
  static constexpr int32_t kServicePortPush = 50553;
  static constexpr int32_t kServicePortWifi = 8085;
  // "requestUrl" with "type" "all".
  int GetServiceUrls(msgq* queue);
  // The service addresses into *urls: the nine plain ones where the reply has
  // them (others keep their text); the five endpoints split into host and port
  // (the service's default port when the address names none), or defaultHost
  // with the default port when the reply lacks the address. -1 for a null record.
  int OnGetServiceUrls(int32_t commId, IPCServiceUrls_s* urls, const char* defaultHost);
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
  // The "configs" entries, at most cap of them, into entries; an entry whose url
  // or md5 does not fit its field is refused (left out, logged). *count gets the
  // entries written plus those the reply holds beyond cap. The OR of the reads
  // (0 without entries).
  int OnGetMultiVersionConfig(int32_t commId, int32_t* count, MultiVersionConfig_s* entries, int32_t cap);

  static int SplitWithBar(char (*out)[COMMHL_JOIN_TEXT_LEN], int outCap, int* count, const char* text);

  // Forest walks, depth first, each node before its children. A value that is not
  // an array adds nothing. The list owns the nodes it is given.
  static void ParseProjectForest(HvArrayList<HvWVMSProjectForest_s>* nodes, const cJSON* array, int64_t parentId,
                                 ForestDeviceMap* devices, std::vector<ForestNvrEntry_s>* nvrs);
  static void ParseSiteForest(HvArrayList<HvWVMSProjectForest_s>* nodes, const cJSON* array, int64_t parentId,
                              ForestDeviceMap* devices);
  // The cameras of a node; a node id already in the map keeps its first entries.
  static void ParseForestDevices(const cJSON* array, int64_t nodeId, ForestDeviceMap* devices);
  static void ParseForestNvrs(const cJSON* array, std::vector<ForestNvrEntry_s>* nvrs);

 private:
  static void WalkForest(HvArrayList<HvWVMSProjectForest_s>* nodes, const cJSON* array, int64_t parentId,
                         ForestDeviceMap* devices, std::vector<ForestNvrEntry_s>* nvrs, bool site, int depth);
};
