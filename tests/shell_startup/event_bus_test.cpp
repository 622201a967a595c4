// The event bus: what reaches the GUI receivers from the context's queues.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <thread>
#include <vector>

#include "shell/QtLeakSuppressions.h"
#include "shell/bus/IPCQtEventBus.h"
#include "support/test_application.h"

namespace {

// Posts messages with fields derived from their id into ten registered queues, lets the bus drain
// them, and checks what comes out as Qt signals and what stays in the bus's ring. Messages travel
// from a queue through the registry to the bus, then to recording receivers or a signal spy. One
// test drains on a second thread and has to run the event loop before checking; the others drain
// on the test thread and check at once.
class Receiver : public QObject {
  Q_OBJECT
 public:
  std::vector<int> ids;
  std::vector<int> full_ids;
 public slots:
  void slotMessage(int id, int, int, long long) { ids.push_back(id); }
  void slotFull(HVMESSAGE msg) { full_ids.push_back(static_cast<int>(msg.id)); }
};

class EventBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureTestApplication("shell_startup_tests");
    for (int i = 0; i < 10; ++i) {
      // Queues 2, 7 and 9 get 512 instead of 64; the long-payload test posts to queue 9.
      msgq_init(1, 1, 256, (i == 2 || i == 7 || i == 9) ? 512 : 64, &queues_[i]);
      msgq_registry_put(&queues_[i], i, &registry_);
    }
  }
  void TearDown() override {
    for (auto& q : queues_) msgq_destroy(&q);
  }
  // The fields differ so that swapped signal arguments show up: id 42 gives code -42, value 84 and
  // extra 1042. A failed assertion here leaves only this helper, not the calling test.
  void Post(int queue, uint32_t id, int32_t payload = 0) {
    HVMESSAGE m{};
    m.id = id;
    m.code = -static_cast<int32_t>(id);
    m.value = id * 2;
    m.extra = 1000 + id;
    m.length = payload;
    ASSERT_EQ(msgq_post(&m, &queues_[queue]), 0);
  }
  // Drains on another thread, as the context's flinger does.
  void DrainOnFlinger(IPCQtEventBus* bus) {
    std::thread t([&] { IPCQtEventBus::onAppEvent(&registry_, bus); });
    // Joining ends the drain before queue counts are read, but slot calls may still be pending in
    // the receivers' thread.
    t.join();
  }

  msgq queues_[10];
  msgq_registry registry_{};
};

TEST_F(EventBusTest, ForwardedQueuesReachEveryReceiverOnceInQueueOrder) {
  IPCQtEventBus bus;
  Receiver a, b;
  for (Receiver* r : {&a, &b}) {
    // Connecting again before each request must not double the deliveries.
    for (int i = 0; i < 2; ++i) {
      bus.connectMessageResponse(r, SLOT(slotMessage(int, int, int, long long)));
      bus.connectFullMessageResponse(r, SLOT(slotFull(HVMESSAGE)));
    }
  }
  struct Case {
    int queue;
    uint32_t id;
    bool forwarded;
  };
  // Ids rise in posting order while queues interleave, so draining queue by queue puts 3 ahead of
  // 2.
  const Case cases[] = {{0, 1, true}, {1, 2, true},  {0, 3, true},  {2, 4, true},
                        {9, 5, true}, {3, 6, false}, {7, 7, false}, {9, 8, true}};
  for (const Case& c : cases) Post(c.queue, c.id);
  DrainOnFlinger(&bus);
  const std::vector<int> expected = {1, 3, 2, 4, 5, 8};  // queue 0, 1, 2, 9 in turn
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return a.full_ids.size() >= expected.size() && b.full_ids.size() >= expected.size(); }));
  // The wait stops once enough messages have arrived; this pass delivers any surplus, so a
  // duplicate fails the exact comparison below.
  QCoreApplication::processEvents();
  for (Receiver* r : {&a, &b}) {
    EXPECT_EQ(r->ids, expected);
    EXPECT_EQ(r->full_ids, expected);
  }
  // Queues 3 and 7 are left to their own readers.
  EXPECT_EQ(msgq_count(&queues_[3]), 1);
  EXPECT_EQ(msgq_count(&queues_[7]), 1);
  EXPECT_TRUE(msgq_is_empty(&queues_[0]));
}

TEST_F(EventBusTest, SignalCarriesResultValueAndWideValue) {
  IPCQtEventBus bus;
  QSignalSpy spy(&bus, SIGNAL(signalMessageResponse(int, int, int, long long)));
  Post(0, 42);
  IPCQtEventBus::drainAppQueues(&bus, &registry_);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toInt(), 42);
  EXPECT_EQ(spy[0][1].toInt(), -42);  // result code, not the parameter
  EXPECT_EQ(spy[0][2].toInt(), 84);
  EXPECT_EQ(spy[0][3].toLongLong(), 1042);
}

TEST_F(EventBusTest, LongPayloadIsForwardedButNotKept) {
  IPCQtEventBus bus;
  // SIGNAL() is matched as text at run time, so this spelling must equal the bus's declaration.
  QSignalSpy spy(&bus, SIGNAL(signalFullMessgaeResponse(HVMESSAGE)));
  Post(9, 1, 300);
  // A length of 256 is still kept, 300 is not, though both are signalled.
  Post(9, 2, 256);
  IPCQtEventBus::drainAppQueues(&bus, &registry_);
  EXPECT_EQ(spy.count(), 2);
  ASSERT_EQ(bus.ringCount(), 1);
  HVMESSAGE kept{};
  ASSERT_EQ(bus.ringAt(0, &kept), 0);
  EXPECT_EQ(kept.id, 2u);
}

TEST_F(EventBusTest, RingKeepsTheLatest128) {
  IPCQtEventBus bus;
  QSignalSpy spy(&bus, SIGNAL(signalMessageResponse(int, int, int, long long)));
  for (uint32_t id = 1; id <= 200; ++id) Post(0, id);
  IPCQtEventBus::drainAppQueues(&bus, &registry_);
  EXPECT_EQ(spy.count(), 200);
  ASSERT_EQ(bus.ringCount(), 128);
  HVMESSAGE first{}, last{};
  bus.ringAt(0, &first);
  bus.ringAt(127, &last);
  // Index 0 is the oldest kept: 200 - 128 + 1 = 73.
  EXPECT_EQ(first.id, 73u);
  EXPECT_EQ(last.id, 200u);
}

}  // namespace

#include "event_bus_test.moc"
