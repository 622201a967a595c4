// The engine's face of request building (CommRequestBuilder): the create step
// of a request and the building calls tests and the push link use. Runs on the
// comm executor thread under the engine lock. Lock order: engine lock, then the
// pool's or a value store's lock.
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_value_check.h"

#include "comm/comm_executor.h"

CommRequestSession HVWCOMMUNICATION::Session() const {
  CommRequestSession s;
  s.host = host_;
  s.port = port_;
  s.clientExtra = clientExtra_;
  s.feedbackHost = feedbackHost_;
  s.feedbackPort = feedbackPort_;
  s.preReleaseHost = preReleaseHost_;
  s.preReleasePort = preReleasePort_;
  s.token = token_;
  s.csrfToken = csrfToken_;
  s.bizToken = bizToken_;
  s.localToken = localToken_;
  s.extraQuery = extraQuery_;
  return s;
}

int HVWCOMMUNICATION::GetValue(int32_t commId, const CommValueTag& tag, cJSON* target) {
  return builder_.WriteValue(commId, tag, target);
}

int HVWCOMMUNICATION::CreateJSONRoot(cJSON** root, CommMethod* m) { return builder_.CreateRoot(root, m, Session()); }

int HVWCOMMUNICATION::Create_JSON(CommMethod* m) { return builder_.CreateText(m, Session()); }

int HVWCOMMUNICATION::Create_JSON(std::string* text, CommMethod* m) {
  if (text == nullptr) return -1;
  return builder_.BuildText(m, Session(), text);
}

int HVWCOMMUNICATION::BuildQueryString(CommMethod* m, std::string* out) { return builder_.AppendQuery(m, out); }

int HVWCOMMUNICATION::MethodExecuteCreate(CommMethod* m) {
  if (IsStreamTransport()) return StreamCreate(m);
  if ((protocol_ & (HVWCOMM_PROTOCOL_HTTP | HVWCOMM_PROTOCOL_HTTPS)) == 0 || clientPool_ == nullptr) {
    FinishLocked(m, HV_COMM_NETWORK, 0);
    return HVWCOMM_EXECUTE_STATE_DONE;
  }
  comm_method_set_status(m, HVWCOMM_METHOD_STATUS_EXECUTING);
  if (m->client == nullptr) m->client = clientPool_->GetAvaliableClient();
  if (m->client == nullptr) {
    // No free client: the request waits for one.
    comm_method_set_status(m, HVWCOMM_METHOD_STATUS_SUBMITTED);
    return HVWCOMM_EXECUTE_STATE_CREATE;
  }
  int change = COMM_SESSION_KEEP;
  int code = builder_.PrepareHttp(m, m->client, Session(), clientPool_->IsKeepAlive() != 0, &change);
  if ((change & COMM_SESSION_CLEAR_TOKEN) != 0) ClearToken();
  if ((change & COMM_SESSION_CLEAR_CSRF) != 0) csrfToken_[0] = '\0';
  if (code == HV_COMM_OK) code = builder_.SendHttp(m, m->client, Session());
  if (code != HV_COMM_OK) {
    FinishLocked(m, code, 0);
    return HVWCOMM_EXECUTE_STATE_DONE;
  }
  return HVWCOMM_EXECUTE_STATE_RECEIVE;
}
