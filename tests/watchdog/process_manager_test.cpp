/*
 * Runs ProcessManager against real child processes and checks restarts, back-off, stopping and
 * removal. Starts and exits reach the manager through Qt's event loop, so the tests turn that loop
 * with WatchdogWaitFor until the expected state appears. In most restart tests WatchdogScheduler
 * stands in for the timer: it notes each requested delay and holds the callback until the test
 * fires it. The fixture gives each test its own log file, whose lines are counted as evidence of
 * what the manager did.
 */
#include "watchdog/process_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "util/hvwlog.h"

namespace {

namespace fs = std::filesystem;

// Qt allows one application object per process, so the tests share this one, made on the first
// call and not deleted. argc and argv are static because QCoreApplication keeps referring to them
// for its whole life.
QCoreApplication* WatchdogApp() {
  static int argc = 1;
  static char name[] = "watchdog_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return app;
}

// Runs the event loop until pred holds (generous bound: children are real).
bool WatchdogWaitFor(const std::function<bool()>& pred) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > 15000) return false;
    // QProcess learns of its child's start and exit while events are processed; merely sleeping
    // here would leave its state unchanged until the time ran out.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Records the back-off delays; restarts happen only when the test fires them.
struct WatchdogScheduler {
  // Both vectors grow together, so the same index in each belongs to the same restart request.
  std::vector<int32_t> delays;
  std::vector<std::function<void()>> pending;
  ProcessManager::RestartScheduler Hook() {
    // The hook captures this, so the scheduler has to outlive the manager. The tests declare it
    // before the ProcessManager, which is therefore destroyed first.
    return [this](int32_t delay_ms, std::function<void()> fire) {
      delays.push_back(delay_ms);
      pending.push_back(std::move(fire));
    };
  }
  // Needs at least one request, as back() on an empty vector is undefined; the tests wait for a
  // delay before they call it.
  void FireLast() { pending.back()(); }
};

class ProcessManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WatchdogApp();
    hvwlog_reset();
    std::random_device rd;
    // The random name keeps test runs that overlap from sharing a log, which would spoil the line
    // counts.
    dir_ = fs::temp_directory_path() / ("watchdog_test_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
    log_path_ = (dir_ / "log.txt").string();
    ASSERT_EQ(0, hvwlog_open_file(log_path_.c_str()));
    hvwlog_set_level(3);
    hvwlog_set_module(1, 12);
  }
  void TearDown() override {
    hvwlog_reset();
    std::error_code ec;
    // The overload with an error_code doesn't throw, so a failed clean-up can't break the test.
    fs::remove_all(dir_, ec);
  }
  std::string LogText() const {
    // Opens the file anew on each call, so a test can poll for a line that has not been written
    // yet.
    std::ifstream in(log_path_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  size_t LogCount(const std::string& needle) const {
    std::string text = LogText();
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }

  fs::path dir_;
  std::string log_path_;
};

// Neither array ends in a null pointer; the count passed next to it (2 here, 1 for the sleep) must
// match its length.
const char* const kWatchdogExitZero[] = {"-c", "exit 0"};
const char* const kWatchdogSleep[] = {"30"};

TEST_F(ProcessManagerTest, ExitingChildIsRestartedWithADoublingCappedBackoff) {
  WatchdogScheduler sched;
  ProcessManager pm;
  pm.SetRestartScheduler(sched.Hook());
  pm.SetRestartBackoff(1000, 4000);
  QProcess* p = pm.StartProcessWithRestart("child", "/bin/sh", kWatchdogExitZero, 2);
  ASSERT_NE(nullptr, p);
  // The delay doubles from 1000 to 2000 and 4000; the next step would be 8000, which the cap holds
  // at 4000.
  const int32_t expected[] = {1000, 2000, 4000, 4000};
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(WatchdogWaitFor([&] { return sched.delays.size() == i + 1; })) << "exit " << i;
    EXPECT_EQ(expected[i], sched.delays[i]);
    // The fourth restart is left unfired. The first start plus three restarts make four runs,
    // while "will restart" also counts four because it is logged for the request, not the run.
    if (i < 3) sched.FireLast();
  }
  EXPECT_EQ(4u, LogCount("ProcessManager: proccess child was terminated! Exit code : 0, status : 0\n"));
  EXPECT_EQ(4u, LogCount("ProcessManager: proccess child will restart...\n"));
  EXPECT_EQ(4u, LogCount("ProcessManager: proccess child started\n"));
  EXPECT_EQ(p, pm.FindProcess("child"));
}

