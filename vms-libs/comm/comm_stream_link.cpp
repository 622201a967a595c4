/*
 * Carries one request and its reply over a TCP client or a pair of in-memory rings, chosen by
 * protocol bits. After Open, the caller repeats Send and then Recv: kStay means call again, kNext
 * that the step is done, and kFailed that a code was set. The send offset, the reply text and the
 * start of the wait carry progress between calls, so Open must run before each request to reset
 * them.
 */
#include "comm/internal/comm_stream_link.h"

#include "comm/comm_protocol.h"
#include "comm/internal/comm_request_builder.h"
#include "comm/comm_result.h"
#include "net/tcp_client.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/ringbuf.h"

namespace {

constexpr int32_t kSysIdBytes = 4;
// A reply must fit the engine's request buffer limit with its zero.
constexpr int32_t kReplyMax = COMM_REQUEST_BUFFER_LEN - 1;
constexpr int32_t kRecvChunk = 4096;

// The reply is complete once it holds at least one "{" and as many "}" as "{".
bool BracesBalanced(const std::string& text) {
  int32_t open = 0, close = 0;
  for (char c : text) {
    if (c == '{')
      ++open;
    else if (c == '}')
      ++close;
  }
  return open > 0 && open == close;
}

}  // namespace

CommStreamLink::~CommStreamLink() { delete client_; }

// The HTTP bits win: a protocol with both an HTTP and a TCP bit is not a stream.
int CommStreamLink::IsStream(uint32_t protocol) {
  return (protocol & (HVWCOMM_PROTOCOL_HTTP | HVWCOMM_PROTOCOL_HTTPS)) == 0 &&
                 (protocol & (HVWCOMM_PROTOCOL_TCP | HVWCOMM_PROTOCOL_TCP_NOCLIENT | HVWCOMM_PROTOCOL_SYSBUFFER)) != 0
             ? 1
             : 0;
}

// The link owns the client. Without the TCP bit there is none, and Send and Recv then fail unless
// the rings are in use.
void CommStreamLink::ReplaceClient(uint32_t protocol) {
  delete client_;
  client_ = (protocol & HVWCOMM_PROTOCOL_TCP) != 0 ? new HV_TCPCLIENT() : nullptr;
}

void CommStreamLink::SetProtocol(uint32_t protocol) {
  closeAfterRequest_ = (protocol & HVWCOMM_PROTOCOL_TCP_NOCLIENT) != 0 ? 1 : 0;
  sysBuffer_ = (protocol & HVWCOMM_PROTOCOL_SYSBUFFER) != 0 ? 1 : 0;
}

// The rings stay the caller's: the destructor deletes the client alone.
void CommStreamLink::SetSysBuffer(int32_t timeoutMs, RingBuf* recvRing, RingBuf* sendRing) {
  sysTimeoutMs_ = timeoutMs;
  sysRecvRing_ = recvRing;
  sysSendRing_ = sendRing;
  sysWaitStartMs_ = 0;
}

// A timeout below 1 selects the fixed defaults. The link returns -1 when Init fails and leaves its
// result in initResult; with the rings, or without a client, there is nothing to set up and 0 is
// returned.
int CommStreamLink::Open(int32_t commId, const char* host, int32_t port, int32_t timeoutMs, int* initResult) {
  ownerId_ = commId;
  sent_ = 0;
  sysWaitStartMs_ = 0;
  reply_.clear();
  *initResult = 0;
  if (sysBuffer_ || client_ == nullptr) return 0;
  *initResult = client_->Init(host, port);
  if (*initResult != 0) return -1;
  if (timeoutMs >= 1) {
    client_->SetConnectTimeout(timeoutMs);
    client_->SetRecvTimeout(timeoutMs, 20000);
    client_->SetSendTimeout(timeoutMs);
  } else {
    client_->SetConnectTimeout(15000);
    client_->SetRecvTimeout(20000, 20000);
    client_->SetSendTimeout(10000);
  }
  return 0;
}

// The first call starts the clock and later ones compare with it. With a timeout of 500 and a
// start at 1000, a call at 1500 still waits and one at 1501 expires. A timeout of 0 or less does
// not expire. Expiry clears the start, so the next call begins a new wait.
int CommStreamLink::SysWaitedTooLong() {
  const int64_t now = plat::monotonic_ms();
  if (sysWaitStartMs_ == 0) {
    sysWaitStartMs_ = now;
    return 0;
  }
  if (sysTimeoutMs_ > 0 && now - sysWaitStartMs_ > sysTimeoutMs_) {
    sysWaitStartMs_ = 0;
    return 1;
  }
  return 0;
}

