// Inner requests of the request engine: requests that another engine's request
// carries, built from this engine's schema and values but never queued here.
// Thread-safety: as ParseMethod and Create_JSON (the value store locks inside).
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_method.h"

CommMethod* HVWCOMMUNICATION::BuildInnerRequest(int32_t methodType, const char* tmpl, const char* comm,
                                                int32_t timeoutMs, msgq* queue, int32_t commId, CommMethod* carried,
                                                std::string* json) {
  if (json == nullptr) return nullptr;
  CommMethod* m = comm_method_new();
  if (m == nullptr) return nullptr;
  m->iType = HVWCOMM_METHOD_TYPE_COMMAND;
  m->iMethodType = methodType;
  m->timeoutMs = timeoutMs;
  m->outQueue = queue;
  m->commId = commId >= 0 ? commId : NewCommID();
  m->nestedRequest = carried;
  json->clear();
  if (ParseMethod(m, tmpl, comm) != 0 || Create_JSON(json, m) != 0) {
    DropInnerRequest(m);
    return nullptr;
  }
  return m;
}

int32_t HVWCOMMUNICATION::InnerRequestCommId(const CommMethod* inner) { return inner != nullptr ? inner->commId : -1; }

void HVWCOMMUNICATION::DropInnerRequest(CommMethod* inner) {
  if (inner == nullptr) return;
  inner->nestedRequest = nullptr;
  comm_method_delete(inner);
}
