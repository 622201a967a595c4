#include "net/http_client.h"
#include "net/transport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "net/internal/http_digest.h"
#include "net/tcp_client.h"
#include "net/tls_client.h"
#include "net/http_parse.h"
#include "util/net_addr.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/log_redact.h"
#include "util/num_parse.h"
#include "util/ringbuf.h"
#include "util/text_scanner.h"

namespace {

constexpr int kLogModuleNet = HVLOG_MODULE_NET;
constexpr int kIndexAuthorization = 5;
constexpr int kIndexConnection = 6;
constexpr int kIndexContentLength = 13;
constexpr int kIndexTransferEncoding = 16;
constexpr int kIndexWwwAuthenticate = 17;
constexpr int kIndexLocation = 19;
constexpr int kIndexAcceptRanges = 4;
constexpr int kIndexContentRange = 14;
// Headers that carry this origin's session or credentials: Authorization,
// Cookie, X-Token, X-Authorization, CSRF-TOKEN.
constexpr int kSessionHeaders[] = {5, 7, 18, 35, 42};

const char* MethodWord(int method) {
  switch (method) {
    case HV_HTTPCLIENT::kPost:
      return "POST";
    case HV_HTTPCLIENT::kGet:
      return "GET";
    case HV_HTTPCLIENT::kPut:
      return "PUT";
    case HV_HTTPCLIENT::kHead:
      return "HEAD";
    default:
      return nullptr;
  }
}

bool HasLineBreak(const char* text) {
  return text != nullptr && (std::strchr(text, '\r') != nullptr || std::strchr(text, '\n') != nullptr);
}

}  // namespace

HV_HTTPCLIENT::HV_HTTPCLIENT() : HV_HTTPCLIENT(new HV_TCPCLIENT()) {}

HV_HTTPCLIENT::HV_HTTPCLIENT(HvTransport* transport)
    : transport_(transport != nullptr ? transport : new HV_TCPCLIENT()) {}

HV_HTTPCLIENT::~HV_HTTPCLIENT() {
  delete transport_;
  delete[] outside_;
  delete[] response_;
}

HvTransport* HV_HTTPCLIENT::NewTransport() { return new HV_TCPCLIENT(); }

int HV_HTTPCLIENT::InitTransport(const char* host, int32_t port, const char* ctx_name) {
  (void)ctx_name;
  return transport_->Init(host, port);
}

int HV_HTTPCLIENT::WantedEvents() const {
  int events = 1;
  if (transport_->IsConnecting() != 0) events |= 4;
  if ((send_state_ == 1 && sent_ < request_length_) || (request_ring_ != nullptr && ringbuf_used(request_ring_) > 0)) {
    events |= 2;
  }
  return events;
}

int HV_HTTPCLIENT::Init(const char* host, int32_t port, const char* ctx_name) {
  body_sink_ = nullptr;
  request_ring_ = nullptr;
  head_length_ = 0;
  received_ = 0;
  send_state_ = 0;
  recv_state_ = 0;
  pending_recv_rc_ = 0;
  response_head_.status.clear();
  kept_peer_[0] = '\0';
  str_copy_field(host_, url_host_without_scheme(host));
  str_copy_field(ctx_name_, ctx_name != nullptr ? ctx_name : "");
  port_ = port;
  return InitTransport(host, port, ctx_name);
}

int HV_HTTPCLIENT::ClearHeaders(int reset) {
  request_values_.Clear();
  keep_alive_ = 0;
  if (reset != 0) {
    recv_state_ = 1;
    digest_attempted_ = 0;
    head_length_ = 0;
    received_ = 0;
    pending_recv_rc_ = 0;
    send_state_ = 0;
  }
  return 0;
}

int HV_HTTPCLIENT::SetHeader(int index, const char* text) {
  if (index < 0 || index >= kHttpHeaderCount) return -1;
  // A line break would let the value add header lines of its own.
  if (HasLineBreak(text)) return -1;
  int rc = request_values_.Set(index, text);
  if (index == kIndexConnection) {
    keep_alive_ = (text != nullptr && std::strcmp(text, "keep-alive") == 0) ? 1 : 0;
  }
  return rc;
}

int HV_HTTPCLIENT::SetHeaderInt(int index, int32_t value) {
  char text[16];
  str_format_bounded(text, sizeof text, "%d", value);
  return SetHeader(index, text);
}

int HV_HTTPCLIENT::SetHeaderInt64(int index, int64_t value) {
  char text[24];
  str_format_bounded(text, sizeof text, "%lld", static_cast<long long>(value));
  return SetHeader(index, text);
}

int HV_HTTPCLIENT::SetConnectTimeout(int32_t ms) { return transport_->SetConnectTimeout(ms); }
int HV_HTTPCLIENT::SetSendTimeout(int32_t ms) { return transport_->SetSendTimeout(ms); }
int HV_HTTPCLIENT::SetTimeout(int32_t ms) { return transport_->SetRecvTimeout(ms, 20000); }
int HV_HTTPCLIENT::SetResolveRetries(int32_t count) { return transport_->SetResolveRetries(count); }

