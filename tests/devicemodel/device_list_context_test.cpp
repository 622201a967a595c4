#include "devicemodel/device_list_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "devicemodel/device_groups.h"
#include "devicemodel/device_list_watch.h"
#include "devicemodel_doubles.h"
#include "net/tls_context.h"
#include "platform/sleep.h"
#include "support/wait_for.h"

#include <openssl/ssl.h>

namespace {

using dmtest::give_comm;
using dmtest::make_device;

class DeviceListContextTest : public ::testing::Test {
 protected:
  void SetUp() override { ctx.SetLinks(svc.Links()); }

  // Adds a fresh record for id to kind; the info is freed here.
  int Add(int64_t id, int32_t kind, int allow_update = 1, int drop = 0, int retry = 0, int32_t* error = nullptr) {
    char cloud[32];
    snprintf(cloud, sizeof(cloud), "CLOUD%lld", static_cast<long long>(id));
    std::unique_ptr<IPCDevice> info(make_device(id, cloud, 0x1 << (2 * kind)));
    give_comm(info.get(), &svc.comm_executor);
    IPCDeviceKey key = {id, kind, -1};
    return ctx.AddDevice(error, info.get(), key, allow_update, drop, retry, 0, 0);
  }

  dmtest::ServicesDouble svc;
  IPCDeviceListContext ctx;
};

TEST_F(DeviceListContextTest, KindHoldsAtMost304Devices) {
  for (int64_t id = 1; id <= kDevicesPerKindMax; ++id) ASSERT_EQ(0, Add(id, 3)) << id;
  EXPECT_EQ(kDevicesPerKindMax, ctx.CountDevices(3));
  const int32_t slots = svc.FreeEngineSlots();
  EXPECT_EQ(HV_RESULT_LIST_FULL, Add(1000, 3));
  EXPECT_EQ(kDevicesPerKindMax, ctx.CountDevices(3));
  EXPECT_EQ(slots, svc.FreeEngineSlots());  // the refused info's request object went with it
  EXPECT_EQ(0, Add(17, 3));                 // updating one of them still works
  EXPECT_EQ(kDevicesPerKindMax, ctx.CountDevices(3));
  // Another kind is not limited by kind 3's members.
  EXPECT_EQ(0, Add(17, 2));
}

TEST_F(DeviceListContextTest, ListedDeviceWithoutUpdateIsRefused) {
  ASSERT_EQ(0, Add(5, 1));
  ctx.Lock();
  IPCDeviceKey key = {5, 1, -1};
  IPCDevice* d = ctx.FindDeviceById(nullptr, key, 0);
  ASSERT_NE(nullptr, d);
  d->SetListState(0, 1);
  const int32_t state = d->GetState();
  ctx.Unlock();
  EXPECT_EQ(HV_RESULT_ALREADY_LISTED, Add(5, 1, 0));
  EXPECT_EQ(state, d->GetState());
  EXPECT_EQ(0, Add(5, 1, 1));
  EXPECT_EQ(1, d->GetListState(1));  // member and online
  EXPECT_EQ(1, ctx.GetDeviceList()->count());
  EXPECT_GT(svc.sql.device_writes.load(), 0);
}

TEST_F(DeviceListContextTest, CloudIdOfAnotherDeviceIsDroppedFromCloudList) {
  std::unique_ptr<IPCDevice> info(make_device(1, "SAME", DEVICE_STATE_CLOUD));
  IPCDeviceKey key = {1, 0, -1};
  ASSERT_EQ(0, ctx.AddDevice(nullptr, info.get(), key, 1, 0, 0, 0, 0));
  std::unique_ptr<IPCDevice> other(make_device(2, "SAME", DEVICE_STATE_CLOUD));
  IPCDeviceKey key2 = {2, 0, -1};
  ASSERT_EQ(0, ctx.AddDevice(nullptr, other.get(), key2, 1, 0, 0, 0, 0));
  ctx.Lock();
  ASSERT_EQ(2, ctx.GetDeviceList()->count());
  EXPECT_EQ(-1, ctx.GetDeviceList()->get(0)->GetListState(0));
  EXPECT_EQ(2, ctx.GetDeviceList()->get(1)->GetDeviceId());
  ctx.Unlock();
}

// The id of a local device is its MAC: a second camera reporting the MAC of a
// listed one must not take over the listed record.
struct SameMacCase {
  const char* name;
  const char* qr;  // the QR code the second add reports
  int expect;      // the add's result
  bool taken;      // whether the listed record took the second add's address
};

TEST_F(DeviceListContextTest, AnotherSerialWithTheMacOfAListedDeviceLeavesItAlone) {
  const SameMacCase cases[] = {
      {"another serial", "HV1BBBBBBBBBBBBBBBB000", HV_RESULT_ALREADY_LISTED, false},
      {"the same serial under another prefix", "QQQAAAAAAAAAAAAAAAA999", 0, true},
      {"no serial told", "", 0, true},
  };
  for (const SameMacCase& c : cases) {
    IPCDeviceListContext list;
    list.SetLinks(svc.Links());
    std::unique_ptr<IPCDevice> first(make_device(0x0012345678AB, "", DEVICE_STATE_LOCAL));
    first->SetQRCode("HV1AAAAAAAAAAAAAAAA000");
    first->SetIP("192.168.1.10");
    first->SetUsername("first-user");
    give_comm(first.get(), &svc.comm_executor);
    const IPCDeviceKey key = {0x0012345678AB, 1, -1};
    ASSERT_EQ(0, list.AddDevice(nullptr, first.get(), key, 1, 0, 0, 0, 0)) << c.name;
    std::unique_ptr<IPCDevice> second(make_device(0x0012345678AB, "", DEVICE_STATE_LOCAL));
    second->SetQRCode(c.qr);
    second->SetIP("192.168.1.11");
    second->SetUsername("second-user");
    give_comm(second.get(), &svc.comm_executor);
    EXPECT_EQ(c.expect, list.AddDevice(nullptr, second.get(), key, 1, 0, 0, 0, 0)) << c.name;
    list.Lock();
    ASSERT_EQ(1, list.GetDeviceList()->count()) << c.name;
    const IPCDevice* listed = list.FindDeviceById(nullptr, key, 1);
    ASSERT_NE(nullptr, listed) << c.name;
    EXPECT_EQ(c.taken, std::string(listed->GetIP()) == "192.168.1.11") << c.name;
    EXPECT_EQ(c.taken ? "second-user" : "first-user", std::string(listed->GetUsername())) << c.name;
    if (!c.taken) {
      EXPECT_STREQ("HV1AAAAAAAAAAAAAAAA000", listed->GetQRCode()) << c.name;
    }
    EXPECT_TRUE(listed->IsInList(1)) << c.name;
    list.Unlock();
  }
}

// Runs add on a thread of its own and moves the fake clock by a whole retry
// wait each time that thread sleeps on it (never while it connects): the
// attempts are exactly one wait apart. add's result.
template <typename Add>
int AddPassingRetryWaits(plat::FakeClock* clock, Add add) {
  std::atomic<bool> done{false};
  int result = 0;
  // Counted before the adder starts: it may fail its first connect and begin
  // its first sleep before this thread runs again.
  uint64_t seen = plat::clock_sleeps_begun();
  std::thread adder([&] {
    result = add();
    done = true;
  });
  while (!done) {
    if (!testsupport::WaitFor([&] { return done.load() || plat::clock_sleeps_begun() > seen; })) {
      ADD_FAILURE() << "the add neither slept on the clock nor ended";
      break;
    }
    if (done) break;
    ++seen;
    clock->AdvanceMs(kDeviceAddRetryWaitMs);
  }
  // A failed case still ends its adder.
  while (!done) {
    clock->AdvanceMs(kDeviceAddRetryWaitMs);
    testsupport::WaitFor([&] { return done.load(); });
  }
  adder.join();
  return result;
}

TEST_F(DeviceListContextTest, FailingCloudConnectIsTriedFourTimesThreeSecondsApart) {
  plat::FakeClock clock;
  plat::ScopedClockSource source(&clock);
  svc.connect_result = -2;
  svc.connect_error = -20;
  int32_t error = 0;
  EXPECT_EQ(-2, AddPassingRetryWaits(&clock, [&] { return Add(9, 0, 1, 1, 1, &error); }));
  EXPECT_EQ(-20, error);
  std::vector<int64_t> attempts = svc.Attempts();
  ASSERT_EQ(4u, attempts.size());
  for (size_t i = 1; i < attempts.size(); ++i) EXPECT_EQ(kDeviceAddRetryWaitMs, attempts[i] - attempts[i - 1]);
  svc.attempt_ms.clear();
  EXPECT_EQ(-2, Add(10, 0, 1, 1, 0));
  EXPECT_EQ(1u, svc.Attempts().size());
}

struct DropCase {
  const char* name;
  int32_t kind;
  int connect_result;
  int drop;
  int expect_result;
  int32_t expect_listed;
};

class DeviceAddDropTest : public DeviceListContextTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DeviceAddDropTest, RecordsNotListedGiveBackTheirEngineSlots) {
  const DropCase& c = GetParam();
  svc.connect_result = c.connect_result;
  const int32_t baseline = svc.FreeEngineSlots();
  // More rounds than the executor has engine slots: a leak would exhaust them.
  for (int64_t round = 0; round < COMM_EXECUTOR_SLOTS + 20; ++round) {
    const int64_t id = c.expect_listed ? 1 : round + 1;
    ASSERT_EQ(c.expect_result, Add(id, c.kind, 1, c.drop, 0)) << round;
  }
  EXPECT_EQ(c.expect_listed, ctx.GetDeviceList()->count());
  EXPECT_EQ(baseline - c.expect_listed, svc.FreeEngineSlots());
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceAddDropTest,
                         ::testing::Values(DropCase{"CloudConnectFailsWithDrop", 0, -5, 1, -5, 0},
                                           DropCase{"CloudConnectFailsWithoutDrop", 0, -5, 0, -5, 1},
                                           DropCase{"UnsharedKind4IsNotKept", 4, 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<DropCase>& i) { return std::string(i.param.name); });

TEST_F(DeviceListContextTest, PurgeKeepsRecordATaskStillUses) {
  HVEXECUTORTHREAD executor;
  ASSERT_EQ(0, executor.Init(8, 1, 1));
  ASSERT_EQ(0, executor.Start());
  svc.task_executor = &executor;
  IPCDevice* used = make_device(1, "U", 0);
  IPCDevice* gone = make_device(2, "G", 0);
  IPCDevice* member = make_device(3, "M", DEVICE_STATE_LOCAL);
  give_comm(used, &svc.comm_executor);
  give_comm(gone, &svc.comm_executor);
  ctx.GetDeviceList()->add(used);
  ctx.GetDeviceList()->add(gone);
  ctx.GetDeviceList()->add(member);
  dmtest::DeviceTaskDouble task(used);
  ASSERT_EQ(0, executor.AddTask(&task, 0, 1));

  EXPECT_EQ(1, ctx.PurgeRemovedDevices());  // left for a later pass
  ctx.Lock();
  ASSERT_EQ(2, ctx.GetDeviceList()->count());
  EXPECT_EQ(used, ctx.GetDeviceList()->get(0));
  EXPECT_NE(nullptr, used->GetComm());
  EXPECT_EQ(3, ctx.GetDeviceList()->get(1)->GetDeviceId());
  ctx.Unlock();

  executor.CancelTask(&task, 1);
  EXPECT_EQ(0, executor.WaitGone(task.GetId(), 1, 1));
  executor.Stop();
  executor.Join();
  svc.task_executor = nullptr;
  EXPECT_EQ(0, ctx.PurgeRemovedDevices());
  EXPECT_EQ(1, ctx.GetDeviceList()->count());
}

// A list clear (an account change) or a VMS site removal unlinks a record
// that someone holds: the list's reference goes, and with it the request
// object (its engine slot comes back); the holder frees the record.
int g_unlinked_held = 0;
void CountUnlinkedHeld(void* user) { ++*static_cast<int*>(user); }

// An unlinked record that someone holds tells the watchers too (its holders
// may wait for replies that its request object will never give now).
TEST_F(DeviceListContextTest, UnlinkingAHeldRecordLeavesItToItsHolder) {
  ASSERT_EQ(0, device_left_lists_watch(&CountUnlinkedHeld, &g_unlinked_held));
  for (int site : {0, 1}) {
    g_unlinked_held = 0;
    SCOPED_TRACE(site);
    const int32_t slots = svc.FreeEngineSlots();
    IPCDevice* d = make_device(7, "H", DEVICE_STATE_LOCAL);
    give_comm(d, &svc.comm_executor);
    ctx.GetDeviceList()->add(d);
    ctx.Lock();
    IPCDeviceRef held = ctx.HoldListedRecord(d);
    EXPECT_EQ(2, d->GetRefCount());
    if (site != 0) {
      d->SetVmsSiteId(9);
      EXPECT_EQ(1, ctx.RemoveSiteDevices(9));
    } else {
      ctx.ClearDeviceList(0);
    }
    EXPECT_EQ(0, ctx.IsListedRecord(d));
    EXPECT_FALSE(ctx.HoldListedRecord(d));
    ctx.Unlock();
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(nullptr, held->GetComm());
    EXPECT_EQ(slots, svc.FreeEngineSlots());
    EXPECT_EQ(7, held->GetDeviceId());
    EXPECT_EQ(1, g_unlinked_held);
    held.reset();
  }
  device_left_lists_unwatch(&CountUnlinkedHeld, &g_unlinked_held);
}

int g_left_lists = 0;
void CountLeftLists(void* user) { ++*static_cast<int*>(user); }

// The clean-up runs when told, not on a timer: a record tells the watchers
// when it leaves its last list, and only then.
TEST_F(DeviceListContextTest, RecordLeavingItsLastListTellsTheWatchers) {
  ASSERT_EQ(0, device_left_lists_watch(&CountLeftLists, &g_left_lists));
  EXPECT_EQ(-1, device_left_lists_watch(nullptr, nullptr));
  g_left_lists = 0;
  std::unique_ptr<IPCDevice> d(make_device(1, "W", DEVICE_STATE_LOCAL));
  d->SetListState(0, 0);  // now in the cloud list too
  d->SetListState(-1, 1);
  EXPECT_EQ(0, g_left_lists);  // still in the cloud list
  d->SetListState(-1, 0);
  EXPECT_EQ(1, g_left_lists);
  d->SetListState(-1, kDeviceListKindAny);  // was in none already
  d->SetState(0);
  EXPECT_EQ(1, g_left_lists);
  d->SetState(DEVICE_STATE_LOCAL);
  d->SetListState(-1, kDeviceListKindAny);
  EXPECT_EQ(2, g_left_lists);
  device_left_lists_unwatch(&CountLeftLists, &g_left_lists);
  d->SetState(DEVICE_STATE_LOCAL);
  d->SetState(0);
  EXPECT_EQ(2, g_left_lists);
}

TEST_F(DeviceListContextTest, QrKeyComparesCharactersFourToNineteen) {
  IPCDevice* d = make_device(1, "Q", DEVICE_STATE_LOCAL);
  d->SetQRCode("HV1ABCDEFGH12345678XYZ");
  ctx.GetDeviceList()->add(d);
  IPCDevice* blank = make_device(2, "B", DEVICE_STATE_LOCAL);
  ctx.GetDeviceList()->add(blank);
  struct {
    const char* text;
    bool found;
  } cases[] = {
      {"HV1ABCDEFGH12345678XYZ", true},  {"QQQABCDEFGH12345678XYZ", true},  {"HV1ABCDEFGH12345678", true},
      {"HV1ABCDEFGH12345678ZZZZ", true}, {"HV1ABCDEFGH12345679XYZ", false}, {"", false},
  };
  ctx.Lock();
  for (const auto& c : cases) {
    IPCDevice* f = ctx.FindDeviceByKey(nullptr, kDeviceListKindAny, 2, c.text);
    EXPECT_EQ(c.found, f == d) << c.text;
  }
  ctx.Unlock();
}

TEST_F(DeviceListContextTest, CopyDevicesOrdersOnlineOfflineShared) {
  IPCDevice* offline = make_device(1, "A", DEVICE_STATE_CLOUD);
  IPCDevice* shared = make_device(2, "B", DEVICE_STATE_CLOUD_ONLINE);
  shared->SetShareFlag(1);
  IPCDevice* online = make_device(3, "C", DEVICE_STATE_CLOUD_ONLINE);
  ctx.GetDeviceList()->add(offline);
  ctx.GetDeviceList()->add(shared);
  ctx.GetDeviceList()->add(online);
  EXPECT_EQ(3, ctx.CopyDevices(nullptr, 0, 1));
  EXPECT_EQ(2, ctx.CopyDevices(nullptr, 0, 0));
  IPCDEVICELIST out;
  ASSERT_EQ(3, ctx.CopyDevices(&out, 0, 1));
  ASSERT_EQ(3, out.count());
  EXPECT_EQ(3, out.get(0)->GetDeviceId());
  EXPECT_EQ(1, out.get(1)->GetDeviceId());
  EXPECT_EQ(2, out.get(2)->GetDeviceId());
}

// AddDevice releases the list lock for the whole cloud connect; the account may
// change meanwhile. Run under TSan and ASan: no record may be used after free.
TEST_F(DeviceListContextTest, AddDuringClearUsesNoFreedRecord) {
  svc.connect_result = -2;
  // Each connect lasts until the clearer has changed the list once more, and
  // the clearer goes on once an add went further (a connect began or an add
  // returned): every connect meets a change of the list.
  testsupport::Noted<bool> done{false};
  testsupport::Noted<int> changes{0};
  testsupport::Noted<int> steps{0};
  svc.while_connecting = [&] {
    const int seen = changes.load();
    steps.fetch_add(1);
    testsupport::WaitFor([&] { return changes.load() != seen || done.load(); });
  };
  std::atomic<int> gone_while_connecting{0};
  std::thread clearer([&] {
    int n = 0;
    while (!done.load()) {
      switch (n++ % 4) {
        case 0:
          ctx.ClearDeviceList(1);
          break;
        case 1:
          ctx.SetCloudDevicesOffline();
          break;
        case 2:
          ctx.PurgeRemovedDevices();
          break;
        default:
          ctx.ClearAllMemberships(1);
          break;
      }
      svc.connect_result = (n % 3 == 0) ? 0 : -2;
      const int seen = steps.load();
      changes.fetch_add(1);
      testsupport::WaitFor([&] { return steps.load() != seen || done.load(); });
    }
  });
  std::thread adder([&] {
    for (int i = 0; i < 150; ++i) {
      const int64_t id = i % 5 + 1;
      char cloud[16];
      snprintf(cloud, sizeof(cloud), "S%d", static_cast<int>(id));
      std::unique_ptr<IPCDevice> info(make_device(id, cloud, DEVICE_STATE_CLOUD));
      give_comm(info.get(), &svc.comm_executor);
      IPCDeviceKey key = {id, 0, -1};
      int32_t error = 0;
      const int rc = ctx.AddDevice(&error, info.get(), key, 1, i % 2, 0, 0, 0);
      EXPECT_TRUE(rc == 0 || rc == -2 || rc == -1) << rc;
      if (rc == -1) ++gone_while_connecting;
      steps.fetch_add(1);
    }
  });
  adder.join();
  done = true;
  clearer.join();
  svc.while_connecting = nullptr;
  ctx.ClearDeviceList(1);
  EXPECT_EQ(0, ctx.GetDeviceList()->count());
  EXPECT_EQ(COMM_EXECUTOR_SLOTS, svc.FreeEngineSlots());
  EXPECT_FALSE(svc.Attempts().empty());
  RecordProperty("gone_while_connecting", gone_while_connecting.load());
}

// ---- a record AddDevice connects, unlocked, and calls that meet it meanwhile ----

// An existing cloud member, offline, with its request object.
IPCDevice* list_add_offline_cloud(IPCDeviceListContext* ctx, dmtest::ServicesDouble* svc, int64_t id) {
  char cloud[32];
  snprintf(cloud, sizeof(cloud), "CLOUD%lld", static_cast<long long>(id));
  IPCDevice* d = make_device(id, cloud, DEVICE_STATE_CLOUD);
  give_comm(d, &svc->comm_executor);
  ctx->GetDeviceList()->add(d);
  return d;
}

TEST_F(DeviceListContextTest, SecondAddOfAConnectingRecordIsRefusedAndClearLeavesItToTheFirst) {
  list_add_offline_cloud(&ctx, &svc, 7);
  svc.CloseGate();
  std::atomic<int> first{1};
  std::atomic<int> second{1};
  std::atomic<bool> second_done{false};
  std::thread a([&] { first = Add(7, 0); });
  EXPECT_TRUE(svc.WaitEntered(1));
  std::thread b([&] {
    second = Add(7, 0);
    second_done = true;
    svc.Notify();
  });
  // The second call either returns at once or (as it once did) joins the connect.
  EXPECT_TRUE(svc.WaitEnteredOr(2, [&] { return second_done.load(); }));
  ctx.ClearDeviceList(1);  // account change while the record is being connected
  svc.OpenGate();
  a.join();
  b.join();
  EXPECT_EQ(HV_RESULT_BUSY, second.load());
  EXPECT_EQ(HV_RESULT_FAILED, first.load());
  EXPECT_EQ(0, svc.comm_swapped.load());  // the first connect kept its request object
  EXPECT_EQ(0, ctx.GetDeviceList()->count());
  EXPECT_EQ(COMM_EXECUTOR_SLOTS, svc.FreeEngineSlots());  // the orphan was freed once
}

TEST_F(DeviceListContextTest, ReconnectLeavesAConnectingRecordAlone) {
  IPCDevice* d = list_add_offline_cloud(&ctx, &svc, 8);
  svc.CloseGate();
  std::atomic<int> result{1};
  std::thread a([&] { result = Add(8, 0); });
  EXPECT_TRUE(svc.WaitEntered(1));
  ctx.Lock();
  HVWCOMMHLIPC* comm = d->GetComm();
  EXPECT_EQ(HV_RESULT_BUSY, ctx.ReconnectDevice(d));
  EXPECT_EQ(comm, d->GetComm());
  ctx.Unlock();
  svc.OpenGate();
  a.join();
  EXPECT_EQ(0, result.load());
  EXPECT_EQ(0, svc.comm_swapped.load());
  ctx.Lock();
  EXPECT_EQ(1, d->GetListState(0));
  EXPECT_EQ(0, ctx.ReconnectDevice(d));  // once connected it may be rewired again
  ctx.Unlock();
}

struct TwinCase {
  const char* name;
  int connect_result;
  int drop;
  int32_t listed;
  int32_t state;  // in kind 0 when listed
};

class DeviceAddTwinTest : public DeviceListContextTest, public ::testing::WithParamInterface<TwinCase> {};

// Two calls add the same new device at once; both connect unlocked. The list must
// end with at most one record for it, and the other record's engine slot comes back.
TEST_P(DeviceAddTwinTest, ConcurrentAddsOfOneNewDeviceKeepOneRecord) {
  const TwinCase& c = GetParam();
  svc.connect_result = c.connect_result;
  const int32_t baseline = svc.FreeEngineSlots();
  svc.CloseGate();
  std::atomic<int> r1{1};
  std::atomic<int> r2{1};
  std::thread a([&] { r1 = Add(20, 0, 1, c.drop, 0); });
  std::thread b([&] { r2 = Add(20, 0, 1, c.drop, 0); });
  EXPECT_TRUE(svc.WaitEntered(2));
  svc.OpenGate();
  a.join();
  b.join();
  EXPECT_EQ(c.connect_result, r1.load());
  EXPECT_EQ(c.connect_result, r2.load());
  ctx.Lock();
  EXPECT_EQ(c.listed, ctx.GetDeviceList()->count());
  IPCDeviceKey key = {20, 0, -1};
  IPCDevice* d = ctx.FindDeviceById(nullptr, key, 1);
  if (c.listed > 0 && d != nullptr) {
    EXPECT_EQ(c.state, d->GetListState(0));
  }
  ctx.Unlock();
  EXPECT_EQ(baseline - c.listed, svc.FreeEngineSlots());
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceAddTwinTest,
                         ::testing::Values(TwinCase{"BothConnect", 0, 0, 1, 1},
                                           TwinCase{"BothFailKeepingTheRecord", -5, 0, 1, 0},
                                           TwinCase{"BothFailDropping", -5, 1, 0, -1}),
                         [](const ::testing::TestParamInfo<TwinCase>& i) { return std::string(i.param.name); });

TEST_F(DeviceListContextTest, KindFilledDuringTheConnectRefusesTheLateAppend) {
  for (int64_t id = 1; id < kDevicesPerKindMax; ++id) {
    ctx.GetDeviceList()->add(make_device(id, "", DEVICE_STATE_CLOUD_ONLINE));
  }
  const int32_t baseline = svc.FreeEngineSlots();
  svc.CloseGate();
  std::atomic<int> r1{1};
  std::atomic<int> r2{1};
  std::thread a([&] { r1 = Add(1000, 0); });
  std::thread b([&] { r2 = Add(1001, 0); });
  EXPECT_TRUE(svc.WaitEntered(2));  // both passed the first look at 303 members
  svc.OpenGate();
  a.join();
  b.join();
  EXPECT_EQ(HV_RESULT_LIST_FULL, std::min(r1.load(), r2.load()));
  EXPECT_EQ(0, std::max(r1.load(), r2.load()));
  EXPECT_EQ(kDevicesPerKindMax, ctx.CountDevices(0));
  EXPECT_EQ(baseline - 1, svc.FreeEngineSlots());
}

std::vector<std::string> list_default_group_leaves(IPCDeviceListContext* ctx) {
  std::vector<std::string> out;
  ctx->LockGroups();
  const IPCGroupTreeNode* def = ctx->GetGroupTree(0)->FindGroup(kDefaultGroupId, 0);
  for (int32_t i = 0; def != nullptr && i < def->GetChildCount(); ++i) {
    out.push_back(def->GetChild(i)->GetDeviceEntry()->DeviceID);
  }
  ctx->UnlockGroups();
  return out;
}

// A failed cloud connect ends the call, but the default group still follows the list.
TEST_F(DeviceListContextTest, FailedConnectStillRebuildsTheDefaultGroup) {
  ASSERT_EQ(0, ctx.GetGroupTree(0)->AddChild(group_node_make(kDefaultGroupId, "All")));
  list_add_offline_cloud(&ctx, &svc, 31);
  ASSERT_EQ(0, ctx.RebuildDefaultGroup());
  ASSERT_EQ((std::vector<std::string>{"CLOUD31"}), list_default_group_leaves(&ctx));
  svc.connect_result = -5;
  // A new record kept offline after the failure joins the group ...
  EXPECT_EQ(-5, Add(30, 0, 1, 0, 0));
  EXPECT_EQ((std::vector<std::string>{"CLOUD31", "CLOUD30"}), list_default_group_leaves(&ctx));
  // ... and a record dropped from the cloud list by the failure leaves it.
  EXPECT_EQ(-5, Add(31, 0, 1, 1, 0));
  EXPECT_EQ((std::vector<std::string>{"CLOUD30"}), list_default_group_leaves(&ctx));
}

// ---- lookups by cloud id ----

TEST_F(DeviceListContextTest, CloudIdLookupsSkipUnknownIdsAndEmptyTexts) {
  ctx.GetDeviceList()->add(make_device(-1, "DUP", DEVICE_STATE_CLOUD));
  ctx.GetDeviceList()->add(make_device(5, "DUP", DEVICE_STATE_CLOUD));
  IPCDevice* blank = make_device(6, "", DEVICE_STATE_CLOUD_ONLINE);
  ctx.GetDeviceList()->add(blank);
  struct {
    const char* text;
    int32_t kind;
    int64_t id;
  } ids[] = {{"DUP", 0, 5}, {"DUP", kDeviceListKindAny, 5}, {"DUP", 1, -1}, {"NONE", 0, -1}, {"", 0, -1}};
  ctx.Lock();
  for (const auto& c : ids) EXPECT_EQ(c.id, ctx.FindDeviceIdByCloudId(c.text, c.kind)) << c.text << " " << c.kind;
  EXPECT_EQ(nullptr, ctx.FindDeviceByKey(nullptr, kDeviceListKindAny, 0, ""));
  EXPECT_EQ(nullptr, ctx.FindDeviceByIdText(nullptr, "", 0));
  ctx.Unlock();

  // A new device without a cloud id is not mistaken for the blank record.
  std::unique_ptr<IPCDevice> info(make_device(41, "", DEVICE_STATE_CLOUD));
  give_comm(info.get(), &svc.comm_executor);
  IPCDeviceKey key = {41, 0, -1};
  EXPECT_EQ(0, ctx.AddDevice(nullptr, info.get(), key, 1, 0, 0, 0, 0));
  ctx.Lock();
  EXPECT_EQ(4, ctx.GetDeviceList()->count());
  EXPECT_EQ(6, blank->GetDeviceId());
  EXPECT_EQ(1, blank->GetListState(0));
  ctx.Unlock();
}

TEST_F(DeviceListContextTest, PrepareNewDeviceFillsRecordAndPinsItsHost) {
  IPCFoundDevice found = {};
  found.http_port = 0;
  found.https_support = 1;
  found.type_code = 3;  // recorder, subtype 3
  snprintf(found.ip, sizeof(found.ip), "%s", "10.77.0.5");
  snprintf(found.username, sizeof(found.username), "%s", "admin");
  snprintf(found.qr_code, sizeof(found.qr_code), "%s", "HV1QRQRQRQRQRQRQRQR");
  IPCDevice device;
  IPCDeviceKey key = {0x0011223344556677LL, 1, -1};
  const int32_t free_before = svc.FreeEngineSlots();
  ASSERT_EQ(0, ctx.PrepareNewDevice(&device, &found, key));
  EXPECT_EQ(key.device_id, device.GetDeviceId());
  EXPECT_EQ(DEVICE_TYPE_RECORDER, device.GetType());
  EXPECT_EQ(3, device.GetSubType());
  EXPECT_EQ(443, device.GetHttpPort());
  EXPECT_STREQ("10.77.0.5", device.GetIP());
  EXPECT_EQ(0, device.GetListState(1));
  ASSERT_NE(nullptr, device.GetComm());
  EXPECT_EQ(free_before - 1, svc.FreeEngineSlots());
  // The device's self-signed certificate is pinned on first use, not accepted blindly.
  TlsPeerCheck check;
  SSL* ssl = SSLCtxManager::Instance().NewConnection("10.77.0.5", nullptr, &check);
  ASSERT_NE(nullptr, ssl);
  EXPECT_EQ(kTlsVerifyPinOnFirstUse, check.mode);
  SSL_free(ssl);
}

TEST_F(DeviceListContextTest, ReconnectKeepsTheLocalSessionToken) {
  IPCDevice* d = make_device(3, "R", DEVICE_STATE_LOCAL);
  d->SetIP("10.77.0.6");
  give_comm(d, &svc.comm_executor);
  ctx.GetDeviceList()->add(d);
  ASSERT_NE(nullptr, d->GetComm());
  d->GetComm()->GetComm()->SetToken("tok-123");
  const int32_t free_before = svc.FreeEngineSlots();
  ctx.Lock();
  EXPECT_EQ(0, ctx.ReconnectDevice(d));
  ctx.Unlock();
  ASSERT_NE(nullptr, d->GetComm());
  char token[64] = {};
  d->GetComm()->GetComm()->GetToken(token, sizeof(token));
  EXPECT_STREQ("tok-123", token);
  EXPECT_EQ(free_before, svc.FreeEngineSlots());
}

}  // namespace
