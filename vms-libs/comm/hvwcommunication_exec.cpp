// Method execution: the executor pass over one engine, the receive and parse
// steps, what the engine learns from replies, finishing and result messages.
// Every step runs on the comm executor thread under the engine lock, so a cancel
// or a host change from a caller thread never meets a request mid-step.
// Lock order: engine lock, then a nested engine's lock, then value-store, pool,
// schema-message and message-queue locks.
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_value_check.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "comm/internal/comm_execute_state.h"
#include "comm/comm_executor.h"
#include "comm/hv_json.h"
#include "net/http_client.h"
#include "net/tcp_client.h"
#include "net/tls_client.h"
#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/log_redact.h"
#include "util/msgq.h"
#include "util/num_parse.h"

namespace {

constexpr int kHdrSetCookie = 36;
constexpr int kClientCertificateRejected = -32;

bool Same(const char* a, const char* b) { return a != nullptr && b != nullptr && strcmp(a, b) == 0; }
bool Contains(const char* text, const char* word) { return text != nullptr && strstr(text, word) != nullptr; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// "*.example.com" matches names ending in ".example.com"; anything else must be
// equal. The catch-all "*" matches nothing here.
bool RegionHostAllowed(const std::vector<std::string>& patterns, const std::string& host) {
  for (const std::string& p : patterns) {
    if (p.size() > 2 && p[0] == '*' && p[1] == '.') {
      std::string tail = p.substr(1);
      if (host.size() > tail.size() && EqualNoCase(host.substr(host.size() - tail.size()), tail)) return true;
    } else if (p != "*" && EqualNoCase(p, host)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- set-up pieces ----

int HVWCOMMUNICATION::ConnectivityChanged() {
  if (clientPool_ == nullptr) return 0;
  SemGuard guard(&lock_);
  clientPool_->ConnectivityChanged();
  return 0;
}

int HVWCOMMUNICATION::AddRegionPattern(const char* pattern) {
  if (pattern == nullptr || pattern[0] == '\0' || strcmp(pattern, "*") == 0) return -1;
  SemGuard guard(&lock_);
  regionPatterns_.emplace_back(pattern);
  return 0;
}

namespace {

// A host too long for the field is refused whole rather than cut to another name.
template <size_t N>
int SetEndpoint(char (&field)[N], int32_t* portField, const char* host, int32_t port) {
  if (str_copy_field(field, host != nullptr ? host : "") != 0) {
    field[0] = '\0';
    return -1;
  }
  *portField = port > 0 ? port : 443;
  return 0;
}

}  // namespace

int HVWCOMMUNICATION::SetFeedbackEndpoint(const char* host, int32_t port) {
  SemGuard guard(&lock_);
  return SetEndpoint(feedbackHost_, &feedbackPort_, host, port);
}

int HVWCOMMUNICATION::SetPreReleaseEndpoint(const char* host, int32_t port) {
  SemGuard guard(&lock_);
  return SetEndpoint(preReleaseHost_, &preReleasePort_, host, port);
}

void HVWCOMMUNICATION::NotifySubmitted() {
  HVWCOMMEXECUTOR* ex = executor_.load(std::memory_order_acquire);
  if (ex != nullptr) ex->Kick();
}

// ---- the executor pass ----

int HVWCOMMUNICATION::ExecuteMethods() { return ExecuteMethods(plat::wall_epoch_ms() / 1000); }

int HVWCOMMUNICATION::ExecuteMethods(int64_t nowS) {
  SweepIfDue(nowS);
  // An engine with no request and no transfer costs two loads per pass.
  int32_t pending = pendingWork_.load(std::memory_order_acquire);
  if (pending == 0 && mediaActive_.load(std::memory_order_acquire) == 0) return 0;
  ExecutePass(pending);
  // The results of the pass, together, with no engine lock held.
  if (!heldPosts_.empty()) PostHeldResults();
  return 0;
}

void HVWCOMMUNICATION::ExecutePass(int32_t pending) {
  if (serial_) {
    CommMethod* current = nullptr;
    {
      SemGuard guard(&lock_);
      FreeHeldSlotsLocked();  // what the last pass ended is free to submissions now
      current = currentRequest_;
    }
    if (current == nullptr && pending > 0) {
      current = GetSubmittedMethod();
      SemGuard guard(&lock_);
      currentRequest_ = current;
    }
    {
      SemGuard guard(&lock_);
      CommMethod* m = currentRequest_;
      if (m != nullptr && comm_method_id(m) > 0 && !m->notification) {
        StepHoldingPosts(m);
        if (m->iExecuteState == HVWCOMM_EXECUTE_STATE_DONE) currentRequest_ = nullptr;
      } else if (m != nullptr && comm_method_id(m) <= 0) {
        currentRequest_ = nullptr;
      }
    }
    ReceiveMedia();
    {
      // A reply may have started a transfer, or the step above ended one.
      SemGuard guard(&lock_);
      mediaActive_.store(media_.State() == CommMediaLink::kReceiving ? 1 : 0, std::memory_order_release);
    }
    return;
  }

  // The lock is held for the whole pass over the slots (a submission takes only
  // the queue lock, so it never waits for the pass). An idle engine's held slots
  // are freed by the next submission instead.
  SemGuard guard(&lock_);
  FreeHeldSlotsLocked();  // what the last pass ended is free to submissions now
  // Slots past the last pending request are not visited (a request submitted
  // meanwhile wakes the executor for the next pass).
  int32_t left = pending;
  for (MethodQueueBlock* b = queue_; b != nullptr; b = b->next) {
    for (CommMethod& slot : b->methods) {
      if (left <= 0) return;
      CommMethod* m = &slot;
      if (comm_method_id(m) <= 0) continue;
      --left;
      const int32_t status = comm_method_status(m);
      if (status != HVWCOMM_METHOD_STATUS_SUBMITTED && status != HVWCOMM_METHOD_STATUS_EXECUTING) continue;
      if (m->notification) {
        if (status == HVWCOMM_METHOD_STATUS_SUBMITTED && currentRequest_ == nullptr) currentRequest_ = m;
        continue;
      }
      if (status == HVWCOMM_METHOD_STATUS_SUBMITTED) {
        // Stream transports carry one request at a time; HTTP ones need a free client.
        bool free =
            IsStreamTransport() ? !StreamBusyLocked() : (clientPool_ != nullptr && clientPool_->HasAvaliableClient());
        if (!free) continue;
        SetExecuteState(m, HVWCOMM_EXECUTE_STATE_CREATE);
      } else if (status != HVWCOMM_METHOD_STATUS_EXECUTING) {
        continue;
      }
      StepHoldingPosts(m);
    }
  }
}

// One step of m under the engine lock (the caller holds it) with its result
// posts held back.
void HVWCOMMUNICATION::StepHoldingPosts(CommMethod* m) {
  holdPosts_ = true;
  StepLocked(m);
  holdPosts_ = false;
}

void HVWCOMMUNICATION::StepLocked(CommMethod* m) {
  // A step that moved the request on is followed at once by the next one (the
  // request handed to its client is also sent, a complete reply also parsed), so
  // a request costs as few 1 ms polling turns as the network allows.
  const int32_t id = comm_method_id(m);
  for (int i = 0; i < 4; ++i) {
    int before = m->iExecuteState;
    int after = MethodExecuteStateMachine(m);
    if (after == before || after == HVWCOMM_EXECUTE_STATE_DONE || comm_method_id(m) != id) break;
  }
}

int HVWCOMMUNICATION::MethodExecuteStateMachine(CommMethod* m) {
  switch (m->iExecuteState) {
    case HVWCOMM_EXECUTE_STATE_CREATE:
      SetExecuteState(m, MethodExecuteCreate(m));
      break;
    case HVWCOMM_EXECUTE_STATE_SEND:
      SetExecuteState(m, MethodExecuteSend(m));
      break;
    case HVWCOMM_EXECUTE_STATE_RECEIVE:
      SetExecuteState(m, MethodExecuteRecv(m));
      break;
    case HVWCOMM_EXECUTE_STATE_PARSE:
      SetExecuteState(m, MethodExecuteParse(m));
      break;
    default:
      break;
  }
  return m->iExecuteState;
}

// ---- receive ----

void HVWCOMMUNICATION::RecordPeerLocked(CommMethod* m) {
  if (m->client != nullptr) m->client->GetPeerAddress(m->peerAddress, sizeof m->peerAddress);
  results_.RecordPeer(m->commId, m->peerAddress);
}

void HVWCOMMUNICATION::RecordSuccessLocked(int32_t commId, int32_t commIdx) {
  if (schema_ == nullptr || schema_->GetSuccessMessage(commIdx, nullptr, 0) != 0) return;
  results_.RecordSuccess(commId, commIdx);
}

namespace {

// The device's verdict for credentials it does not accept ("Failed to verify").
constexpr int32_t kDigestLoginRefused = -40401;

bool ReplyIsJsonObject(const char* text) {
  cJSON* root = hv_json_parse(text);
  const bool object = root != nullptr && cJSON_IsObject(root);
  cJSON_Delete(root);
  return object;
}

}  // namespace

int HVWCOMMUNICATION::MethodExecuteRecv(CommMethod* m) {
  void* self = static_cast<void*>(this);
  if (IsStreamTransport()) return StreamRecv(m);
  HV_HTTPCLIENT* client = m->client;
  if (client == nullptr) {
    FinishLocked(m, HV_COMM_NETWORK, 0);
    return HVWCOMM_EXECUTE_STATE_DONE;
  }
  int rc = client->Execute(nullptr, 0, nullptr);
  if (rc == HV_HTTPCLIENT::kAuthRequired && userName_[0] != '\0') {
    // A device asks for Digest: answer once with the engine's credentials.
    if (client->RetryWithDigest(userName_, password_) == 0) return HVWCOMM_EXECUTE_STATE_RECEIVE;
  }
  if (rc == HV_HTTPCLIENT::kAuthFailed && !ReplyIsJsonObject(client->GetResponse(0))) {
    // The device refused the Digest answer and said nothing more: a refused
    // login (its verdict "Failed to verify"), never a network failure.
    RecordPeerLocked(m);
    client->CloseConnection();
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): hvwcomm digest login refused\n", self);
    FinishLocked(m, HV_COMM_OK, kDigestLoginRefused);
    return HVWCOMM_EXECUTE_STATE_DONE;
  }
  if (rc == 0 || rc == HV_HTTPCLIENT::kAuthRequired || rc == HV_HTTPCLIENT::kAuthFailed) {
    // A 401 is a complete reply whose body carries the server's verdict.
    RecordPeerLocked(m);
    if (rc != 0) client->CloseConnection();
    if (m->iType == HVWCOMM_METHOD_TYPE_DOWNLOAD || m->iType == HVWCOMM_METHOD_TYPE_UPLOAD) {
      FinishLocked(m, HV_COMM_TRANSFER_DONE, 0);
      return HVWCOMM_EXECUTE_STATE_DONE;
    }
    m->response = client->GetResponse(0);
    return HVWCOMM_EXECUTE_STATE_PARSE;
  }
  if (rc == HV_NET_IN_PROGRESS || rc > 0) return HVWCOMM_EXECUTE_STATE_RECEIVE;
  RecordPeerLocked(m);
  client->CloseConnection();
  if (rc == kClientCertificateRejected || rc == kTlsCertificateError) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): hvwcomm socket execute certificate invlaid\n", self);
    FinishLocked(m, HV_COMM_CERTIFICATE, 0);
    return HVWCOMM_EXECUTE_STATE_DONE;
  }
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): hvwcomm socket execute status = [%d]\n", self, rc);
  char uri[sizeof m->uri + 64] = "";
  if (m->iType != HVWCOMM_METHOD_TYPE_COMMAND) log_redact(m->uri, uri, sizeof uri);
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
               "(0x%p): MethodExecuteRecv(): pCurMethod:\nCommID: %d\nIP: %s\nURI: %s\n", self, m->commId,
               m->peerAddress, uri);
  FinishLocked(m, rc == -2 ? HV_COMM_TIMEOUT : HV_COMM_NETWORK, 0);
  return HVWCOMM_EXECUTE_STATE_DONE;
}

