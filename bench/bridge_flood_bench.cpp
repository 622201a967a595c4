// The WebSocket bridge under connect floods from another local user: per kind
// of flood, how often the keyed browser gets in and how late the window's
// thread answers. Not a test: it prints a table (bench/bridge-flood runs it on
// all cores and pinned to two).
//
// Each run: the bridge on the main thread, which runs its event loop as the
// window does, with a 10 ms timer that notes how late it fires; 16 threads that
// connect every 4 ms with the kind's bytes, each holding its newest 4
// connections; one browser thread that tries again and again: connect (1 s
// give-up), send the keyed request at once, wait for the switch (2 s give-up);
// once in it leaves, waits for the bridge to let go, and after the browser's
// wait tries again; when refused it tries again after the browser's wait.
//
// Usage: [HV_BENCH_FLOOD=<kind>] bridge_flood_bench [--busy] [seconds per run (5)] [backlog ...]
//   --busy: the window's thread does 5 ms of other work in every pass of its
//   loop (a zero-time timer), as the flood test's busy pump has it.
//   With backlogs named, the listening socket's queue is set to each in turn
//   (listen again on the same socket) in place of the bridge's own.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/result.h"
#include "platform/socket.h"
#include "shell/bridge/MyWebSocketServer.h"
#include "shell_bridge/flood_clients.h"
#include "util/num_parse.h"

using namespace standins_test;

namespace {

struct Figures {
  int tries = 0;           // connected tries
  int in = 0;              // tries that got in
  int no_connect = 0;      // connects the system dropped (not a try)
  int dropped = 0;         // tries the bridge dropped
  int no_answer = 0;       // tries with no answer within 2 s
  std::vector<int> in_ms;  // connect to switch, per try that got in
  qint64 worst_late_ms = 0;
  double longest_pass_ms = 0;  // the thread's own CPU time in one pass of its loop
  long flood_connects = 0;
};

// The browser's tries; counts are read once the thread has ended.
class BrowserTries {
 public:
  BrowserTries(quint16 port, const QString& key, const std::atomic<bool>* bridge_free, Figures* f)
      : request_(UpgradeRequest(port, key)), free_(bridge_free), f_(f), thread_([this, port]() { Run(port); }) {}
  ~BrowserTries() {
    stop_.Say();
    thread_.join();
  }

 private:
  void Run(quint16 port) {
    while (!stop_.said()) {
      // A second browser would be told to close: the next try waits for the bridge to let go.
      while (!free_->load() && !stop_.PauseMs(1)) {
      }
      if (stop_.said()) return;
      QElapsedTimer t;
      t.start();
      Peer peer(port);
      if (!peer.connected()) {
        if (!stop_.said()) ++f_->no_connect;
        stop_.PauseMs(kBrowserRetryMs);
        continue;
      }
      const TryResult r = TryIn(peer, request_, 2000, stop_);
      if (stop_.said() && r != TryResult::kIn) return;  // cut short by the end of the run
      ++f_->tries;
      if (r == TryResult::kDropped) ++f_->dropped;
      if (r == TryResult::kNoAnswer) ++f_->no_answer;
      if (r == TryResult::kIn) {
        ++f_->in;
        f_->in_ms.push_back(static_cast<int>(t.elapsed()));
        peer.Close();
        // The bridge has not let go yet: it must see the close first.
        stop_.PauseMs(20);
      }
      stop_.PauseMs(kBrowserRetryMs);
    }
  }

