// HVDOWNLOADER and HVDOWNLOADTASK stepped pass by pass with a scripted transfer
// task (no network) under a fake clock and, where it matters, a fake disk.
#include "hvdownloader/downloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hvdownloader/internal/data_collect_listener.h"
#include "hvdownloader/file_cache.h"
#include "platform/clock.h"
#include "support/wait_for.h"
#include "temp_dir_support.h"
#include "util/msgq.h"
#include "util/thread_record.h"

namespace {

namespace stdfs = std::filesystem;
using dltest::TempDir;

// One scripted Transfer step: report percent/bytes, then return result.
struct DlStep {
  // 1 keeps the transfer running, 0 completes it, and another value such as 42 fails the task and
  // becomes its error code.
  int result;
  // A negative percent makes the step report no progress at all.
  int32_t percent;
  // The total so far, not the size of this step: 100 followed by 500 appends 400 bytes.
  int64_t bytes;
};

// The script and counters shared by a test and its tasks. The test fills in plans, the provider
// hands this struct to each task it makes, and each Transfer call uses up one step; the results
// come back as messages in the notify queue. Tasks keep a pointer to it, so it must outlive the
// downloader.
struct DlControl {
  std::map<int32_t, std::deque<DlStep>> plans;  // by the id the task had at creation
  std::map<int32_t, int> stopBusy;              // StopTransfer answers 1 this many times
  std::map<int32_t, int> transferCalls;
  // The provider reads cache and listener when it creates a task, so a test sets them before the
  // pass that picks up its request.
  HvFileCache* cache = nullptr;
  HvKernelDataCollectListener* listener = nullptr;
};

// Writes real bytes to the temporary path, so that the moves, the cache and the size checks work
// on a real file while no network is used.
class ScriptedTask : public HVDOWNLOADTASK {
 public:
  ScriptedTask(msgq* q, HvFileCache* cache, DlControl* ctl, int32_t planId)
      : HVDOWNLOADTASK(q, cache), ctl_(ctl), planId_(planId) {}

  int Transfer(const char* tempPath) override {
    // Counted before the plan is looked at, so a pass with nothing scripted counts as well.
    ++ctl_->transferCalls[planId_];
    std::deque<DlStep>& plan = ctl_->plans[planId_];
    if (plan.empty()) return 1;  // keeps running until the test scripts more
    const DlStep step = plan.front();
    plan.pop_front();
    // Only the growth is appended. A step that repeats the earlier total writes nothing, and the
    // unnamed stream is closed at the end of the statement, before the result is returned.
    if (step.bytes > written_) {
      std::ofstream(tempPath, std::ios::binary | std::ios::app)
          << std::string(static_cast<size_t>(step.bytes - written_), 'd');
      written_ = step.bytes;
    }
    // Progress goes out before the result is returned, which is why a 100 % note comes ahead of
    // the finish note.
    if (step.percent >= 0) ReportProgress(step.percent, step.bytes);
    return step.result;
  }
  int StopTransfer() override {
    // A restarted transfer begins a new file, so the count must go back to zero or its first bytes
    // would be left out.
    written_ = 0;
    // 1 means the abort is still under way and has to be asked for again; 0 means it is done. An
    // id without an entry starts at 0 and stops at once.
    int& busy = ctl_->stopBusy[planId_];
    if (busy > 0) {
      --busy;
      return 1;
    }
    return 0;
  }

 private:
  DlControl* ctl_;
  // Fixed at creation: when a later submit gives the task a new id, its plan and counters stay
  // under the old one.
  int32_t planId_;
  int64_t written_ = 0;
};

// Priority comes from reserved1 (when nonzero), use of the cache from reserved2.
class ScriptedProvider : public HVDOWNLOADTASKPROVIDER {
 public:
  ScriptedProvider(msgq* q, DlControl* ctl) : q_(q), ctl_(ctl) {}
  HVDOWNLOADTASK* CreateTask(const HVDOWNLOADTASKINFO* info) override {
    if (info->kind == 99) return nullptr;  // a kind this provider refuses
    ScriptedTask* t = new ScriptedTask(q_, ctl_->cache, ctl_, info->id);
    t->SetInfo(info);
    // A zero leaves the priority the task already has.
    if (info->reserved1 != 0) t->SetPriority(static_cast<uint32_t>(info->reserved1));
    t->SetUseCache(info->reserved2);
    t->SetListener(ctl_->listener);
    return t;
  }

