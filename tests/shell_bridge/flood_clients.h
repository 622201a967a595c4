// Clients of the WebSocket bridge driven by hand on threads of their own (no
// event loop): the browser's way in, and other local users flooding the
// bridge's port with connects of one kind. Used by the flood tests and the
// flood benchmark. Each object belongs to the thread that made it; the counts
// may be read from any thread.
#pragma once
#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/result.h"
#include "platform/socket.h"

namespace standins_test {

// One loopback connection to the bridge; any thread may own one.
class Peer {
 public:
  // The connect is given up after timeout_ms (a full accept queue drops it).
  explicit Peer(quint16 port, int timeout_ms = 1000) {
    plat::SocketAddress to;
    to.addr[0] = 127;
    to.addr[3] = 1;
    to.port = port;
    if (plat::socket_open_stream(plat::kSockInet4, 1, &fd_) != HV_PLAT_OK) {
      fd_ = -1;
      return;
    }
    int r = plat::socket_connect(fd_, to);
    if (r == HV_PLAT_WOULD_BLOCK && plat::socket_poll(fd_, plat::kReadyWrite, timeout_ms) > 0)
      r = plat::socket_connect_result(fd_);
    if (r != HV_PLAT_OK) Close();
  }
  ~Peer() { Close(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool connected() const { return fd_ >= 0; }
  void Send(const QByteArray& bytes) {
    if (fd_ >= 0 && !bytes.isEmpty()) plat::socket_send(fd_, bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  // Takes what has arrived, waiting at most wait_ms; true while the bridge keeps
  // the connection.
  bool Read(int wait_ms = 0) {
    if (fd_ < 0 || gone_) return false;
    if (plat::socket_poll(fd_, plat::kReadyRead, wait_ms) == 0) return true;
    char buf[512];
    const int64_t n = plat::socket_recv(fd_, buf, sizeof buf);
    if (n == HV_PLAT_WOULD_BLOCK) return true;
    if (n <= 0) gone_ = true;
    if (n > 0) got_.append(buf, static_cast<int>(n));
    return !gone_;
  }
  bool Dropped() { return !Read(); }
  // The bridge took the handshake and switched to the WebSocket protocol.
  bool Switched() const { return got_.startsWith("HTTP/1.1 101"); }
  const QByteArray& got() const { return got_; }
  void Close() {
    if (fd_ >= 0) plat::socket_close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool gone_ = false;
  QByteArray got_;
};

// The browser's opening request, sent whole at once.
inline QByteArray UpgradeRequest(quint16 port, const QString& key) {
  return QString(
             "GET /?key=%1 HTTP/1.1\r\nHost: 127.0.0.1:%2\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
      .arg(key)
      .arg(port)
      .toLatin1();
}

// The word to a client thread to stop: its pauses end at once when it comes.
class StopWord {
 public:
  void Say() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      said_ = true;
    }
    said_cv_.notify_all();
  }
  bool said() const { return said_; }
  // Pauses up to ms, or until the word comes; true once it has come.
  bool PauseMs(int ms) {
    std::unique_lock<std::mutex> hold(lock_);
    return said_cv_.wait_for(hold, std::chrono::milliseconds(ms), [this]() { return said_.load(); });
  }
  // Waits for the word.
  void Await() {
    std::unique_lock<std::mutex> hold(lock_);
    said_cv_.wait(hold, [this]() { return said_.load(); });
  }

 private:
  std::mutex lock_;
  std::condition_variable said_cv_;
  std::atomic<bool> said_{false};
};

// What a flooding connection sends once connected.
struct FloodKind {
  const char* name;
  QByteArray (*bytes)(quint16 port);
};

inline QByteArray WrongKeyRequest(quint16 port) { return UpgradeRequest(port, QString(32, QChar('0'))); }

// Every kind the bridge must stand: connections that say nothing, one byte or
// a request line without its end (all three hold a waiting place until they are
// dropped), a whole request with a wrong key and a first line that is no
// request (both refused once read).
inline const std::vector<FloodKind>& FloodKinds() {
  static const std::vector<FloodKind> kinds = {
      {"many connects", [](quint16) { return QByteArray(); }},
      {"one byte", [](quint16) { return QByteArray("G"); }},
      {"partial handshake",
       [](quint16 port) {
         const QByteArray request = WrongKeyRequest(port);
         return request.left(request.indexOf("\r\n"));
       }},
      {"wrong key", WrongKeyRequest},
      {"wrong first line", [](quint16) { return QByteArray("HELLO\r\n\r\n"); }},
  };
  return kinds;
}

// Threads that connect over and over and send the kind's bytes, each keeping its
// newest held connections open: every waiting place of the bridge is held as
// long as the kind holds one. Each thread pauses pause_ms between connects,
// and stops by itself after stop_after_ms.
class ConnectFlood {
 public:
  ConnectFlood(quint16 port, int threads, const FloodKind& kind, int pause_ms, size_t held, int stop_after_ms = 120000)
      : bytes_(kind.bytes(port)),
        pause_ms_(pause_ms),
        held_(held),
        end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(stop_after_ms)) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this, port]() { Run(port); });
  }
  ~ConnectFlood() {
    stop_.Say();
    for (auto& t : threads_) t.join();
  }
  long connects() const { return connects_; }

 private:
  void Run(quint16 port) {
    std::deque<std::unique_ptr<Peer>> held;
    while (!stop_.said() && std::chrono::steady_clock::now() < end_) {
      // A short give-up: a dropped connect is tried again soon, not a second
      // later as the system would.
      auto peer = std::make_unique<Peer>(port, 5);
      if (peer->connected()) {
        peer->Send(bytes_);
        held.push_back(std::move(peer));
        ++connects_;
      }
      if (held.size() > held_) held.pop_front();
      if (pause_ms_ > 0) stop_.PauseMs(pause_ms_);
    }
  }

  const QByteArray bytes_;
  const int pause_ms_;
  const size_t held_;
  const std::chrono::steady_clock::time_point end_;
  StopWord stop_;
  std::atomic<long> connects_{0};
  std::vector<std::thread> threads_;
};

enum class TryResult { kNoConnect, kIn, kDropped, kNoAnswer };

// One try of the browser on peer (just connected, or not): sends its request at
// once and reads until the bridge switches protocols or drops the connection,
// for at most give_up_ms or until stop is said.
inline TryResult TryIn(Peer& peer, const QByteArray& request, int give_up_ms, StopWord& stop) {
  if (!peer.connected()) return TryResult::kNoConnect;
  peer.Send(request);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(give_up_ms);
  while (!stop.said() && std::chrono::steady_clock::now() < until) {
    const bool kept = peer.Read(10);
    if (peer.Switched()) return TryResult::kIn;
    if (!kept) return TryResult::kDropped;
  }
  return TryResult::kNoAnswer;
}

// The browser's wait after a refused try.
constexpr int kBrowserRetryMs = 100;

}  // namespace standins_test
