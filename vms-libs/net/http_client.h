// HV_HTTPCLIENT: the SDK's non-blocking HTTP/1.1 client over one owned transport
// (TCP, or TLS for HV_HTTPSCLIENT): requests from the 44-name header table (only
// the values set are held), responses in a buffer grown on demand up to 1 MiB,
// chunked decoding, up to 5 redirects (to another origin on a fresh connection),
// keep-alive, one Digest retry (one more for a stale nonce). No lock: one
// thread drives a client; the request ring and body sink are not owned (their
// owners guard them).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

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
  // The request head (request line and header lines): a header value alone may
  // take 1023 characters, so the head has room for several.
  static constexpr int32_t kHeadSize = 8192;
  // The most a body given in memory may take, whatever the method (device gets
  // carry a JSON body too); a longer one is refused, never cut.
  static constexpr int32_t kBodyMax = 64 * 1024 * 1024;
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
  // True for the client whose transport is TLS (redirects never leave it).
  virtual bool UsesTls() const { return false; }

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
  // Answers the 401 just received with a Digest Authorization and queues the
  // same request (the same target, the same body) again; on a fresh connection
  // when the server closed the one the 401 came on. -1 when no answer can be
  // built whole.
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
  // SendRequest without the state check: builds and queues head and body.
  int QueueRequest(int method, const char* url, const char* body, int32_t length);
  // The in-memory body of the request last queued (empty for a streamed one).
  std::string QueuedBody() const;
  // Closes the transport (keeping its address as the peer address) and sets
  // it to host_/port_ again: the next step connects afresh.
  int Reconnect();
  // A send step failed with rc: the step's result (a send time-out, which the
  // transport leaves open, also closes the connection).
  int SendFailed(int rc);
  // Closes the transport, keeping its numeric address as the peer address.
  int CloseTransport();
  // Bytes of body the response may still bring by its Content-Length (0 for
  // the head-only kinds), or -1 when no length frames it (chunks, the close).
  int64_t BodyLeft() const;
  // The same for the whole body: its Content-Length, 0, or -1.
  int64_t AnnouncedBody() const;
  int AppendHead(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Logs a head that does not fit kHeadSize, empties it; -1.
  int HeadTooLong();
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
  int Redirect(bool peer_closed);
  // Points host_/port_ at the origin of an absolute Location: 1 another
  // origin, 0 the same one, -1 refused (another scheme, no host, bad port).
  int TakeRedirectOrigin(const char* location, std::string* target);
  // True when the 3xx body is wholly received and nothing follows it.
  bool RedirectBodyComplete() const;
  // The 401's challenge says the nonce was stale (the credentials were right).
  bool DigestChallengeIsStale() const;
  const char* RequestBytes() const;
  int32_t DecodeChunks(bool caller_buffer, char* buffer, int32_t size, int32_t* delivered, bool* failed);

  HvTransport* transport_ = nullptr;
  char* outside_ = nullptr;  // head and body of a request too large for the head buffer
  int32_t stream_flag_ = 0;
  int send_state_ = 0;
  int recv_state_ = 0;
  int digest_attempted_ = 0;
  int stale_retried_ = 0;  // the one new try a stale nonce gets was used
  int in_retry_ = 0;       // queueing the Digest retry: the request's counters stay
  int surplus_ = 0;        // the peer sent bytes past the response: the connection is out of step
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
  // The target exactly as sent (a retry sends it again whole) and the same
  // without its query (the Digest uri).
  std::string url_;
  std::string url_no_query_;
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
  bool UsesTls() const override { return true; }

 protected:
  int InitTransport(const char* host, int32_t port, const char* ctx_name) override;
};
