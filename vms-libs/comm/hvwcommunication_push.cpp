// The engine's side of its push channel: notification requests sent over the
// push link (CommPushLink: the connection and its frames), server-pushed
// messages read into values and announced, acknowledgements and heartbeats.
// Every step runs on the comm executor thread under the engine lock; submissions
// (heartbeats and acknowledgements) are made after the lock is released, since
// they take it. Lock order: engine lock, then the push link's lock, then
// message-queue locks.
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_value_check.h"

#include <cstring>
#include <vector>

#include "comm/hv_json.h"
#include "net/tls_client.h"
#include "platform/clock.h"
#include "util/hvwlog.h"
#include "util/log_redact.h"
#include "util/msgq.h"

namespace {

bool PushSame(const char* a, const char* b) { return a != nullptr && b != nullptr && strcmp(a, b) == 0; }

}  // namespace

// ---- enabling and disabling ----

int HVWCOMMUNICATION::EnablePush(const char* host, int32_t port, msgq* pushQueue, msgq* initQueue,
                                 int32_t heartbeatMs) {
  if (host == nullptr || pushQueue == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Param is NULL, enable push failed\n",
                 static_cast<void*>(this));
    return -1;
  }
  // A connect still running from an earlier enabling ends first (it takes no engine lock).
  pushLink_.StopThread();
  SemGuard guard(&lock_);
  if (pushParseRequest_ == nullptr) pushParseRequest_ = comm_method_new();
  pushLoggedIn_ = 0;
  pushCommId_ = NewCommID();
  pushOutQueue_ = pushQueue;
  heartbeatMs_ = heartbeatMs > 0 ? heartbeatMs : COMM_PUSH_HEARTBEAT_MS;
  pushEnabled_ = 1;
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO,
               "(0x%p): COMM EnablePush()\n  iPushPort: %d, bPush: %d,  pPushOutQueue: %p, pInitOutQueue: %p, "
               "iSSLCommID: %d, iHeartbeat: %d \n",
               static_cast<void*>(this), port, pushEnabled_, static_cast<void*>(pushQueue),
               static_cast<void*>(initQueue), pushCommId_, heartbeatMs_);
  if (pushLink_.Start(host, port, pushCommId_, initQueue, this) != 0) {
    pushEnabled_ = 0;
    pushOutQueue_ = nullptr;
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): push connect thread could not be started\n",
                 static_cast<void*>(this));
    return -1;
  }
  return pushCommId_;
}

void HVWCOMMUNICATION::DisablePushLocked() {
  pushOutQueue_ = nullptr;
  pushLoggedIn_ = 0;
  pushEnabled_ = 0;
  pushLink_.Close();
}

int HVWCOMMUNICATION::DisablePush() {
  pushLink_.StopThread();
  pushLink_.SetInitQueue(nullptr);
  SemGuard guard(&lock_);
  DisablePushLocked();
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): COMM DisablePush()\n", static_cast<void*>(this));
  return 0;
}

int HVWCOMMUNICATION::ResumePush(msgq* pushQueue, int32_t heartbeatMs) {
  SemGuard guard(&lock_);
  pushOutQueue_ = pushQueue;
  heartbeatMs_ = heartbeatMs > 0 ? heartbeatMs : COMM_PUSH_HEARTBEAT_MS;
  pushEnabled_ = 1;
  pushLoggedIn_ = 1;
  return 0;
}

// ---- the executor step ----

int HVWCOMMUNICATION::ExecutePush() {
  // Not a push engine, the envelope transport (its rings are not carried by
  // this build: its pushes have nowhere to come from), or nothing to step.
  if (!PushStepsHere()) return 0;
  PushFollowUp follow;
  {
    SemGuard guard(&lock_);
    // The connect thread owns the client until it reports (the phase enters
    // "connecting" only under this lock, so the check holds for the step).
    if (pushLink_.Phase() == CommPushLink::kConnecting) return 0;
    CommMethod* m = currentRequest_;
    if (m != nullptr && m->notification && comm_method_id(m) > 0) {
      // A step that moved on is followed at once by the next (sent, then read).
      for (int i = 0; i < 4; ++i) {
        int before = m->iExecuteState;
        int after = PushMessageStateMachine(m);
        if (after == before || after == HVWCOMM_EXECUTE_STATE_DONE) break;
      }
      if (m->iExecuteState == HVWCOMM_EXECUTE_STATE_DONE || comm_method_id(m) <= 0) currentRequest_ = nullptr;
    } else if (m != nullptr && m->notification) {
      currentRequest_ = nullptr;  // ended elsewhere (cancelled): nothing to step
    } else if (m == nullptr) {
      PushIdleReceiveLocked(&follow);
    }
  }
  if (follow.heartbeat) {
    int32_t id = NewCommID();
    CallNotifyMethod("", COMM_PUSH_NOTIFY_TIMEOUT_MS, follow.heartbeatQueue, "heartbeat", id);
  }
  if (follow.ack) {
    SetValueInt(follow.ackCommId, 0, "error_code", follow.comm);
    SetValueLong(follow.ackCommId, follow.ackId, "id", follow.comm);
    CallNotifyMethod("id error_code", COMM_PUSH_NOTIFY_TIMEOUT_MS, follow.ackQueue, follow.comm, follow.ackCommId);
  }
  return 0;
}