 private:
  msgq* q_;
  DlControl* ctl_;
};

// Counts the trace calls a task makes. The event id is nonzero from StartTrace until EndTrace;
// CancelEvent only counts.
class CountingListener : public HvKernelDataCollectListener {
 public:
  int StartTrace() override {
    ++starts;
    eventId_ = 7;
    return 0;
  }
  int EndTrace(int32_t code, void*) override {
    ++ends;
    lastCode = code;
    eventId_ = 0;
    return 0;
  }
  int CancelEvent(int32_t) override {
    ++cancels;
    return 0;
  }
  int starts = 0, ends = 0, cancels = 0;
  // Starts at 1 so that a later 0 proves EndTrace really delivered it.
  int32_t lastCode = 1;
};

// A queue message flattened into plain fields, so that a whole run of messages can be compared in
// one expectation.
struct Note {
  uint32_t id;
  // The task status in most messages: 1 waiting, 2 transferring, 3 stopping, 5 finished, 6 failed.
  int32_t code;
  // The percent for status 2 and the error code for status 6. Negative codes arrive as unsigned,
  // so -4 is compared after a cast.
  uint32_t value;
  // Bytes per second in a progress message.
  int64_t extra;
  // The path where the file ended up, sent with status 5.
  std::string payload;
  bool operator==(const Note& o) const {
    return id == o.id && code == o.code && value == o.value && extra == o.extra && payload == o.payload;
  }
};

// Lets gtest print readable notes when an expectation fails.
std::ostream& operator<<(std::ostream& os, const Note& n) {
  return os << "{id " << n.id << " code " << n.code << " value " << n.value << " extra " << n.extra << " '" << n.payload
            << "'}";
}

// Runs the downloader without a worker thread: Start(0) leaves the stepping to the test, which
// calls Passes and then reads the messages with Drain. Time comes from the fake clock, so each
// pass has one predictable outcome.
class DownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The queue comes first because the provider and the downloader are both given its address.
    ASSERT_EQ(msgq_init(1, 0, 256, 512, &notify_), 0);
    // The 10 is the task limit that the submit test counts against. The provider is handed over,
    // and the fixture does not delete it.
    ASSERT_EQ(dl_.Init(1, 10, new ScriptedProvider(&notify_, &ctl_), &notify_), 0);
    ASSERT_EQ(dl_.Start(0), 0);
  }
  void TearDown() override {
    // The downloader goes down before the queue that it and its tasks post to.
    dl_.Uninit();
    msgq_destroy(&notify_);
  }

  // The address is built from the name, so two infos with the same name and kind count as the same
  // download. The priority travels in reserved1, where ScriptedProvider looks for it.
  HVDOWNLOADTASKINFO MakeInfo(int32_t id, const std::string& name, int32_t kind = 0, int32_t priority = 0,
                              int64_t totalSize = 0) {
    HVDOWNLOADTASKINFO info;
    info.id = id;
    snprintf(info.url, sizeof(info.url), "http://example.test/%s", name.c_str());
    snprintf(info.targetPath, sizeof(info.targetPath), "%s", tmp_.Sub("dl/" + name).c_str());
    info.kind = kind;
    info.reserved1 = priority;
    info.totalSize = totalSize;
    return info;
  }
  int SubmitInfos(const std::vector<HVDOWNLOADTASKINFO>& infos) {
    HVDOWNLOADTASKINFO* arr = new HVDOWNLOADTASKINFO[infos.size()];
    for (size_t i = 0; i < infos.size(); ++i) arr[i].CopyFrom(infos[i]);
    const int rc = dl_.Submit(arr, static_cast<int32_t>(infos.size()));
    // Submit takes over the array only when it accepts it; after a refusal it still belongs to the
    // caller.
    if (rc != 0) delete[] arr;
    return rc;
  }
  int SubmitOne(const HVDOWNLOADTASKINFO& info) { return SubmitInfos({info}); }
  // A download with one scripted step needs three passes: one to wait, one to start and one for
  // the Transfer call.
  void Passes(int n) {
    for (int i = 0; i < n; ++i) dl_.RunOnce();
  }
  // Empties the queue, so each call returns only what was posted since the last one. Tests also
  // call it just to discard earlier messages.
  std::vector<Note> Drain() {
    std::vector<Note> out;
    HVMESSAGE m;
    while (msgq_take(&m, &notify_) == 0) {
      // The payload is copied by its length and does not rely on a terminator.
      out.push_back({m.id, m.code, m.value, m.extra, std::string(m.payload, m.length)});
    }
    return out;
  }
  int32_t StatusOf(int32_t id) {
    HVDOWNLOADTASKINFO info;
    // -100 is the answer when the downloader has no task with this id.
    return dl_.GetTaskInfo(id, &info) == 0 ? info.status : -100;
  }

  // Declared ahead of the downloader so that the fake time is in place before any task is made.
  plat::FakeClock clock_;
  plat::ScopedClockSource scopedClock_{&clock_};
  TempDir tmp_;
  DlControl ctl_;
  msgq notify_{};
  // Declared last and therefore destroyed first, while the queue, the script and the folder still
  // exist.
  HVDOWNLOADER dl_;
};

