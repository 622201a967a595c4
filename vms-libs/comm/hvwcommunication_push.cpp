// The push connection of a request engine: one long-lived TLS connection that
// carries notification requests out and server-pushed messages in, framed as a
// 2-byte big-endian length followed by the JSON text, kept alive by heartbeats.
// The connect thread only connects and reports; every other step runs on the
// comm executor thread under the engine lock. Submissions (heartbeats and
// acknowledgements) are made after the lock is released, since they take it.
// Lock order: engine lock, then the push link's lock, then message-queue locks.
#include "comm/hvwcommunication.h"

#include <cstring>
#include <vector>

#include "comm/hv_json.h"
#include "net/tls_client.h"
#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/log_redact.h"
#include "util/msgq.h"

namespace {

constexpr int32_t kPushFrameHeader = 2;
// Text bytes one frame may carry in the push buffer (the text is terminated in place).
constexpr int32_t kPushFrameTextMax = COMM_PUSH_BUFFER_LEN - kPushFrameHeader - 1;

bool PushSame(const char* a, const char* b) { return a != nullptr && b != nullptr && strcmp(a, b) == 0; }

int32_t PushFrameTextLength(const char* buf) {
  return (static_cast<int32_t>(static_cast<unsigned char>(buf[0])) << 8) |
         static_cast<int32_t>(static_cast<unsigned char>(buf[1]));
}

}  // namespace

// ---- the thread side ----

CommPushLink::CommPushLink() = default;

CommPushLink::~CommPushLink() {
  StopThread();
  delete client;
}

void CommPushLink::StopThread() {
  if (!threadStarted) return;
  stop.store(1, std::memory_order_release);
  thread_join(&thread);
  threadStarted = 0;
  stop.store(0, std::memory_order_release);
}

void* HVWCOMMUNICATION::PushConnectThread(void* argument) {
  CommPushLink* link = static_cast<CommPushLink*>(argument);
  thread_set_name("comm-push");
  int rc = link->client->Init(link->host, link->port);
  while (rc == 0 && link->stop.load(std::memory_order_acquire) == 0) {
    rc = link->client->Connect();
    if (rc != HV_NET_IN_PROGRESS) break;
    sleep_ms(1);
    rc = 0;
  }
  if (link->stop.load(std::memory_order_acquire) != 0 && rc == 0 && link->client->IsConnected() == 0) rc = -1;
  link->connectResult.store(rc, std::memory_order_relaxed);
  // The client passes to the executor thread with this store.
  link->phase.store(rc == 0 ? CommPushLink::kConnected : CommPushLink::kFailed, std::memory_order_release);
  hvwlog_print(HVLOG_MODULE_ENGINE, 3, "(0x%p): push connect result = [%d]\n", link->owner, rc);
  SemGuard guard(&link->lock);
  if (link->initQueue != nullptr && link->stop.load(std::memory_order_acquire) == 0)
    msgq_post_header(static_cast<uint32_t>(link->commId), 0, rc, static_cast<uint32_t>(rc), 0, link->initQueue);
  return nullptr;
}

// ---- enabling and disabling ----

int HVWCOMMUNICATION::EnablePush(const char* host, int32_t port, msgq* pushQueue, msgq* initQueue,
                                 int32_t heartbeatMs) {
  if (host == nullptr || pushQueue == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Param is NULL, enable push failed\n", static_cast<void*>(this));
    return -1;
  }
  // A connect still running from an earlier enabling ends first (it takes no engine lock).
  pushLink_.StopThread();
  SemGuard guard(&lock_);
  CommPushLink& link = pushLink_;
  if (link.client == nullptr) link.client = new HV_SSLCLIENT();
  link.client->Close();
  if (pushBuffer_ == nullptr) pushBuffer_ = new char[COMM_PUSH_BUFFER_LEN]();
  if (pushParseRequest_ == nullptr) pushParseRequest_ = comm_method_new();
  pushReceiveCount_ = 0;
  pushDiscard_ = 0;
  pushLoggedIn_ = 0;
  pushCommId_ = NewCommID();
  pushOutQueue_ = pushQueue;
  heartbeatMs_ = heartbeatMs > 0 ? heartbeatMs : COMM_PUSH_HEARTBEAT_MS;
  pushEnabled_ = 1;
  str_copy_field(link.host, host);
  link.port = port;
  link.commId = pushCommId_;
  link.owner = static_cast<void*>(this);
  {
    SemGuard linkGuard(&link.lock);
    link.initQueue = initQueue;
  }
  hvwlog_print(HVLOG_MODULE_ENGINE, 3,
               "(0x%p): COMM EnablePush()\n  iPushPort: %d, bPush: %d,  pPushOutQueue: %p, pInitOutQueue: %p, "
               "iSSLCommID: %d, iHeartbeat: %d \n",
               static_cast<void*>(this), port, pushEnabled_, static_cast<void*>(pushQueue),
               static_cast<void*>(initQueue), pushCommId_, heartbeatMs_);
  link.phase.store(CommPushLink::kConnecting, std::memory_order_release);
  if (thread_start(&HVWCOMMUNICATION::PushConnectThread, &link, 0, &link.thread) != 0) {
    link.phase.store(CommPushLink::kIdle, std::memory_order_release);
    pushEnabled_ = 0;
    pushOutQueue_ = nullptr;
    hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): push connect thread could not be started\n", static_cast<void*>(this));
    return -1;
  }
  link.threadStarted = 1;
  return pushCommId_;
}