TEST_F(ProcessManagerTest, AProgramThatFailsToStartIsLoggedAndRetried) {
  WatchdogScheduler sched;
  ProcessManager pm;
  pm.SetRestartScheduler(sched.Hook());
  pm.SetRestartBackoff(1000, 4000);
  const std::string missing = (dir_ / "no-such-program").string();
  // Starting a missing program still returns an object; the failure turns up later, through the
  // event loop. Null arguments are accepted because the count is 0.
  ASSERT_NE(nullptr, pm.StartProcessWithRestart("ghost", missing.c_str(), nullptr, 0));
  ASSERT_TRUE(WatchdogWaitFor([&] { return sched.delays.size() == 1; }));
  EXPECT_EQ(1000, sched.delays[0]);
  sched.FireLast();
  ASSERT_TRUE(WatchdogWaitFor([&] { return sched.delays.size() == 2; }));
  EXPECT_EQ(2000, sched.delays[1]);
  const std::string failed = "ProcessManager: proccess ghost failed to start (" + missing + ")";
  EXPECT_EQ(2u, LogCount(failed));
  EXPECT_EQ(2u, LogCount("ProcessManager: proccess ghost will restart...\n"));

  // Without restart the failure is still logged, once.
  ASSERT_NE(nullptr, pm.StartProcess("once", missing.c_str(), nullptr, 0));
  ASSERT_TRUE(WatchdogWaitFor([&] { return LogCount("proccess once failed to start") == 1; }));
  // Still the two delays from "ghost": a process started without restart asks for none when it
  // fails.
  EXPECT_EQ(2u, sched.delays.size());
}

TEST_F(ProcessManagerTest, ALongRunResetsTheBackoff) {
  plat::FakeClock clock;
  plat::ScopedClockSource use(&clock);
  WatchdogScheduler sched;
  ProcessManager pm;
  pm.SetRestartScheduler(sched.Hook());
  pm.SetRestartBackoff(1000, 8000);
  ASSERT_NE(nullptr, pm.StartProcessWithRestart("child", "/bin/sh", kWatchdogExitZero, 2));
  ASSERT_TRUE(WatchdogWaitFor([&] { return sched.delays.size() == 1; }));
  sched.FireLast();
  ASSERT_TRUE(WatchdogWaitFor([&] { return sched.delays.size() == 2; }));
  EXPECT_EQ(2000, sched.delays[1]);
  // The order matters here: the run must begin before the clock moves, and the clock must move
  // before the loop delivers the exit.
  sched.FireLast();
  // This run "lasts" the cap on the injected clock before its exit is seen.
  clock.AdvanceMs(8000);
  ASSERT_TRUE(WatchdogWaitFor([&] { return sched.delays.size() == 3; }));
  // Without the long run the third delay would be 4000, after 1000 and 2000; reaching the 8000 ms
  // cap puts it back to the first step.
  EXPECT_EQ(1000, sched.delays[2]);
}

TEST_F(ProcessManagerTest, StoppedProcessIsNotRestarted) {
  WatchdogScheduler sched;
  ProcessManager pm;
  pm.SetRestartScheduler(sched.Hook());
  QProcess* p = pm.StartProcessWithRestart("sleeper", "/bin/sleep", kWatchdogSleep, 1);
  ASSERT_NE(nullptr, p);
  ASSERT_TRUE(WatchdogWaitFor([&] { return p->state() == QProcess::Running; }));
  EXPECT_EQ(0, pm.StopProcess("sleeper"));
  ASSERT_TRUE(WatchdogWaitFor([&] { return p->state() == QProcess::NotRunning; }));
  // Nothing can be waited for when no restart is expected, so the loop gets 20 turns in which a
  // wrong one could show up.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_TRUE(sched.delays.empty());
  EXPECT_EQ(1u, LogCount("stop proccess sleeper\n"));
  // It stays kept: starting the name again hands back the stopped object.
  EXPECT_EQ(p, pm.StartProcess("sleeper", "/bin/sleep", kWatchdogSleep, 1));
  EXPECT_EQ(QProcess::NotRunning, p->state());
}