// ---- parse ----

void HVWCOMMUNICATION::LogResponse(CommMethod* m, const char* text) {
  if (!LogOn(3)) return;
  size_t len = text != nullptr ? strlen(text) : 0;
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): [Response][%d]: %zu bytes\n", static_cast<void*>(this),
               m->commId, len);
  if (LogOn(kLogBodyMinLevel) && len > 0) {
    std::vector<char> masked(len + 64);
    log_redact(text, masked.data(), masked.size());
    hvwlog_print(HVLOG_MODULE_ENGINE, kLogBodyMinLevel, "(0x%p): [Response][%d]:\n%s\n", static_cast<void*>(this),
                 m->commId, masked.data());
  }
}

void HVWCOMMUNICATION::ReleaseReply() { capture_.Release(); }

int HVWCOMMUNICATION::MethodExecuteParse(CommMethod* m) {
  void* self = static_cast<void*>(this);
  LogResponse(m, m->response);
  int rc = ParseResponse(m->response, m);
  if (rc == COMM_PARSE_SEQUENCE_MISMATCH && (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_ENVELOPE) != 0) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
                 "(0x%p): State parse response error, the seq may not match, try to recvive again\n", self);
    ReleaseReply();
    return HVWCOMM_EXECUTE_STATE_RECEIVE;
  }
  if (rc != 0) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): State parse response error\n", self);
    ReleaseReply();
    FinishLocked(m, HV_COMM_PARSE, 0);
    return HVWCOMM_EXECUTE_STATE_DONE;
  }
  if (m->rval == 0)
    for (int i = 0; i < m->iRequestCommNum; ++i) RecordSuccessLocked(m->commId, m->comms[i]);
  if (m->rval == -2500 || m->rval == -20651) {
    loginFlag_ = 0;
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): rval is unauth, clear token\n", self);
    PostResult(-1, nullptr, HV_COMM_OK, -2500);
  }
  int state = PostProcessResponse(m);
  ReleaseReply();
  if (state == HVWCOMM_EXECUTE_STATE_DONE) return state;
  FinishLocked(m, HV_COMM_OK, m->rval);
  return HVWCOMM_EXECUTE_STATE_DONE;
}

