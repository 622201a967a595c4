// The WebSocket bridge while other local processes crowd it with connects that
// never show the key: the browser, which sends its request at once, still gets in.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/result.h"
#include "platform/socket.h"
#include "shell/bridge/MyWebSocketServer.h"
#include "standins/standin_process.h"

namespace standins_test {
namespace {

// One loopback connection to the bridge, driven by hand (no event loop): any
// thread may own one.
class Peer {
 public:
  // The connect is given up after timeout_ms (a full accept queue drops it).
  Peer(quint16 port, int timeout_ms = 1000) {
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
QByteArray UpgradeRequest(quint16 port, const QString& key) {
  return QString(
             "GET /?key=%1 HTTP/1.1\r\nHost: 127.0.0.1:%2\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
      .arg(key)
      .arg(port)
      .toLatin1();
}

int DroppedCount(std::vector<std::unique_ptr<Peer>>& peers) {
  int n = 0;
  for (auto& p : peers) n += p->Dropped() ? 1 : 0;
  return n;
}

TEST(ShellBridgeFlood, AKeyShownAheadOfACrowdIsNeverDroppedForRoom) {
  App();
  // The bridge's clock stands still: nobody times out, only room is made.
  MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  bridge.setClock([]() { return qint64{0}; });
  const quint16 port = bridge.serverPort();
  const QByteArray request = UpgradeRequest(port, bridge.clientKey());
  const int line_end = request.indexOf("\r\n");
  struct Case {
    const char* what;
    QByteArray first, rest;
  };
  const Case cases[] = {
      {"the whole request", request, ""},
      {"the request line without its end", request.left(line_end), request.mid(line_end)},
  };
  constexpr int kCrowd = MyWebSocketServer::kMaxHandshakes + 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The browser connects and speaks; right behind it, before the bridge's
    // thread has looked at any of them, more silent connects than there are places.
    Peer browser(port);
    ASSERT_TRUE(browser.connected());
    browser.Send(c.first);
    std::vector<std::unique_ptr<Peer>> crowd;
    for (int i = 0; i < kCrowd; ++i) {
      crowd.push_back(std::make_unique<Peer>(port));
      ASSERT_TRUE(crowd.back()->connected());
    }
    // The oldest silent ones make room, down to the number of places.
    ASSERT_TRUE(Until([&]() { return DroppedCount(crowd) == kCrowd - MyWebSocketServer::kMaxHandshakes; }));
    EXPECT_FALSE(browser.Dropped());
    browser.Send(c.rest);
    ASSERT_TRUE(Until([&]() { return !browser.Read() || (browser.Switched() && bridge.clientCount() == 1); }));
    EXPECT_TRUE(browser.Switched()) << browser.got().constData();
    EXPECT_EQ(bridge.clientCount(), 1);
    // The next case starts with every place free again.
    browser.Close();
    crowd.clear();
    ASSERT_TRUE(Until([&]() { return bridge.clientCount() == 0 && bridge.handshakeCount() == 0; }));
  }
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

// Threads that connect over and over and say nothing, each keeping its newest
// few connections open: every waiting place of the bridge is always held. Each
// thread pauses a few milliseconds between connects, so the flood stays within
// what the bridge's thread accepts: past that the system's accept queue drops
// every connect, the browser's too, before the bridge could see any of them.
class ConnectFlood {
 public:
  ConnectFlood(quint16 port, int threads) {
    for (int i = 0; i < threads; ++i) {
      threads_.emplace_back([this, port]() {
        std::deque<std::unique_ptr<Peer>> held;
        while (!stop_.said()) {
          // A short give-up: a dropped connect is tried again soon, not a
          // second later as the system would.
          auto peer = std::make_unique<Peer>(port, 5);
          if (peer->connected()) {
            held.push_back(std::move(peer));
            ++connects_;
          }
          if (held.size() > kHeldPerThread) held.pop_front();
          stop_.PauseMs(kPauseMs);
        }
      });
    }
  }
  ~ConnectFlood() {
    stop_.Say();
    for (auto& t : threads_) t.join();
  }
  long connects() const { return connects_; }

 private:
  static constexpr size_t kHeldPerThread = 4;
  static constexpr int kPauseMs = 4;
  StopWord stop_;
  std::atomic<long> connects_{0};
  std::vector<std::thread> threads_;
};

// The browser's way in, on a thread of its own: connect, send the request at
// once, and when dropped try again after the browser's short wait; once let in
// it stays until told to leave.
class KeyedClient {
 public:
  KeyedClient(quint16 port, const QString& key)
      : request_(UpgradeRequest(port, key)), thread_([this, port]() { Run(port); }) {}
  ~KeyedClient() {
    leave_.Say();
    thread_.join();
  }
  bool in() const { return in_; }
  int tries() const { return tries_; }

 private:
  void Run(quint16 port) {
    do {
      Peer peer(port);
      if (!peer.connected()) continue;
      ++tries_;
      peer.Send(request_);
      while (!leave_.said() && peer.Read(10) && !peer.Switched()) {
      }
      if (peer.Switched()) {
        in_ = true;
        leave_.Await();
      }
    } while (!leave_.PauseMs(kRetryMs));
  }

  static constexpr int kRetryMs = 100;  // the browser's wait after a refused try
  const QByteArray request_;
  StopWord leave_;
  std::atomic<bool> in_{false};
  std::atomic<int> tries_{0};
  std::thread thread_;
};

// Runs the event loop as the program's window thread runs it while busy: other
// work (a few milliseconds here) between two passes, so each pass finds a crowd
// of new connections behind the browser's. False once limit_ms have passed
// without done().
bool PumpBusy(const std::function<bool()>& done, qint64 limit_ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limit_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(ShellBridgeFlood, TheBrowserGetsInWhileSixteenThreadsFloodConnects) {
  App();
  MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  bridge.setClock([]() { return qint64{0}; });
  ConnectFlood flood(bridge.serverPort(), 16);
  ASSERT_TRUE(PumpBusy([&]() { return flood.connects() > 100; }, 10000));
  // The browser is to be in within a second; five is a bound that still tells
  // a browser kept out for the whole flood (dropped before its request was read,
  // try after try) from one slowed by a loaded machine (a connect the system
  // dropped is tried again a second later).
  constexpr qint64 kBoundMs = 5000;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    QElapsedTimer took;
    took.start();
    const long before = flood.connects();
    {
      KeyedClient browser(bridge.serverPort(), bridge.clientKey());
      const bool in = PumpBusy([&]() { return browser.in() && bridge.clientCount() == 1; }, kBoundMs);
      ASSERT_TRUE(in) << "kept out for " << took.elapsed() << " ms over " << browser.tries() << " tries, "
                      << flood.connects() - before << " flood connects meanwhile";
    }
    ASSERT_TRUE(PumpBusy([&]() { return bridge.clientCount() == 0; }, kBoundMs));
  }
}

}  // namespace
}  // namespace standins_test