int HV_HTTPCLIENT::AppendHead(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  size_t left = sizeof head_ - static_cast<size_t>(head_used_);
  int n = std::vsnprintf(head_ + head_used_, left, fmt, args);
  va_end(args);
  if (n < 0 || static_cast<size_t>(n) >= left) {
    head_[head_used_] = '\0';  // keep the head as it was
    return -1;
  }
  head_used_ += n;
  return 0;
}

int HV_HTTPCLIENT::BuildRequestHead(int method, const char* url) {
  const char* word = MethodWord(method);
  head_used_ = 0;
  head_[0] = '\0';
  sent_ = 0;
  pending_recv_rc_ = 0;  // a new request never inherits the last one's transport result
  if (word == nullptr || url == nullptr || HasLineBreak(url)) return -1;
  method_ = method;
  url_ = url;
  url_no_query_ = url_.substr(0, url_.find('?'));
  int rc = AppendHead("%s %s HTTP/1.1\r\n", word, url);
  if (rc == 0 && host_[0] != '\0') {
    rc = AppendHead("Host: %s\r\n", host_);
  } else if (rc == 0) {
    char address[48] = {};
    transport_->GetConnectedAddress(address, sizeof address);
    rc = AppendHead("Host: %s:%d\r\n", address, static_cast<int>(port_));
  }
  request_values_.ForEach([&](int i, const char* value) {
    if (rc == 0) rc = AppendHead("%s: %s\r\n", kHttpHeaderNames[i], value);
  });
  return rc != 0 ? HeadTooLong() : 0;
}

int HV_HTTPCLIENT::HeadTooLong() {
  // A cut head would be a different request: refuse it.
  hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): request head longer than %d bytes, not sent",
               static_cast<void*>(this), kHeadSize - 1);
  head_used_ = 0;
  head_[0] = '\0';
  return -1;
}

const char* HV_HTTPCLIENT::RequestBytes() const { return outside_ != nullptr ? outside_ : head_; }

int HV_HTTPCLIENT::SendRequest(int method, const char* url, const char* body, int32_t length) {
  if (send_state_ != 0) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): Current state is sending, send request error",
                 static_cast<void*>(this));
    return kQueuedWhileSending;
  }
  redirects_ = 0;
  stale_retried_ = 0;
  return QueueRequest(method, url, body, length);
}

int HV_HTTPCLIENT::QueueRequest(int method, const char* url, const char* body, int32_t length) {
  surplus_ = 0;
  if (BuildRequestHead(method, url) != 0) return -1;
  request_ring_ = nullptr;
  delete[] outside_;
  outside_ = nullptr;
  if (method == kPut) {
    // The head alone: a PUT body streams from a ring.
    request_length_ = head_used_;
  } else if (body == nullptr) {
    if (AppendHead("\r\n") != 0) return HeadTooLong();
    request_length_ = head_used_;
  } else {
    const size_t given = length < 1 ? std::strlen(body) : static_cast<size_t>(length);
    if (given > static_cast<size_t>(kBodyMax)) {
      // The body is not logged: it may carry credentials.
      hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): request body of %zu bytes over %d, not sent",
                   static_cast<void*>(this), given, static_cast<int>(kBodyMax));
      return -1;
    }
    const int32_t len = static_cast<int32_t>(given);
    if (!request_values_.Has(kIndexContentLength) && AppendHead("Content-Length: %d\r\n", static_cast<int>(len)) != 0) {
      return HeadTooLong();
    }
    if (AppendHead("\r\n") != 0) return HeadTooLong();
    int64_t total = static_cast<int64_t>(head_used_) + len;
    if (total >= kHeadSize) {
      // Head and body together in a buffer of their own, for every method.
      hvwlog_print(kLogModuleNet, HVLOG_DETAIL, "NetClient(%p): request of %d bytes in an outside buffer",
                   static_cast<void*>(this), static_cast<int>(total));
      outside_ = new char[static_cast<size_t>(total) + 1];
      std::memcpy(outside_, head_, static_cast<size_t>(head_used_));
      std::memcpy(outside_ + head_used_, body, static_cast<size_t>(len));
      outside_[total] = '\0';
    } else {
      std::memcpy(head_ + head_used_, body, static_cast<size_t>(len));
      head_[total] = '\0';
    }
    request_length_ = static_cast<int32_t>(total);
  }
  // The head only (never the body), with secrets masked; copied only when the line is written.
  if (hvwlog_enabled(kLogModuleNet, HVLOG_DETAIL)) {
    char head_only[kHeadSize];
    str_copy_bounded_n(head_only, sizeof head_only, head_, static_cast<size_t>(head_used_));
    char logged[kHeadSize];
    log_redact(head_only, logged, sizeof logged);
    hvwlog_print(kLogModuleNet, HVLOG_DETAIL, "NetClient(%p): [Request] %s", static_cast<void*>(this), logged);
  }
  send_state_ = 1;
  return 0;
}

