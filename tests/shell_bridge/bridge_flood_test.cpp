// The WebSocket bridge while other local processes crowd it with connects that
// never show the key: the window's thread takes one batch of connects per pass
// of its event loop, and the browser, which sends its request at once, still
// gets in.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "flood_clients.h"
#include "listen_queue.h"
#include "shell/bridge/MyWebSocketServer.h"
#include "standins/standin_process.h"

namespace standins_test {
namespace {

// Each case's waits come out of its own budget, and the budgets of the suite
// add up to well under its test entry's 120 s: a slow run fails here, saying
// what it waited for, instead of being killed.
class Budget {
 public:
  explicit Budget(qint64 ms) : ms_(ms) { t_.start(); }
  qint64 LeftMs() const { return qMax<qint64>(0, ms_ - t_.elapsed()); }
  // The smaller of bound_ms and what is left.
  qint64 Within(qint64 bound_ms) const { return qMin(bound_ms, LeftMs()); }

 private:
  qint64 ms_;
  QElapsedTimer t_;
};

// Runs the event loop until done(); false once limit_ms have passed without it.
bool Pump(const std::function<bool()>& done, qint64 limit_ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limit_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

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

int DroppedCount(std::vector<std::unique_ptr<Peer>>& peers) {
  int n = 0;
  for (auto& p : peers) n += p->Dropped() ? 1 : 0;
  return n;
}

TEST(ShellBridgeFlood, AKeyShownAheadOfACrowdIsNeverDroppedForRoom) {
  App();
  const Budget budget(10000);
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
  constexpr int kPlaces = MyWebSocketServer::kMaxHandshakes;
  // More newcomers than one pass takes.
  constexpr int kNewcomers = MyWebSocketServer::kAcceptBatch + 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Silent connects hold every place.
    std::vector<std::unique_ptr<Peer>> crowd;
    for (int i = 0; i < kPlaces; ++i) {
      crowd.push_back(std::make_unique<Peer>(port));
      ASSERT_TRUE(crowd.back()->connected());
    }
    ASSERT_TRUE(Pump([&]() { return bridge.handshakeCount() == kPlaces; }, budget.Within(5000)));
    // The browser connects and speaks; right behind it, before the bridge's
    // thread has looked at any of them, more silent connects than one pass takes.
    Peer browser(port);
    ASSERT_TRUE(browser.connected());
    browser.Send(c.first);
    for (int i = 0; i < kNewcomers; ++i) {
      crowd.push_back(std::make_unique<Peer>(port));
      ASSERT_TRUE(crowd.back()->connected());
    }
    // Every newcomer is taken, and the oldest silent ones make room for them:
    // as many as there are places stay (one fewer while the browser's place,
    // before its bytes are read, counts as a silent one's).
    const qint64 all = bridge.acceptedCount() + 1 + kNewcomers;
    const auto open = [&]() { return static_cast<int>(crowd.size()) - DroppedCount(crowd); };
    ASSERT_TRUE(Pump([&]() { return bridge.acceptedCount() == all && open() <= kPlaces; }, budget.Within(5000)))
        << open() << " of the crowd open";
    EXPECT_GE(open(), kPlaces - 1);
    EXPECT_FALSE(browser.Dropped());
    browser.Send(c.rest);
    ASSERT_TRUE(Pump([&]() { return !browser.Read() || (browser.Switched() && bridge.clientCount() == 1); },
                     budget.Within(5000)));
    EXPECT_TRUE(browser.Switched()) << browser.got().constData();
    EXPECT_EQ(bridge.clientCount(), 1);
    EXPECT_EQ(bridge.handshakeCount(), open());
    // The next case starts with every place free again.
    browser.Close();
    crowd.clear();
    ASSERT_TRUE(Pump([&]() { return bridge.clientCount() == 0 && bridge.handshakeCount() == 0; }, budget.Within(5000)));
  }
}

// Qt's own server accepted for as long as connects kept arriving, all in one
// pass: a flood held the window's thread there. One pass now takes one batch;
// the rest wait in the system's queue for the passes after it.
TEST(ShellBridgeFlood, OnePassOfTheEventLoopTakesOneBatchOfConnects) {
  App();
  const Budget budget(10000);
  MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  bridge.setClock([]() { return qint64{0}; });
  const quint16 port = bridge.serverPort();
  constexpr int kBatch = MyWebSocketServer::kAcceptBatch;
  // More silent connects than three passes take, all queued before the first
  // pass: with Qt's server that pass took every one of them.
  constexpr int kQueued = 3 * kBatch + 3;
  static_assert(kQueued <= MyWebSocketServer::kListenBacklog, "the queue holds them all");
  static_assert(kQueued <= MyWebSocketServer::kMaxHandshakes, "each finds a free place");
  std::vector<std::unique_ptr<Peer>> crowd;
  for (int i = 0; i < kQueued; ++i) {
    crowd.push_back(std::make_unique<Peer>(port));
    ASSERT_TRUE(crowd.back()->connected());
  }
  ASSERT_EQ(ListenQueueOf(port, static_cast<int>(budget.Within(2000))).waiting, kQueued);
  // Pass by pass, a batch each; the rest waits in the system's queue.
  const int want[] = {kBatch, kBatch, kBatch, kQueued - 3 * kBatch, 0};
  int queued = kQueued;
  for (int pass = 0; pass < 5; ++pass) {
    SCOPED_TRACE(pass);
    const qint64 before = bridge.acceptedCount();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(bridge.acceptedCount() - before, want[pass]);
    queued -= want[pass];
    EXPECT_EQ(ListenQueueOf(port, static_cast<int>(budget.Within(2000))).waiting, queued);
  }
  EXPECT_EQ(bridge.handshakeCount(), kQueued);
  EXPECT_EQ(DroppedCount(crowd), 0);
  // The browser comes after the crowd: its request, there at its accept, is
  // read in the pass after, before any pass could drop it for room.
  Peer browser(port);
  ASSERT_TRUE(browser.connected());
  browser.Send(UpgradeRequest(port, bridge.clientKey()));
  ASSERT_TRUE(Pump([&]() { return !browser.Read() || (browser.Switched() && bridge.clientCount() == 1); },
                   budget.Within(5000)));
  EXPECT_TRUE(browser.Switched()) << browser.got().constData();
  crowd.clear();
  browser.Close();
  // And while connects keep arriving during every pass: each still takes one
  // batch at most and returns to the loop. The flood stops by itself, so a
  // pass that goes on accepting for as long as it lasts fails here instead of
  // hanging.
  {
    ConnectFlood flood(port, 16, FloodKinds()[0], 1, 4, 3000);
    while (ListenQueueOf(port, static_cast<int>(budget.Within(2000))).waiting < 2 * kBatch) {
      ASSERT_GT(budget.LeftMs(), 0) << "the flood filled no queue";
    }
    const qint64 at_start = bridge.acceptedCount();
    for (int pass = 0; pass < 20; ++pass) {
      SCOPED_TRACE(pass);
      const qint64 before = bridge.acceptedCount();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      ASSERT_LE(bridge.acceptedCount() - before, kBatch);
    }
    EXPECT_GE(bridge.acceptedCount() - at_start, 2 * kBatch);
  }
}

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
      if (TryIn(peer, request_, 60000, leave_) == TryResult::kIn) {
        in_ = true;
        leave_.Await();
      }
    } while (!leave_.PauseMs(kBrowserRetryMs));
  }

  const QByteArray request_;
  StopWord leave_;
  std::atomic<bool> in_{false};
  std::atomic<int> tries_{0};
  std::thread thread_;
};

