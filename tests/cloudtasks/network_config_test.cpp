/*
 * Exercises the tasks that save and fetch the network ranges, and the one that forwards a message,
 * through the context's own calls. A scripted back end takes the requests; the tests wait for a
 * task's result message and then compare the request bodies and the record or state the context
 * keeps. One test swaps in a server that stalls and moves a fake clock to force a timeout. The
 * last one needs no server and checks that records are copied whole between threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cloudtasks/network_config_tasks.h"
#include "cloudtasks_fixture.h"
#include "platform/clock.h"
#include "support/wait_for.h"

namespace cloudtasks_test {
namespace {

using NetworkRange = Rig;

// The first octet is the highest: 192 * 2^24 + 168 * 2^16 + 1 = 3232235521. That is above the
// int32_t maximum of 2147483647, hence the 64-bit type.
constexpr int64_t kA1 = 3232235521;    // 192.168.0.1
constexpr int64_t kA254 = 3232235774;  // 192.168.0.254

TEST_F(NetworkRange, SaveSendsThePairsAndFetchReadsThemBack) {
  UseBackEnd();
  StartContext({});
  struct Case {
    const char* name;
    uint8_t is_default;
    std::vector<int64_t> starts, ends;
    // Pairs expected in the request, the length of the shorter list: three starts and two ends
    // give 2, and the third start is dropped.
    int segments;
  } cases[] = {
      {"one range", 0, {kA1}, {kA254}, 1},
      {"three starts two ends", 0, {kA1, kA1 + 300, kA1 + 600}, {kA1 + 10, kA1 + 310}, 2},
      {"default with empty lists", 1, {}, {}, 0},
  };
  // Reading the bodies also clears them. This call discards what start-up may have left, so the
  // size check in the loop counts the save alone.
  BackendBodies();
  for (const Case& c : cases) {
    int32_t id = 0;
    ASSERT_EQ(ctx_.RequestSetNetworkConfig(&id, kVms, c.is_default, c.starts, c.ends), 0) << c.name;
    HVMESSAGE m = Result(id);
    EXPECT_EQ(m.id, static_cast<uint32_t>(id)) << c.name;
    EXPECT_EQ(m.code, 0) << c.name;
    EXPECT_EQ(m.extra, 0) << c.name;
    EXPECT_EQ(TextOf(m), Text(537)) << c.name;
    EXPECT_EQ(ctx_.GetNetworkConfigState(), 0) << c.name;
    std::vector<QJsonObject> bodies = BackendBodies();
    ASSERT_EQ(bodies.size(), 1u) << c.name;
    // Going through a variant gives the same text for a JSON boolean and for the string "true", so
    // either form passes.
    EXPECT_EQ(bodies[0].value("isDefault").toVariant().toString().toStdString(), c.is_default != 0 ? "true" : "false")
        << c.name;
    const QJsonArray list = bodies[0].value("segmentList").toArray();
    ASSERT_EQ(list.size(), c.segments) << c.name;
    for (int i = 0; i < c.segments; ++i) {
      // JSON numbers are read as doubles, which hold these values exactly because they are far
      // below 2^53.
      EXPECT_EQ(static_cast<int64_t>(list[i].toObject().value("start").toDouble()), c.starts[i]) << c.name;
      EXPECT_EQ(static_cast<int64_t>(list[i].toObject().value("end").toDouble()), c.ends[i]) << c.name;
    }
    // What the back end kept comes back through the fetch.
    ASSERT_EQ(ctx_.FetchNetworkConfig(&id, kVms), 0);
    m = Result(id);
    EXPECT_EQ(m.code, 0) << c.name;
    EXPECT_EQ(TextOf(m), Text(537)) << c.name;
    // Drops the fetch's own body, or the next case would find two.
    BackendBodies();
    IPCAppNetworkConfig_s got = ctx_.GetNetworkConfig();
    EXPECT_EQ(got.isDefault, c.is_default != 0) << c.name;
    // Only the paired part of the input can come back, so the expected lists are cut to the
    // segment count.
    EXPECT_EQ(got.starts, std::vector<int64_t>(c.starts.begin(), c.starts.begin() + c.segments)) << c.name;
    EXPECT_EQ(got.ends, std::vector<int64_t>(c.ends.begin(), c.ends.begin() + c.segments)) << c.name;
  }
}

TEST_F(NetworkRange, RangeLimitReplyIsKeptInTheStateAndReportedAsServerCode) {
  UseBackEnd();
  StartContext({});
  // The script covers one request: the second save below is accepted without another one.
  Script("setDiscoverConfig", R"({"errorCode":-80423})");
  int32_t id = 0;
  ASSERT_EQ(ctx_.RequestSetNetworkConfig(&id, kVms, 0, {kA1}, {kA254}), 0);
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
  // The message does not carry the back end's number, so a caller has to read it from
  // GetNetworkConfigState.
  EXPECT_EQ(m.extra, 0);
  EXPECT_EQ(ctx_.GetNetworkConfigState(), -80423);
  // The next accepted save resets it.
  ASSERT_EQ(ctx_.RequestSetNetworkConfig(&id, kVms, 1, {}, {}), 0);
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_EQ(ctx_.GetNetworkConfigState(), 0);
}

// The cases share one context and depend on their order. The null result shows the false flag left
// by the case before it, and the missing flag must then turn that false into true. An element
// without an end leaves two starts and one end, so the lists of a fetched record can differ in
// length.
TEST_F(NetworkRange, FetchRepliesOfEveryShape) {
  UseBackEnd();
  StartContext({});
  struct Case {
    const char* name;
    const char* reply;
    // Expected in the message's extra field; the message code is 0 even for the null result.
    int64_t error_code;
    bool is_default;
    size_t starts, ends;
  } cases[] = {
      {"ranges", R"({"errorCode":0,"result":{"isDefault":false,"segmentList":[{"start":1,"end":2}]}})", 0, false, 1, 1},
      {"element without end",
       R"({"errorCode":0,"result":{"isDefault":false,"segmentList":[{"start":1,"end":2},{"start":5}]}})", 0, false, 2,
       1},
      // A null result keeps the earlier default flag (false from above).
      {"null result", R"({"errorCode":0,"result":null})", -1, false, 0, 0},
      {"isDefault missing", R"({"errorCode":0,"result":{"segmentList":[]}})", 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    Script("getDiscoverConfig", c.reply);
    int32_t id = 0;
    ASSERT_EQ(ctx_.RequestNetworkConfig(&id, kVms), 0) << c.name;
    HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, 0) << c.name;
    EXPECT_EQ(m.extra, c.error_code) << c.name;
    IPCAppNetworkConfig_s got = ctx_.GetNetworkConfig();
    EXPECT_EQ(got.isDefault, c.is_default) << c.name;
    EXPECT_EQ(got.starts.size(), c.starts) << c.name;
    EXPECT_EQ(got.ends.size(), c.ends) << c.name;
  }
}

TEST_F(NetworkRange, LostReplyTimesOutAndTheReaderStillRuns) {
  // A back end that takes the request and never answers in time.
  standin::LoopbackServer silent;
  // The reply itself is valid, so only the delay can make the task fail.
  standin::LoopbackCase c;
  c.stall_ms = 600000;  // ended by the server's stop
  c.reply = {JsonReply(R"({"errorCode":0,"result":{"isDefault":false}})")};
  silent.AddCase(c);
  silent.KeepRequests();
  ASSERT_EQ(silent.StartHttps(ServerIdentity()), 0);
  StartContext({}, "", silent.port());
  // Filled with values unlike a cleared record, to show what a timeout resets: the flag turns true
  // and both lists are emptied, while errorCode stays 77.
  IPCAppNetworkConfig_s before;
  before.errorCode = 77;
  before.isDefault = false;
  before.starts = {1};
  before.ends = {2};
  ctx_.StoreNetworkConfig(before);
  int32_t id = 0;
  // Built by hand instead of through the context's call, because the reply limit must be set
  // before the task is posted.
  auto* task = new IPCAppGetNetworkConfig(&id, &ctx_);
  ASSERT_EQ(task->SetVmsId(kVms), 0);
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource scoped(&clock);
  task->SetCommandTimeout(1);
  ASSERT_EQ(ctx_.PostTask(task, 1), 0);
  // The clock may move only after the request is in, so that the reply limit is what expires.
  ASSERT_TRUE(testsupport::WaitFor([&] { return silent.Requests().size() == 1; }));
  clock.AdvanceMs(3000);  // past the one-second reply limit
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, HV_RESULT_TIMEOUT);
  EXPECT_EQ(TextOf(m), Text(540));
  EXPECT_EQ(m.extra, -1);
  IPCAppNetworkConfig_s got = ctx_.GetNetworkConfig();
  EXPECT_TRUE(got.isDefault);
  EXPECT_TRUE(got.starts.empty());
  EXPECT_TRUE(got.ends.empty());
  EXPECT_EQ(got.errorCode, 77);
  silent.Stop();
}

TEST_F(NetworkRange, MessageForwardCarriesTheFlagTargetAndType) {
  UseBackEnd();
  StartContext({});
  BackendBodies();
  for (uint8_t flag : {1, 0}) {
    int32_t id = 0;
    ASSERT_EQ(ctx_.MessageForward(&id, kVms, flag, "web", "windowMode"), 0);
    HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, 0);
    EXPECT_EQ(TextOf(m), Text(537));
    std::vector<QJsonObject> bodies = BackendBodies();
    ASSERT_EQ(bodies.size(), 1u);
    // Comparing with a boolean QJsonValue also fixes the type: a number 1 would not be equal to
    // true.
    EXPECT_EQ(bodies[0].value("message").toObject().value("openModal"), QJsonValue(flag != 0));
    EXPECT_EQ(bodies[0].value("messageTo").toString(), "web");
    EXPECT_EQ(bodies[0].value("messageType").toString(), "windowMode");
  }
}

TEST_F(NetworkRange, OverLongVmsIdIsRefusedWithoutATask) {
  StartContext({});
  const std::string id128(128, 'a');
  int32_t id = -5;
  EXPECT_EQ(ctx_.RequestNetworkConfig(&id, id128.c_str()), HV_RESULT_FAILED);
  EXPECT_EQ(ctx_.RequestSetNetworkConfig(&id, id128.c_str(), 1, {}, {}), HV_RESULT_FAILED);
  EXPECT_EQ(ctx_.ForwardMessage(&id, id128.c_str(), 1, "web", "windowMode"), HV_RESULT_FAILED);
  EXPECT_EQ(ctx_.RequestNetworkConfig(&id, nullptr), HV_RESULT_FAILED);
  // A refused call leaves the caller's id untouched.
  EXPECT_EQ(id, -5);
  // An id that fits the field but is no VMS id is refused by the request
  // object: the task reports the failure at once.
  const std::string id127(127, 'a');
  ASSERT_EQ(ctx_.RequestNetworkConfig(&id, id127.c_str()), 0);
  HVMESSAGE m = Result(id);
  EXPECT_NE(m.code, 0);
  EXPECT_EQ(TextOf(m), Text(538));
}

TEST_F(NetworkRange, TwoFetchesInARowCarryTheirOwnIds) {
  UseBackEnd();
  StartContext({});
  int32_t a = 0, b = 0;
  // Both tasks are posted before either result is read, so the results have to be told apart by
  // id.
  ASSERT_EQ(ctx_.FetchNetworkConfig(&a, kVms), 0);
  ASSERT_EQ(ctx_.FetchNetworkConfig(&b, kVms), 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(Result(a).id, static_cast<uint32_t>(a));
  EXPECT_EQ(Result(b).id, static_cast<uint32_t>(b));
}

// A reader on another thread never sees a record half written: each stored
// record has as many starts as ends, all equal to that count.
TEST(cloud_simple_tasks_Records, CopiesOutWholeRecordsWhileAnotherThreadWrites) {
  IPCAppContext ctx;
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!stop.load()) {
      IPCAppNetworkConfig_s c = ctx.GetNetworkConfig();
      const size_t n = c.starts.size();
      // errorCode repeats the count, so a record mixed from two writes shows up even when both
      // lists have the same length.
      if (c.ends.size() != n || c.errorCode != static_cast<int32_t>(n)) torn.fetch_add(1);
      for (size_t i = 0; i < n; ++i) {
        if (c.starts[i] != static_cast<int64_t>(n) || c.ends[i] != static_cast<int64_t>(n)) torn.fetch_add(1);
      }
      reads.fetch_add(1);
    }
  });
  // Goes on past 2000 rounds until the reader has made 100 reads; a reader thread that starts late
  // would otherwise let the test pass having compared nothing.
  for (int round = 0; round < 2000 || reads.load() < 100; ++round) {
    IPCAppNetworkConfig_s c;
    // Lengths cycle from 0 to 16, so neighbouring records differ in size and content: round 5
    // stores five fives, round 17 an empty record.
    const size_t n = static_cast<size_t>(round % 17);
    c.errorCode = static_cast<int32_t>(n);
    c.starts.assign(n, static_cast<int64_t>(n));
    c.ends.assign(n, static_cast<int64_t>(n));
    ctx.StoreNetworkConfig(c);
  }
  // Must come before the join, as the reader loops until it sees the flag.
  stop.store(true);
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace cloudtasks_test