int HV_HTTPCLIENT::SendRequestFromBuffer(int method, const char* url, RingBuf* ring, int32_t flag) {
  if (send_state_ != 0) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): Current state is sending, send request error",
                 static_cast<void*>(this));
    return kQueuedWhileSending;
  }
  if (ring == nullptr) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): pSYSBuffer2Post is NULL, send request error",
                 static_cast<void*>(this));
    return -1;
  }
  if (in_retry_ == 0) {
    redirects_ = 0;
    stale_retried_ = 0;
  }
  surplus_ = 0;
  request_ring_ = ring;
  stream_flag_ = flag;
  transport_->SetRecvNoTimeout(1);
  if (BuildRequestHead(method, url) != 0) return -1;
  delete[] outside_;
  outside_ = nullptr;
  if (method == kPost && !request_values_.Has(kIndexContentLength) && AppendHead("Content-Length: -1\r\n") != 0) {
    return -1;
  }
  if (AppendHead("\r\n") != 0) return -1;
  request_length_ = head_used_;
  send_state_ = 1;
  return 0;
}

int HV_HTTPCLIENT::Execute(char* buffer, int32_t size, int32_t* delivered) {
  int32_t scratch = 0;
  int32_t* out = delivered != nullptr ? delivered : &scratch;
  *out = 0;
  int result = 0;
  if (send_state_ == 1) {
    int rc = transport_->Send(RequestBytes() + sent_, request_length_ - sent_);
    if (rc > 0) {
      sent_ += rc;
      result = rc;
      if (sent_ >= request_length_) {
        // The request bytes stay until the next request: a 307/308 redirect
        // and a Digest retry send the same body again.
        send_state_ = 0;
        if (request_ring_ != nullptr) {
          result = -3;
          if (stream_flag_ == 0 || method_ == kPut) send_state_ = 2;
        }
        if (recv_state_ == 0 && request_ring_ == nullptr) {
          // The answer cannot be here a moment after its request: a read now
          // finds nothing and costs a system call. The next step reads, once
          // the socket is readable.
          recv_state_ = 1;
          transport_->StartReplyClock();
          return HV_NET_IN_PROGRESS;
        }
        if (recv_state_ == 0) recv_state_ = 1;
      }
    } else if (rc == HV_NET_IN_PROGRESS) {
      result = -3;
    } else {
      return SendFailed(rc);
    }
  } else if (send_state_ == 2) {
    if (request_ring_ != nullptr && ringbuf_used(request_ring_) > 0) {
      int rc = transport_->Send(ringbuf_read_ptr(request_ring_), ringbuf_used_contiguous(request_ring_));
      if (rc > 0) {
        ringbuf_consume(rc, request_ring_);
      } else if (rc != HV_NET_IN_PROGRESS) {
        return SendFailed(rc);
      }
    }
    result = -3;
  }
  if (recv_state_ == 1 || recv_state_ == 2) {
    bool caller = buffer != nullptr && size > 0 && delivered != nullptr;
    int rc = Receive(buffer, size, out, caller);
    if (rc == 0) {
      recv_state_ = 0;
      return 0;
    }
    if (rc != HV_NET_IN_PROGRESS) recv_state_ = 0;
    if (rc == HV_NET_TIMEOUT || rc == HV_NET_NO_BUFFER) {
      // The rest of this response may still arrive: on this connection it
      // would be read as the answer to the next request.
      CloseConnection();
    }
    return rc;
  }
  return result;
}

int HV_HTTPCLIENT::SendFailed(int rc) {
  const int result = recv_state_ != 0 ? kSendFailedAwaitingResponse : rc;
  // Part of the request may be out: the connection cannot carry another one.
  if (rc == HV_NET_TIMEOUT) {
    CloseConnection();
  } else {
    send_state_ = 0;
  }
  return result;
}

int32_t HV_HTTPCLIENT::DecodeChunks(bool caller_buffer, char* buffer, int32_t size, int32_t* delivered, bool* failed) {
  char* raw = response_ + head_length_ + decoded_total_;
  int32_t count = received_ - head_length_ - decoded_total_;
  // Chunks are not held to the room left: the response buffer's own limit
  // ends a response that outgrows it (-5), as for any other framing.
  const int32_t max_chunk = INT32_MAX;
  int32_t dec = 0;
  int32_t left = 0;
  int rc = HttpChunkParse(raw, count, max_chunk, &chunk_, &dec, &left);
  if (rc == kHttpChunkFailed || (caller_buffer && dec > size)) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): http ChunkParse failed", static_cast<void*>(this));
    *failed = true;
    return rc;
  }
  if (!caller_buffer) {
    decoded_total_ += dec;
    received_ = head_length_ + decoded_total_ + left;
  } else {
    if (dec > 0) std::memcpy(buffer, raw, static_cast<size_t>(dec));
    if (left > 0) std::memmove(response_ + head_length_, raw + dec, static_cast<size_t>(left));
    received_ = head_length_ + left;
    decoded_total_ = 0;
  }
  *delivered = dec;
  if (rc == kHttpChunkDone) chunk_done_ = 1;
  return rc;
}