TEST(ShellBridgeFlood, TheBrowserGetsInWhileSixteenThreadsFloodEachKind) {
  App();
  // 5 kinds of a few seconds each, 15 s at most each.
  const Budget budget(75000);
  constexpr int kRounds = 4;
  // Sixteen threads hold twice as many connections as there are places, and
  // connect at a pace the window's thread keeps up with when busy (as
  // PumpBusy runs it, also slowed by a sanitizer and a loaded machine): past
  // that the system's accept queue overflows and drops connects, the browser's
  // too, before the bridge could see them. How far past that the browser still
  // gets in is measured (bench/bridge_flood_bench.cpp), not tested.
  constexpr int kFloodThreads = 16;
  constexpr int kFloodPauseMs = 20;
  constexpr size_t kHeldPerThread = 2 * MyWebSocketServer::kMaxHandshakes / kFloodThreads;
  for (const FloodKind& kind : FloodKinds()) {
    SCOPED_TRACE(kind.name);
    MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
    bridge.setClock([]() { return qint64{0}; });
    const Budget kind_budget(budget.Within(15000));
    ConnectFlood flood(bridge.serverPort(), kFloodThreads, kind, kFloodPauseMs, kHeldPerThread);
    // The flood is under way; a kind that holds places holds them all.
    const bool holds = kind.bytes(bridge.serverPort()).indexOf("\r\n") < 0;
    ASSERT_TRUE(PumpBusy(
        [&]() {
          return flood.connects() > 100 && (!holds || bridge.handshakeCount() >= MyWebSocketServer::kMaxHandshakes);
        },
        kind_budget.Within(5000)))
        << flood.connects() << " flood connects, " << bridge.handshakeCount() << " waiting";
    // The browser is to be in within a second; five is a bound that still tells
    // a browser kept out for the whole flood (dropped before its request was read,
    // try after try) from one slowed by a loaded machine (a connect the system
    // dropped is tried again a second later).
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      QElapsedTimer took;
      took.start();
      const long before = flood.connects();
      {
        KeyedClient browser(bridge.serverPort(), bridge.clientKey());
        const bool in = PumpBusy([&]() { return browser.in() && bridge.clientCount() == 1; }, kind_budget.Within(5000));
        ASSERT_TRUE(in) << "kept out for " << took.elapsed() << " ms over " << browser.tries() << " tries, "
                        << flood.connects() - before << " flood connects meanwhile";
      }
      ASSERT_TRUE(PumpBusy([&]() { return bridge.clientCount() == 0; }, kind_budget.Within(5000)));
    }
  }
}

}  // namespace
}  // namespace standins_test
