/*
 * Runs a real IPCAppContext and checks what its callers can observe. Tasks are posted to an
 * executor or to a handler thread, and a task's outcome returns as a message in an out queue,
 * matched by task id, with its text kept in a stash that the message's value points to. Starting,
 * stopping and changing mode act on the same threads, so several tests fix an order: set the data
 * path, start, wait until a task is seen running, then switch or stop. Fake clocks stand in for
 * time where a limit is measured in seconds. The remaining tests cover root certificate
 * registration, the global config number and the event callback.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <openssl/ssl.h>

#include "context/internal/app_tasks.h"
#include "context/ipc_app_context.h"
#include "context_test_support.h"
#include "loopback/test_ca.h"
#include "net/tls_context.h"
#include "platform/clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "util/idgen.h"
#include "util/thread_record.h"

namespace ctxtest {

// Reports that it has begun and then holds its thread until the test sets release. A test can
// therefore fill the queue behind it, knowing that nothing there is being taken.
int BlockingTask::Run() {
  started_->store(1);
  // Bounded: a test that never releases it fails on its own waits.
  testsupport::WaitFor([this] { return release_->load() != 0; }, std::chrono::seconds(60));
  return 0;
}

// Counts by taking, so the queue is empty afterwards and messages that do not match are dropped. A
// second call on the same queue sees only what arrived since the first.
int CountWithPrefix(msgq* q, uint32_t prefix, int32_t code) {
  int n = 0;
  HVMESSAGE m{};
  while (msgq_take(&m, q) == 0) {
    if (idgen_prefix_of(m.id) == prefix && m.code == code) ++n;
  }
  return n;
}

}  // namespace ctxtest

namespace {

using ctxtest::BlockingTask;
using ctxtest::CountingTask;
using ctxtest::ReportTask;

// The context is never started here, yet it accepts an executor task. Each pass leaves that task
// unfinished, and the context's destructor at the end of the pass has to delete it. The counter
// lives outside the loop, so 100 passes must give exactly 100 deletions.
TEST(sdk_context_core_Lifecycle, HundredConstructDestroyCyclesLeaveNothingBehind) {
  testsupport::Noted<int> deleted{0};
  for (int i = 0; i < 100; ++i) {
    IPCAppContext ctx;
    ASSERT_NE(ctx.GetAppOutQueue(0), nullptr);
    EXPECT_FALSE(ctx.IsStarted());
    // One task still stepping when the context goes: deleted, never leaked.
    ASSERT_EQ(ctx.PostTask(new CountingTask(&ctx, &deleted, 0), 1), 0);
  }
  EXPECT_EQ(deleted.load(), 100);
}

// The expected sizes are indexed by queue number: queues 2, 7 and 9 take 512 bytes and the others
// 64. Changing the order or a size changes which result texts a queue can carry.
TEST(sdk_context_core_Lifecycle, TenQueuesWithTheirPayloadSizes) {
  IPCAppContext ctx;
  const int32_t payload[kOutQueueCount] = {64, 64, 512, 64, 64, 64, 64, 512, 64, 512};
  for (int i = 0; i < kOutQueueCount; ++i) {
    msgq* q = ctx.GetQueue(i);
    ASSERT_NE(q, nullptr) << i;
    EXPECT_EQ(q->payload_max, payload[i]) << i;
    EXPECT_EQ(q->capacity, kOutQueueRecords) << i;
    EXPECT_EQ(q->overwrite, 1u) << i;
  }
  // The count itself is one past the last valid index and gives null rather than a neighbouring
  // queue.
  EXPECT_EQ(ctx.GetQueue(kOutQueueCount), nullptr);
}

// The id holds a prefix in its top byte and a running count below it, so prefix 1 with counts 0
// and 1 gives 0x01000000 and 0x01000001. The generator is shared by the whole process, so it is
// reset first; otherwise the numbers would depend on which tests ran earlier.
TEST(sdk_context_core_Ids, FirstTwoTaskIdsCarryPrefixOneAndCountFromZero) {
  idgen_reset(idgen_tasks());
  int32_t first = -1;
  ReportTask a(&first, nullptr);
  ReportTask b(nullptr, nullptr);  // no id variable: still numbered
  EXPECT_EQ(static_cast<uint32_t>(first), 0x01000000u);
  EXPECT_EQ(a.GetTaskId(), first);
  EXPECT_EQ(static_cast<uint32_t>(b.GetTaskId()), 0x01000001u);
}

// What one result kind does to the posted message. The two replaced flags apply only when the task
// succeeded, while text applies to success and failure alike.
struct KindCase {
  int32_t kind;
  bool value_replaced;
  bool value64_replaced;
  bool text;
};

// The task's own value is 5, and the call offers 7, 99 and "xt" as replacements. Kind 3 with
// result 0 posts value 7 and extra 99. The same kind with result -1 posts a stash id as value and
// leaves extra at 5, so a failure never shows the success values.
TEST(sdk_context_core_Result, KindsDecideValueFieldsAndText) {
  const KindCase cases[] = {
      {0, true, false, false}, {1, false, true, false}, {2, false, false, true},   {3, true, true, false},
      {4, false, true, true},  {5, true, false, true},  {-1, false, false, false},
  };
  IPCAppContext ctx;
  ctxtest::KeepOutQueues(&ctx);
  msgq* out = ctx.GetAppOutQueue(0);
  for (const KindCase& c : cases) {
    for (int32_t result : {0, -1}) {
      SCOPED_TRACE("kind " + std::to_string(c.kind) + " result " + std::to_string(result));
      int32_t id = 0;
      ReportTask task(&id, &ctx);
      task.Set(result, 5);
      ASSERT_EQ(task.PostResult("the text", c.kind, 7, 99, "xt"), 0);
      HVMESSAGE m{};
      ASSERT_EQ(msgq_fetch_by_id(static_cast<uint32_t>(id), &m, 1, out), 0);
      EXPECT_EQ(m.code, result);
      if (result == 0 && c.value_replaced) {
        EXPECT_EQ(m.value, 7u);
      } else {
        // When the value is not replaced it is the key of a stash entry. The text, the result and
        // the task's original 5 are all recovered through it.
        char text[512];
        int32_t code = 0;
        uint32_t value = 0;
        ASSERT_EQ(ctx.GetStashedMessage(text, sizeof(text), &code, &value, static_cast<int32_t>(m.value)), 0);
        EXPECT_STREQ(text, "the text");
        EXPECT_EQ(code, result);
        EXPECT_EQ(value, 5u);
      }
      EXPECT_EQ(m.extra, result == 0 && c.value64_replaced ? 99 : 5);
      if (c.text) {
        // The length leaves out the terminator, so the payload is compared by length and not as a
        // C string.
        EXPECT_EQ(m.length, 2);
        EXPECT_EQ(std::string(m.payload, 2), "xt");
      } else {
        EXPECT_EQ(m.length, 0);
      }
    }
  }
}

// An 80-character text cannot fit a 64-byte payload. The post fails as a whole and the queue stays
// empty, instead of a cut text being delivered. The limit belongs to the result queue, so
// redirecting a task to another queue changes what it may send.
TEST(sdk_context_core_Result, TextLongerThanTheQueuePayloadIsRefused) {
  IPCAppContext ctx;
  ctxtest::KeepOutQueues(&ctx);
  std::string eighty(80, 'a');
  ReportTask to_appout(nullptr, &ctx);
  to_appout.Set(-1, 0);
  EXPECT_EQ(to_appout.PostResult("t", kResultKindText, 0, 0, eighty.c_str()), -1);
  EXPECT_TRUE(msgq_is_empty(ctx.GetAppOutQueue(0)));
  // The same text fits the 512-byte album queue.
  ReportTask to_album(nullptr, &ctx);
  to_album.Set(-1, 0);
  to_album.SetResultQueue(ctx.GetQueue(kQueueAlbumOut));
  EXPECT_EQ(to_album.PostResult("t", kResultKindText, 0, 0, eighty.c_str()), 0);
  // Nothing fits beyond the record's 512 bytes with its terminator.
  std::string too_long(512, 'b');
  EXPECT_EQ(to_album.PostResult("t", kResultKindText, 0, 0, too_long.c_str()), -1);
}

// The caller passes text ids for success, failure and timeout only. Busy (-3) and canceled (-13)
// must still get texts of their own and not fall back to "Failed".
TEST(sdk_context_core_Result, ResultMessageUsesTheTextOfItsOutcome) {
  IPCAppContext ctx;
  ctxtest::KeepOutQueues(&ctx);
  struct Case {
    int32_t result;
    const char* text;
  } cases[] = {{0, "Success"}, {-1, "Failed"}, {-2, "Timeout"}, {-3, "System is busy."}, {-13, "Canceled"}};
  for (const Case& c : cases) {
    int32_t id = 0;
    ReportTask task(&id, &ctx);
    task.Set(c.result, 0);
    ASSERT_EQ(task.PostResultMessage(537, 538, 540, kResultKindUsual, 0, 0, nullptr), 0);
    HVMESSAGE m{};
    ASSERT_EQ(msgq_fetch_by_id(static_cast<uint32_t>(id), &m, 1, ctx.GetAppOutQueue(0)), 0);
    char text[512];
    ASSERT_EQ(ctx.GetStashedMessage(text, sizeof(text), nullptr, nullptr, static_cast<int32_t>(m.value)), 0);
    EXPECT_STREQ(text, c.text) << c.result;
  }
}

// PostTask takes ownership even when it refuses: the counter rises as soon as the failed call
// returns, from 1 to 2 to 3. A caller must not delete or touch a task after posting it, whatever
// the return value. The second argument picks the thread, 1 for the executor and 0 for the
// handler. A null task is refused like a post after the stop.
TEST(sdk_context_core_Post, AfterStopPostsFailAndTheTaskIsDeleted) {
  testsupport::TempDir data;
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(data.path().c_str()), 0);
  ASSERT_EQ(ctx.Start(0), 0);
  testsupport::Noted<int> deleted{0};
  // Before the stop both threads take tasks.
  ASSERT_EQ(ctx.PostTask(new CountingTask(&ctx, &deleted), 1), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return deleted.load() == 1; }));
  ASSERT_EQ(ctx.Stop(), 0);
  EXPECT_EQ(ctx.PostTask(new CountingTask(&ctx, &deleted), 1), -1);
  EXPECT_EQ(deleted.load(), 2);
  EXPECT_EQ(ctx.PostTask(new CountingTask(&ctx, &deleted), 0), -1);
  EXPECT_EQ(deleted.load(), 3);
  EXPECT_EQ(ctx.PostTask(nullptr, 1), -1);
}

// The two destinations have separate limits. The first loop fills the executor with tasks that do
// not end by themselves, so the next post finds no slot, answers busy and deletes its task. The
// second part does the same to the handler queue.
TEST(sdk_context_core_Post, FullExecutorAndFullHandlerQueueAnswerBusy) {
  IPCAppContext ctx;
  testsupport::Noted<int> deleted{0};
  for (int i = 0; i < kExecutorSlots; ++i) {
    ASSERT_EQ(ctx.PostTask(new CountingTask(&ctx, &deleted, 0), 1), 0) << i;
  }
  EXPECT_EQ(ctx.PostTask(new CountingTask(&ctx, &deleted, 0), 1), HV_RESULT_BUSY);
  EXPECT_EQ(deleted.load(), 1);

  testsupport::Noted<int> started{0}, release{0};
  ASSERT_EQ(ctx.PostTask(new BlockingTask(&ctx, &started, &release), 0), 0);
  // The blocking task must have left the queue before it is filled. If it still held an entry, the
  // loop's last post would already be refused.
  ASSERT_TRUE(testsupport::WaitFor([&] { return started.load() == 1; }));
  for (int i = 0; i < kHandlerQueueEntries; ++i) {
    ASSERT_EQ(ctx.PostTask(new CountingTask(&ctx, &deleted), 0), 0) << i;
  }
  // Refused, never overwriting a queued task.
  EXPECT_EQ(ctx.PostTask(new CountingTask(&ctx, &deleted), 0), HV_RESULT_BUSY);
  EXPECT_EQ(deleted.load(), 2);
  release.store(1);
  // The 2 stands for the tasks refused as busy. The rest are the queued ones, which all run and
  // are deleted once the handler is released.
  ASSERT_TRUE(testsupport::WaitFor([&] { return deleted.load() == 2 + kHandlerQueueEntries; }));
}

// The minute is counted from the last broadcast sent, not from the last report. A report at 0 s
// broadcasts, one at 30 s is silent, and one at 61 s broadcasts again.
TEST(sdk_context_core_Token, ExpiredLoginBroadcastsAtMostOncePerMinute) {
  plat::FakeClock clock;
  plat::ScopedClockSource scoped(&clock);
  IPCAppContext ctx;
  ctxtest::KeepOutQueues(&ctx);
  msgq* out = ctx.GetAppOutQueue(0);
  auto report = [&] {
    ReportTask task(nullptr, &ctx);
    // The task's own result goes to another queue, leaving the broadcasts to be counted in queue
    // 0.
    task.SetResultQueue(ctx.GetAppOutQueue(1));
    task.Set(HV_RESULT_SERVER_CODE, -20651);
    ASSERT_EQ(task.PostResult("t", kResultKindUsual, 0, 0, nullptr), 0);
  };
  // A marker broadcast behind the others tells when the handler has run them all.
  auto drain = [&](int32_t marker) {
    ASSERT_EQ(ctx.BroadcastMessage(marker, 0, 0, 0), 0);
    ASSERT_TRUE(testsupport::WaitFor([&] {
      HVMESSAGE m{};
      return msgq_fetch_by_code(marker, &m, 0, out) == 0;
    }));
  };
  report();
  clock.AdvanceMs(30000);
  report();
  drain(100);
  // Broadcast ids carry prefix 255, which keeps them apart from task results with prefix 1.
  // Counting also empties the queue, so the later check expects 1 again and not 2.
  EXPECT_EQ(ctxtest::CountWithPrefix(out, 255, kBroadcastTokenExpired), 1);
  clock.AdvanceMs(31000);  // 61 s after the first
  report();
  drain(101);
  EXPECT_EQ(ctxtest::CountWithPrefix(out, 255, kBroadcastTokenExpired), 1);
  // The answer depends on the code: -20652 also counts as an expired login, -20650 does not.
  EXPECT_EQ(ctx.CheckTokenExpired(-20652), 1);
  EXPECT_EQ(ctx.CheckTokenExpired(-20650), 0);
}

// Elapsed time is compared in whole seconds, so 15999 ms still counts as 15 and does not fire,
// while 16000 ms counts as 16 and does. A clock set back by one second fires at once; otherwise
// the task could wait far beyond its limit.
TEST(sdk_context_core_Timeout, FiresAfterMoreThanFifteenSecondsOrWhenTheClockGoesBack) {
  plat::FakeClock clock;
  plat::ScopedClockSource scoped(&clock);
  struct Case {
    int64_t advance_ms;
    int fires;
  } cases[] = {{0, 0}, {15000, 0}, {15999, 0}, {16000, 1}, {-1000, 1}};
  for (const Case& c : cases) {
    clock.SetWallMs(1700000000000LL);
    // The task notes its start time when it is constructed, so the clock is set to the base time
    // before this line and moved after it.
    ReportTask task(nullptr, nullptr);
    clock.SetWallMs(1700000000000LL + c.advance_ms);
    EXPECT_EQ(task.CheckTaskTimeout(), c.fires) << c.advance_ms;
    EXPECT_EQ(task.GetResult(), c.fires ? HV_RESULT_TIMEOUT : 0) << c.advance_ms;
  }
}

// Mode 1 is the background and mode 0 the foreground. The repeated switch must leave the restart
// count at 1. The background periods are 100 for the handler and 20 for the comm executor, and
// returning to the foreground sets the handler back to 1 without another executor restart.
TEST(sdk_context_core_Mode, BackgroundTwiceRestartsTheExecutorOnce) {
  testsupport::TempDir data;
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(data.path().c_str()), 0);
  ASSERT_EQ(ctx.Start(0), 0);
  testsupport::LogCapture log(6, 4);
  EXPECT_EQ(ctx.ChangeAppContextMode(1), 0);
  EXPECT_EQ(ctx.ChangeAppContextMode(1), 0);
  EXPECT_EQ(ctx.GetExecutorRestarts(), 1);
  EXPECT_EQ(ctx.GetTaskExecutor()->IsRunning(), 1u);
  EXPECT_EQ(ctx.GetHandlerThread()->GetPeriod(), 100);
  EXPECT_EQ(ctx.GetCommExecutor()->GetPeriod(), 20);
  EXPECT_NE(log.Text().find("already changed to background mode"), std::string::npos);
  // Start on a started context only switches the mode.
  EXPECT_EQ(ctx.Start(0), 0);
  EXPECT_EQ(ctx.GetMode(), 0);
  EXPECT_EQ(ctx.GetHandlerThread()->GetPeriod(), 1);
  EXPECT_EQ(ctx.GetExecutorRestarts(), 1);
}

// An executor task in flight when the program goes to the background still
// runs to its end after the executor's restart.
class GateTask : public HVTHREADTASK {
 public:
  GateTask(testsupport::Noted<int>* runs, testsupport::Noted<int>* finished, testsupport::Noted<bool>* open)
      : runs_(runs), finished_(finished), open_(open) {}
  // Returning 0 asks the executor for another step and -1 ends the task. Until the gate opens, the
  // task therefore stays alive and only its run count grows.
  int Run() override {
    runs_->fetch_add(1);
    if (!open_->load()) return 0;
    finished_->fetch_add(1);
    return -1;
  }

 private:
  testsupport::Noted<int>* runs_;
  testsupport::Noted<int>* finished_;
  testsupport::Noted<bool>* open_;
};

// The order carries the proof. Waiting for a first run puts the task in flight before the switch,
// and the gate opens only after the restart, so the finish can come only from a step the restarted
// executor made.
TEST(sdk_context_core_Mode, BackgroundSwitchKeepsTheExecutorTasksInFlight) {
  testsupport::TempDir data;
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(data.path().c_str()), 0);
  ASSERT_EQ(ctx.Start(0), 0);
  testsupport::Noted<int> runs{0}, finished{0};
  testsupport::Noted<bool> open{false};
  ASSERT_EQ(ctx.PostTask(new GateTask(&runs, &finished, &open), 1), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return runs.load() > 0; }));
  ASSERT_EQ(ctx.ChangeAppContextMode(1), 0);
  EXPECT_EQ(ctx.GetExecutorRestarts(), 1);
  open.store(true);
  EXPECT_TRUE(testsupport::WaitFor([&] { return finished.load() == 1; }));
  ASSERT_EQ(ctx.Stop(), 0);
}

// With 1 as second argument the call returns after the work is done, so the state can be checked
// on the next line without waiting. The third argument is the mode. Only the id's prefix is
// checked, because the counter is not reset here.
TEST(sdk_context_core_Mode, SynchronousStartAndStopThroughTheHandlerThread) {
  testsupport::TempDir data;
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(data.path().c_str()), 0);
  int32_t id = 0;
  EXPECT_EQ(ctx.StartApp(&id, 1, 0), 0);
  EXPECT_EQ(idgen_prefix_of(static_cast<uint32_t>(id)), 1u);
  EXPECT_TRUE(ctx.IsStarted());
  EXPECT_EQ(ctx.StartApp(nullptr, 1, 1), 0);
  EXPECT_EQ(ctx.GetMode(), 1);
  EXPECT_EQ(ctx.StopApp(&id, 1), 0);
  EXPECT_FALSE(ctx.IsStarted());
  // The stop task was the last handler task: later launches fail at once.
  EXPECT_EQ(ctx.StartApp(nullptr, 1, 0), -1);
}

// A context whose store set-up fails: the start reports failure and may be retried.
class FailingStoreContext : public IPCAppContext {
 public:
  // Consulted at each start attempt, so one context can fail first and succeed later.
  testsupport::Noted<int> fail{1};

 protected:
  int SetupIPCSqlContext() override { return fail.load() ? -1 : 0; }
};

// A failed start must not use up the handler thread the way a stop does: the second StartApp on
// the same context has to get through and succeed.
TEST(sdk_context_core_Mode, FailedStartLeavesTheContextNotStarted) {
  testsupport::TempDir data;
  FailingStoreContext ctx;
  ASSERT_EQ(ctx.SetDataPath(data.path().c_str()), 0);
  int32_t id = 0;
  EXPECT_EQ(ctx.StartApp(&id, 1, 0), -1);
  EXPECT_FALSE(ctx.IsStarted());
  ctx.fail.store(0);
  EXPECT_EQ(ctx.StartApp(&id, 1, 0), 0);
  EXPECT_TRUE(ctx.IsStarted());
}

// Records each registration instead of applying it. The two lists run in parallel, one entry per
// call, and a null or empty root argument counts as no root.
class RecordingRegistry : public IPCRootRegistry {
 public:
  std::vector<std::string> patterns;
  std::vector<int> root_counts;
  int AddDomain(const char* pattern, const char* r1, const char* r2, const char* r3) override {
    patterns.push_back(pattern);
    root_counts.push_back((r1 && *r1 ? 1 : 0) + (r2 && *r2 ? 1 : 0) + (r3 && *r3 ? 1 : 0));
    return 0;
  }
};

// Passes the registrations to a real manager, so the tests can ask how a given host would be
// verified.
class ManagerRegistry : public IPCRootRegistry {
 public:
  SSLCtxManager manager;
  int AddDomain(const char* pattern, const char* r1, const char* r2, const char* r3) override {
    return manager.AddDomain(pattern, r1, r2, r3);
  }
};

// Creates a connection object only to read the verify mode chosen for the host. The object is
// freed at once, since the mode is already copied into check.
int VerifyModeFor(SSLCtxManager* m, const char* host) {
  TlsPeerCheck check;
  SSL* ssl = m->NewConnection(host, nullptr, &check);
  if (ssl == nullptr) return -1;
  SSL_free(ssl);
  return check.mode;
}

// Of four listed patterns, the first registers two roots and the second one. The third is dropped
// because its only root file is missing, and "*" comes last with no roots. The return value of 2
// counts the pinned patterns without the catch-all.
TEST(sdk_context_core_Roots, ListedPatternsInOrderThenAVerifyingCatchAll) {
  testsupport::TempDir dir;
  standin::TestCa ca1 = standin::TestCa::Create("first root");
  standin::TestCa ca2 = standin::TestCa::Create("second root");
  ASSERT_TRUE(ca1.ok() && ca2.ok());
  std::ofstream(dir.Sub("one.pem")) << ca1.cert_pem();
  std::ofstream(dir.Sub("two.pem")) << ca2.cert_pem();
  std::ofstream(dir.Sub("deployment.ini")) << "# pinned roots\n"
                                           << "tls.pin.1.pattern = *.cloud.example.net\n"
                                           << "tls.pin.1.roots = one.pem, two.pem\n"
                                           << "tls.pin.2.pattern = *.shop.example.net\n"
                                           << "tls.pin.2.roots = two.pem\n"
                                           << "tls.pin.3.pattern = *.noroot.example.net\n"
                                           << "tls.pin.3.roots = missing.pem\n"
                                           << "tls.pin.4.pattern = *\n";
  DeploymentSettings settings;
  ASSERT_EQ(settings.LoadFolders(dir.path(), ""), 0);

  RecordingRegistry rec;
  EXPECT_EQ(IPCAppContext::RegisterPinnedRoots(&rec, settings), 2);
  EXPECT_EQ(rec.patterns, (std::vector<std::string>{"*.cloud.example.net", "*.shop.example.net", "*"}));
  EXPECT_EQ(rec.root_counts, (std::vector<int>{2, 1, 0}));

  ManagerRegistry real;
  IPCAppContext::RegisterPinnedRoots(&real, settings);
  EXPECT_EQ(VerifyModeFor(&real.manager, "api.cloud.example.net"), kTlsVerifyPinnedRoots);
  EXPECT_EQ(VerifyModeFor(&real.manager, "unlisted.example.org"), kTlsVerifySystemTrust);
  // A pattern whose root is missing is not turned into an unverified host.
  EXPECT_EQ(VerifyModeFor(&real.manager, "x.noroot.example.net"), kTlsVerifySystemTrust);
}

// Pattern by pattern: the folder itself, an endless device named directly and through a link, then
// a file one byte over the cap beside a folder, all give no usable root, so those patterns are
// dropped. The last pattern loses only its folder entry and keeps good.pem. The "*" is registered
// although this file does not list it.
TEST(sdk_context_core_Roots, RootThatIsNoPlainFileOrTooBigIsUnreadable) {
  testsupport::TempDir dir;
  standin::TestCa ca = standin::TestCa::Create("good root");
  ASSERT_TRUE(ca.ok());
  std::ofstream(dir.Sub("good.pem")) << ca.cert_pem();
  std::ofstream(dir.Sub("big.pem")) << std::string(DeploymentSettings::kMaxFileBytes + 1, 'A');
  std::filesystem::create_directory(dir.Sub("folder.pem"));
  // The link has an ordinary name but leads to a device that never reports an end of file, so a
  // reader that went by the name alone would not finish.
  std::filesystem::create_symlink("/dev/zero", dir.Sub("zero.pem"));
  std::ofstream(dir.Sub("deployment.ini")) << "tls.pin.1.pattern = *.folder.example.net\n"
                                           << "tls.pin.1.roots = .\n"
                                           << "tls.pin.2.pattern = *.zero.example.net\n"
                                           << "tls.pin.2.roots = /dev/zero, zero.pem\n"
                                           << "tls.pin.3.pattern = *.big.example.net\n"
                                           << "tls.pin.3.roots = big.pem, folder.pem\n"
                                           << "tls.pin.4.pattern = *.good.example.net\n"
                                           << "tls.pin.4.roots = folder.pem, good.pem\n";
  DeploymentSettings settings;
  ASSERT_EQ(settings.LoadFolders(dir.path(), ""), 0);
  RecordingRegistry rec;
  // Each unreadable root is skipped as a missing one is; the start goes on.
  EXPECT_EQ(IPCAppContext::RegisterPinnedRoots(&rec, settings), 1);
  EXPECT_EQ(rec.patterns, (std::vector<std::string>{"*.good.example.net", "*"}));
  EXPECT_EQ(rec.root_counts, (std::vector<int>{1, 0}));
  std::string text;
  EXPECT_EQ(DeploymentSettings::ReadWholeFile(dir.Sub("good.pem"), &text), 0);
  EXPECT_EQ(text, ca.cert_pem());
  for (const char* name : {"big.pem", "folder.pem", "zero.pem", "missing.pem"}) {
    EXPECT_EQ(DeploymentSettings::ReadWholeFile(dir.Sub(name), &text), -1) << name;
  }
  // The cap itself is still a whole file.
  const std::string full(DeploymentSettings::kMaxFileBytes, 'B');
  std::ofstream(dir.Sub("full.pem")) << full;
  EXPECT_EQ(DeploymentSettings::ReadWholeFile(dir.Sub("full.pem"), &text), 0);
  EXPECT_EQ(text, full);
}

// The stored value is twice the number on the last usable line, so "1", "2" and a line of words
// give 4. The call succeeds if at least one line was usable, and "5" followed by an oversized
// number still gives 10. The largest accepted number is 1073741823, as doubling 1073741824 gives
// 2147483648, one above the 32-bit maximum; the negative limit doubles to exactly INT32_MIN.
TEST(sdk_context_core_GlobalConfig, VersionCodeThroughTheCheckedParser) {
  struct Case {
    const char* text;
    int rc;
    int32_t value;
  } cases[] = {
      {"12\n", 0, 24},
      {"  +7\r\n", 0, 14},
      {"-3\n", 0, -6},
      {"1\n2\nno number\n", 0, 4},
      {"12abc\n", 0, 24},  // the number at the start of a line, as before
      {"1073741823\n", 0, 2147483646},
      {"-1073741824\n", 0, INT32_MIN},
      {"", -1, 0},
      // Twice these would not fit: refused with a log line, the line skipped.
      {"4611686018427387904\n", -1, 0},
      {"1073741824\n", -1, 0},
      {"5\n4611686018427387904\n", 0, 10},
      {"99999999999999999999999\n", -1, 0},
      // One sign at most.
      {"--9223372036854775808\n", -1, 0},
      {"+-5\n", -1, 0},
      {"-+5\n", -1, 0},
      {"++5\n", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.Sub("globalConfig"));
    std::ofstream(dir.Sub("globalConfig/globalConfig.txt")) << c.text;
    // A new context for each case, so a value read earlier cannot pass for the result of a refused
    // file.
    IPCAppContext ctx;
    EXPECT_EQ(ctx.ReadGlobalConfig(dir.path().c_str()), c.rc);
    EXPECT_EQ(ctx.GetGlobalConfigValue(), c.value);
  }
}

TEST(sdk_context_core_Stash, CodesMapToTheirStandardTexts) {
  IPCAppContext ctx;
  struct Case {
    int32_t id;
    int32_t text_id;
  } cases[] = {{-3, 541}, {-16, 543}, {-7, 708}, {0, 537}, {-2, 540}, {-13, 539}, {-15, 542}};
  for (const Case& c : cases) EXPECT_EQ(IPCERRORMESSAGESTASH::CodeTextId(c.id), c.text_id) << c.id;
  char text[512];
  int32_t code = 0;
  // An id that was never stashed still fills the outputs: the call returns -3 but leaves "Failed"
  // and code -1, so a caller that shows the text has something to show. The value pointer may be
  // null.
  EXPECT_EQ(ctx.GetStashedMessage(text, sizeof(text), &code, nullptr, 0x01FFFFFF), -3);
  EXPECT_STREQ(text, "Failed");
  EXPECT_EQ(code, -1);
}

// The callback gets the registry and must take the messages itself, looping on each queue until it
// is empty. One message is broadcast and one posted straight to the downloader queue, so a count
// of 2 shows that both routes wake the callback.
TEST(sdk_context_core_Flinger, RunCallbackDrainsTheWatchedQueues) {
  IPCAppContext ctx;
  struct Seen {
    testsupport::Noted<int> count{0};
  } seen;
  ctx.SetEventCallback(
      [](msgq_registry* reg, void* user) {
        HVMESSAGE m{};
        for (int q : {0, 9}) {
          while (msgq_registry_take(&m, q, reg) == 0) static_cast<Seen*>(user)->count.fetch_add(1);
        }
      },
      &seen);
  ASSERT_EQ(ctx.BroadcastMessage(2, 0, 1, 0), 0);
  HVMESSAGE m{};
  m.id = 42;
  ASSERT_EQ(msgq_post(&m, ctx.GetDownloaderOutQueue()), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return seen.count.load() == 2; }));
}

}  // namespace