int64_t HV_HTTPCLIENT::AnnouncedBody() const {
  int32_t code = 0;
  GetStatusCode(&code, nullptr);
  if (method_ == kHead || method_ == kPut || code == 204) return 0;
  if (http_equal_nocase(response_head_.values[kIndexTransferEncoding], "chunked") != 0) return -1;
  const char* cl_text = response_head_.values[kIndexContentLength];
  if (cl_text[0] == '\0') return -1;
  int64_t want = 0;  // checked when the head was parsed
  num_parse_i64_text(cl_text, 0, INT64_MAX, &want);
  return want;
}

int64_t HV_HTTPCLIENT::BodyLeft() const {
  const int64_t want = AnnouncedBody();
  if (want < 0) return -1;
  const int64_t have = received_ - head_length_;
  return want > have ? want - have : 0;
}

int HV_HTTPCLIENT::Receive(char* buffer, int32_t size, int32_t* delivered, bool caller_buffer) {
  bool peer_closed = false;
  int32_t space = kResponseSize - 1 - received_;
  bool chunked_before = http_equal_nocase(response_head_.values[kIndexTransferEncoding], "chunked") != 0;
  if (recv_state_ == 1) {
    int32_t want = caller_buffer && size < space ? size : space;
    int rc = RecvIntoResponse(want, true);
    if (rc == HV_NET_PEER_CLOSED) {
      if (received_ == 0) {
        // Closed before any byte of the answer: the keep-alive close.
        CloseConnection();
        return HV_NET_PEER_CLOSED;
      }
      peer_closed = true;
    } else if (rc <= 0) {
      return rc;
    } else {
      // Look for the end of the head only in the new bytes (and the three
      // before them); the head is parsed once, when it is complete.
      int32_t from = received_ > 3 ? received_ - 3 : 0;
      received_ += rc;
      response_[received_] = '\0';
      if (mem_find(response_ + from, static_cast<size_t>(received_ - from), "\r\n\r\n", 4) == nullptr)
        return HV_NET_IN_PROGRESS;
      int32_t head = HttpParseHead(response_, received_, &response_head_);
      if (head == kHttpHeadIncomplete) return HV_NET_IN_PROGRESS;
      if (head == kHttpHeadMalformed) {
        hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): http response without status line",
                     static_cast<void*>(this));
        CloseConnection();
        return -1;
      }
      head_length_ = head;
      recv_state_ = 2;
      chunk_ = HttpChunkState();
      chunk_done_ = 0;
      decoded_total_ = 0;
      // Bytes past the announced length belong to no response: dropped, and
      // the connection is not used again.
      const int64_t announced = AnnouncedBody();
      if (announced >= 0 && received_ - head > announced) {
        received_ = head + static_cast<int32_t>(announced);
        response_[received_] = '\0';
        surplus_ = 1;
      }
      int32_t body = received_ - head;
      *delivered = body;
      bool chunked = http_equal_nocase(response_head_.values[kIndexTransferEncoding], "chunked") != 0;
      int32_t head_code = 0;
      GetStatusCode(&head_code, nullptr);
      if (head_code >= 300 && head_code < 400) {
        // A redirect's body is neither the caller's nor the sink's.
      } else if (body_sink_ != nullptr) {
        if (body > 0) ringbuf_write_some(response_ + head, body, body_sink_);
      } else if (caller_buffer && !chunked && body > 0) {
        std::memcpy(buffer, response_ + head, static_cast<size_t>(body));
      }
    }
  } else if (recv_state_ == 2) {
    // Never read past the announced length: what follows is not this response's.
    const int64_t left = BodyLeft();
    auto capped = [left](int32_t n) { return left >= 0 && left < n ? static_cast<int32_t>(left) : n; };
    int rc;
    if (pending_recv_rc_ != 0) {
      // What the transport said after the bytes of the last read: it is not asked again.
      rc = pending_recv_rc_;
      pending_recv_rc_ = 0;
    } else if (left == 0) {
      rc = 0;  // nothing more belongs to this response (the checks below complete it)
    } else if (body_sink_ != nullptr) {
      int32_t n = capped(ringbuf_free_contiguous(body_sink_));
      rc = n <= 0 ? -5 : transport_->Recv(ringbuf_write_ptr(body_sink_), n);
      if (rc > 0) ringbuf_commit_write(rc, body_sink_);
    } else if (chunked_before) {
      int32_t want = caller_buffer && size < space ? size : space;
      rc = RecvIntoResponse(want, false);
    } else if (caller_buffer) {
      rc = transport_->Recv(buffer, capped(size));
    } else {
      rc = RecvIntoResponse(capped(space), false);
    }
    if (rc == HV_NET_PEER_CLOSED) {
      peer_closed = true;
    } else if (rc < 0 || (rc == 0 && left != 0)) {
      return rc;
    } else {
      *delivered = rc;
      received_ += rc;
      if (!caller_buffer && body_sink_ == nullptr) response_[received_] = '\0';
    }
  } else {
    return -1;
  }

  // Status.
  int32_t code = 0;
  GetStatusCode(&code, nullptr);
  if (code >= 300 && code < 400) {
    *delivered = 0;
    return Redirect(peer_closed);
  }
  if (!(code >= 200 && code < 300) && code != 401) {
    CloseConnection();
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): http pcStatusCode is [%s]", static_cast<void*>(this),
                 response_head_.status.c_str());
    return -1;
  }

  // Body framing.
  bool chunked = http_equal_nocase(response_head_.values[kIndexTransferEncoding], "chunked") != 0;
  bool chunk_failed = false;
  const char* cl_text = response_head_.values[kIndexContentLength];
  bool head_only = method_ == kHead || method_ == kPut || code == 204;
  if (head_only) {
    // No body follows the head of these.
  } else if (chunked && body_sink_ == nullptr) {
    if (!peer_closed) {
      DecodeChunks(caller_buffer, buffer, size, delivered, &chunk_failed);
      if (!chunk_failed && chunk_done_ == 0) return HV_NET_IN_PROGRESS;
    }
  } else if (cl_text[0] != '\0') {
    if (BodyLeft() > 0) {
      if (peer_closed) {
        // The peer ended before the announced length: the body is incomplete.
        CloseConnection();
        hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): http body shorter than Content-Length",
                     static_cast<void*>(this));
        return -1;
      }
      return HV_NET_IN_PROGRESS;
    }
  } else if (!peer_closed) {
    if (request_ring_ != nullptr && send_state_ == 0) send_state_ = 2;
    return HV_NET_IN_PROGRESS;
  }
  // Here the body is whole: by its length, its last chunk, or (without either)
  // the server's close, which is how such a body ends.

  // Completion.
  if (code == 401) {
    if (digest_attempted_ == 0) return kAuthRequired;
    if (stale_retried_ == 0 && DigestChallengeIsStale()) {
      // The answer was right but its nonce had expired: one new try with the
      // nonce this challenge brings.
      stale_retried_ = 1;
      digest_attempted_ = 0;
      hvwlog_print(kLogModuleNet, HVLOG_INFO, "NetClient(%p): http digest nonce stale, answer once more",
                   static_cast<void*>(this));
      return kAuthRequired;
    }
    CloseConnection();
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): http auth failed", static_cast<void*>(this));
    return kAuthFailed;
  }
  if (body_sink_ == nullptr) {
    if (!caller_buffer) {
      int32_t end = chunked ? head_length_ + decoded_total_ : received_;
      if (end < response_cap_) response_[end] = '\0';
    } else if (*delivered < size) {
      buffer[*delivered] = '\0';
    }
  }
  if (chunk_failed || (chunked && body_sink_ == nullptr && !head_only && chunk_done_ == 0)) {
    // A parse failure, or the peer closing inside the chunk stream.
    CloseConnection();
    return -1;
  }
  // An upload from a ring goes on after its response: its owner closes.
  if (keep_alive_ == 0 || peer_closed || (surplus_ != 0 && request_ring_ == nullptr)) {
    CloseConnection();
  } else if (http_equal_nocase(response_head_.values[kIndexConnection], "close") != 0) {
    CloseTransport();
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): http get connect close from server, close the socket",
                 static_cast<void*>(this));
  }
  if (request_ring_ != nullptr) {
    if (send_state_ == 0) send_state_ = 2;
    return HV_NET_IN_PROGRESS;
  }
  return 0;
}