void HVWCOMMUNICATION::DisablePushLocked() {
  pushOutQueue_ = nullptr;
  pushLoggedIn_ = 0;
  pushEnabled_ = 0;
  pushReceiveCount_ = 0;
  pushDiscard_ = 0;
  // The connect thread has ended (or was never started) whenever this runs on
  // the executor thread: the client is stepped only in the connected phase.
  if (pushLink_.phase.load(std::memory_order_acquire) != CommPushLink::kConnecting) {
    if (pushLink_.client != nullptr) pushLink_.client->Close();
    pushLink_.phase.store(CommPushLink::kIdle, std::memory_order_release);
  }
}

int HVWCOMMUNICATION::DisablePush() {
  pushLink_.StopThread();
  {
    SemGuard linkGuard(&pushLink_.lock);
    pushLink_.initQueue = nullptr;
  }
  SemGuard guard(&lock_);
  DisablePushLocked();
  hvwlog_print(HVLOG_MODULE_ENGINE, 3, "(0x%p): COMM DisablePush()\n", static_cast<void*>(this));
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
  const uint32_t pushBits = HVWCOMM_PROTOCOL_BUSINESS_CLOUD | HVWCOMM_PROTOCOL_BUSINESS_MSGCENTER |
                            HVWCOMM_PROTOCOL_BUSINESS_ENVELOPE | HVWCOMM_PROTOCOL_BUSINESS_VMS;
  if ((protocol_ & pushBits) == 0) return 0;
  // The envelope transport's rings are not carried by this build: its pushes
  // have nowhere to come from.
  if ((protocol_ & HVWCOMM_PROTOCOL_BUSINESS_ENVELOPE) != 0) return 0;
  PushFollowUp follow;
  {
    SemGuard guard(&lock_);
    // The connect thread owns the client until it reports (the phase enters
    // "connecting" only under this lock, so the check holds for the step).
    if (pushLink_.phase.load(std::memory_order_acquire) == CommPushLink::kConnecting) return 0;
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
    CallNotifyMethod("id error_code", COMM_PUSH_NOTIFY_TIMEOUT_MS, follow.ackQueue, follow.comm,
                     follow.ackCommId);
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
        hvwlog_print(HVLOG_MODULE_ENGINE, 2,
                     "(0x%p): PushMessageStateMachine(): [STATE_CREATE_JSON] [Push][%d] message create json "
                     "failed\npcBuffer: %s \n",
                     self, m->commId, RequestText());
        FinishLocked(m, -1, 0);
        break;
      }
      // The frame is kept apart: the shared request buffer is rebuilt by the
      // next request of the engine, possibly before this frame is out.
      pushSendFrame_.assign(RequestText(), static_cast<size_t>(RequestLength()));
      pushSendCount_ = 0;
      if (LogOn(3)) {
        std::vector<char> masked(pushSendFrame_.size() + 64);
        const char* text = pushSendFrame_.size() > kPushFrameHeader ? pushSendFrame_.c_str() + kPushFrameHeader : "";
        log_redact(text, masked.data(), masked.size());
        hvwlog_print(HVLOG_MODULE_ENGINE, 3,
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
  HV_SSLCLIENT* client = pushLink_.client;
  const int32_t total = static_cast<int32_t>(pushSendFrame_.size());
  int rc = -1;
  bool connected = client != nullptr && client->IsConnected() &&
                   pushLink_.phase.load(std::memory_order_acquire) == CommPushLink::kConnected;
  if (connected) {
    for (;;) {
      rc = client->Send(pushSendFrame_.data() + pushSendCount_, total - pushSendCount_);
      if (rc <= 0) break;
      pushSendCount_ += rc;
      if (pushSendCount_ >= total) break;
    }
  }
  if (connected && pushSendCount_ >= total) {
    client->GetConnectedAddress(m->peerAddress, sizeof m->peerAddress);
    const char* first = schema_ != nullptr ? schema_->GetCommName(m->firstComm) : nullptr;
    if (PushSame(first, "heartbeat") || PushSame(first, "push") || PushSame(first, "pushMsg")) {
      // Heartbeats and acknowledgements await no reply and announce nothing.
      ReleaseSlotLocked(m);
      return HVWCOMM_EXECUTE_STATE_DONE;
    }
    pushReceiveCount_ = 0;
    hvwlog_print(HVLOG_MODULE_ENGINE, 4,
                 "(0x%p): PushSSLClientSend(), iNumBytesSent= %d, iTotalLength= %d, iExecuteState changed to "
                 "HVWCOMM_EXECUTE_STATE_RECEIVE",
                 self, pushSendCount_, total);
    return HVWCOMM_EXECUTE_STATE_RECEIVE;
  }
  if (connected && rc == HV_NET_IN_PROGRESS) return HVWCOMM_EXECUTE_STATE_SEND;
  if (client != nullptr) client->GetConnectedAddress(m->peerAddress, sizeof m->peerAddress);
  RecordPeerLocked(m);
  hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Faild in [Push Request][%d][%d]: %s\n", self, m->commId, rc, m->peerAddress);
  FinishLocked(m, rc == -2 ? COMM_RESULT_TIMEOUT : COMM_RESULT_NETWORK, 0);
  DisablePushLocked();
  return HVWCOMM_EXECUTE_STATE_DONE;
}

int32_t HVWCOMMUNICATION::PushHeldFrameBytes() const {
  if (pushReceiveCount_ < kPushFrameHeader) return 0;
  int32_t len = PushFrameTextLength(pushBuffer_);
  return pushReceiveCount_ - kPushFrameHeader >= len ? kPushFrameHeader + len : 0;
}

namespace {

// Receives into the push buffer after the bytes held. A frame announcing more
// text than the buffer holds is skipped as it arrives (the stream stays in step)
// instead of blocking the connection for good. Returns the client's result.
int PushReceiveInto(HV_SSLCLIENT* client, char* buffer, int32_t* count, int32_t* discard, void* self) {
  char scratch[512];
  if (*discard > 0) {
    int32_t want = *discard < static_cast<int32_t>(sizeof scratch) ? *discard : static_cast<int32_t>(sizeof scratch);
    int rc = client->Recv(scratch, want);
    if (rc > 0) *discard -= rc;
    return rc;
  }
  int32_t room = COMM_PUSH_BUFFER_LEN - 1 - *count;
  // Read no further than the end of the current frame once its length is known,
  // so the bytes of the next frame stay in the stream.
  if (*count >= kPushFrameHeader) {
    int32_t rest = kPushFrameHeader + PushFrameTextLength(buffer) - *count;
    if (rest < room) room = rest;
  } else {
    room = kPushFrameHeader - *count;
  }
  if (room <= 0) return -3;
  int rc = client->Recv(buffer + *count, room);
  if (rc <= 0) return rc;
  *count += rc;
  if (*count >= kPushFrameHeader) {
    int32_t len = PushFrameTextLength(buffer);
    if (len > kPushFrameTextMax) {
      hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): [Push] frame of %d bytes is longer than the buffer, skipped\n", self, len);
      *discard = len - (*count - kPushFrameHeader);
      *count = 0;
    }
  }
  return rc;
}

}  // namespace

int HVWCOMMUNICATION::PushRecvStep(CommMethod* m) {
  HV_SSLCLIENT* client = pushLink_.client;
  int rc = -1;
  if (client != nullptr && client->IsConnected()) {
    client->SetRecvTimeout(m->timeoutMs, COMM_PUSH_IDLE_TIMEOUT_MS);
    do {
      rc = PushReceiveInto(client, pushBuffer_, &pushReceiveCount_, &pushDiscard_, static_cast<void*>(this));
      if (PushHeldFrameBytes() > 0) return HVWCOMM_EXECUTE_STATE_PARSE;
    } while (rc > 0);
  }
  if (rc == HV_NET_IN_PROGRESS) return HVWCOMM_EXECUTE_STATE_RECEIVE;
  hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): [Push][%d] SSL receive status = [%d]\n", static_cast<void*>(this), m->commId, rc);
  FinishLocked(m, rc == -2 ? COMM_RESULT_TIMEOUT : COMM_RESULT_NETWORK, 0);
  DisablePushLocked();
  return HVWCOMM_EXECUTE_STATE_DONE;
}