int HVWCOMMUNICATION::ParseResponse(const char* text, CommMethod* m) {
  bool loginFailed = false;
  int rc = capture_.Parse(text, m, &loginFailed);
  if (loginFailed) {
    const cJSON* data = hv_json_get(capture_.Root(), "data");
    if (const cJSON* v = hv_json_get(data, "code")) loginFailCode_ = hv_json_int32(v);
    if (const cJSON* v = hv_json_get(data, "time")) loginFailTime_ = hv_json_int32(v);
    if (const cJSON* v = hv_json_get(data, "max_time")) loginFailMaxTime_ = hv_json_int32(v);
  }
  return rc;
}

// ---- what the engine learns from replies ----

int HVWCOMMUNICATION::ApplyRegionUrl(const char* url) {
  void* self = static_cast<void*>(this);
  std::string rest = url;
  size_t scheme = rest.find("://");
  if (scheme != std::string::npos) rest = rest.substr(scheme + 3);
  size_t end = rest.find_first_of("/?#");
  if (end != std::string::npos) rest = rest.substr(0, end);
  std::string host = rest;
  int32_t port = port_;
  size_t colon = rest.rfind(':');
  if (colon != std::string::npos) {
    host = rest.substr(0, colon);
    std::string digits = rest.substr(colon + 1);
    if (num_parse_i32_text(digits.c_str(), 0, 65535, &port) != NUM_PARSE_OK) host.clear();
  }
  bool wellFormed =
      !host.empty() && host.size() < COMM_TEXT_LEN &&
      host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") == std::string::npos &&
      port > 0 && port <= 65535;
  if (!wellFormed || !RegionHostAllowed(regionPatterns_, host)) {
    // The session (cookie, CSRF token) must not follow a server to a host we
    // were not configured to trust.
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): region host refused, not a configured pattern\n", self);
    return -1;
  }
  str_copy_field(host_, host.c_str());
  port_ = port;
  if (clientPool_ != nullptr) clientPool_->ConnectivityChanged();
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): region host set, [%s]\n", self, host_);
  return 0;
}