bool HV_HTTPCLIENT::DigestChallengeIsStale() const {
  const char* at = http_find_nocase(response_head_.values[kIndexWwwAuthenticate], "stale=");
  if (at == nullptr) return false;
  at += 6;
  if (*at == '"') ++at;
  return http_prefix_nocase(at, "true") != 0;
}

bool HV_HTTPCLIENT::RedirectBodyComplete() const {
  const int32_t body = received_ - head_length_;
  if (http_equal_nocase(response_head_.values[kIndexTransferEncoding], "chunked") != 0) return false;
  const char* cl_text = response_head_.values[kIndexContentLength];
  if (cl_text[0] == '\0') return method_ == kHead && body == 0;
  int64_t want = 0;
  num_parse_i64_text(cl_text, 0, INT64_MAX, &want);
  if (method_ == kHead) want = 0;
  return body == want;
}

int HV_HTTPCLIENT::Reconnect() {
  CloseTransport();
  return InitTransport(host_, port_, ctx_name_);
}

int HV_HTTPCLIENT::TakeRedirectOrigin(const char* location, std::string* target) {
  const bool to_tls = http_prefix_nocase(location, "https://") != 0;
  if (!to_tls && http_prefix_nocase(location, "http://") == 0) {
    *target = location;  // a path on this origin
    return 0;
  }
  if (to_tls != UsesTls()) {
    // This client's transport is fixed: an HTTPS exchange never goes on in the
    // clear, and a plain one cannot take TLS on here.
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): http redirection to another scheme refused",
                 static_cast<void*>(this));
    return -1;
  }
  const char* authority = location + (to_tls ? 8 : 7);
  const size_t authority_len = std::strcspn(authority, "/?#");
  const std::string hostport(authority, authority_len);
  const char* rest = authority + authority_len;
  *target = *rest == '/' ? std::string(rest) : "/" + std::string(rest);
  if (const size_t hash = target->find('#'); hash != std::string::npos) target->erase(hash);
  std::string host = hostport;
  int64_t port = to_tls ? 443 : 80;
  size_t colon = hostport.rfind(':');
  if (!hostport.empty() && hostport[0] == '[') {
    const size_t close = hostport.find(']');
    if (close == std::string::npos) return -1;
    host = hostport.substr(1, close - 1);
    colon = close + 1 < hostport.size() && hostport[close + 1] == ':' ? close + 1 : std::string::npos;
    if (colon == std::string::npos && close + 1 != hostport.size()) return -1;
  } else if (colon != std::string::npos) {
    host = hostport.substr(0, colon);
  }
  if (colon != std::string::npos &&
      num_parse_i64(hostport.c_str() + colon + 1, hostport.size() - colon - 1, 1, 65535, &port) != NUM_PARSE_OK) {
    return -1;
  }
  if (host.empty() || host.size() >= sizeof host_ || host.find_first_of("@ \t") != std::string::npos) return -1;
  const int32_t own_port = port_ > 0 ? port_ : (UsesTls() ? 443 : 80);
  if (http_equal_nocase(host.c_str(), host_) != 0 && port == own_port) return 0;
  str_copy_field(host_, host.c_str());
  port_ = static_cast<int32_t>(port);
  // The new host's own TLS pattern decides its verification, and the
  // session headers of this origin do not go to another one.
  ctx_name_[0] = '\0';
  for (int index : kSessionHeaders) request_values_.Erase(index);
  return 1;
}