int HVWCOMMUNICATION::PushParseStep(CommMethod* m) {
  void* self = static_cast<void*>(this);
  int32_t frame = PushHeldFrameBytes();
  pushBuffer_[frame] = '\0';
  pushReceiveCount_ = 0;
  const char* text = pushBuffer_ + kPushFrameHeader;
  if (LogOn(3)) {
    std::vector<char> masked(static_cast<size_t>(frame) + 64);
    log_redact(text, masked.data(), masked.size());
    hvwlog_print(HVLOG_MODULE_ENGINE, 3, "(0x%p): HVWCOMM_EXECUTE_STATE_PARSE: [Message][%d]:\n%s\n", self, m->commId,
                 masked.data());
  }
  if (ParseResponse(text, m) != 0) {
    ReleaseReply();
    hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): [Push][%d] request parse error\n", self, m->commId);
    FinishLocked(m, COMM_RESULT_TIMEOUT, 0);
    return HVWCOMM_EXECUTE_STATE_DONE;
  }
  ReleaseReply();
  const char* first = schema_->GetCommName(m->firstComm);
  const bool login = (PushSame(first, "postAppInfo") && (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_CLOUD) != 0) ||
                     (PushSame(first, "login") && (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_MSGCENTER) != 0) ||
                     (PushSame(first, "loginPushServer") && (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_VMS) != 0);
  if (m->rval == 0 && login) {
    pushLoggedIn_ = 1;
    hvwlog_print(HVLOG_MODULE_ENGINE, 3,
                 "(0x%p): PushMessageStateMachine() HVWCOMM_EXECUTE_STATE_PARSE: [PushClient.bPushInited = 1] "
                 "CommName: %s \n",
                 self, first);
  }
  FinishLocked(m, COMM_RESULT_OK, m->rval);
  return HVWCOMM_EXECUTE_STATE_DONE;
}