  const QByteArray request_;
  const std::atomic<bool>* free_;
  Figures* f_;
  StopWord stop_;
  std::thread thread_;
};

// Sets the queue of the bridge's listening socket (the only socket on its port
// right after the bridge was made): listening again changes only the queue.
bool SetBacklog(quint16 port, int backlog) {
  for (int fd = 3; fd < 4096; ++fd) {
    plat::SocketAddress local, peer;
    if (plat::socket_local_address(fd, &local) != HV_PLAT_OK || local.port != port) continue;
    if (plat::socket_peer_address(fd, &peer) == HV_PLAT_OK) continue;
    return plat::socket_listen(fd, backlog) == HV_PLAT_OK;
  }
  return false;
}

double ThreadCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs the window's loop for ms, pass by pass, noting the CPU time of the
// longest pass (a pass that waits for events costs none while it waits).
void RunLoop(qint64 ms, Figures* f) {
  QElapsedTimer run;
  run.start();
  while (run.elapsed() < ms) {
    const double before = ThreadCpuMs();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    f->longest_pass_ms = std::max(f->longest_pass_ms, ThreadCpuMs() - before);
  }
}

// Other work of the window's thread, 5 ms of it.
void BusyWork() {
  QElapsedTimer t;
  t.start();
  while (t.nsecsElapsed() < 5000000) {
  }
}

Figures RunOne(const FloodKind* kind, int backlog, int seconds, bool busy) {
  Figures f;
  MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  const quint16 port = bridge.serverPort();
  if (backlog > 0 && !SetBacklog(port, backlog)) {
    std::fprintf(stderr, "could not set the backlog\n");
    std::exit(1);
  }
  std::atomic<bool> bridge_free{true};
  QElapsedTimer since;
  qint64 last_ms = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, [&]() {
    const qint64 now = since.elapsed();
    f.worst_late_ms = std::max(f.worst_late_ms, now - last_ms - 10);
    last_ms = now;
    bridge_free = bridge.clientCount() == 0;
  });
  QTimer work;
  work.setInterval(0);
  QObject::connect(&work, &QTimer::timeout, &BusyWork);
  if (busy) work.start();
  {
    std::unique_ptr<ConnectFlood> flood;
    if (kind != nullptr) flood = std::make_unique<ConnectFlood>(port, 16, *kind, 4, 4);
    // The flood first fills what it fills.
    Figures warm_up;
    since.start();
    tick.start();
    RunLoop(300, &warm_up);
    since.restart();
    last_ms = 0;
    f.worst_late_ms = 0;
    {
      BrowserTries browser(port, bridge.clientKey(), &bridge_free, &f);
      RunLoop(seconds * 1000, &f);
      tick.stop();
    }
    if (flood) f.flood_connects = flood->connects();
  }
  return f;
}

int Percentile(std::vector<int> v, int pct) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(pct) / 100)];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int arg = 1;
  const bool busy = argc > arg && std::strcmp(argv[arg], "--busy") == 0;
  if (busy) ++arg;
  int32_t seconds = 5;
  if (argc > arg && num_parse_i32_text(argv[arg], 1, 3600, &seconds) != 0) {
    std::fprintf(stderr, "usage: %s [--busy] [SECONDS [BACKLOG ...]]\n", argv[0]);
    return 2;
  }
  std::vector<int> backlogs;
  for (++arg; arg < argc; ++arg) {
    int32_t backlog = 0;
    if (num_parse_i32_text(argv[arg], 0, 65535, &backlog) != 0) {
      std::fprintf(stderr, "%s: not a backlog: %s\n", argv[0], argv[arg]);
      return 2;
    }
    backlogs.push_back(backlog);
  }
  if (backlogs.empty()) backlogs.push_back(0);  // the bridge's own
  std::printf(
      "| flood | backlog | browser in / tries (dropped, unanswered) | connects dropped | time to get in, median / p95 "
      "/ max | "
      "window's worst lateness | window's longest pass (CPU) | flood connects/s "
      "|\n|---|---|---|---|---|---|---|---|\n");
  std::vector<const FloodKind*> kinds = {nullptr};
  for (const FloodKind& k : FloodKinds()) kinds.push_back(&k);
  // HV_BENCH_FLOOD: only the kind of this name (and no flood for comparison).
  if (const char* only = std::getenv("HV_BENCH_FLOOD")) {
    kinds.erase(std::remove_if(kinds.begin() + 1, kinds.end(),
                               [only](const FloodKind* k) { return std::strcmp(k->name, only) != 0; }),
                kinds.end());
  }
  for (const FloodKind* kind : kinds) {
    for (int backlog : backlogs) {
      const Figures f = RunOne(kind, backlog, seconds, busy);
      const int max_in = f.in_ms.empty() ? -1 : *std::max_element(f.in_ms.begin(), f.in_ms.end());
      std::printf("| %s | %d | %d / %d (%.0f %%; %d, %d) | %d | %d / %d / %d ms | %lld ms | %.1f ms | %ld |\n",
                  kind ? kind->name : "none", backlog > 0 ? backlog : MyWebSocketServer::kListenBacklog, f.in, f.tries,
                  f.tries > 0 ? 100.0 * f.in / f.tries : 0.0, f.dropped, f.no_answer, f.no_connect,
                  Percentile(f.in_ms, 50), Percentile(f.in_ms, 95), max_in, static_cast<long long>(f.worst_late_ms),
                  f.longest_pass_ms, f.flood_connects / seconds);
      std::fflush(stdout);
    }
  }
  return 0;
}