// ---- notification requests ----

int HVWCOMMUNICATION::PushMessageStateMachine(CommMethod* m) {
  void* self = static_cast<void*>(this);
  if (m == nullptr) return HVWCOMM_EXECUTE_STATE_DONE;
  switch (m->iExecuteState) {
    case HVWCOMM_EXECUTE_STATE_CREATE: {
      comm_method_set_status(m, HVWCOMM_METHOD_STATUS_EXECUTING);
      if (Create_JSON(m) != 0) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
                     "(0x%p): PushMessageStateMachine(): [STATE_CREATE_JSON] [Push][%d] message create json "
                     "failed\npcBuffer: %s \n",
                     self, m->commId, RequestText());
        FinishLocked(m, -1, 0);
        break;
      }
      // The frame is kept apart: the shared request buffer is rebuilt by the
      // next request of the engine, possibly before this frame is out.
      pushLink_.SetSendFrame(RequestText(), RequestLength());
      if (LogOn(3)) {
        const std::string& frame = pushLink_.SendFrame();
        std::vector<char> masked(frame.size() + 64);
        const char* text = frame.size() > CommPushLink::kFrameHeader ? frame.c_str() + CommPushLink::kFrameHeader : "";
        log_redact(text, masked.data(), masked.size());
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO,
                     "(0x%p): PushMessageStateMachine(): [STATE_CREATE_JSON] [Push] iProtocol: %d, CommID: %d,\n"
                     "pcJSON: %s\n",
                     self, static_cast<int>(protocol_), m->commId, masked.data());
      }
      SetExecuteState(m, HVWCOMM_EXECUTE_STATE_SEND);
      break;
    }
    case HVWCOMM_EXECUTE_STATE_SEND:
      SetExecuteState(m, PushSendStep(m));
      break;
    case HVWCOMM_EXECUTE_STATE_RECEIVE:
      SetExecuteState(m, PushRecvStep(m));
      break;
    case HVWCOMM_EXECUTE_STATE_PARSE:
      SetExecuteState(m, PushParseStep(m));
      break;
    default:
      break;
  }
  return m->iExecuteState;
}

int HVWCOMMUNICATION::PushSendStep(CommMethod* m) {
  void* self = static_cast<void*>(this);
  HV_SSLCLIENT* client = pushLink_.Client();
  int rc = -1;
  const int sent = pushLink_.SendStep(&rc);
  if (sent == 1) {
    client->GetConnectedAddress(m->peerAddress, sizeof m->peerAddress);
    const char* first = schema_ != nullptr ? schema_->GetCommName(m->firstComm) : nullptr;
    if (PushSame(first, "heartbeat") || PushSame(first, "push") || PushSame(first, "pushMsg")) {
      // Heartbeats and acknowledgements await no reply and announce nothing.
      ReleaseSlotLocked(m);
      return HVWCOMM_EXECUTE_STATE_DONE;
    }
    pushLink_.ResetReceive();
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL,
                 "(0x%p): PushSSLClientSend(), iNumBytesSent= %d, iTotalLength= %d, iExecuteState changed to "
                 "HVWCOMM_EXECUTE_STATE_RECEIVE",
                 self, pushLink_.SentBytes(), static_cast<int32_t>(pushLink_.SendFrame().size()));
    return HVWCOMM_EXECUTE_STATE_RECEIVE;
  }
  if (sent == 0) return HVWCOMM_EXECUTE_STATE_SEND;
  if (client != nullptr) client->GetConnectedAddress(m->peerAddress, sizeof m->peerAddress);
  RecordPeerLocked(m);
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Faild in [Push Request][%d][%d]: %s\n", self, m->commId, rc,
               m->peerAddress);
  FinishLocked(m, rc == -2 ? HV_COMM_TIMEOUT : HV_COMM_NETWORK, 0);
  DisablePushLocked();
  return HVWCOMM_EXECUTE_STATE_DONE;
}

int HVWCOMMUNICATION::PushRecvStep(CommMethod* m) {
  HV_SSLCLIENT* client = pushLink_.Client();
  int rc = -1;
  if (client != nullptr && client->IsConnected()) {
    client->SetRecvTimeout(m->timeoutMs, COMM_PUSH_IDLE_TIMEOUT_MS);
    do {
      rc = pushLink_.Receive();
      if (pushLink_.HeldFrameBytes() > 0) return HVWCOMM_EXECUTE_STATE_PARSE;
    } while (rc > 0);
  }
  if (rc == HV_NET_IN_PROGRESS) return HVWCOMM_EXECUTE_STATE_RECEIVE;
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): [Push][%d] SSL receive status = [%d]\n",
               static_cast<void*>(this), m->commId, rc);
  FinishLocked(m, rc == -2 ? HV_COMM_TIMEOUT : HV_COMM_NETWORK, 0);
  DisablePushLocked();
  return HVWCOMM_EXECUTE_STATE_DONE;
}

