/*
 * Moves a set number of bytes from a TCP connection into a ring buffer, one piece per call. After
 * Start the caller waits on the client WaitClient gives and calls Step, which counts down the
 * bytes still owed and fills in a report when the transfer ends or the ring is full. Completion
 * leaves the connection open for the next Start, while a failed receive closes it.
 */
#include "comm/internal/comm_media_link.h"

#include "comm/comm_result.h"
#include "net/tcp_client.h"
#include "net/transport.h"
#include "util/hvwlog.h"
#include "util/ringbuf.h"

CommMediaLink::~CommMediaLink() { delete client_; }

void CommMediaLink::SetPort(int32_t port) {
  port_ = port;
  // An idle connection is dropped so that the next Start runs Init with the new port; a running
  // transfer keeps its connection.
  if (client_ != nullptr && state_ != kReceiving) client_->Close();
}

void CommMediaLink::Start(int32_t commId, msgq* queue, int32_t remaining, const char* host, int32_t defaultPort,
                          int32_t timeoutMs) {
  remaining_ = remaining;
  commId_ = commId;
  outQueue_ = queue;
  fullReported_ = 0;
  if (ring_ != nullptr) ringbuf_reset(0, ring_);
  if (client_ == nullptr) client_ = new HV_TCPCLIENT();
  // A client already connected or connecting is reused, and host, port and timeouts are then not
  // applied.
  if (client_->IsConnected() == 0 && client_->IsConnecting() == 0) {
    client_->Init(host, port_ > 0 ? port_ : defaultPort);
    client_->SetConnectTimeout(timeoutMs);
    client_->SetRecvTimeout(-1, timeoutMs);
  }
  state_ = kReceiving;
}

const HV_TCPCLIENT* CommMediaLink::WaitClient() const {
  // With a full ring there is nothing to wait for: arriving bytes could not be taken until the
  // reader frees space.
  if (state_ != kReceiving || ring_ == nullptr || ringbuf_free_space(ring_) <= 0) return nullptr;
  return client_;
}

int CommMediaLink::Step(int32_t* report) {
  *report = 0;
  if (state_ != kReceiving) return 0;
  if (client_ == nullptr || ring_ == nullptr) {
    state_ = kIdle;
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Faild to recv tcp data client %d\n", owner_, -1);
    *report = HV_COMM_TIMEOUT;
    return -1;
  }
  if (remaining_ <= 0) {
    state_ = kIdle;
    *report = HV_COMM_TRANSFER_DONE;
    return 0;
  }
  int rc = client_->RecvIntoRing(ring_);
  if (rc > 0) {
    // Counted as received rather than as held in the ring: the caller may read
    // the ring while the transfer runs (and must, once it was told the ring is full).
    fullReported_ = 0;
    remaining_ -= rc;
    if (remaining_ <= 0) {
      state_ = kIdle;
      *report = HV_COMM_TRANSFER_DONE;
    }
    return 0;
  }
  if (rc == HV_NET_IN_PROGRESS) return 0;
  if (rc == HV_NET_NO_BUFFER) {
    // Reported once per full ring, so a slow reader does not flood its queue.
    if (!fullReported_) {
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
                   "(0x%p): recv tcp data client buffer full, outside need to resume the data\n", owner_);
      *report = HV_COMM_RING_FULL;
      fullReported_ = 1;
    }
    return 0;
  }
  state_ = kIdle;
  client_->Close();
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Faild to recv tcp data client %d\n", owner_, rc);
  *report = HV_COMM_TIMEOUT;
  return -1;
}