int HV_HTTPCLIENT::Redirect(bool peer_closed) {
  const char* location = response_head_.values[kIndexLocation];
  if (location[0] == '\0') {
    CloseConnection();
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): http redirection pcStatusCode is [%s] missing location",
                 static_cast<void*>(this), response_head_.status.c_str());
    return -1;
  }
  if (response_head_.values.WasCut(kIndexLocation)) {
    // A cut target would be another address.
    CloseConnection();
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): http redirection target longer than %d, refused",
                 static_cast<void*>(this), kHttpValueSize - 1);
    return -1;
  }
  if (++redirects_ > kMaxRedirects) {
    CloseConnection();
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): http too many redirections (%d)", static_cast<void*>(this),
                 kMaxRedirects);
    return -1;
  }
  if (send_state_ == 1) {
    head_length_ = 0;
    received_ = 0;
    pending_recv_rc_ = 0;
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): Current state is sending, send request error",
                 static_cast<void*>(this));
    recv_state_ = 0;
    return HV_NET_IN_PROGRESS;
  }
  int32_t code = 0;
  GetStatusCode(&code, nullptr);
  // 307 and 308 ask for the same request again, body included; the others
  // for the target alone.
  const std::string body = (code == 307 || code == 308) ? QueuedBody() : std::string();
  std::string target;
  const int origin = TakeRedirectOrigin(location, &target);
  if (origin < 0) {
    CloseConnection();
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): http redirection target refused",
                 static_cast<void*>(this));
    return -1;
  }
  // The redirect's own body must not stay in the connection, where it would be
  // read as the start of the next response; a closed connection, or one the
  // server is closing, cannot carry the next request; another origin is
  // another server.
  const bool fresh = origin == 1 || peer_closed || !RedirectBodyComplete() || surplus_ != 0 ||
                     http_equal_nocase(response_head_.values[kIndexConnection], "close") != 0 ||
                     transport_->IsConnected() == 0;
  head_length_ = 0;
  received_ = 0;
  pending_recv_rc_ = 0;
  response_head_.values.Erase(kIndexLocation);
  if (fresh && Reconnect() != 0) {
    CloseConnection();
    return -1;
  }
  // A body streamed from a ring is not sent again: the redirected request has none.
  if (QueueRequest(method_, target.c_str(), body.empty() ? nullptr : body.data(), static_cast<int32_t>(body.size())) !=
      0) {
    CloseConnection();
    return -1;
  }
  recv_state_ = 0;
  return HV_NET_IN_PROGRESS;
}

