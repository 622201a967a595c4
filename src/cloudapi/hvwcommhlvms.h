// HVWCOMMHLVMS: the cloud request API (every builder and reader of
// HVWCOMMHLCLOUD) on an engine of its own (protocol 0x40800: HTTPS pool,
// VMS-style "path/comm" URLs with a Referer, cookie and CSRF session), plus the
// local back end's utility interface (device-search range, notices to the web
// front end) and a reader of app-version lists that takes the last entry in place
// of the cloud class's. Builders and readers run on the caller's thread; the
// object owns its engine and keeps no other state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cloudapi/cloudapi_records.h"
#include "cloudapi/hvwcommhlcloud.h"

struct msgq;

constexpr uint32_t kVmsProtocolWord = HVWCOMM_PROTOCOL_HTTPS | HVWCOMM_PROTOCOL_BUSINESS_VMS;

class HVWCOMMHLVMS : public HVWCOMMHLCLOUD {
 public:
  static constexpr int32_t kGetDiscoverTimeoutMs = 60000;
  static constexpr int32_t kUtilityTimeoutMs = 5000;

  HVWCOMMHLVMS(const CommConfig* schema, const char* host, const char* ipOrDomain, int32_t port);
  ~HVWCOMMHLVMS() override = default;

  // Each returns the comm id, or a negative code (-7 empty VMS id, -2 a VMS id that
  // is not 32 hexadecimal digits, a setter's code, or the submit's).
  int GetDiscoverConfig(const char* vmsId, msgq* queue);
  int SetDiscoverConfig(const char* vmsId, uint8_t isDefault, std::vector<int64_t> starts, std::vector<int64_t> ends,
                        msgq* queue);
  int MessageForward(const char* vmsId, uint8_t openModal, std::string messageTo, std::string messageType, msgq* queue);

  // Readers, called with the comm id of a finished request.
  int OnGetDiscoverConfig(int32_t commId, IPCAppNetworkConfig_s* config);
  // Copies the reply's errorCode into *state when the reply holds one and returns
  // 0; returns -1 (and leaves *state) when it holds none, so a lost reply is never
  // taken for a stored setting.
  int OnSetDiscoverConfig(int32_t commId, int32_t* state);
  int OnMessageForward(int32_t commId);
  int OnGetAppVersionsLast(int32_t commId, AppVersionInfo_s* info);
  // This class reads app-version lists only with OnGetAppVersionsLast.
  int OnGetAppVersions(int32_t commId, AppVersionInfo_s* info) = delete;
};
