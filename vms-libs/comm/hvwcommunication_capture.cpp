// The engine's face of reply capture (CommReplyCapture): values of a parsed
// reply go into the reply store under the request's comm id.
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_value_check.h"

int HVWCOMMUNICATION::StoreReplyGroup(int32_t commId, const char* group, const char* comm, const cJSON* node) {
  return capture_.StoreGroup(commId, group, comm, node);
}

int HVWCOMMUNICATION::StoreReplyNode(int32_t commId, CommValueTag tag, const cJSON* member) {
  return capture_.StoreNode(commId, tag, member);
}

int HVWCOMMUNICATION::StoreReplyValue(int32_t commId, const CommValueTag& tag, const cJSON* member) {
  return capture_.StoreValue(commId, tag, member);
}
