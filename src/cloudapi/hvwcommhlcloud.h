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
#include "net/hvwcommhl.h"
#include "util/hv_array_list.h"

struct cJSON;

typedef std::map<int64_t, std::vector<ForestIpcEntry_s>> ForestDeviceMap;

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
