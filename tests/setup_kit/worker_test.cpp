// The setup pages' worker owner: reports reach the GUI thread in order, the
// worker waits on the page where asked, and closing and joining release and
// end it. The plain (unlocked) fields below are handed between the threads only
// through the owner, so a missing ordering is a ThreadSanitizer report.
#include <gtest/gtest.h>

#include <QObject>
#include <QTest>

#include <string>
#include <vector>

#include "SetupKit/SetupWorker.h"

using setup::SetupWorker;

namespace {

// The page side of a worker: every report it takes, in order.
struct Page {
  std::vector<std::pair<int, int>> taken;
};

}  // namespace

// The worker writes before it reports and reads what the page wrote while it
// waited; while it waits it reports nothing more.
TEST(setup_kit_SetupWorker, ReportsReachThePageInOrderAndTheWorkerWaitsOnEach) {
  SetupWorker worker("test-worker");
  QObject page_object;
  Page page;
  std::string note;     // worker -> page, before the first report
  int answer = 0;       // page -> worker, while the worker waits
  int queued_more = 0;  // reports the page found queued behind a waited one
  QObject::connect(&worker, &SetupWorker::signalReport, &page_object, [&] {
    SetupWorker::Report r;
    while (worker.Take(&r)) {
      page.taken.emplace_back(r.kind, r.value);
      if (r.kind == 1) {
        EXPECT_EQ(note, "written before the report");
        answer = 42;
        SetupWorker::Report next;
        if (worker.Take(&next)) ++queued_more;
      }
      worker.Handled();
    }
  });
  ASSERT_TRUE(worker.Start([&](SetupWorker& w) {
    note = "written before the report";
    w.PostAndWait(1, 7);
    w.Post(2, answer);
    w.Post(3, 0);
  }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.taken.size() == 3; }, 20000));
  worker.Join();
  EXPECT_FALSE(worker.Running());
  EXPECT_EQ(queued_more, 0);
  EXPECT_EQ(page.taken, (std::vector<std::pair<int, int>>{{1, 7}, {2, 42}, {3, 0}}));
}

// A page that goes without handling a report closes the owner: the waiting
// worker goes on, a later wait returns at once, and after the join everything
// the worker did is seen.
TEST(setup_kit_SetupWorker, CloseReleasesAWaitingWorkerAndTheJoinSeesItsEnd) {
  SetupWorker worker("test-worker");
  bool after = false;  // written by the worker after its waits, read after the join
  ASSERT_TRUE(worker.Start([&](SetupWorker& w) {
    w.PostAndWait(1, 0);
    w.PostAndWait(2, 0);
    after = true;
  }));
  SetupWorker::Report r;
  ASSERT_TRUE(QTest::qWaitFor([&] { return worker.Take(&r); }, 20000));
  EXPECT_EQ(r.kind, 1);
  EXPECT_TRUE(worker.Running());  // held in its wait: nothing handled the report
  worker.Close();
  worker.Join();
  EXPECT_TRUE(after);
  EXPECT_FALSE(worker.Running());
  ASSERT_TRUE(worker.Take(&r));
  EXPECT_EQ(r.kind, 2);
}

// One owner, one worker: a second start is refused; an owner that never
// started joins at once.
TEST(setup_kit_SetupWorker, OneWorkerPerOwner) {
  SetupWorker idle("idle-worker");
  EXPECT_FALSE(idle.Started());
  idle.Join();
  SetupWorker worker("test-worker");
  int runs = 0;
  ASSERT_TRUE(worker.Start([&](SetupWorker&) { ++runs; }));
  EXPECT_FALSE(worker.Start([&](SetupWorker&) { ++runs; }));
  worker.Join();
  EXPECT_EQ(runs, 1);
}
