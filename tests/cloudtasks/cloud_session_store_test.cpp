/*
 * Exercises a session store that keeps cloud events, calendar dates, devices and service lists per
 * device, channel and kind, first alone and then inside a running application context. The
 * standalone tests fill the store through its setters, read it back through getters or copies, and
 * use a stub for product names. List pointers taken from the store are mostly walked between Lock
 * and Unlock, while copies are read freely. The live tests put a scripted loopback cloud behind
 * the context and judge behaviour by results, by the requests the cloud received and by their
 * order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "util/bounded_copy.h"
#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/csclientaa.h"
#include "cloudtasks_fixture.h"
#include "tasks/executor_task_bases.h"
#include "tasks/handler_task_bases.h"

namespace cloudtasks_test {
namespace session_store_test {

constexpr char kDev[] = "HV1A2B3C4D5E6F708192A3B";

// Sets only the start and the length. An event covers its start up to, but not including, start
// plus duration, so Event(1000, 100) covers 1000 to 1099.
HvWCloudStorageEvent_s Event(int64_t ts, int32_t duration) {
  HvWCloudStorageEvent_s e;
  e.timestamp = ts;
  e.duration = duration;
  return e;
}

// The copy never writes the last byte of the id field, so the terminator of an id that fills it
// comes from the struct's own initial state.
HvWCloudServiceInfo_s Service(const char* id, int32_t product) {
  HvWCloudServiceInfo_s s;
  std::strncpy(s.serviceId, id, sizeof s.serviceId - 1);
  s.productId = product;
  return s;
}

// The store on its own: no context, product queries answered (and counted) here.
class cloud_session_store : public ::testing::Test {
 protected:
  // Installs the product lookup before each test, so no context or network is needed. It knows
  // product 91 alone; for another id it returns -1 and leaves the output as it was, which lets
  // tests compare an answered product with a refused one.
  void SetUp() override {
    store_.SetProductQuery([this](int32_t id, IPCCloudProduct_s* out) {
      ++queries_;
      if (id != 91) return -1;
      out->id = 91;
      std::strncpy(out->name, "Night plan", sizeof out->name - 1);
      return 0;
    });
  }
  CSClientAA store_;
  // Counts refused lookups as well as answered ones, so a test can tell a name that was asked for
  // from one that was already known.
  std::atomic<int> queries_{0};
};

// A time inside an event gives that event, a time in a gap gives the next one to start, and a time
// past the last end gives -1. For example, 1099 is still in the first event, while 1100 is already
// outside it and lands on index 1.
TEST_F(cloud_session_store, FindEventAtLandsOnTheNextStartInAGap) {
  const HvWCloudStorageEvent_s events[] = {Event(1000, 100), Event(2000, 100), Event(3000, 50)};
  ASSERT_EQ(store_.SetTimeRangeEvents(kDev, 1, events, 3, 0, 0), 0);
  struct Case {
    int64_t t;
    int index;
    int64_t ts;
  } cases[] = {
      {500, 0, 1000},                                                     // before the first event
      {1050, 0, 1000}, {1099, 0, 1000}, {1100, 1, 2000},                  // the first event's end is a gap
      {1500, 1, 2000}, {2999, 2, 3000}, {3049, 2, 3000}, {3050, -1, -1},  // after the last event's end
  };
  for (const Case& c : cases) {
    HvWCloudStorageEvent_s out;
    // 77 matches no expected value, so the check on the timestamp proves the call wrote the
    // output, also on a miss, where it must become -1.
    out.timestamp = 77;
    EXPECT_EQ(store_.FindEventAt(kDev, 1, c.t, &out, 0), c.index) << c.t;
    EXPECT_EQ(out.timestamp, c.ts) << c.t;
  }
  HvWCloudStorageEvent_s out;
  EXPECT_EQ(store_.FindEventAt(kDev, 1, 1050, &out, 2), -1);  // no such source
  // The visit history is source 1 and empty here.
  EXPECT_EQ(store_.FindEventAt(kDev, 1, 1050, &out, 1), -1);
}

// The event argument goes in as the reference point and comes out as the event found. The index is
// only a hint: it counts when it holds the given event, otherwise the search goes by time. Index 5
// is past a list of three, so 1500 leads to 2000 at index 1. When nothing follows, the result is
// -1 and the event keeps its value.
TEST_F(cloud_session_store, GetNextEventFromTheStartAndAtTheEnd) {
  const HvWCloudStorageEvent_s events[] = {Event(1000, 10), Event(2000, 10), Event(3000, 10)};
  ASSERT_EQ(store_.SetTimeRangeEvents(kDev, 0, events, 3, 0, 0), 0);
  struct Case {
    int32_t index;
    int64_t given;
    int next;
    int64_t got;
  } cases[] = {
      {-1, 0, 0, 1000},     // index -1: the first event
      {0, 1000, 1, 2000},   // the index holds the given event: the one after it
      {2, 3000, -1, 3000},  // the last event: none after it, the event untouched
      {5, 1500, 1, 2000},   // a stale index: the first event later than the given one
      {1, 9999, -1, 9999},  // nothing later
  };
  for (const Case& c : cases) {
    HvWCloudStorageEvent_s e = Event(c.given, 0);
    EXPECT_EQ(store_.GetNextEvent(kDev, 0, c.index, &e, 0, this), c.next) << c.index;
    EXPECT_EQ(e.timestamp, c.got) << c.index;
  }
  // A store that was never given this device also answers -1, even for index -1, which otherwise
  // asks for the first event.
  CSClientAA empty;
  HvWCloudStorageEvent_s e;
  EXPECT_EQ(empty.GetNextEvent(kDev, 0, -1, &e, 0, this), -1);
}

// Both lists get the same unordered events, but only the time-range list is sorted. Deleting 3 and
// 7 must therefore leave 1, 5, 9 in one and 5, 9, 1, the order of arrival, in the other.
TEST_F(cloud_session_store, SortAndDeleteEventsKeepTheRestInOrder) {
  const HvWCloudStorageEvent_s events[] = {Event(5, 1), Event(3, 1), Event(9, 1), Event(1, 1), Event(7, 1)};
  ASSERT_EQ(store_.SetTimeRangeEvents(kDev, 0, events, 5, 0, 0), 0);
  ASSERT_EQ(store_.SetPagedEvents(kDev, 0, events, 5, 0, 0), 0);
  // The list pointer refers to the store's own data, so the lock is held from fetching it until
  // the in-place sort is done.
  store_.Lock();
  HvArrayList<HvWCloudStorageEvent_s>* list = store_.GetTimeRangeEventList(kDev, 0);
  // The upper bound is inclusive: with five events the range is 0 to 4.
  CSClientAA::SortEvents(list, 0, list->count() - 1);
  store_.Unlock();
  // 42 is in neither list. An unknown timestamp is passed over and the deletion still returns 0.
  const int64_t doomed[] = {3, 7, 42};
  ASSERT_EQ(store_.DeleteEvents(kDev, 0, doomed, 3), 0);
  HvArrayList<HvWCloudStorageEvent_s> range, paged;
  store_.CopyTimeRangeEvents(&range, kDev, 0);
  store_.CopyPagedEvents(&paged, kDev, 0);
  std::vector<int64_t> r, p;
  for (int i = 0; i < range.count(); ++i) r.push_back(range.get(i)->timestamp);
  for (int i = 0; i < paged.count(); ++i) p.push_back(paged.get(i)->timestamp);
  EXPECT_EQ(r, (std::vector<int64_t>{1, 5, 9}));
  EXPECT_EQ(p, (std::vector<int64_t>{5, 9, 1}));
}

// An answer replaces the stored dates of the months it mentions and leaves other months alone. The
// second answer names March, so 20240301 and 20240305 go, 20240401 stays, and 20240310 is added
// behind it. The result is in order of insertion, not of date.
TEST_F(cloud_session_store, ACalendarAnswerReplacesItsMonthsOnly) {
  const char* first[] = {"20240301", "20240305", "20240401"};
  ASSERT_EQ(store_.SetEventCalendar(kDev, 0, first, 3), 0);
  const char* march[] = {"20240310"};
  ASSERT_EQ(store_.SetEventCalendar(kDev, 0, march, 1), 0);
  HvArrayList<IPCCloudDate_s> got;
  ASSERT_EQ(store_.CopyEventCalendar(&got, kDev, 0), 0);
  ASSERT_EQ(got.count(), 2);
  EXPECT_STREQ(got.get(0)->date, "20240401");
  EXPECT_STREQ(got.get(1)->date, "20240310");
  store_.Lock();
  EXPECT_EQ(store_.HasEventDate(kDev, 0, "20240305"), 0);
  EXPECT_EQ(store_.HasEventDate(kDev, 0, "20240310"), 1);
  store_.Unlock();
}

// The index returned is the device's place in the list, and the pair of id and channel must match
// in full: "de" does not find "dev". The last argument of SetValidDevices chooses between clearing
// the list first (1) and adding to it (0).
TEST_F(cloud_session_store, ValidDevicesKeyOnIdAndChannelChannelZeroIncluded) {
  IPCCompanyShareDevice_s batch[3];
  str_copy_field(batch[0].deviceId, "dev");
  batch[0].channelId = 0;
  str_copy_field(batch[1].deviceId, "dev");
  batch[1].channelId = 1;
  str_copy_field(batch[2].deviceId, "dev2");
  batch[2].channelId = 0;
  ASSERT_EQ(store_.SetValidDevices(batch, 3, 1), 0);
  EXPECT_EQ(store_.GetValidDeviceCount(), 3);
  EXPECT_EQ(store_.FindValidDevice("dev", 0), 0);
  EXPECT_EQ(store_.FindValidDevice("dev", 1), 1);
  EXPECT_EQ(store_.FindValidDevice("dev2", 0), 2);
  EXPECT_EQ(store_.FindValidDevice("dev", 256), -1);  // channels 256 apart do not collide
  EXPECT_EQ(store_.FindValidDevice("dev", 2), -1);
  EXPECT_EQ(store_.FindValidDevice("de", 0), -1);
  EXPECT_EQ(store_.FindValidDevice(nullptr, 0), -1);
  // A later page without clearing: a known key takes the index of its new place.
  ASSERT_EQ(store_.SetValidDevices(&batch[0], 1, 0), 0);
  // The first batch took places 0 to 2, so the repeated device sits at 3 and the lookup must
  // follow it there instead of staying at 0.
  EXPECT_EQ(store_.FindValidDevice("dev", 0), 3);
  ASSERT_EQ(store_.SetValidDevices(&batch[2], 1, 1), 0);
  // Clearing has to empty the lookup along with the list: dev2 moves from 2 to 0, and "dev" is no
  // longer found.
  EXPECT_EQ(store_.FindValidDevice("dev2", 0), 0);
  EXPECT_EQ(store_.FindValidDevice("dev", 0), -1);
}

// A device is dropped only when it is online, has bound status 1 and is not paused. Changing one
// of the three is enough to keep it, and bound status 2 does not count as bound here.
TEST_F(cloud_session_store, TransferTargetsSkipBoundOnlineRunningDevices) {
  struct Case {
    int32_t online, bound, pause;
    bool kept;
  } cases[] = {{1, 1, 0, false}, {1, 1, 1, true}, {0, 1, 0, true}, {1, 0, 0, true}, {1, 2, 0, true}};
  std::vector<HvWCloudStorageDeviceForServiceTransfer_s> in;
  for (const Case& c : cases) {
    HvWCloudStorageDeviceForServiceTransfer_s d;
    d.isOnline = c.online;
    d.boundStatus = c.bound;
    d.isPause = c.pause;
    // The channel carries the row's position in the case table, so the survivors can be recognised
    // after filtering.
    d.channelId = static_cast<int32_t>(in.size());
    in.push_back(d);
  }
  ASSERT_EQ(store_.SetTransferDevices(in.data(), static_cast<int32_t>(in.size()), 0), 0);
  store_.Lock();
  std::vector<int32_t> kept;
  for (int i = 0; i < store_.GetTransferDeviceList()->count(); ++i) {
    kept.push_back(store_.GetTransferDeviceList()->get(i)->channelId);
  }
  store_.Unlock();
  EXPECT_EQ(kept, (std::vector<int32_t>{1, 2, 3, 4}));
  // Keep: a second page appends; without it the list starts over.
  ASSERT_EQ(store_.SetTransferDevices(&in[1], 1, 1), 0);
  // Four devices were kept before, and in[1] is paused and passes the filter, which makes five.
  EXPECT_EQ(store_.GetTransferDeviceList()->count(), 5);
  ASSERT_EQ(store_.SetTransferDevices(&in[0], 1, 0), 0);
  // The list was emptied first, and in[0] is the one combination that is filtered out, so nothing
  // remains.
  EXPECT_EQ(store_.GetTransferDeviceList()->count(), 0);
}

// The third argument is the cloud's total and the sixth tells whether the page starts the list
// over. A total of -1 leaves the stored one alone: after pages of two and one, three services are
// loaded while the total is still 10. Starting over with a total of 4 leaves one service loaded.
TEST_F(cloud_session_store, ServiceListsCountPagesAndKeepTheTotalOnMinusOne) {
  const HvWCloudServiceInfo_s page1[] = {Service("s1", 60), Service("s2", 65)};
  const HvWCloudServiceInfo_s page2[] = {Service("s3", 60)};
  ASSERT_EQ(store_.SetServiceList(kDev, 2, 10, page1, 2, 1, 0), 0);
  ASSERT_EQ(store_.SetServiceList(kDev, 2, -1, page2, 1, 0, 0), 0);
  EXPECT_EQ(store_.GetServiceTotal(kDev, 2, 0), 10);
  EXPECT_EQ(store_.GetLoadedServiceCount(kDev, 2, 0), 3);
  ASSERT_EQ(store_.SetServiceList(kDev, 2, 4, page2, 1, 1, 0), 0);
  EXPECT_EQ(store_.GetServiceTotal(kDev, 2, 0), 4);
  EXPECT_EQ(store_.GetLoadedServiceCount(kDev, 2, 0), 1);
  // Known products are named from the message texts without asking anyone.
  EXPECT_EQ(queries_.load(), 0);
  HvArrayList<HvWCloudServiceInfo_s> got;
  ASSERT_EQ(store_.CopyServiceList(&got, kDev, 2, 0), 0);
  ASSERT_EQ(got.count(), 1);
  const std::string text = IPCUtils::MessageText(630);
  // The expected name is the part of the message text before its first underscore.
  EXPECT_EQ(std::string(got.get(0)->productName), text.substr(0, text.find('_')));
  EXPECT_EQ(got.get(0)->serviceKind, 0);
}

// A failed read still fills every output: the record is cleared apart from its current flag, which
// is 1, and the numbers become 0. The outputs begin with junk so that an untouched one would show.
TEST_F(cloud_session_store, ServiceInfoOfAnUnseenDeviceIsZeroAndCurrent) {
  HvWCloudServiceInfo_s out = Service("junk", 5);
  int64_t end = 9, remain = 9;
  int32_t valid = 9;
  EXPECT_EQ(store_.GetServiceInfo(&out, &end, &remain, &valid, "never-seen", -3, 1), -1);
  EXPECT_EQ(out.current, 1);
  EXPECT_STREQ(out.serviceId, "");
  EXPECT_EQ(end, 0);
  EXPECT_EQ(remain, 0);
  EXPECT_EQ(valid, 0);
  // A null record sets only the valid flag; the account kind ignores device and channel.
  const HvWCloudServiceInfo_s s = Service("acct", 63);
  // Kind 4 is written as ("x", 5) and ("y", 6) and read as ("", 0), and all three reach the same
  // record. The second write passes 0 for the end time, yet 100 remains because its record is
  // null.
  ASSERT_EQ(store_.SetServiceInfo("x", 5, &s, 100, 50, 1, 4), 0);
  ASSERT_EQ(store_.SetServiceInfo("y", 6, nullptr, 0, 0, 0, 4), 0);
  ASSERT_EQ(store_.GetServiceInfo(&out, &end, &remain, &valid, "", 0, 4), 0);
  EXPECT_STREQ(out.serviceId, "acct");
  EXPECT_EQ(end, 100);
  EXPECT_EQ(valid, 0);
  // Services listed against the current one are flagged current by id.
  const HvWCloudServiceInfo_s list[] = {Service("other", 63), Service("acct", 63)};
  // The account's current service must be set before this call, since the flags are checked
  // against its id "acct".
  ASSERT_EQ(store_.SetServiceList("", -1, 2, list, 2, 1, 4), 0);
  HvArrayList<HvWCloudServiceInfo_s> got;
  ASSERT_EQ(store_.CopyServiceList(&got, "z", 9, 4), 0);
  ASSERT_EQ(got.count(), 2);
  EXPECT_EQ(got.get(0)->current, 0);
  EXPECT_EQ(got.get(1)->current, 1);
}

// Reads of devices and channels the store has not heard of answer zeros and
// add no record; a write adds the one it names.
TEST_F(cloud_session_store, ReadsOfUnknownChannelsLeaveNoRecordBehind) {
  HvWCloudServiceInfo_s out;
  HvArrayList<HvWCloudServiceInfo_s> list;
  for (int32_t kind : {0, 1}) {
    SCOPED_TRACE(kind);
    // The end, remaining time and valid outputs are optional and may be null.
    EXPECT_EQ(store_.GetServiceInfo(&out, nullptr, nullptr, nullptr, kDev, 3, kind), -1);
    EXPECT_EQ(store_.GetRemainTime(kDev, 3, kind), 0);
    EXPECT_EQ(store_.GetServiceEndTime(kDev, 3, kind), 0);
    EXPECT_EQ(store_.GetAvailPackageNum(kDev, 3, kind), 0);
    EXPECT_EQ(store_.GetLoadedServiceCount(kDev, 3, kind), 0);
    EXPECT_EQ(store_.GetServiceTotal(kDev, 3, kind), 0);
    EXPECT_EQ(store_.CopyServiceList(&list, kDev, 3, kind), -1);
    EXPECT_EQ(store_.GetDeviceProbation(kDev, kind), 0);
    EXPECT_EQ(store_.GetKindProbation(kind), 0);
    store_.Lock();
    // Checked after all the reads above, so a getter that created a record while looking for it
    // would be caught here. The lock is held because FindDevice gives a pointer into the store.
    EXPECT_EQ(store_.FindDevice(kDev, kind), nullptr);
    EXPECT_EQ(store_.FindDevice("", kind), nullptr);
    store_.Unlock();
  }
  EXPECT_EQ(list.count(), 0);
  const HvWCloudServiceInfo_s s = Service("svc", 60);
  ASSERT_EQ(store_.SetServiceInfo(kDev, 2, &s, 100, 50, 1, 0), 0);
  // The device now exists through channel 2, which must not make channel 3 readable.
  EXPECT_EQ(store_.GetServiceInfo(&out, nullptr, nullptr, nullptr, kDev, 3, 0), -1);
  int32_t valid = 0;
  ASSERT_EQ(store_.GetServiceInfo(&out, nullptr, nullptr, &valid, kDev, 2, 0), 0);
  EXPECT_STREQ(out.serviceId, "svc");
  EXPECT_EQ(valid, 1);
  store_.Lock();
  IPCDeviceCloudInfo_s* d = store_.FindDevice(kDev, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->channels.count(), 1);  // channel 3 was only read
  EXPECT_EQ(store_.FindServiceRecord(kDev, 3, 0), nullptr);
  store_.Unlock();
}

// Two services on the page share product 91, so three services cost two lookups. The second fill
// takes only the first two entries of the page, leaving out the refused product 92; it shows that
// an answered name is remembered and says nothing about asking again after a refusal.
TEST_F(cloud_session_store, UnknownProductsAreAskedOnceAndRemembered) {
  const HvWCloudServiceInfo_s page[] = {Service("a", 91), Service("b", 91), Service("c", 92)};
  ASSERT_EQ(store_.SetServiceList(kDev, 0, 3, page, 3, 1, 0), 0);
  EXPECT_EQ(queries_.load(), 2);  // 91 and 92, once each
  ASSERT_EQ(store_.SetServiceList(kDev, 0, 3, page, 2, 1, 0), 0);
  EXPECT_EQ(queries_.load(), 2);  // 91 is known now
  HvArrayList<HvWCloudServiceInfo_s> got;
  store_.CopyServiceList(&got, kDev, 0, 0);
  ASSERT_EQ(got.count(), 2);
  EXPECT_STREQ(got.get(0)->productName, "Night plan");
  EXPECT_STREQ(got.get(1)->productName, "Night plan");
}

// ---------------------------------------------------------------- against the real context

constexpr char kStoreSettings[] =
    "server.cloud2.host = 127.0.0.1\nserver.shop.host = 127.0.0.1\nserver.shop.port = {cloud_port}\n"
    "server.business.host = 127.0.0.1\nserver.business.port = {cloud_port}\nsalt.order = order-test-salt\n";
// A handler's reply: the stand-in closes the connection after each one.
std::string Closing(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}
// The tests search raw requests for this text, so it must not occur in the account token or in
// another part of a request.
constexpr char kBizToken[] = "biz-5d1e9a7c";

using cloud_session_live = Rig;

// Fault 18: the product query waits on the network with the store free.
TEST_F(cloud_session_live, TheStoreLockIsFreeWhileAProductQueryIsPending) {
  // The cloud holds back its product answer until the test releases it, which keeps SetServiceList
  // waiting in the filler thread while the main thread tries the store.
  std::promise<void> arrived, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> asked{0};
  cloud_.SetHandler([&](const std::string& request) {
    if (request.find("getProductById") == std::string::npos) return Closing(R"({"errCode":-1})");
    // A promise can be fulfilled only once, so only the first product query signals its arrival.
    if (asked++ == 0) arrived.set_value();
    // The limit keeps the server from waiting forever if the test ends before the release.
    released.wait_for(std::chrono::seconds(20));
    return Closing(R"({"errCode":0,"result":{"product":{"id":91,"name":"Night plan","type":0}}})");
  });
  StartContext({}, kStoreSettings);
  CSClientAA store;
  // This store is given the context and no stub, so its product lookup goes out to the loopback
  // cloud.
  store.SetAppContext(&ctx_);
  const HvWCloudServiceInfo_s page[] = {Service("a", 91)};
  std::thread filler([&] { EXPECT_EQ(store.SetServiceList(kDev, 0, 1, page, 1, 1, 0), 0); });
  ASSERT_EQ(arrived.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // Another thread reads and locks the store while the query waits.
  EXPECT_EQ(store.TryLock(), 1);
  store.Unlock();
  // The page is already counted although its product name is still pending: the services go in
  // first and the name is filled in later.
  EXPECT_EQ(store.GetLoadedServiceCount(kDev, 0, 0), 1);
  release.set_value();
  filler.join();
  HvArrayList<HvWCloudServiceInfo_s> got;
  store.CopyServiceList(&got, kDev, 0, 0);
  ASSERT_EQ(got.count(), 1);
  EXPECT_STREQ(got.get(0)->productName, "Night plan");
  EXPECT_EQ(asked.load(), 1);
}

// A login starts a new store; a holder of the old one keeps it valid.
TEST_F(cloud_session_live, EveryLoginStartsAnEmptyStore) {
  // One answer serves every request, so whatever else a login sends also gets a token reply.
  cloud_.SetHandler([](const std::string&) { return Closing(R"({"errorCode":0,"result":{"token":"tok-1"}})"); });
  StartContext({}, kStoreSettings);
  EXPECT_EQ(ctx_.GetCloudServiceContext(), nullptr);
  int32_t id = 0;
  ASSERT_EQ(ctx_.RequestCloudLogin(&id, "owner@example.test", "pw-12345678", 0, 0, 0, 0), 0);
  ASSERT_EQ(Result(id).code, 0);
  std::shared_ptr<CSClientAA> first = ctx_.GetCloudServiceContext();
  ASSERT_NE(first, nullptr);
  // A mark that only the first store carries: the second must read 0, and the first must still
  // read 7 after being replaced.
  first->SetAuxValue(7);
  ASSERT_EQ(ctx_.RequestCloudLogin(&id, "owner@example.test", "pw-12345678", 0, 0, 0, 0), 0);
  ASSERT_EQ(Result(id).code, 0);
  std::shared_ptr<CSClientAA> second = ctx_.GetCloudServiceContext();
  ASSERT_NE(second, nullptr);
  // While first still holds the old store, its address cannot be reused, so differing pointers
  // really mean two stores.
  EXPECT_NE(second, first);
  EXPECT_EQ(second->GetAuxValue(), 0);
  EXPECT_EQ(first->GetAuxValue(), 7);
}

// A business-cloud request the cloud refuses for an expired business token.
class ProbeCommand : public IPCBaseCloudServiceCommandTask {
 public:
  ProbeCommand(int32_t* id_out, TaskHost* host) : IPCBaseCloudServiceCommandTask(id_out, host) {}
  // The value returned is that of CheckProbation, and the reply is directed to communication queue
  // 1. The response handler is empty because the test is interested only in how the base class
  // treats a refusal.
  int32_t SendRequest() override {
    auto* cs = static_cast<HvWCommHLCloudService*>(context_->GetComm(kCommCloudService));
    return cs->CheckProbation(kDev, 0, context_->GetCommOutQueue(1));
  }
  void OnResponse() override {}
};

// Sends the same request through the executor base, so both task families can be held to the same
// refresh rule. It has a single step: the step number is ignored, and setting the next step to -1
// ends the task.
class ProbeExecutor : public IPCCloudServiceBaseExecutorTask {
 public:
  ProbeExecutor(int32_t* id_out, TaskHost* host) : IPCCloudServiceBaseExecutorTask(id_out, host, kDev, 0) {}
  int32_t SendRequest(int32_t) override {
    auto* cs = static_cast<HvWCommHLCloudService*>(context_->GetComm(kCommCloudService));
    return cs->CheckProbation(kDev, 0, context_->GetCommOutQueue(1));
  }
  void OnResponse(int32_t) override { SetNextStep(-1); }
};

// A refusal with -82400 leads to one token request and one repeat, so the cloud sees three
// requests in each case. If the repeat is refused too, the task ends with -10 and carries -82400
// as the extra value instead of refreshing again.
TEST_F(cloud_session_live, AnExpiredBusinessTokenIsRefreshedOnceThenTheRequestRepeats) {
  struct Case {
    const char* name;
    int executor;
    int refusals;  // how many probation answers are -82400
    int32_t code;
    size_t requests;
  } cases[] = {
      {"handler, refused once", 0, 1, 0, 3},
      {"handler, refused again", 0, 2, -10, 3},
      {"executor, refused once", 1, 1, 0, 3},
      {"executor, refused again", 1, 2, -10, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a context of its own, so a business token obtained in one cannot reach the
    // first request of the next.
    IPCAppContext ctx;
    testsupport::TempDir data;
    standin::LoopbackServer cloud;
    std::atomic<int> refused{0};
    cloud.SetHandler([&](const std::string& request) {
      // Token requests are answered before the refusal counter is touched, so only probation
      // requests use up refusals. With one refusal, the first probation request fails and the
      // second succeeds.
      if (request.find("getBizToken") != std::string::npos) {
        return Closing(std::string(R"({"error_code":0,"result":{"bizToken":")") + kBizToken +
                       R"(","expireIn":3600,"url":"https://biz.example.test"}})");
      }
      if (refused++ < c.refusals) return Closing(R"({"error_code":-82400,"result":{}})");
      return Closing(R"({"error_code":0,"result":{"probation":1}})");
    });
    StartOwnContext(&ctx, &data, &cloud, {}, kStoreSettings);
    ctx.SetServiceToken("account-token");  // the session a login hands over
    int32_t id = 0;
    ASSERT_EQ(c.executor ? ctx.PostTask(new ProbeExecutor(&id, &ctx), 1) : ctx.PostTask(new ProbeCommand(&id, &ctx), 0),
              0);
    HVMESSAGE m{};
    // A value no case expects, so a wait that delivers nothing fails the check below.
    m.code = -999;
    IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, ctx.GetAppOutQueue(0));
    EXPECT_EQ(m.code, c.code);
    if (c.code == -10) {
      EXPECT_EQ(m.extra, -82400);
    }
    const std::vector<std::string> sent = cloud.Requests();
    ASSERT_EQ(sent.size(), c.requests);
    EXPECT_NE(sent[0].find("checkProbation"), std::string::npos);
    EXPECT_NE(sent[1].find("getBizToken"), std::string::npos);
    // The first request goes out without the token, which shows that the one in the third came
    // from the refresh between them.
    EXPECT_EQ(sent[0].find(kBizToken), std::string::npos);
    // The repeat carries the fresh business token.
    EXPECT_NE(sent[2].find(kBizToken), std::string::npos);
    // The context and the server are stopped by hand because of the order of destruction: ctx is
    // declared before cloud and would outlive it, and the counter the server's handler refers to
    // is declared after cloud and would be gone first.
    ctx.StopApp(nullptr, 1);
    cloud.Stop();
  }
}

// The first token request succeeds and later ones are refused with -81700. A probation request
// after each refresh shows which token the service object really uses.
TEST_F(cloud_session_live, RefreshBizTokenInstallsTheTokenOrLeavesNone) {
  std::atomic<int> token_calls{0};
  cloud_.SetHandler([&](const std::string& request) {
    if (request.find("getBizToken") == std::string::npos) {
      return Closing(R"({"error_code":0,"result":{"probation":1}})");
    }
    if (token_calls++ == 0) {
      return Closing(std::string(R"({"error_code":0,"result":{"bizToken":")") + kBizToken +
                     R"(","expireIn":3600,"url":"u"}})");
    }
    return Closing(R"({"error_code":-81700,"result":{}})");
  });
  StartContext({}, kStoreSettings);
  auto* cs = static_cast<HvWCommHLCloudService*>(ctx_.GetComm(kCommCloudService));
  ctx_.SetServiceToken("account-token");  // the session a login hands over
  // The next business-cloud request as the cloud receives it.
  auto probe = [&] {
    const int32_t id = cs->CheckProbation(kDev, 0, ctx_.GetCommOutQueue(1));
    EXPECT_GT(id, 0);
    // Waiting for the reply ensures the request has reached the cloud before the last recorded one
    // is read.
    EXPECT_EQ(IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, nullptr, ctx_.GetCommOutQueue(1)), 0);
    return cloud_.Requests().back();
  };
  // Starts at 1 so the check proves that a successful refresh writes 0.
  int32_t error = 1;
  EXPECT_EQ(ctx_.RefreshBizToken(&error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_NE(probe().find(kBizToken), std::string::npos);
  // A refused refresh leaves no business token behind.
  EXPECT_EQ(ctx_.RefreshBizToken(&error), -10);
  EXPECT_EQ(error, -81700);
  // The token from the first refresh must be gone as well; it is not kept as a fallback.
  EXPECT_EQ(probe().find(kBizToken), std::string::npos);
}

}  // namespace session_store_test
}  // namespace cloudtasks_test