int HVWCOMMUNICATION::PushParseStep(CommMethod* m) {
  void* self = static_cast<void*>(this);
  const int32_t frame = pushLink_.HeldFrameBytes();
  const char* text = pushLink_.TakeFrame();
  if (LogOn(3)) {
    std::vector<char> masked(static_cast<size_t>(frame) + 64);
    log_redact(text, masked.data(), masked.size());
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): HVWCOMM_EXECUTE_STATE_PARSE: [Message][%d]:\n%s\n", self,
                 m->commId, masked.data());
  }
  if (ParseResponse(text, m) != 0) {
    ReleaseReply();
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): [Push][%d] request parse error\n", self, m->commId);
    FinishLocked(m, HV_COMM_TIMEOUT, 0);
    return HVWCOMM_EXECUTE_STATE_DONE;
  }
  ReleaseReply();
  const char* first = schema_->GetCommName(m->firstComm);
  const bool login = (PushSame(first, "postAppInfo") && (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_CLOUD) != 0) ||
                     (PushSame(first, "login") && (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_MSGCENTER) != 0) ||
                     (PushSame(first, "loginPushServer") && (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_VMS) != 0);
  if (m->rval == 0 && login) {
    pushLoggedIn_ = 1;
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO,
                 "(0x%p): PushMessageStateMachine() HVWCOMM_EXECUTE_STATE_PARSE: [PushClient.bPushInited = 1] "
                 "CommName: %s \n",
                 self, first);
  }
  FinishLocked(m, HV_COMM_OK, m->rval);
  return HVWCOMM_EXECUTE_STATE_DONE;
}

// ---- idle receive ----

void HVWCOMMUNICATION::PushIdleReceiveLocked(PushFollowUp* follow) {
  void* self = static_cast<void*>(this);
  if (!pushLoggedIn_) return;
  HV_SSLCLIENT* client = pushLink_.Client();
  if (client == nullptr || pushLink_.Phase() != CommPushLink::kConnected) return;
  client->SetRecvTimeout(heartbeatMs_, COMM_PUSH_IDLE_TIMEOUT_MS);
  // Reads go no further than the end of the frame in hand, so frames that
  // arrived together are taken one by one; one acknowledgement per step (it is
  // submitted once the lock is released), the rest wait in the stream.
  for (int i = 0; i < 64; ++i) {
    int32_t frame = pushLink_.HeldFrameBytes();
    if (frame > 0) {
      PushHandleFrameLocked(frame, follow);
      if (follow->ack) return;
      continue;
    }
    int rc = pushLink_.Receive();
    if (rc > 0) continue;
    if (rc == HV_NET_IN_PROGRESS) return;
    if (rc == -2) {
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO,
                   "(0x%p): [Push][%d] Receive Push timeout(%d), send heartbeat, %lld\n", self, pushCommId_,
                   heartbeatMs_, static_cast<long long>(plat::monotonic_ms()));
      follow->heartbeat = 1;
      follow->heartbeatQueue = pushOutQueue_;
      return;
    }
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): [Push][%d] SSL receive status = [%d]\n", self, pushCommId_,
                 rc);
    if (pushOutQueue_ != nullptr) msgq_post_header(0, 0, HV_COMM_NETWORK, 0, 0, pushOutQueue_);
    DisablePushLocked();
    return;
  }
}

void HVWCOMMUNICATION::PushHandleFrameLocked(int32_t frameBytes, PushFollowUp* follow) {
  void* self = static_cast<void*>(this);
  const char* text = pushLink_.TakeFrame();
  if (LogOn(3)) {
    std::vector<char> masked(static_cast<size_t>(frameBytes) + 64);
    log_redact(text, masked.data(), masked.size());
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): [Message][%d]: PushMessageContent:\n%s\n", self, pushCommId_,
                 masked.data());
  }
  const char* comm = (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_MSGCENTER) != 0 ? "pushMsg" : "push";
  CommMethod* p = pushParseRequest_;
  const int32_t n = NewCommID();
  if (ParseMethod(p, "", comm) != 0) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): [Push][%d] message parse error\n", self, n);
    return;
  }
  p->commId = n;
  p->notification = 1;
  p->iMethodType = 0;
  if (ParseResponse(text, p) != 0) {
    ReleaseReply();
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): [Push][%d] message parse error\n", self, n);
    return;
  }
  const cJSON* idItem = hv_json_get(capture_.Root(), "id");
  const bool hasId = cJSON_IsNumber(idItem);
  const int64_t messageId = hasId ? hv_json_int64(idItem) : -1;
  ReleaseReply();
  if (!hasId || messageId < 0) return;  // its values stay in the reply store until they expire
  follow->ack = 1;
  follow->ackId = messageId;
  follow->ackCommId = NewCommID();
  follow->comm = comm;
  follow->ackQueue = defaultOutQueue_;
  if (pushOutQueue_ != nullptr) msgq_post_header(static_cast<uint32_t>(n), 0, 0, 0, 0, pushOutQueue_);
}