TEST_F(ProcessManagerTest, StopDuringTheBackoffCancelsThePendingRestart) {
  WatchdogScheduler sched;
  ProcessManager pm;
  pm.SetRestartScheduler(sched.Hook());
  QProcess* p = pm.StartProcessWithRestart("child", "/bin/sh", kWatchdogExitZero, 2);
  ASSERT_TRUE(WatchdogWaitFor([&] { return sched.delays.size() == 1; }));
  EXPECT_EQ(0, pm.StopProcess("child"));
  // The scheduler still holds the callback after the stop, so firing it must do nothing. The
  // single "started" line below proves that no second run took place.
  sched.FireLast();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(QProcess::NotRunning, p->state());
  EXPECT_EQ(1u, LogCount("ProcessManager: proccess child started\n"));
}

TEST_F(ProcessManagerTest, NamesUnknownKeptAndRemoved) {
  ProcessManager pm;
  EXPECT_EQ(-1, pm.StopProcess("nobody"));
  EXPECT_EQ(nullptr, pm.FindProcess("nobody"));
  EXPECT_EQ(-1, pm.RemoveProcess("nobody", 100));
  EXPECT_EQ(nullptr, pm.StartProcess(nullptr, "/bin/sleep", kWatchdogSleep, 1));
  // A null argument array is refused when the count says there is one argument.
  EXPECT_EQ(nullptr, pm.StartProcess("x", "/bin/sleep", nullptr, 1));

  QProcess* first = pm.StartProcess("sleeper", "/bin/sleep", kWatchdogSleep, 1);
  ASSERT_NE(nullptr, first);
  // The id is read once the child runs, because processId() is 0 before that.
  ASSERT_TRUE(WatchdogWaitFor([&] { return first->state() == QProcess::Running; }));
  qint64 pid = first->processId();
  // A second start under the same name starts nothing.
  EXPECT_EQ(first, pm.StartProcess("sleeper", "/bin/sh", kWatchdogExitZero, 2));
  EXPECT_EQ(pid, first->processId());
  EXPECT_EQ(1u, LogCount("ProcessManager: proccess sleeper started\n"));

  // Removal frees the name for a new process.
  EXPECT_EQ(0, pm.RemoveProcess("sleeper", 5000));
  EXPECT_EQ(nullptr, pm.FindProcess("sleeper"));
  QProcess* again = pm.StartProcess("sleeper", "/bin/sleep", kWatchdogSleep, 1);
  ASSERT_NE(nullptr, again);
  ASSERT_TRUE(WatchdogWaitFor([&] { return again->state() == QProcess::Running; }));
  // The destructor stops and reaps what is still running.
}

TEST_F(ProcessManagerTest, StopFromAnotherThreadTerminatesInTheOwnersThread) {
  WatchdogScheduler sched;
  ProcessManager pm;
  pm.SetRestartScheduler(sched.Hook());
  QProcess* p = pm.StartProcessWithRestart("sleeper", "/bin/sleep", kWatchdogSleep, 1);
  ASSERT_TRUE(WatchdogWaitFor([&] { return p->state() == QProcess::Running; }));
  int rc = 1;
  std::thread other([&] { rc = pm.StopProcess("sleeper"); });
  // This blocks the owner's thread, so its event loop stands still. StopProcess has to return
  // without waiting for that loop, or both threads would hang; the child is ended once the loop
  // turns again below.
  other.join();
  EXPECT_EQ(0, rc);
  ASSERT_TRUE(WatchdogWaitFor([&] { return p->state() == QProcess::NotRunning; }));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_TRUE(sched.delays.empty());
}

TEST_F(ProcessManagerTest, DefaultTimerRestartsAfterTheBackoff) {
  ProcessManager pm;
  pm.SetRestartBackoff(20, 40);  // short real delays: the timer path itself
  ASSERT_NE(nullptr, pm.StartProcessWithRestart("child", "/bin/sh", kWatchdogExitZero, 2));
  // Three starts take two restarts, after 20 and 40 ms. The test asks for at least three, as the
  // count may move on between two looks at the log.
  ASSERT_TRUE(WatchdogWaitFor([&] { return LogCount("ProcessManager: proccess child started\n") >= 3; }));
  EXPECT_EQ(0, pm.StopProcess("child"));
  // A lower bound, since the third child may or may not have exited before the stop.
  EXPECT_GE(LogCount("ProcessManager: proccess child will restart...\n"), 2u);
}

}  // namespace