TEST_F(DownloaderTest, PlainDownloadReportsStatusesAndThrottledProgress) {
  const HVDOWNLOADTASKINFO info = MakeInfo(1, "file.bin", 0, 0, 1000);
  const std::string target = info.targetPath;
  // The first step is used on the third pass, so the checks below meet 10, 50, 60 and 100 % one
  // pass at a time.
  ctl_.plans[1] = {{1, 10, 100}, {1, 50, 500}, {1, 60, 600}, {0, 100, 1000}};
  ASSERT_EQ(SubmitOne(info), 0);

  Passes(2);  // waiting, then started and transferring
  EXPECT_EQ(Drain(), (std::vector<Note>{{1, 1, 0, 0, ""}, {1, 2, 0, 0, ""}}));
  Passes(1);  // 10 %: less than a second since the task was made
  EXPECT_TRUE(Drain().empty());
  clock_.AdvanceMs(2000);
  Passes(1);  // 50 %: 500 bytes in 2 s
  // 500 bytes in the 2 s since the start give 250 bytes per second.
  EXPECT_EQ(Drain(), (std::vector<Note>{{1, 2, 50, 250, ""}}));
  Passes(1);  // 60 % right after: throttled
  EXPECT_TRUE(Drain().empty());
  Passes(1);  // 100 % always passes, then the finish with the path
  EXPECT_EQ(Drain(), (std::vector<Note>{{1, 2, 100, 0, ""}, {1, 5, 0, 0, target}}));

  EXPECT_EQ(dltest::ReadAll(target).size(), 1000u);
  EXPECT_EQ(StatusOf(1), kDownloadStatusFinished);
  // Only the finished file is left in the folder: the temporary one was moved.
  int files = 0;
  for (const auto& e : stdfs::directory_iterator(tmp_.Sub("dl"))) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
  Passes(3);  // a finished task stays quiet in the list
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(dl_.GetTaskCount(), 1);
}

TEST_F(DownloaderTest, TakenTargetNameFinishesUnderAFreeName) {
  HVDOWNLOADTASKINFO info = MakeInfo(1, "taken.txt");
  // The folder is made by hand because the old file has to be there before the first pass.
  stdfs::create_directories(tmp_.Sub("dl"));
  dltest::WriteBytes(info.targetPath, 3, 'o');
  ctl_.plans[1] = {{0, 100, 10}};
  ASSERT_EQ(SubmitOne(info), 0);
  Passes(3);
  const std::vector<Note> notes = Drain();
  ASSERT_FALSE(notes.empty());
  // The number goes before the extension, and the finish message carries the name really used
  // instead of the one asked for.
  EXPECT_EQ(notes.back(), (Note{1, 5, 0, 0, tmp_.Sub("dl/taken(1).txt")}));
  EXPECT_EQ(dltest::ReadAll(info.targetPath), "ooo");  // the old file is untouched
  EXPECT_EQ(dltest::ReadAll(tmp_.Sub("dl/taken(1).txt")).size(), 10u);
}