std::string HV_HTTPCLIENT::QueuedBody() const {
  if (request_ring_ != nullptr || request_length_ <= 0) return std::string();
  const char* bytes = RequestBytes();
  const char* blank =
      reinterpret_cast<const char*>(mem_find(bytes, static_cast<size_t>(request_length_), "\r\n\r\n", 4));
  if (blank == nullptr) return std::string();
  const size_t body_at = static_cast<size_t>(blank + 4 - bytes);
  return std::string(bytes + body_at, static_cast<size_t>(request_length_) - body_at);
}

int HV_HTTPCLIENT::RetryWithDigest(const char* user, const char* password) {
  // Work on a copy of the head: the challenge parser writes terminators.
  std::string head(GetResponse(1), static_cast<size_t>(head_length_ > 0 ? head_length_ : received_));
  char auth[kHttpValueSize];
  auth[0] = '\0';
  int rc = DigestAuthDevice(MethodWord(method_), auth, sizeof auth, &head[0], user, password, url_no_query_.c_str());
  if (rc != 0 || auth[0] == '\0') {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): http digest answer can not be built, not sent",
                 static_cast<void*>(this));
    return -1;
  }
  if (SetHeader(kIndexAuthorization, auth) != 0) return -1;
  digest_attempted_ = 1;
  const std::string body = QueuedBody();
  // The server may have closed the connection the 401 came on (many do after
  // refusing a request): the answer then goes out on a new one, as a
  // redirect's request does.
  const bool fresh = http_equal_nocase(response_head_.values[kIndexConnection], "close") != 0 || surplus_ != 0 ||
                     transport_->IdlePeerGone();
  head_length_ = 0;
  received_ = 0;
  pending_recv_rc_ = 0;
  send_state_ = 0;
  if (fresh && Reconnect() != 0) {
    CloseConnection();
    return -1;
  }
  const std::string url = url_;  // the target exactly as first sent
  in_retry_ = 1;
  if (request_ring_ != nullptr) {
    rc = SendRequestFromBuffer(method_, url.c_str(), request_ring_, 1);
  } else {
    rc = QueueRequest(method_, url.c_str(), body.empty() ? nullptr : body.data(), static_cast<int32_t>(body.size()));
  }
  in_retry_ = 0;
  return rc;
}

int HV_HTTPCLIENT::CloseConnection() {
  send_state_ = 0;
  recv_state_ = 0;
  pending_recv_rc_ = 0;
  digest_attempted_ = 0;
  return CloseTransport();
}

int HV_HTTPCLIENT::CloseTransport() {
  char address[48] = {};
  transport_->GetConnectedAddress(address, sizeof address);
  if (address[0] != '\0') str_copy_field(kept_peer_, address);
  return transport_->Close();
}

bool HV_HTTPCLIENT::ReserveResponse(int32_t need, int32_t used) {
  if (need <= response_cap_) return true;
  if (need > kResponseSize) return false;
  int32_t cap = response_cap_ > 0 ? response_cap_ : kResponseInitial;
  while (cap < need) cap = cap > kResponseSize / 2 ? kResponseSize : cap * 2;
  char* grown = new (std::nothrow) char[static_cast<size_t>(cap)];
  if (grown == nullptr) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): no memory for a %d-byte response buffer",
                 static_cast<void*>(this), static_cast<int>(cap));
    return false;
  }
  // need > used, so the terminator fits; only bytes the old buffer has are copied.
  const int32_t keep = used < response_cap_ ? used : response_cap_;
  if (response_ != nullptr && keep > 0) std::memcpy(grown, response_, static_cast<size_t>(keep));
  grown[keep] = '\0';
  delete[] response_;
  response_ = grown;
  response_cap_ = cap;
  return true;
}

int HV_HTTPCLIENT::RecvIntoResponse(int32_t limit, bool head_only) {
  if (pending_recv_rc_ != 0) {
    int rc = pending_recv_rc_;
    pending_recv_rc_ = 0;
    return rc;
  }
  if (!ReserveResponse(received_ + 1, received_)) return -1;
  if (limit <= 0) return transport_->Recv(response_ + received_, limit);  // the limit's own error
  int32_t total = 0;
  for (;;) {
    const int32_t at = received_ + total;
    if (response_cap_ - 1 - at <= 0) {
      // Full: at least double (the reply is still arriving), never past the limit.
      const int32_t left = limit - total;
      if (!ReserveResponse(at + 1 + (left < at ? left : at), at)) return total > 0 ? total : -1;
    }
    const int32_t room = response_cap_ - 1 - at;
    const int32_t want = limit - total < room ? limit - total : room;
    int rc = transport_->Recv(response_ + at, want);
    if (rc <= 0) {
      if (total == 0) return rc;
      if (rc != HV_NET_IN_PROGRESS) pending_recv_rc_ = rc;
      return total;
    }
    total += rc;
    // A short read: the transport has nothing more just now. While the head
    // arrives, reading stops once it is complete (the body may go to a sink).
    if (rc < want || total >= limit) return total;
    const int32_t from = at > 3 ? at - 3 : 0;
    if (head_only && mem_find(response_ + from, static_cast<size_t>(at + rc - from), "\r\n\r\n", 4) != nullptr)
      return total;
  }
}

