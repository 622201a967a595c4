#include "devicemodel/device_list_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "devicemodel_doubles.h"
#include "net/tls_context.h"

#include <openssl/ssl.h>

namespace {

using dmtest::give_comm;
using dmtest::make_device;

class DeviceListContextTest : public ::testing::Test {
 protected:
  void SetUp() override { ctx.SetAppContext(&svc); }

  // Adds a fresh record for id to kind; the info is freed here.
  int Add(int64_t id, int32_t kind, int allow_update = 1, int drop = 0, int retry = 0, int32_t* error = nullptr) {
    char cloud[32];
    snprintf(cloud, sizeof(cloud), "CLOUD%lld", static_cast<long long>(id));
    std::unique_ptr<IPCDevice> info(make_device(id, cloud, 0x1 << (2 * kind)));
    give_comm(info.get(), &svc.comm_executor);
    IpcDeviceKey key = {id, kind, -1};
    return ctx.AddDevice(error, info.get(), key, allow_update, drop, retry, 0, 0);
  }

  dmtest::ServicesDouble svc;
  IPCDeviceListContext ctx;
};

TEST_F(DeviceListContextTest, KindHoldsAtMost304Devices) {
  for (int64_t id = 1; id <= kDevicesPerKindMax; ++id) ASSERT_EQ(0, Add(id, 3)) << id;
  EXPECT_EQ(kDevicesPerKindMax, ctx.CountDevices(3));
  const int32_t slots = svc.FreeEngineSlots();
  EXPECT_EQ(kDeviceAddListFull, Add(1000, 3));
  EXPECT_EQ(kDevicesPerKindMax, ctx.CountDevices(3));
  EXPECT_EQ(slots, svc.FreeEngineSlots());  // the refused info's request object went with it
  EXPECT_EQ(0, Add(17, 3));  // updating one of them still works
  EXPECT_EQ(kDevicesPerKindMax, ctx.CountDevices(3));
  // Another kind is not limited by kind 3's members.
  EXPECT_EQ(0, Add(17, 2));
}

TEST_F(DeviceListContextTest, ListedDeviceWithoutUpdateIsRefused) {
  ASSERT_EQ(0, Add(5, 1));
  ctx.Lock();
  IpcDeviceKey key = {5, 1, -1};
  IPCDevice* d = ctx.FindDeviceById(nullptr, key, 0);
  ASSERT_NE(nullptr, d);
  d->SetListState(0, 1);
  const int32_t state = d->GetState();
  ctx.Unlock();
  EXPECT_EQ(kDeviceAddAlreadyListed, Add(5, 1, 0));
  EXPECT_EQ(state, d->GetState());
  EXPECT_EQ(0, Add(5, 1, 1));
  EXPECT_EQ(1, d->GetListState(1));  // member and online
  EXPECT_EQ(1, ctx.GetDeviceList()->count());
  EXPECT_GT(svc.sql.device_writes.load(), 0);
}

TEST_F(DeviceListContextTest, CloudIdOfAnotherDeviceIsDroppedFromCloudList) {
  std::unique_ptr<IPCDevice> info(make_device(1, "SAME", DEVICE_STATE_CLOUD));
  IpcDeviceKey key = {1, 0, -1};
  ASSERT_EQ(0, ctx.AddDevice(nullptr, info.get(), key, 1, 0, 0, 0, 0));
  std::unique_ptr<IPCDevice> other(make_device(2, "SAME", DEVICE_STATE_CLOUD));
  IpcDeviceKey key2 = {2, 0, -1};
  ASSERT_EQ(0, ctx.AddDevice(nullptr, other.get(), key2, 1, 0, 0, 0, 0));
  ctx.Lock();
  ASSERT_EQ(2, ctx.GetDeviceList()->count());
  EXPECT_EQ(-1, ctx.GetDeviceList()->get(0)->GetListState(0));
  EXPECT_EQ(2, ctx.GetDeviceList()->get(1)->GetDeviceId());
  ctx.Unlock();
}

// Moves the fake clock on while a call waits on it.
class ClockTicker {
 public:
  explicit ClockTicker(plat::FakeClock* clock) : clock_(clock), thread_([this] { Run(); }) {}
  ~ClockTicker() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    while (!stop_) {
      clock_->AdvanceMs(50);
      plat::sleep_ms(1);
    }
  }
  plat::FakeClock* clock_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(DeviceListContextTest, FailingCloudConnectIsTriedFourTimesThreeSecondsApart) {
  plat::FakeClock clock;
  plat::ScopedClockSource source(&clock);
  svc.connect_result = -2;
  svc.connect_error = -20;
  int32_t error = 0;
  {
    ClockTicker ticker(&clock);
    EXPECT_EQ(-2, Add(9, 0, 1, 1, 1, &error));
  }
  EXPECT_EQ(-20, error);
  std::vector<int64_t> attempts = svc.Attempts();
  ASSERT_EQ(4u, attempts.size());
  for (size_t i = 1; i < attempts.size(); ++i) {
    const int64_t gap = attempts[i] - attempts[i - 1];
    EXPECT_GE(gap, kDeviceAddRetryWaitMs);
    EXPECT_LT(gap, kDeviceAddRetryWaitMs + 3000);  // sanity bound only
  }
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

  EXPECT_EQ(0, ctx.PurgeRemovedDevices());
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
  ctx.PurgeRemovedDevices();
  EXPECT_EQ(1, ctx.GetDeviceList()->count());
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
      {"HV1ABCDEFGH12345678XYZ", true}, {"QQQABCDEFGH12345678XYZ", true}, {"HV1ABCDEFGH12345678", true},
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
  svc.stall_ms = 1;
  std::atomic<bool> done{false};
  std::atomic<int> gone_while_connecting{0};
  std::thread clearer([&] {
    int n = 0;
    while (!done.load()) {
      switch (n++ % 4) {
        case 0: ctx.ClearDeviceList(1); break;
        case 1: ctx.SetCloudDevicesOffline(); break;
        case 2: ctx.PurgeRemovedDevices(); break;
        default: ctx.ClearAllMemberships(1); break;
      }
      svc.connect_result = (n % 3 == 0) ? 0 : -2;
      plat::sleep_ms(1);
    }
  });
  std::thread adder([&] {
    for (int i = 0; i < 150; ++i) {
      const int64_t id = i % 5 + 1;
      char cloud[16];
      snprintf(cloud, sizeof(cloud), "S%d", static_cast<int>(id));
      std::unique_ptr<IPCDevice> info(make_device(id, cloud, DEVICE_STATE_CLOUD));
      give_comm(info.get(), &svc.comm_executor);
      IpcDeviceKey key = {id, 0, -1};
      int32_t error = 0;
      const int rc = ctx.AddDevice(&error, info.get(), key, 1, i % 2, 0, 0, 0);
      EXPECT_TRUE(rc == 0 || rc == -2 || rc == -1) << rc;
      if (rc == -1) ++gone_while_connecting;
    }
  });
  adder.join();
  done = true;
  clearer.join();
  ctx.ClearDeviceList(1);
  EXPECT_EQ(0, ctx.GetDeviceList()->count());
  EXPECT_EQ(COMM_EXECUTOR_SLOTS, svc.FreeEngineSlots());
  EXPECT_FALSE(svc.Attempts().empty());
  RecordProperty("gone_while_connecting", gone_while_connecting.load());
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
  IpcDeviceKey key = {0x0011223344556677LL, 1, -1};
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