TEST_F(DownloaderTest, HighestPriorityStartsFirstOneAtATime) {
  // Priorities 1, 9, 5, 5: start order 2, 3, 4 (equal ones keep their order), 1.
  ASSERT_EQ(
      SubmitInfos({MakeInfo(1, "a", 0, 1), MakeInfo(2, "b", 0, 9), MakeInfo(3, "c", 0, 5), MakeInfo(4, "d", 0, 5)}), 0);
  HVDOWNLOADTASKINFO infos[10];
  int32_t count = 0;
  // A single pass is enough to see the list already sorted, before any task has begun to transfer.
  Passes(1);
  ASSERT_EQ(dl_.GetTaskInfos(0, infos, 10, &count), 0);
  ASSERT_EQ(count, 4);
  EXPECT_EQ((std::vector<int32_t>{infos[0].id, infos[1].id, infos[2].id, infos[3].id}),
            (std::vector<int32_t>{2, 3, 4, 1}));

  std::vector<uint32_t> started;
  for (int32_t next : {2, 3, 4, 1}) {
    // A task without a plan keeps running and holds the only slot. The plan added at the end of
    // each round lets it finish, so these passes cover that finish and the start of the next task.
    Passes(3);
    for (const Note& n : Drain()) {
      if (n.code == kDownloadStatusTransferring) started.push_back(n.id);
    }
    EXPECT_EQ(StatusOf(next), kDownloadStatusTransferring) << next;
    ctl_.plans[next] = {{0, -1, 1}};  // let it finish
  }
  Passes(2);
  EXPECT_EQ(started, (std::vector<uint32_t>{2, 3, 4, 1}));
  for (int32_t id : {1, 2, 3, 4}) EXPECT_EQ(StatusOf(id), kDownloadStatusFinished);
}

TEST_F(DownloaderTest, StopSendsStoppingThenNothingAndCanRestart) {
  // One step writes 50 bytes, then the empty plan keeps the task running, so a partial file exists
  // when the stop arrives.
  ctl_.plans[1] = {{1, -1, 50}};
  ASSERT_EQ(SubmitOne(MakeInfo(1, "s.bin")), 0);
  Passes(3);
  Drain();
  HVDOWNLOADTASKINFO info;
  ASSERT_EQ(dl_.GetTaskInfo(1, &info), 0);
  ASSERT_EQ(info.status, kDownloadStatusTransferring);

  const int32_t ids[] = {1};
  ASSERT_EQ(dl_.StopTasks(ids, 1), 0);
  Passes(4);
  // Only the stopping status is posted; reaching stopped shows up in the task info alone.
  EXPECT_EQ(Drain(), (std::vector<Note>{{1, 3, 0, 0, ""}}));
  EXPECT_EQ(StatusOf(1), kDownloadStatusStopped);
  // The partial temporary file is gone.
  EXPECT_EQ(std::distance(stdfs::directory_iterator(tmp_.Sub("dl")), stdfs::directory_iterator()), 0);

  ASSERT_EQ(dl_.RestartTasks(ids, 1), 0);
  Passes(2);
  // A task that had fully stopped goes through waiting again before it transfers.
  EXPECT_EQ(Drain(), (std::vector<Note>{{1, 1, 0, 0, ""}, {1, 2, 0, 0, ""}}));
}

TEST_F(DownloaderTest, StopCanKeepThePartialFileUnderAFreeName) {
  HVDOWNLOADTASKINFO info = MakeInfo(1, "part.bin");
  // With this flag the 30 bytes already written are moved to the target instead of being deleted.
  // The target name is free here, so it is used as it stands.
  info.keepPartialOnStop = 1;
  ctl_.plans[1] = {{1, -1, 30}};
  ASSERT_EQ(SubmitOne(info), 0);
  Passes(3);
  const int32_t ids[] = {1};
  ASSERT_EQ(dl_.StopTasks(ids, 1), 0);
  Passes(1);
  EXPECT_EQ(dltest::ReadAll(info.targetPath).size(), 30u);
  HVDOWNLOADTASKINFO copy;
  ASSERT_EQ(dl_.GetTaskInfo(1, &copy), 0);
  EXPECT_STREQ(copy.finalPath, info.targetPath);
  EXPECT_EQ(copy.status, kDownloadStatusStopped);
  // The percent goes back to zero even though the partial file was kept.
  EXPECT_EQ(copy.percent, 0);
}

