// A scriptable HTTP/HTTPS server on 127.0.0.1 (port 0) for tests and later stand-ins.
// Cases are data: "expect these request bytes, reply with these writes", taken in
// order across connections; a test that asks for it gets the exact bytes of every
// request. One connection is served at a time, in the order they came (what
// tests rely on), and a peer silent past the idle deadline is closed, so it holds
// up the next one no longer than that. Public methods are thread-safe; the
// server owns its thread and its listening socket.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace plat {
class Poller;
}

namespace standin {

// A 401 Digest exchange: the first request of the case gets the challenge, the
// next request on the same connection must answer it correctly.
struct DigestCheck {
  std::string user;
  std::string password;  // the password as the client hashes it
  std::string realm = "omnel-loopback";
  std::string nonce = "4e6f6e63652d31323334";
  std::string qop = "auth";
  std::string opaque = "6f70617175652d31";
  std::string algorithm;  // empty, "MD5" or "md5-sess"
};

struct LoopbackCase {
  // The exact request bytes; the server reads that many. Empty: read one request
  // (head up to the blank line plus a Content-Length body) and accept it.
  std::string expect;
  // The reply, one element per write (with a short pause between writes).
  std::vector<std::string> reply;
  int stall_ms = 0;                  // wait this long before replying
  bool close_after = false;          // close the connection after the reply
  bool close_without_reply = false;  // close as soon as the request was read
  bool use_digest = false;
  DigestCheck digest;
};

struct LoopbackIdentity {
  std::string cert_pem;
  std::string key_pem;
  // Demand a client certificate (TLS 1.2, so a client without one fails inside
  // the handshake).
  bool require_client_cert = false;
};

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds 127.0.0.1 on a free port (or the one SetListenPort names) and starts
  // the thread. 0, or -1.
  int StartHttp();
  int StartHttps(const LoopbackIdentity& identity);
  void Stop();
  uint16_t port() const { return port_; }
  // A stand-in that a deployment names by address listens on that port; set
  // before Start. 0 (the default): a free port.
  void SetListenPort(uint16_t port) { listen_port_ = port; }
  // The most a connection waits for its TLS handshake, for the first byte of a
  // request or for the peer to take bytes of a reply before it is closed;
  // kIdleDeadlineMs unless set before Start. Held connections (below) have none.
  static constexpr int kIdleDeadlineMs = 5000;
  void SetIdleDeadlineMs(int ms) { idle_deadline_ms_ = ms; }
  // The most bytes one request read by its head (head and body) may take;
  // kMostRequestBytes unless set before Start. A longer one is never read
  // whole: its connection is closed, in handler mode after a 413 reply.
  static constexpr size_t kMostRequestBytes = 2 * 1024 * 1024;
  void SetMostRequestBytes(size_t bytes) { most_request_bytes_ = bytes; }

  // Held-connection mode for length-framed peers (2-byte big-endian length, then
  // that many bytes): each connection is kept open until DropConnection or Stop;
  // every frame the client sends is queued whole, length included, for WaitFrame.
  int StartFramedHttps(const LoopbackIdentity& identity);
  // The next frame the client sent; false when none arrives within timeout_ms.
  bool WaitFrame(int timeout_ms, std::string* frame);
  // Writes bytes to the held connection in one write (frames may be split
  // across calls to test reassembly).
  void PushBytes(const std::string& bytes);
  // Closes the held connection.
  void DropConnection();

  // Held-connection mode for line-then-stream peers: the first line the client
  // sends (up to and with its '\n') is queued whole for WaitFrame; what follows
  // is only counted (StreamedBytes). PushBytes and DropConnection as above.
  int StartStreamHttps(const LoopbackIdentity& identity);
  int64_t StreamedBytes() const { return streamed_.load(); }

  void AddCase(const LoopbackCase& c);
  // Handler mode, for stand-ins that compute their answers: a request that finds
  // no case waiting is answered with what the handler returns (the whole HTTP
  // reply) and its connection is closed. Set before Start; called on the
  // server's thread.
  using Handler = std::function<std::string(const std::string& request)>;
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // The request archive is for tests that read what was sent: a server keeps
  // it only once asked (a stand-in a person runs keeps no request).
  void KeepRequests() { keep_requests_ = true; }
  // Exact bytes of every request read since KeepRequests, in order. Asking a
  // server that keeps none is a test's mistake: it ends the process saying so.
  std::vector<std::string> Requests() const;
  int Mismatches() const { return mismatches_.load(); }
  int DigestAccepted() const { return digest_ok_.load(); }
  int DigestRejected() const { return digest_bad_.load(); }
  int Connections() const { return connections_.load(); }
  int TlsHandshakeFailures() const { return tls_failures_.load(); }
  // How often the server's thread came back from a wait (a peer ready, a
  // deadline, a wake): an idle server has no reason to, and does not.
  int64_t Wakeups() const { return wakeups_.load(); }

 private:
  int Start(bool tls);
  void Run();
  void Serve(int fd);
  void ServeFramed(void* conn);
  // Moves the complete frames (or the first line) of pending to the queue.
  void TakeFrames(std::string* pending, bool* line_seen);
  bool TakeCase(LoopbackCase* out);
  void Record(const std::string& request);

  std::thread thread_;
  // Every wait of the thread. Set and reset under mu_ around the thread's life
  // (which uses it without the lock); Stop, PushBytes and DropConnection wake it.
  std::unique_ptr<plat::Poller> poller_;
  std::atomic<bool> stop_{false};
  int idle_deadline_ms_ = kIdleDeadlineMs;
  size_t most_request_bytes_ = kMostRequestBytes;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  uint16_t listen_port_ = 0;
  void* ssl_ctx_ = nullptr;  // SSL_CTX, kept opaque so users need no OpenSSL headers
  mutable std::mutex mu_;
  std::vector<LoopbackCase> cases_;
  size_t next_case_ = 0;
  std::atomic<bool> keep_requests_{false};
  std::vector<std::string> requests_;
  std::atomic<int> mismatches_{0};
  std::atomic<int> digest_ok_{0};
  std::atomic<int> digest_bad_{0};
  std::atomic<int> connections_{0};
  std::atomic<int> tls_failures_{0};
  std::atomic<int64_t> wakeups_{0};
  bool framed_ = false;
  bool stream_ = false;  // with framed_: a first line, then counted bytes
  std::atomic<int64_t> streamed_{0};
  Handler handler_;
  std::condition_variable frames_cv_;
  std::deque<std::string> frames_in_;
  std::deque<std::string> bytes_out_;
  std::atomic<bool> drop_{false};
};

}  // namespace standin