int CommStreamLink::Send(const char* text, int32_t length, int32_t commId, int32_t timeoutMs, int32_t* code,
                         const char** reason) {
  if (sysBuffer_) return SysSend(text, length, commId, timeoutMs, code, reason);
  // Resumes after the bytes already sent, so each repeated call must pass the same text and
  // length.
  int rc = client_ != nullptr ? client_->Send(text + sent_, length - sent_) : HV_NET_FAILED;
  if (rc == HV_NET_IN_PROGRESS) return kStay;
  if (rc >= 0) {
    sent_ += rc;
    if (sent_ < length) return kStay;
    // Recv appends to the reply, so what an earlier one left has to go first.
    reply_.clear();
    return kNext;
  }
  // The request text is never the reason: it may carry credentials.
  *reason = client_ != nullptr ? "send failed" : "no command client";
  *code = rc == HV_NET_TIMEOUT ? HV_COMM_TIMEOUT : HV_COMM_NETWORK;
  return kFailed;
}

int CommStreamLink::SysSend(const char* text, int32_t length, int32_t commId, int32_t timeoutMs, int32_t* code,
                            const char** reason) {
  if (sysSendRing_ == nullptr) {
    *reason = "no system buffer";
    *code = HV_COMM_NETWORK;
    return kFailed;
  }
  sysTimeoutMs_ = timeoutMs;
  // The message goes in whole or not at all, so a reader does not meet half of one. A text of 10
  // bytes needs 4 + 10 + 1 = 15 free bytes; the zero is read from text[length].
  if (ringbuf_free_space(sysSendRing_) >= kSysIdBytes + length + 1) {
    int32_t id = commId;
    ringbuf_write(&id, kSysIdBytes, sysSendRing_);
    ringbuf_write(text, length + 1, sysSendRing_);
    sysWaitStartMs_ = 0;
    reply_.clear();
    return kNext;
  }
  if (SysWaitedTooLong()) {
    *reason = "send timeout";
    *code = HV_COMM_TIMEOUT;
    return kFailed;
  }
  return kStay;
}

int CommStreamLink::Recv(int32_t* code, int* detail) {
  if (sysBuffer_) return SysRecv(code);
  *detail = HV_NET_FAILED;
  while (client_ != nullptr) {
    // What is left shrinks as the reply grows. A reply that fills it with its braces still
    // unbalanced fails.
    const int32_t space = kReplyMax - static_cast<int32_t>(reply_.size());
    if (space <= 0) {
      *detail = HV_NET_NO_BUFFER;
      break;
    }
    char chunk[kRecvChunk];
    const int32_t want = space < kRecvChunk ? space : kRecvChunk;
    int rc = client_->Recv(chunk, want);
    if (rc == HV_NET_IN_PROGRESS) return kStay;
    if (rc < 0) {
      *detail = rc;
      break;
    }
    reply_.append(chunk, static_cast<size_t>(rc));
    if (BracesBalanced(reply_)) return kNext;
    if (rc < want) return kStay;  // the socket is drained for now
  }
  *code = *detail == HV_NET_TIMEOUT ? HV_COMM_TIMEOUT : HV_COMM_NETWORK;
  return kFailed;
}

int CommStreamLink::SysRecv(int32_t* code) {
  // One whole reply: a 4-byte id, the text and its terminating zero.
  const int32_t used = sysRecvRing_ != nullptr ? ringbuf_used(sysRecvRing_) : 0;
  int32_t end = -1;
  // The search starts behind the id, whose own bytes may be zero: id 5 has three of them. Nothing
  // is consumed until the end is found, so an unfinished message stays in the ring.
  for (int32_t i = kSysIdBytes; i < used; ++i) {
    if (ringbuf_byte_at(i, sysRecvRing_) == 0) {
      end = i;
      break;
    }
  }
  if (end < 0) {
    if (!SysWaitedTooLong()) return kStay;
    *code = HV_COMM_TIMEOUT;
    return kFailed;
  }
  sysWaitStartMs_ = 0;
  const int32_t textBytes = end - kSysIdBytes;
  ringbuf_consume(kSysIdBytes, sysRecvRing_);
  if (textBytes > kReplyMax) {
    // Too long for the buffer: dropped whole, never cut into a wrong reply.
    ringbuf_consume(textBytes + 1, sysRecvRing_);
    *code = HV_COMM_PARSE;
    return kFailed;
  }
  // The extra byte lets one read take the terminating zero out of the ring too; the second resize
  // drops it from the text.
  reply_.resize(static_cast<size_t>(textBytes) + 1);
  ringbuf_read(&reply_[0], textBytes + 1, sysRecvRing_);
  reply_.resize(static_cast<size_t>(textBytes));
  return kNext;
}

void CommStreamLink::RequestEnded() {
  if (client_ != nullptr && closeAfterRequest_) client_->Close();
}

// Null when the rings are used, as there is no socket to wait on.
const HvTransport* CommStreamLink::WaitTransport() const { return sysBuffer_ ? nullptr : client_; }

void CommStreamLink::PeerAddress(char* text, size_t size) const {
  // Emptied first, so that the caller has a valid string when there is no client.
  if (size > 0) text[0] = '\0';
  if (client_ != nullptr) client_->GetConnectedAddress(text, size);
}