int HVWCOMMUNICATION::PostProcessResponse(CommMethod* m) {
  void* self = static_cast<void*>(this);
  const cJSON* root = capture_.Root();
  for (int i = 0; i < m->iRequestCommNum; ++i) {
    const char* comm = schema_->GetCommName(m->comms[i]);
    if (comm == nullptr) continue;
    if (Same(comm, "startsession") && m->rval == 0) {
      SetNumericToken(hv_json_int32(hv_json_get(root, "param")));
    } else if (Same(comm, "startdialog") && m->rval == 0) {
      const cJSON* t = hv_json_get(root, "token");
      if (cJSON_IsString(t)) str_copy_field(token_, t->valuestring);
    } else if (Same(comm, "user_management") && m->rval == 0) {
      const CommKeyList* list = m->KeyListOf(i);
      int gi = schema_->GetGroupIndex("change_user_info", m->comms[i]);
      for (int e = 0; list != nullptr && gi >= 0 && e < list->count; ++e) {
        if (list->firstSub[e] != COMM_KEYLIST_PLAIN_KEY && list->keyOrGroup[e] == gi) {
          ClearToken();
          hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): change_user_info, clear token\n", self);
          break;
        }
      }
    } else if (Same(comm, "login")) {
      if (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_CLOUD) {
        const cJSON* t = hv_json_get(root, "token");
        if (t == nullptr) t = hv_json_get(hv_json_get(root, "result"), "token");
        str_copy_field(token_, cJSON_IsString(t) ? t->valuestring : "");
        if (m->rval == 0) {
          loginFlag_ = 1;
        } else {
          ClearToken();
          hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): login error, clear token\n", self);
        }
      } else if (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_SLP) {
        if (m->rval == 0) {
          loginFlag_ = 1;
          const cJSON* stok = hv_json_get(root, "stok");
          if (stok == nullptr) stok = hv_json_get(hv_json_get(root, "null"), "stok");
          if (cJSON_IsString(stok)) str_copy_field(token_, stok->valuestring);
        } else {
          loginFlag_ = 0;
        }
      } else if (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_VMS) {
        if (m->rval == 0) {
          loginFlag_ = 1;
          char cookie[kHttpValueSize] = "";
          if (m->client != nullptr) m->client->GetResponseHeader(kHdrSetCookie, cookie, sizeof cookie);
          if (char* semi = strchr(cookie, ';')) *semi = '\0';
          str_copy_field(token_, cookie);
          const cJSON* result = hv_json_get(root, "result");
          const cJSON* csrf = hv_json_get(result, "csrfToken");
          if (cJSON_IsString(csrf)) str_copy_field(csrfToken_, csrf->valuestring);
          const cJSON* region = hv_json_get(result, "regionUrl");
          if (cJSON_IsString(region) && ApplyRegionUrl(region->valuestring) == 0)
            regionFlag_ = 0;
          else
            regionFlag_ = 1;
          const cJSON* type = hv_json_get(result, "type");
          pathMode_ = (cJSON_IsString(type) && strcmp(type->valuestring, "HEMS") == 0) ? 1 : 0;
        } else {
          loginFlag_ = 0;
        }
      } else {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): unknow protocol for login, [0x%X]\n", self, protocol_);
      }
    } else if (Same(comm, "getmediadata") && m->rval == 0) {
      media_.Start(m->commId, m->outQueue, hv_json_int32(hv_json_get(root, "rem_size")), host_, port_,
                   defaultTimeoutMs_);
    } else if (Contains(comm, "passthrough")) {
      if (m->rval != 0) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): passthrough get responseData error\n", self);
        continue;
      }
      // The plain relay carries the device's reply as the text of "result"; the
      // share relay as "responseData" of its result, JSON or JSON text.
      const bool share = Same(comm, "passthroughForShare");
      const cJSON* result =
          share ? hv_json_get(hv_json_get(root, "result"), "responseData") : hv_json_get(root, "result");
      if (cJSON_IsString(result) || (share && cJSON_IsObject(result))) {
        if (m->nestedEngine == nullptr || m->nestedRequest == nullptr) {
          hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
                       "(0x%p): Method param is NULL, passthrough response parse error\n", self);
          continue;
        }
        HVWCOMMUNICATION* nested = m->nestedEngine;
        CommMethod* inner = m->nestedRequest;
        {
          SemGuard nestedGuard(&nested->lock_);
          const std::string reply = cJSON_IsString(result) ? std::string(result->valuestring) : hv_json_print(result);
          if (nested->ParseResponse(reply.c_str(), inner) == 0) nested->PostProcessResponse(inner);
          nested->ReleaseReply();
        }
        nested->PostResult(inner->commId, inner->outQueue, HV_COMM_OK, inner->rval);
        comm_method_delete(inner);
        m->nestedRequest = nullptr;
        ReleaseMethodLocked(m);
        return HVWCOMM_EXECUTE_STATE_DONE;
      }
      const cJSON* ec = hv_json_get(root, "errorCode");
      if (cJSON_IsNumber(ec)) {
        PostResult(m->commId, m->outQueue, HV_COMM_OK, hv_json_int32(ec));
        comm_method_delete(m->nestedRequest);
        m->nestedRequest = nullptr;
        ReleaseMethodLocked(m);
        return HVWCOMM_EXECUTE_STATE_DONE;
      }
    } else if (Contains(comm, "forward")) {
      // The channel's reply: the object under "content" (the same as JSON text
      // is taken too).
      const cJSON* content = hv_json_get(root, "content");
      if (m->rval != 0 || !(cJSON_IsString(content) || cJSON_IsObject(content))) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): forward get content error\n", self);
        continue;
      }
      if (m->nestedRequest == nullptr) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Method param is NULL, forward response parse error\n",
                     self);
        continue;
      }
      CommMethod* inner = m->nestedRequest;
      std::string text = cJSON_IsString(content) ? std::string(content->valuestring) : hv_json_print(content);
      cJSON* outer = capture_.TakeRoot();
      if (ParseResponse(text.c_str(), inner) == 0) PostProcessResponse(inner);
      capture_.RestoreRoot(outer);
      PostResult(inner->commId, inner->outQueue, HV_COMM_OK, inner->rval);
      comm_method_delete(inner);
      m->nestedRequest = nullptr;
      ReleaseMethodLocked(m);
      return HVWCOMM_EXECUTE_STATE_DONE;
    }
  }
  return HVWCOMM_EXECUTE_STATE_PARSE;
}