TEST_F(DownloaderTest, RestartWhileStoppingResumesWithoutWaitingForASlot) {
  ASSERT_EQ(SubmitOne(MakeInfo(1, "r.bin")), 0);
  Passes(3);
  Drain();
  const int32_t ids[] = {1};
  ctl_.stopBusy[1] = 1;  // the abort takes one more pass
  ASSERT_EQ(dl_.StopTasks(ids, 1), 0);
  Passes(1);
  EXPECT_EQ(Drain(), (std::vector<Note>{{1, 3, 0, 0, ""}}));
  ASSERT_EQ(dl_.RestartTasks(ids, 1), 0);
  // Taken before the restart takes effect, so the last check proves that Transfer is being called
  // again and not just that the status changed.
  const int callsBefore = ctl_.transferCalls[1];
  Passes(2);
  EXPECT_EQ(Drain(), (std::vector<Note>{{1, 2, 0, 0, ""}}));  // no status 1 in between
  EXPECT_EQ(StatusOf(1), kDownloadStatusTransferring);
  Passes(1);
  EXPECT_GT(ctl_.transferCalls[1], callsBefore);
}

TEST_F(DownloaderTest, RestartRightAfterStopIsNotLost) {
  ASSERT_EQ(SubmitOne(MakeInfo(1, "q.bin")), 0);
  Passes(3);
  Drain();
  const int32_t ids[] = {1};
  ASSERT_EQ(dl_.StopTasks(ids, 1), 0);
  ASSERT_EQ(dl_.RestartTasks(ids, 1), 0);  // both handled in the same pass
  Passes(2);
  // The stop is carried out first and the restart after it. Waiting does not appear, unlike a
  // restart of a task that was already stopped.
  EXPECT_EQ(Drain(), (std::vector<Note>{{1, 3, 0, 0, ""}, {1, 2, 0, 0, ""}}));
  EXPECT_EQ(StatusOf(1), kDownloadStatusTransferring);
}

TEST_F(DownloaderTest, SameKindAndUrlReusesTheTask) {
  ctl_.plans[1] = {{0, 100, 5}};
  ASSERT_EQ(SubmitOne(MakeInfo(1, "same")), 0);
  Passes(3);
  ASSERT_EQ(StatusOf(1), kDownloadStatusFinished);
  Drain();

  // Same kind and address as the finished task, so no task is added: the existing one takes over
  // id 2, and id 1 is no longer found.
  ASSERT_EQ(SubmitOne(MakeInfo(2, "same")), 0);
  Passes(2);
  EXPECT_EQ(dl_.GetTaskCount(), 1);
  EXPECT_EQ(StatusOf(1), -100);
  EXPECT_EQ(StatusOf(2), kDownloadStatusFinished);  // restarting a finished task does nothing
  EXPECT_TRUE(Drain().empty());

  ASSERT_EQ(SubmitOne(MakeInfo(3, "same", 7)), 0);   // another kind: a task of its own
  // Submit still answers 0, because the provider is asked only when a pass handles the request.
  ASSERT_EQ(SubmitOne(MakeInfo(4, "skip", 99)), 0);  // the provider refuses: skipped
  Passes(1);
  EXPECT_EQ(dl_.GetTaskCount(), 2);
}

TEST_F(DownloaderTest, SubmitCountsListAndQueuedRequestsAgainstMaxTasks) {
  std::vector<HVDOWNLOADTASKINFO> eight;
  for (int32_t i = 1; i <= 8; ++i) eight.push_back(MakeInfo(i, "t" + std::to_string(i)));
  ASSERT_EQ(SubmitInfos(eight), 0);
  // Moves the eight requests from the queue into the list, so that both places are counted below.
  Passes(1);
  ASSERT_EQ(dl_.GetTaskCount(), 8);
  ASSERT_EQ(SubmitOne(MakeInfo(9, "queued")), 0);  // one request waiting in the queue
  // 8 listed, 1 queued and 2 new make 11, over the limit of 10. The single one after it makes
  // exactly 10 and fits.
  EXPECT_EQ(SubmitInfos({MakeInfo(10, "x"), MakeInfo(11, "y")}), -2);
  EXPECT_EQ(SubmitOne(MakeInfo(10, "x")), 0);
  EXPECT_EQ(dl_.Submit(nullptr, 1), -1);

  // From here on submit, stop and remove requests are all refused with -1.
  dl_.SignalStop();
  EXPECT_EQ(SubmitOne(MakeInfo(12, "late")), -1);
  const int32_t ids[] = {1};
  EXPECT_EQ(dl_.StopTasks(ids, 1), -1);
  EXPECT_EQ(dl_.RemoveAllOfKind(0), -1);
}

