// A scriptable HTTP/HTTPS server on 127.0.0.1 (port 0) for tests and later stand-ins.
// Cases are data: "expect these request bytes, reply with these writes", taken in
// order across connections; a test that asks for it gets the exact bytes of every
// request. Connections are served side by side: one loop thread accepts, shakes
// hands, reads requests and times every connection; a small fixed pool of
// workers writes the replies. Requests are taken up (a case taken, the handler
// asked, the archive written) on the loop thread alone, in the order their
// bytes came in, so a client that sends one request after another sees them
// served in that order whatever connections carry them. Each connection has
// one total deadline from its accept (or the end of its last reply) to the
// last byte of its next reply, on the server's clock: a peer that trickles
// bytes holds nothing and is closed there. The places of waiting connections
// are few: a newcomer waits in the listening queue until one frees, or until a
// connection that owes bytes has sent or taken none for the stall limit; that
// one is shed for it, however far its request had come. Public methods are
// thread-safe; the server owns its threads, its connections and its listening
// socket.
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
class ClockSource;
class Poller;
}  // namespace plat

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
  int stall_ms = 0;                  // wait this long before replying (the server's clock)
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
  // its threads. 0, or -1.
  int StartHttp();
  int StartHttps(const LoopbackIdentity& identity);
  void Stop();
  uint16_t port() const { return port_; }
  // A stand-in that a deployment names by address listens on that port; set
  // before Start. 0 (the default): a free port.
  void SetListenPort(uint16_t port) { listen_port_ = port; }
  // The most time a connection has from its accept to the last byte of its
  // reply, and a kept connection from the end of one reply to the last byte of
  // the next: the handshake, the request and the peer taking the reply all
  // count. A case's scripted stall (stall_ms) is the server's own wait: the
  // deadline stops for it and starts whole again at its end. The held
  // connection (below) has none.
  static constexpr int kTotalDeadlineMs = 10000;
  // The clock of those deadlines, of scripted stalls and of the stall limit
  // (below); null (the default): the system's monotonic clock, whatever clock
  // a test installs for the program. Else a test's clock that moves only when
  // told and tells its watchers (FakeClock): the server waits for its moves
  // instead of timing its waits. Set before Start.
  void SetClock(plat::ClockSource* clock) { clock_ = clock; }
  // The most connections that wait on their peer (its handshake, its request,
  // taking its reply) or on the server (a worker, a scripted stall). When they
  // are all taken a newcomer is not accepted until a place frees or one of
  // them stalls: it owes bytes and has made no progress (no byte came or was
  // taken) for the stall limit. The one longest without progress is then shed
  // (the oldest on a tie), whether it has sent a request head or not; a
  // connection that keeps moving is never shed for being slow overall (its
  // total deadline ends it), and a newcomer is never refused. kMostWaiting
  // unless set before Start.
  static constexpr size_t kMostWaiting = 32;
  void SetMostWaiting(size_t connections) { most_waiting_ = connections; }
  static constexpr int kStallMs = 1000;
  // The threads that write replies, beside the one that waits on every peer.
  static constexpr int kWorkers = 4;
  // The most bytes one request read by its head (head and body) may take;
  // kMostRequestBytes unless set before Start. A longer one is never read
  // whole: its connection is closed, in handler mode after a 413 reply.
  static constexpr size_t kMostRequestBytes = 2 * 1024 * 1024;
  void SetMostRequestBytes(size_t bytes) { most_request_bytes_ = bytes; }

  // Held-connection mode for length-framed peers (2-byte big-endian length, then
  // that many bytes): one connection at a time is held, in the order they
  // came, each kept open until DropConnection or Stop;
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
  // The last of the counted bytes (at most kStreamTailBytes): whether a body
  // has come to its end.
  static constexpr size_t kStreamTailBytes = 256;
  std::string StreamTail() const;

  void AddCase(const LoopbackCase& c);
  // Handler mode, for stand-ins that compute their answers: a request that finds
  // no case waiting is answered with what the handler returns (the whole HTTP
  // reply) and its connection is closed. Set before Start; called on the
  // server's loop thread, one request at a time.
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
  // Connections shed for a newcomer (stalled while every place was taken).
  int Shed() const { return shed_.load(); }
  // Requests taken up: their head (or the bytes their case expects) read.
  int RequestsBegun() const { return begun_.load(); }
  // How often the server's threads came back from a wait (a peer ready, a
  // deadline, a wake): an idle server has no reason to, and does not.
  int64_t Wakeups() const { return wakeups_.load(); }

 private:
  struct Conn;
  struct Worker;
  using ConnPtr = std::unique_ptr<Conn>;
  int Start(bool tls);
  int64_t NowMs() const;
  static void OnClockMoved(void* self);
  void WakeAll();
  // The loop thread.
  void Run();
  void Accept(int64_t now);
  void Step(ConnPtr& slot);
  void Advance(ConnPtr& slot);
  int Judge(Conn& c);
  void Finish(ConnPtr& slot, int outcome);
  void Drop(ConnPtr& slot);
  void ReplyCase(ConnPtr& slot);
  void Dispatch(ConnPtr& slot);
  void PromoteHeld();
  void Sweep();
  struct Quietest;
  size_t WaitingLocked() const;
  Quietest FindQuietest();
  bool RoomFor(int64_t now, bool shed, int64_t* stalls_at);
  // A worker.
  void Work(Worker* w);
  void Deliver(Worker& w, ConnPtr c);
  int WaitOn(Worker& w, int fd, int want, int64_t timeout_ms);
  void Pause(Worker& w, int ms);
  bool WriteAll(Worker& w, Conn& c, const std::string& data);
  void ServeFramed(Worker& w, Conn& c);
  // Moves the complete frames (or the first line) of pending to the queue.
  void TakeFrames(std::string* pending, bool* line_seen);
  bool TakeCase(LoopbackCase* out);
  bool PeekCaseLength(size_t* length);
  void Record(const std::string& request);

  std::thread thread_;
  std::vector<std::unique_ptr<Worker>> workers_;  // made in Start, gone after Stop joined them
  // Every wait of the loop thread. Set and reset under mu_ around the threads'
  // life (which use it without the lock); Stop, the workers and a moved clock wake it.
  std::unique_ptr<plat::Poller> poller_;
  std::atomic<bool> stop_{false};
  plat::ClockSource* clock_ = nullptr;
  bool clock_watched_ = false;
  size_t most_waiting_ = kMostWaiting;
  size_t most_request_bytes_ = kMostRequestBytes;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  uint16_t listen_port_ = 0;
  void* ssl_ctx_ = nullptr;  // SSL_CTX, kept opaque so users need no OpenSSL headers
  // The loop thread's own: the connections it waits on, in accept order.
  std::vector<ConnPtr> conns_;
  uint64_t next_seq_ = 0;
  mutable std::mutex mu_;
  std::vector<LoopbackCase> cases_;  // mu_
  size_t next_case_ = 0;             // mu_
  std::atomic<bool> keep_requests_{false};
  std::vector<std::string> requests_;  // mu_
  std::deque<ConnPtr> ready_;          // mu_: for a worker, oldest first
  std::deque<ConnPtr> returned_;       // mu_: kept connections a worker gave back
  bool held_busy_ = false;             // mu_: a worker holds a framed connection
  bool full_ = false;                  // mu_: every place was taken when the loop last looked
  std::condition_variable work_cv_;    // with mu_: ready_ or stop_
  std::atomic<int> mismatches_{0};
  std::atomic<int> digest_ok_{0};
  std::atomic<int> digest_bad_{0};
  std::atomic<int> connections_{0};
  std::atomic<int> tls_failures_{0};
  std::atomic<int> shed_{0};
  std::atomic<int> begun_{0};
  std::atomic<int64_t> wakeups_{0};
  bool framed_ = false;
  bool stream_ = false;  // with framed_: a first line, then counted bytes
  std::atomic<int64_t> streamed_{0};
  std::string stream_tail_;  // mu_
  Handler handler_;
  std::condition_variable frames_cv_;
  std::deque<std::string> frames_in_;  // mu_
  std::deque<std::string> bytes_out_;  // mu_
  std::atomic<bool> drop_{false};
};

}  // namespace standin