// ---- idle receive ----

void HVWCOMMUNICATION::PushIdleReceiveLocked(PushFollowUp* follow) {
  void* self = static_cast<void*>(this);
  if (!pushLoggedIn_ || pushBuffer_ == nullptr) return;
  HV_SSLCLIENT* client = pushLink_.client;
  if (client == nullptr || pushLink_.phase.load(std::memory_order_acquire) != CommPushLink::kConnected) return;
  client->SetRecvTimeout(heartbeatMs_, COMM_PUSH_IDLE_TIMEOUT_MS);
  // Reads go no further than the end of the frame in hand, so frames that
  // arrived together are taken one by one; one acknowledgement per step (it is
  // submitted once the lock is released), the rest wait in the stream.
  for (int i = 0; i < 64; ++i) {
    int32_t frame = PushHeldFrameBytes();
    if (frame > 0) {
      PushHandleFrameLocked(frame, follow);
      if (follow->ack) return;
      continue;
    }
    int rc = client->IsConnected() ? PushReceiveInto(client, pushBuffer_, &pushReceiveCount_, &pushDiscard_, self)
                                   : -1;
    if (rc > 0) continue;
    if (rc == HV_NET_IN_PROGRESS) return;
    if (rc == -2) {
      hvwlog_print(HVLOG_MODULE_ENGINE, 3, "(0x%p): [Push][%d] Receive Push timeout(%d), send heartbeat, %lld\n", self, pushCommId_,
                   heartbeatMs_, static_cast<long long>(plat::monotonic_ms()));
      follow->heartbeat = 1;
      follow->heartbeatQueue = pushOutQueue_;
      return;
    }
    hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): [Push][%d] SSL receive status = [%d]\n", self, pushCommId_, rc);
    if (pushOutQueue_ != nullptr) msgq_post_header(0, 0, COMM_RESULT_NETWORK, 0, 0, pushOutQueue_);
    DisablePushLocked();
    return;
  }
}

void HVWCOMMUNICATION::PushHandleFrameLocked(int32_t frameBytes, PushFollowUp* follow) {
  void* self = static_cast<void*>(this);
  pushBuffer_[frameBytes] = '\0';
  pushReceiveCount_ = 0;
  const char* text = pushBuffer_ + kPushFrameHeader;
  if (LogOn(3)) {
    std::vector<char> masked(static_cast<size_t>(frameBytes) + 64);
    log_redact(text, masked.data(), masked.size());
    hvwlog_print(HVLOG_MODULE_ENGINE, 3, "(0x%p): [Message][%d]: PushMessageContent:\n%s\n", self, pushCommId_, masked.data());
  }
  const char* comm = (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_MSGCENTER) != 0 ? "pushMsg" : "push";
  CommMethod* p = pushParseRequest_;
  const int32_t n = NewCommID();
  if (ParseMethod(p, "", comm) != 0) {
    hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): [Push][%d] message parse error\n", self, n);
    return;
  }
  p->commId = n;
  p->notification = 1;
  p->iMethodType = 0;
  if (ParseResponse(text, p) != 0) {
    ReleaseReply();
    hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): [Push][%d] message parse error\n", self, n);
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