TEST_F(DownloaderTest, TooLittleDiskSpaceFailsWithMinusFour) {
  dltest::FakeDiskFree disk(100);
  plat::ScopedDiskFreeSource scoped(&disk);
  // With 100 bytes free, the task of 1000 must fail and the task of exactly 100 must run. The
  // failed one frees the slot within these passes.
  ASSERT_EQ(SubmitInfos({MakeInfo(1, "big", 0, 0, 1000), MakeInfo(2, "small", 0, 0, 100)}), 0);
  Passes(3);
  HVDOWNLOADTASKINFO info;
  ASSERT_EQ(dl_.GetTaskInfo(1, &info), 0);
  EXPECT_EQ(info.status, kDownloadStatusFailed);
  EXPECT_EQ(info.errorCode, kDownloadErrorDiskFull);
  const std::vector<Note> notes = Drain();
  const Note failed{1, 6, static_cast<uint32_t>(-4), 0, ""};
  // Searched for instead of taken from the end, since messages of the second task are in the same
  // queue.
  EXPECT_NE(std::find(notes.begin(), notes.end(), failed), notes.end());
  EXPECT_EQ(StatusOf(2), kDownloadStatusTransferring);  // exactly enough room

  disk.Set(-1);  // an unanswered query counts as no space
  // A total size of 0 does not help: with the query unanswered the task fails all the same.
  ASSERT_EQ(SubmitOne(MakeInfo(3, "unknown", 0, 0, 0)), 0);
  // Task 2 holds the only slot and has no plan yet; it must finish before task 3 gets its turn.
  ctl_.plans[2] = {{0, 100, 1}};
  Passes(4);
  EXPECT_EQ(StatusOf(3), kDownloadStatusFailed);
  // A failed task stays failed: no retry and no repeated messages.
  Drain();
  Passes(3);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(StatusOf(1), kDownloadStatusFailed);
}

TEST_F(DownloaderTest, TargetTooLongForATemporaryNameFailsBeforeTransfer) {
  HVDOWNLOADTASKINFO info = MakeInfo(1, "x");
  // Fill the target to the last byte: "_<seconds>.tmp" can no longer be added.
  std::string longPath = tmp_.Sub("dl/") + std::string(sizeof(info.targetPath) - 1 - tmp_.Sub("dl/").size(), 'n');
  snprintf(info.targetPath, sizeof(info.targetPath), "%s", longPath.c_str());
  // This plan would succeed if it were reached, so the failure can only come from the step before
  // the transfer.
  ctl_.plans[1] = {{0, 100, 10}};
  ASSERT_EQ(SubmitOne(info), 0);
  Passes(3);
  const std::vector<Note> notes = Drain();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().code, 6);
  for (const Note& n : notes) EXPECT_NE(n.code, 2) << n;  // never started transferring
  EXPECT_EQ(StatusOf(1), kDownloadStatusFailed);
}

TEST_F(DownloaderTest, TransferErrorFailsAndDropsTheTemporaryFile) {
  // The second step repeats the total of 10, so it adds no bytes and only returns the error 42.
  ctl_.plans[1] = {{1, -1, 10}, {42, -1, 10}};
  ASSERT_EQ(SubmitOne(MakeInfo(1, "e.bin")), 0);
  Passes(4);
  std::vector<Note> notes = Drain();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back(), (Note{1, 6, 42, 0, ""}));
  EXPECT_EQ(std::distance(stdfs::directory_iterator(tmp_.Sub("dl")), stdfs::directory_iterator()), 0);
}