void HV_HTTPCLIENT::ReleaseResponse() {
  if (send_state_ == 0) {
    delete[] outside_;
    outside_ = nullptr;
    request_length_ = 0;
  }
  delete[] response_;
  response_ = nullptr;
  response_cap_ = 0;
  received_ = 0;
  head_length_ = 0;
  decoded_total_ = 0;
  pending_recv_rc_ = 0;
}

const char* HV_HTTPCLIENT::GetResponse(int whole) const {
  if (response_ == nullptr) return "";
  return whole != 0 ? response_ : response_ + head_length_;
}

int32_t HV_HTTPCLIENT::GetResponseLength(int whole) const { return whole != 0 ? received_ : received_ - head_length_; }

int HV_HTTPCLIENT::GetResponseHeader(int index, char* text, size_t size) const {
  if (!response_head_.values.Has(index)) return -1;
  if (text != nullptr) str_copy_bounded(text, size, response_head_.values[index]);
  return 0;
}

int HV_HTTPCLIENT::GetStatusCode(int32_t* code, int32_t* sub_code) const {
  if (code == nullptr) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): param is NULL, get status code error",
                 static_cast<const void*>(this));
    return -1;
  }
  const char* s = response_head_.status.c_str();
  int64_t v = 0;
  *code = num_parse_i64_prefix(s, 0, 999, &v, nullptr) == NUM_PARSE_OK ? static_cast<int32_t>(v) : 0;
  if (sub_code != nullptr) {
    const char* sep = std::strpbrk(s, ".-");
    v = 0;
    *sub_code = (sep != nullptr && num_parse_i64_prefix(sep + 1, INT32_MIN, INT32_MAX, &v, nullptr) == NUM_PARSE_OK)
                    ? static_cast<int32_t>(v)
                    : 0;
  }
  return 0;
}

int HV_HTTPCLIENT::GetResponseRange(int64_t* start, int64_t* end, int64_t* total) const {
  if (start == nullptr || end == nullptr || total == nullptr) return -1;
  const char* unit = response_head_.values[kIndexAcceptRanges];
  const char* range = response_head_.values[kIndexContentRange];
  if (unit[0] == '\0' || range[0] == '\0') {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): Response range param, get error",
                 static_cast<const void*>(this));
    return -1;
  }
  const char* at = std::strstr(range, unit);
  if (at == nullptr) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): Response range ACCEPT_RANGES, get error",
                 static_cast<const void*>(this));
    return -1;
  }
  const char* p = at + std::strlen(unit);
  if (*p != '\0') ++p;
  const char* dash = std::strchr(p, '-');
  if (dash == nullptr) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): Response range -, get error",
                 static_cast<const void*>(this));
    return -1;
  }
  const char* slash = std::strchr(dash, '/');
  if (slash == nullptr) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): Response range /, get error",
                 static_cast<const void*>(this));
    return -1;
  }
  if (num_parse_i64(p, static_cast<size_t>(dash - p), 0, INT64_MAX, start) != NUM_PARSE_OK ||
      num_parse_i64(dash + 1, static_cast<size_t>(slash - dash - 1), 0, INT64_MAX, end) != NUM_PARSE_OK ||
      num_parse_i64_text(slash + 1, 0, INT64_MAX, total) != NUM_PARSE_OK) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "NetClient(%p): Response range numbers, get error",
                 static_cast<const void*>(this));
    return -1;
  }
  return 0;
}

int HV_HTTPCLIENT::GetPeerAddress(char* text, size_t size) const {
  if (text == nullptr || size == 0) return -1;
  if (kept_peer_[0] != '\0') {
    str_copy_bounded(text, size, kept_peer_);
    return 0;
  }
  return transport_->GetConnectedAddress(text, size);
}

HV_HTTPSCLIENT::HV_HTTPSCLIENT() : HV_HTTPCLIENT(new HV_SSLCLIENT()) {}

HvTransport* HV_HTTPSCLIENT::NewTransport() { return new HV_SSLCLIENT(); }

int HV_HTTPSCLIENT::InitTransport(const char* host, int32_t port, const char* ctx_name) {
  return static_cast<HV_SSLCLIENT*>(Transport())->Init(host, port, ctx_name);
}
