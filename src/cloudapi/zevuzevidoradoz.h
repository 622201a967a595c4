// ZEVUZEVIDORADOZ: the request API of the cloud's log server, used by the
// playback-connection log service: the codec facts recommended for this client
// ("/queryMobileInfo"), the event kinds the server wants ("/querySwitch", with
// "X-Token: <token>;tokenType=appToken") and the activity events ("/stat", the
// same header). One engine (protocol 0x40008: HTTPS pool, log-server paths)
// bound to the log schema. Builders and readers run on the caller's thread; the
// object owns its engine, not the schema.
#pragma once
#include <cstdint>

#include "cloudapi/log_service_records.h"
#include "comm/comm_protocol.h"
#include "comm/hvwcommhl.h"

struct msgq;

constexpr uint32_t kLogServerProtocolWord = HVWCOMM_PROTOCOL_HTTPS | HVWCOMM_PROTOCOL_BUSINESS_LOG;

namespace cloudapi {
// The log schema: "activity_event", "query_switch", "query_mobileInfo".
int LoadLogServerSchema(CommConfig* schema);
}  // namespace cloudapi

class ZEVUZEVIDORADOZ : public HVWCOMMHL {
 public:
  ZEVUZEVIDORADOZ(const CommConfig* schema, const char* host, int32_t port);
  ~ZEVUZEVIDORADOZ() override = default;

  // Each returns the comm id, or the first refusal's code (nothing sent).
  int QueryMobileInfo(const char* deviceModel, const char* systemVersion, const char* buildNumber, msgq* queue);
  int QuerySwitch(msgq* queue);
  // The activity and its stored event (times relative to the activity's start,
  // 0 before it); the client facts and the activity's texts and devices only
  // while its first-send flag is set.
  int SendActivityEvent(const char* version, const char* clientType, const char* networkType,
                        const LogClientInfo& client, const IPCAPPLOGSERVICEACTIVITY& activity, msgq* queue);

  // The "switch" entries of known types into *switches; -1 for null, else 0.
  int OnQuerySwitch(int32_t commId, LogServiceSwitches* switches);
  // The gain (180 when the reply has none) and each codec entry, marked read
  // when its five values all came; -1 for null, else the OR of the reads.
  int OnQueryMobileInfo(int32_t commId, LogMobileInfo* info);
};
