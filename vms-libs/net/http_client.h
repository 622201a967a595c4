// HV_HTTPCLIENT: the SDK's non-blocking HTTP/1.1 client over one owned transport
// (TCP, or TLS for HV_HTTPSCLIENT): requests from the 44-name header table (only
// the values set are held), responses in a buffer grown on demand up to 1 MiB,
// chunked decoding, up to 5 redirects, keep-alive, one Digest retry. No lock: one
// thread drives a client; the request ring and body sink are not owned (their
// owners guard them).
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/http_parse.h"
#include "net/transport.h"

struct RingBuf;

class HV_HTTPCLIENT {
 public:
  enum Method : int {
    kPost = 1,
    kGet = 2,
    kPut = 3,
    kHead = 4,
  };
  enum Result : int {
    kQueuedWhileSending = -6,
    kAuthRequired = -64,
    kAuthFailed = -65,
    kSendFailedAwaitingResponse = -66,
  };
  static constexpr int32_t kResponseSize = 1048576;  // the most a response may take
  static constexpr int32_t kResponseInitial = 4096;  // first size of the buffer; doubles
  static constexpr int32_t kHeadSize = 1024;
  static constexpr int kMaxRedirects = 5;

  HV_HTTPCLIENT();
  // Takes ownership of the transport (tests pass their own); null makes a TCP one.
  explicit HV_HTTPCLIENT(HvTransport* transport);
  virtual ~HV_HTTPCLIENT();
  HV_HTTPCLIENT(const HV_HTTPCLIENT&) = delete;
  HV_HTTPCLIENT& operator=(const HV_HTTPCLIENT&) = delete;

  // A new unconnected transport of this client's kind (not kept).
  virtual HvTransport* NewTransport();
  // Bit 4 connecting, bit 2 request bytes to send, bit 1 always.
  virtual int WantedEvents() const;

  int Init(const char* host, int32_t port, const char* ctx_name = nullptr);
  int ClearHeaders(int reset);
  // 0; 1 when cut to 1023 characters; -1 for a bad index or a value holding CR/LF.
  int SetHeader(int index, const char* text);
  int SetHeaderInt(int index, int32_t value);
  int SetHeaderInt64(int index, int64_t value);
  int SetConnectTimeout(int32_t ms);
  int SetSendTimeout(int32_t ms);
  int SetTimeout(int32_t ms);
  int SetResolveRetries(int32_t count);
  void SetBodySink(RingBuf* sink) { body_sink_ = sink; }

  int SendRequest(int method, const char* url, const char* body, int32_t length);
  int SendRequestFromBuffer(int method, const char* url, RingBuf* ring, int32_t flag);
  // One step: 0 done, -3 in progress (a positive count also means in progress),
  // else a result code of the transport or of Result.
  int Execute(char* buffer, int32_t size, int32_t* delivered);
  int RetryWithDigest(const char* user, const char* password);
  int CloseConnection();

  // Frees the response buffer (a client back in its pool holds none); the
  // response read so far is gone.
  void ReleaseResponse();
  // Bytes the response buffer holds now (0 when released).
  int32_t ResponseCapacity() const { return response_cap_; }
  const char* GetResponse(int whole) const;
  int32_t GetResponseLength(int whole) const;
  int HasResponseHead() const { return head_length_ != 0 ? 1 : 0; }
  int GetResponseHeader(int index, char* text, size_t size) const;
  int GetStatusCode(int32_t* code, int32_t* sub_code) const;
  int GetResponseRange(int64_t* start, int64_t* end, int64_t* total) const;
  int GetPeerAddress(char* text, size_t size) const;
  HvTransport* Transport() const { return transport_; }
  const char* RequestHead() const { return head_; }

 protected:
  // Sets the transport's target; the HTTPS client adds the context name.
  virtual int InitTransport(const char* host, int32_t port, const char* ctx_name);

 private:
  int BuildRequestHead(int method, const char* url);
  int AppendHead(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  int Receive(char* buffer, int32_t size, int32_t* delivered, bool caller_buffer);
  // Makes room for need bytes (a terminator included), growing geometrically up
  // to kResponseSize and keeping the first used bytes; false when that cannot be had.
  bool ReserveResponse(int32_t need, int32_t used);
  // Reads up to limit bytes after the received ones, growing the buffer while the
  // peer keeps filling it (with head_only, until the head's blank line is in):
  // the bytes read, or the transport's result when none were (a result that
  // follows bytes is kept for the next step, which takes it without reading).
  int RecvIntoResponse(int32_t limit, bool head_only);
  int FinishResponse(int32_t* delivered, bool peer_closed, bool chunk_failed, bool chunk_done, bool caller_buffer,
                     char* buffer, int32_t size);
  int Redirect();
  // True when the 3xx body is wholly received and nothing follows it.
  bool RedirectBodyComplete() const;
  const char* RequestBytes() const;
  int32_t DecodeChunks(bool caller_buffer, char* buffer, int32_t size, int32_t* delivered, bool* failed);

  HvTransport* transport_ = nullptr;
  char* outside_ = nullptr;  // a POST too large for the head buffer
  int32_t stream_flag_ = 0;
  int send_state_ = 0;
  int recv_state_ = 0;
  int digest_attempted_ = 0;
  int redirects_ = 0;
  HttpHeaderList request_values_;
  HttpResponseHead response_head_;
  char* response_ = nullptr;  // response_cap_ bytes, owned; null until a response arrives
  int32_t response_cap_ = 0;
  int pending_recv_rc_ = 0;  // a transport result that came after bytes
  char head_[kHeadSize] = {};
  int32_t head_used_ = 0;
  HttpChunkState chunk_;
  int chunk_done_ = 0;
  int32_t decoded_total_ = 0;
  int32_t head_length_ = 0;
  int32_t received_ = 0;
  int32_t sent_ = 0;
  int32_t request_length_ = 0;
  int keep_alive_ = 0;
  RingBuf* body_sink_ = nullptr;
  RingBuf* request_ring_ = nullptr;
  int method_ = 0;
  char url_[1024] = {};
  char url_no_query_[1024] = {};
  char host_[128] = {};
  char ctx_name_[128] = {};
  int32_t port_ = -1;
  char kept_peer_[48] = {};
};

// The same client over TLS.
class HV_HTTPSCLIENT : public HV_HTTPCLIENT {
 public:
  HV_HTTPSCLIENT();
  HvTransport* NewTransport() override;

 protected:
  int InitTransport(const char* host, int32_t port, const char* ctx_name) override;
};