// ---- finishing ----

int HVWCOMMUNICATION::FinishMethod(CommMethod* m, int32_t code, int32_t rval) {
  if (m == nullptr) return -1;
  SemGuard guard(&lock_);
  return FinishLocked(m, code, rval);
}

int HVWCOMMUNICATION::FinishLocked(CommMethod* m, int32_t code, int32_t rval) {
  if (m == nullptr) return -1;
  if (m->nestedRequest != nullptr) {
    FinishNestedMethod(m->nestedRequest, code, rval);
    m->nestedRequest = nullptr;
  } else {
    PostResult(m->commId, m->outQueue, code, rval);
  }
  stream_.RequestEnded();
  if (stream_.OwnerId() == m->commId) {
    stream_.Release();
    builder_.ReleaseRequest();  // the stream transport sent it from there
  }
  ReleaseMethodLocked(m);
  return 0;
}

void HVWCOMMUNICATION::ReleaseMethodLocked(CommMethod* m) {
  SetExecuteState(m, HVWCOMM_EXECUTE_STATE_DONE);
  RecycleClient(m);
  ReleaseSlotLocked(m);
}

void HVWCOMMUNICATION::SetExecuteState(CommMethod* m, int32_t state) {
  comm_execute_state_set(m, state, this, logLevel_);
}

bool HVWCOMMUNICATION::LogOn(int level) const {
  return logLevel_ >= level && hvwlog_enabled(HVLOG_MODULE_ENGINE, level) != 0;
}