TEST_F(DownloaderTest, RemovedTaskIsDeletedSilentlyAndEndsItsTrace) {
  // The tasks keep a pointer to this local object, and both are removed before the test returns.
  CountingListener listener;
  ctl_.listener = &listener;
  ctl_.plans[1] = {{0, 100, 3}};
  ASSERT_EQ(SubmitOne(MakeInfo(1, "rm")), 0);
  Passes(3);
  ASSERT_EQ(StatusOf(1), kDownloadStatusFinished);
  EXPECT_EQ(listener.starts, 1);
  Drain();
  const int32_t ids[] = {1};
  ASSERT_EQ(dl_.RemoveTasks(ids, 1), 0);
  Passes(1);
  EXPECT_EQ(dl_.GetTaskCount(), 0);
  // Removal posts no message; the trace and the task count are the only signs of it.
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(listener.ends, 1);
  EXPECT_EQ(listener.lastCode, 0);

  // A stopped task that is removed cancels its trace instead.
  listener.SetAutoCancel(1);
  // No plan is set for id 2, so the task is still transferring when it is stopped.
  ASSERT_EQ(SubmitOne(MakeInfo(2, "rm2")), 0);
  Passes(3);
  const int32_t ids2[] = {2};
  ASSERT_EQ(dl_.StopTasks(ids2, 1), 0);
  Passes(1);
  ASSERT_EQ(dl_.RemoveAllOfKind(0), 0);
  Passes(1);
  EXPECT_EQ(dl_.GetTaskCount(), 0);
  EXPECT_EQ(listener.cancels, 1);
  // Still 1: a cancelled trace is not ended as well.
  EXPECT_EQ(listener.ends, 1);
}

TEST_F(DownloaderTest, CachedDownloadsGoIntoTheCacheAndHitItNextTime) {
  HvFileCache cache;
  ASSERT_EQ(cache.Init(tmp_.Sub("cache").c_str()), 0);
  ctl_.cache = &cache;
  HVDOWNLOADTASKINFO info = MakeInfo(1, "pic.jpg");
  // The provider passes this on as the use of the cache.
  info.reserved2 = 1;
  ctl_.plans[1] = {{0, 100, 64}};
  ASSERT_EQ(SubmitOne(info), 0);
  Passes(3);
  char cachePath[512];
  ASSERT_EQ(cache.Lookup(cachePath, sizeof(cachePath), info.url), 0);
  std::vector<Note> notes = Drain();
  ASSERT_FALSE(notes.empty());
  // The finish message names the file in the cache, not the target path that was asked for.
  EXPECT_EQ(notes.back(), (Note{1, 5, 0, 0, cachePath}));
  EXPECT_EQ(dltest::ReadAll(cachePath).size(), 64u);
  EXPECT_EQ(cache.GetTotalBytes(), 64);

  // The same address as another kind: found in the cache at the first step.
  HVDOWNLOADTASKINFO again = MakeInfo(2, "pic.jpg", 3);
  again.reserved2 = 1;
  ASSERT_EQ(SubmitOne(again), 0);
  Passes(1);
  // One pass reports 100 % and the finish together, with no waiting status and no Transfer call.
  EXPECT_EQ(Drain(), (std::vector<Note>{{2, 2, 100, 0, ""}, {2, 5, 0, 0, cachePath}}));
  EXPECT_EQ(ctl_.transferCalls[2], 0);
  HVDOWNLOADTASKINFO copy;
  ASSERT_EQ(dl_.GetTaskInfo(2, &copy), 0);
  // On a hit the target path in the task info is replaced by the path in the cache.
  EXPECT_STREQ(copy.targetPath, cachePath);
}

TEST_F(DownloaderTest, CacheRefusalIsReportedAsFailure) {
  HvFileCache cache;
  ASSERT_EQ(cache.Init(tmp_.Sub("cache").c_str()), 0);
  // The download of 64 bytes is larger than the whole cache may be, so the transfer succeeds but
  // storing it is refused with -2.
  cache.SetMaxBytes(10);
  ctl_.cache = &cache;
  HVDOWNLOADTASKINFO info = MakeInfo(1, "huge.jpg");
  info.reserved2 = 1;
  ctl_.plans[1] = {{0, 100, 64}};
  ASSERT_EQ(SubmitOne(info), 0);
  Passes(3);
  std::vector<Note> notes = Drain();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back(), (Note{1, 6, static_cast<uint32_t>(-2), 0, ""}));
  // The null buffer is enough here, as only the answer matters: the address must not be known to
  // the cache.
  EXPECT_EQ(cache.Lookup(nullptr, 0, info.url), -1);
  EXPECT_TRUE(stdfs::is_empty(tmp_.Sub("cache")));
}

