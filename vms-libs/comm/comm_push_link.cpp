#include "comm/internal/comm_push_link.h"

#include "net/tls_client.h"
#include "net/transport.h"
#include "platform/result.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/msgq.h"
#include "util/sem.h"

namespace {

// The connect thread looks at the stop flag at least this often.
constexpr int kConnectLookMs = 50;

// Text bytes one frame may carry in the buffer (the text is terminated in place).
constexpr int32_t kFrameTextMax = COMM_PUSH_BUFFER_LEN - CommPushLink::kFrameHeader - 1;

int32_t FrameTextLength(const char* buf) {
  return (static_cast<int32_t>(static_cast<unsigned char>(buf[0])) << 8) |
         static_cast<int32_t>(static_cast<unsigned char>(buf[1]));
}

}  // namespace

CommPushLink::~CommPushLink() {
  StopThread();
  delete client_;
  delete[] buffer_;
}

// ---- the connect thread ----

int CommPushLink::Start(const char* host, int32_t port, int32_t commId, msgq* initQueue, const void* owner) {
  if (client_ == nullptr) client_ = new HV_SSLCLIENT();
  client_->Close();
  if (buffer_ == nullptr) buffer_ = new char[COMM_PUSH_BUFFER_LEN]();
  ResetReceive();
  str_copy_field(host_, host);
  port_ = port;
  commId_ = commId;
  owner_ = owner;
  SetInitQueue(initQueue);
  phase_.store(kConnecting, std::memory_order_release);
  if (thread_start(&CommPushLink::ConnectThread, this, 0, &thread_) != 0) {
    phase_.store(kIdle, std::memory_order_release);
    return -1;
  }
  threadStarted_ = 1;
  return 0;
}

void CommPushLink::StopThread() {
  if (!threadStarted_) return;
  stop_.store(1, std::memory_order_release);
  thread_join(&thread_);
  threadStarted_ = 0;
  stop_.store(0, std::memory_order_release);
}

void CommPushLink::SetInitQueue(msgq* queue) {
  SemGuard guard(&lock_);
  initQueue_ = queue;
}

void* CommPushLink::ConnectThread(void* argument) {
  CommPushLink* link = static_cast<CommPushLink*>(argument);
  thread_set_name("comm-push");
  int rc = link->client_->Init(link->host_, link->port_);
  while (rc == 0 && link->stop_.load(std::memory_order_acquire) == 0) {
    rc = link->client_->Connect();
    if (rc != HV_NET_IN_PROGRESS) break;
    // A stop is seen within this bound.
    transport_wait_step(link->client_, kConnectLookMs);
    rc = 0;
  }
  if (link->stop_.load(std::memory_order_acquire) != 0 && rc == 0 && link->client_->IsConnected() == 0) rc = -1;
  // The client passes to the executor thread with this store.
  link->phase_.store(rc == 0 ? kConnected : kFailed, std::memory_order_release);
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): push connect result = [%d %s]\n", link->owner_, rc,
               hv_result_name(HV_FAMILY_NET, rc));
  SemGuard guard(&link->lock_);
  if (link->initQueue_ != nullptr && link->stop_.load(std::memory_order_acquire) == 0)
    msgq_post_header(static_cast<uint32_t>(link->commId_), 0, rc, static_cast<uint32_t>(rc), 0, link->initQueue_);
  return nullptr;
}

void CommPushLink::Close() {
  ResetReceive();
  // The connect thread has ended (or was never started) whenever this runs on
  // the executor thread: the client is stepped only in the connected phase.
  if (Phase() == kConnecting) return;
  if (client_ != nullptr) client_->Close();
  phase_.store(kIdle, std::memory_order_release);
}

// ---- frames ----

const HvTransport* CommPushLink::WaitTransport() const { return Phase() == kConnected ? client_ : nullptr; }

void CommPushLink::ResetReceive() {
  received_ = 0;
  discard_ = 0;
}

int32_t CommPushLink::HeldFrameBytes() const {
  if (buffer_ == nullptr || received_ < kFrameHeader) return 0;
  int32_t len = FrameTextLength(buffer_);
  return received_ - kFrameHeader >= len ? kFrameHeader + len : 0;
}

int CommPushLink::Receive() {
  if (client_ == nullptr || buffer_ == nullptr || client_->IsConnected() == 0) return HV_NET_FAILED;
  char scratch[512];
  if (discard_ > 0) {
    int32_t want = discard_ < static_cast<int32_t>(sizeof scratch) ? discard_ : static_cast<int32_t>(sizeof scratch);
    int rc = client_->Recv(scratch, want);
    if (rc > 0) discard_ -= rc;
    return rc;
  }
  int32_t room = COMM_PUSH_BUFFER_LEN - 1 - received_;
  // Read no further than the end of the current frame once its length is known,
  // so the bytes of the next frame stay in the stream.
  if (received_ >= kFrameHeader) {
    int32_t rest = kFrameHeader + FrameTextLength(buffer_) - received_;
    if (rest < room) room = rest;
  } else {
    room = kFrameHeader - received_;
  }
  if (room <= 0) return HV_NET_IN_PROGRESS;
  int rc = client_->Recv(buffer_ + received_, room);
  if (rc <= 0) return rc;
  received_ += rc;
  if (received_ >= kFrameHeader) {
    int32_t len = FrameTextLength(buffer_);
    if (len > kFrameTextMax) {
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
                   "(0x%p): [Push] frame of %d bytes is longer than the buffer, skipped\n", owner_, len);
      discard_ = len - (received_ - kFrameHeader);
      received_ = 0;
    }
  }
  return rc;
}

const char* CommPushLink::TakeFrame() {
  int32_t frame = HeldFrameBytes();
  buffer_[frame] = '\0';
  received_ = 0;
  return buffer_ + kFrameHeader;
}

void CommPushLink::SetSendFrame(const char* bytes, int32_t length) {
  sendFrame_.assign(bytes, static_cast<size_t>(length));
  sent_ = 0;
}

int CommPushLink::SendStep(int* result) {
  *result = HV_NET_FAILED;
  if (client_ == nullptr || client_->IsConnected() == 0 || Phase() != kConnected) return -1;
  const int32_t total = static_cast<int32_t>(sendFrame_.size());
  while (sent_ < total) {
    int rc = client_->Send(sendFrame_.data() + sent_, total - sent_);
    *result = rc;
    if (rc == HV_NET_IN_PROGRESS) return 0;
    if (rc <= 0) return -1;
    sent_ += rc;
  }
  return 1;
}