TEST_F(DownloaderTest, SubmitFinishIdIsPostedOnce) {
  dl_.SetSubmitFinishId(77);
  // Two passes, so that a message repeated on the second one would be noticed.
  Passes(2);
  std::vector<Note> notes = Drain();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].id, 77u);
  EXPECT_EQ(notes[0].code, 0);
}

// The same scripted task driven by the real worker thread, with this thread submitting and reading
// at the same time.
TEST(DownloaderLifecycleTest, InitStartAndWorkerThread) {
  TempDir tmp;
  msgq notify{};
  ASSERT_EQ(msgq_init(1, 0, 64, 512, &notify), 0);
  DlControl ctl;
  {
    // The inner block ends the downloader's life before the queue is destroyed.
    HVDOWNLOADER dl;
    EXPECT_EQ(dl.Start(0), -1);  // not initialised
    EXPECT_EQ(dl.Init(1, 4, nullptr, &notify), -1);
    ASSERT_EQ(dl.Init(1, 4, new ScriptedProvider(&notify, &ctl), &notify), 0);
    ASSERT_EQ(dl.Start(1), 0);
    EXPECT_EQ(dl.Start(1), 0);  // already running
    // Set before Submit, because afterwards the worker's task reads the same map.
    ctl.plans[5] = {{0, 100, 8}};
    HVDOWNLOADTASKINFO* infos = new HVDOWNLOADTASKINFO[1];
    infos[0].id = 5;
    snprintf(infos[0].url, sizeof(infos[0].url), "http://example.test/w");
    snprintf(infos[0].targetPath, sizeof(infos[0].targetPath), "%s", tmp.Sub("w.bin").c_str());
    ASSERT_EQ(dl.Submit(infos, 1), 0);
    // Woken by each post to the queue (generous bound, not a timing check).
    bool finished = false;
    const plat::WaitLimit limit(10000);
    while (!finished && limit.LeftMs() != 0) {
      // The post count is read before the queue is emptied. A message posted between the last take
      // and the wait then changes the count, and the wait returns instead of missing it.
      const uint32_t seen = msgq_post_count(&notify);
      HVMESSAGE m;
      while (msgq_take(&m, &notify) == 0) {
        if (m.id == 5 && m.code == kDownloadStatusFinished) finished = true;
      }
      if (!finished) msgq_wait_post(&notify, seen, limit.LeftMs());
    }
    EXPECT_TRUE(finished);

    // Readers on this thread while the worker adds, steps and deletes tasks.
    HVDOWNLOADTASKINFO* more = new HVDOWNLOADTASKINFO[3];
    for (int32_t k = 0; k < 3; ++k) {
      more[k].id = 10 + k;
      snprintf(more[k].url, sizeof(more[k].url), "http://example.test/m%d", k);
      snprintf(more[k].targetPath, sizeof(more[k].targetPath), "%s", tmp.Sub("m" + std::to_string(k)).c_str());
    }
    ASSERT_EQ(dl.Submit(more, 3), 0);
    // Room for task 5 and the three new ones.
    HVDOWNLOADTASKINFO seen[4];
    int32_t count = 0;
    bool removed = false;
    // The results are ignored because task 11 may not be there yet or may already be gone; the
    // point is reading while the worker changes the list.
    const auto read = [&] {
      dl.GetTaskInfos(0, seen, 4, &count);
      HVDOWNLOADTASKINFO one;
      dl.GetTaskInfo(11, &one);
    };
    for (int i = 0; i < 200; ++i) read();
    ASSERT_EQ(dl.RemoveAllOfKind(0), 0);
    // Reading on while the worker deletes them.
    removed = testsupport::WaitFor([&] {
      read();
      return dl.GetTaskCount() == 0;
    });
    EXPECT_TRUE(removed);
    dl.Stop();
    EXPECT_EQ(dl.GetTaskCount(), 0);  // the worker deletes its tasks when it stops
    dl.Uninit();
  }
  msgq_destroy(&notify);
}

}  // namespace
