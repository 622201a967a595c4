// Shared device records: an executor task holds the listed record it was made
// for, so a removal (and purge) or a VMS merge that takes the record out of the
// list while the task waits for the device unlinks it without freeing it; the
// task then ends as "device gone" and the last holder frees the record once
// (ASan and LeakSanitizer watch both). The synchronous operations and peeks
// hold or compare the caller's record by address and never read one that left.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device_task_fixture.h"
#include "devicemodel/device_access.h"
#include "devicemodel/device_ref.h"
#include "loopback/loopback_server.h"
#include "support/gate.h"
#include "support/wait_for.h"

namespace {

using devtasks_test::DeviceTaskRig;
using devtasks_test::kLocal;

constexpr int64_t kHeld = 71;
constexpr int64_t kSite = 4400;

// Devices whose every request waits, unanswered, until the test lets them go:
// the task that sent one stays in its reply wait meanwhile. Each device is a
// server of its own, so one waiting request holds up no other device.
class device_records_Shared : public DeviceTaskRig {
 protected:
  void TearDown() override {
    answer_.Open();
    DeviceTaskRig::TearDown();
    for (auto& s : silent_) s->Stop();
  }

  // The port of a new silent device (0 when it could not start). With held
  // given, only requests whose body holds it wait; the others are answered
  // as the stand-in answers them.
  uint16_t SilentPort(const std::string& held = "") {
    silent_.push_back(std::make_unique<standin::LoopbackServer>());
    standin::LoopbackServer* s = silent_.back().get();
    s->SetHandler([this, held](const std::string& raw) {
      const size_t head_end = raw.find("\r\n\r\n");
      const std::string body = head_end == std::string::npos ? std::string() : raw.substr(head_end + 4);
      if (!held.empty() && body.find(held) == std::string::npos) {
        const size_t path_at = raw.find(' ') + 1;
        const std::string path = raw.substr(path_at, raw.find(' ', path_at) - path_at);
        return devtasks_test::ClosingJson(device.Answer("POST", path, body, true));
      }
      {
        std::lock_guard<std::mutex> lock(asked_mu_);
        ++asked_count_;
      }
      asked_cv_.notify_all();
      answer_.Wait();
      return std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    });
    EXPECT_EQ(0, s->StartHttp());
    return s->port();
  }

  // The listed record of id, held by the test.
  IPCDeviceRef Hold(int64_t id) {
    IPCDeviceRef held;
    WithDevice(id, kLocal, [&](IPCDevice* d) { held = ctx.GetDeviceListContext()->HoldListedRecord(d); });
    return held;
  }
  int Listed(IPCDevice* d) {
    IPCDeviceListContext* list = ctx.GetDeviceListContext();
    list->Lock();
    const int listed = list->IsListedRecord(d);
    list->Unlock();
    return listed;
  }

  // A VMS page merge drops the site's devices under the device-list lock; the
  // key's device is made one of them.
  void DropInVmsMerge(const IPCDeviceKey& key) {
    const IPCDeviceAccess access = IPCDeviceAccess::ByKey(ctx.GetDeviceListContext(), key);
    ASSERT_NE(nullptr, access.device());
    access.device()->SetVmsSiteId(kSite);
    EXPECT_EQ(1, access.list()->RemoveSiteDevices(kSite));
  }

  // Returns once the device has been asked n times in all.
  void WaitAsked(int n) {
    std::unique_lock<std::mutex> lock(asked_mu_);
    asked_cv_.wait(lock, [&] { return asked_count_ >= n; });
  }

  std::vector<std::unique_ptr<standin::LoopbackServer>> silent_;
  std::mutex asked_mu_;
  std::condition_variable asked_cv_;
  int asked_count_ = 0;
  testsupport::Gate answer_;
};

// The executor tasks are made for the listed record under the device-list
// lock and posted after it is released (the capability read, the tour load).
TEST_F(device_records_Shared, ATaskWaitingOnItsDeviceOutlivesTheRecordsRemoval) {
  enum class Way { kRemoveAndPurge, kVmsMerge };
  const struct {
    const char* name;
    std::function<int(int32_t*, const IPCDeviceKey&)> post;
  } starts[] = {
      {"capability read", [&](int32_t* t, const IPCDeviceKey& k) { return ctx.DeviceGetCapability(t, &k, -1); }},
      {"tour load", [&](int32_t* t, const IPCDeviceKey& k) { return ctx.DeviceLoadTourInfos(t, &k, 0); }},
  };
  // The silent device's limits pass on the test clock.
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource scoped(&clock);
  int64_t id = kHeld + 20;
  int asked = 0;
  for (const auto& start : starts) {
    for (Way way : {Way::kRemoveAndPurge, Way::kVmsMerge}) {
      SCOPED_TRACE(std::string(start.name) + (way == Way::kVmsMerge ? ", vms merge" : ", remove and purge"));
      AddDevice(++id, kLocal, 1, DEVICE_TYPE_CAMERA, "admin123", SilentPort());
      // A pan-tilt camera: the tour load asks it for its presets.
      WithDevice(id, kLocal, [](IPCDevice* d) { d->GetDeviceModuleSpec()->motor = 1; });
      IPCDeviceRef watch = Hold(id);
      ASSERT_TRUE(watch);
      ASSERT_EQ(2, watch->GetRefCount());  // the list's and the test's
      const IPCDeviceKey key{id, kLocal, -1};
      int32_t task = 0;
      ASSERT_EQ(0, start.post(&task, key));
      // The task holds the record from its making on; it waits for the device.
      EXPECT_EQ(3, watch->GetRefCount());
      WaitAsked(++asked);

      if (way == Way::kRemoveAndPurge) {
        WithDevice(id, kLocal, [](IPCDevice* d) { d->SetListState(-1, kDeviceListKindAny); });
        ctx.GetDeviceListContext()->PurgeRemovedDevices();
      } else {
        DropInVmsMerge(key);
      }
      // Out of the list, its request object gone; the record itself lives on
      // for its holders.
      EXPECT_EQ(0, Listed(watch.get()));
      EXPECT_EQ(nullptr, watch->GetComm());

      // The record its holders see is the one they held, not a reset one.
      EXPECT_EQ(id, watch->GetDeviceId());

      const HVMESSAGE m = ResultPassingTime(&clock, task);
      EXPECT_EQ(HV_RESULT_CANCELLED, m.code) << TextOf(m);
      // The executor deletes the task after its result: then only the test holds
      // the record, and letting go frees it.
      EXPECT_TRUE(testsupport::WaitFor([&] { return watch->GetRefCount() == 1; }));
      watch.reset();
    }
  }
}

// The context's record forms of the login and the clock check take the
// caller's held record: the task they post holds it too and outlives its
// removal; once removed, the record is refused (-6) and nothing is posted.
TEST_F(device_records_Shared, ALoginOrClockCheckOfAHeldRecordOutlivesItsRemoval) {
  const struct {
    const char* name;
    std::function<int(int32_t*, const IPCDeviceRef&)> post;
  } starts[] = {
      {"login", [&](int32_t* id,
                    const IPCDeviceRef& d) { return ctx.DeviceLogin(id, d, kLocal, "admin", "admin123", 1, 1, 0); }},
      {"clock check", [&](int32_t* id, const IPCDeviceRef& d) { return ctx.UpdateTimeForDevice(id, d, kLocal); }},
  };
  // The silent device's limits pass on the test clock.
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource scoped(&clock);
  int64_t id = kHeld + 10;
  for (const auto& start : starts) {
    SCOPED_TRACE(start.name);
    AddDevice(++id, kLocal, 1, DEVICE_TYPE_CAMERA, "admin123", SilentPort());
    IPCDeviceRef watch = Hold(id);
    ASSERT_TRUE(watch);
    int32_t task = 0;
    ASSERT_EQ(0, start.post(&task, watch));
    EXPECT_EQ(3, watch->GetRefCount());  // the list's, the test's and the task's

    WithDevice(id, kLocal, [](IPCDevice* d) { d->SetListState(-1, kDeviceListKindAny); });
    ctx.GetDeviceListContext()->PurgeRemovedDevices();
    EXPECT_EQ(0, Listed(watch.get()));
    const HVMESSAGE m = ResultPassingTime(&clock, task, 1);
    EXPECT_NE(-999, m.code);
    EXPECT_NE(0, m.code);
    EXPECT_TRUE(testsupport::WaitFor([&] { return watch->GetRefCount() == 1; }));

    int32_t again = -7;
    EXPECT_EQ(HV_RESULT_NO_DEVICE, start.post(&again, watch));
    EXPECT_EQ(-7, again);
    EXPECT_EQ(1, watch->GetRefCount());
  }
  int32_t none = -7;
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.UpdateTimeForDevice(&none, IPCDeviceRef(), kLocal));
}

// A purge leaves a record that someone holds as it was (only its request
// object goes): its holder never reads a reset record.
TEST_F(device_records_Shared, APurgeLeavesAHeldRecordAsItWas) {
  AddDevice(kHeld, kLocal, 1);
  WithDevice(kHeld, kLocal, [](IPCDevice* d) { d->SetAlias("porch"); });
  IPCDeviceRef watch = Hold(kHeld);
  ASSERT_TRUE(watch);
  WithDevice(kHeld, kLocal, [](IPCDevice* d) { d->SetListState(-1, kDeviceListKindAny); });
  EXPECT_EQ(0, ctx.GetDeviceListContext()->PurgeRemovedDevices());
  EXPECT_EQ(0, Listed(watch.get()));
  EXPECT_EQ(1, watch->GetRefCount());
  EXPECT_EQ(nullptr, watch->GetComm());
  EXPECT_EQ(kHeld, watch->GetDeviceId());
  EXPECT_STREQ("porch", watch->GetAlias());
  EXPECT_STREQ("127.0.0.1", watch->GetIP());
}

// A handler task holds the record its key found from its first look on: while
// it waits for the device the record cannot go, a record that left the list
// meanwhile gets none of its reply, and the task lets go when it ends.
TEST_F(device_records_Shared, AHandlerTaskHoldsTheRecordItsKeyFound) {
  AddDevice(kHeld, kLocal, 1, DEVICE_TYPE_CAMERA, "admin123", SilentPort());
  IPCDeviceRef watch = Hold(kHeld);
  ASSERT_TRUE(watch);
  const IPCDeviceKey key{kHeld, kLocal, -1};
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevSetDeviceAlarmEnabled(&task, &key, 1));
  WaitAsked(1);
  EXPECT_EQ(3, watch->GetRefCount());  // the list's, the test's and the task's
  // Out of the list while the reply is on its way.
  WithDevice(kHeld, kLocal, [](IPCDevice* d) { d->SetListState(-1, kDeviceListKindAny); });
  answer_.Open();
  const HVMESSAGE m = Result(task, 0);
  EXPECT_NE(0, m.code) << TextOf(m);
  EXPECT_EQ(0, watch->GetDeviceAlarmConfig()->enabled);
  EXPECT_TRUE(testsupport::WaitFor([&] { return watch->GetRefCount() == 2; }));
  ctx.GetDeviceListContext()->PurgeRemovedDevices();
  EXPECT_EQ(1, watch->GetRefCount());
  EXPECT_EQ(kHeld, watch->GetDeviceId());
}

// A handler task waiting for its device's reply stops at once when the device
// leaves the list (no reply comes from a removed device): it fails with -13
// while the test clock stands still, well before its 15 s reply limit. Both a
// removal from every list and an unlink of the held record (a VMS merge) end it.
TEST_F(device_records_Shared, AHandlerTaskWaitingOnARemovedDeviceFailsAtOnce) {
  enum class Way { kLeaveEveryList, kVmsMerge };
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource scoped(&clock);
  const int64_t clock_at_start = plat::monotonic_ms();
  int64_t id = kHeld + 30;
  int asked = 0;
  for (Way way : {Way::kLeaveEveryList, Way::kVmsMerge}) {
    SCOPED_TRACE(way == Way::kVmsMerge ? "vms merge" : "leaves every list");
    AddDevice(++id, kLocal, 1, DEVICE_TYPE_CAMERA, "admin123", SilentPort());
    IPCDeviceRef watch = Hold(id);
    ASSERT_TRUE(watch);
    const IPCDeviceKey key{id, kLocal, -1};
    int32_t task = 0;
    ASSERT_EQ(0, ctx.DevSetDeviceAlarmEnabled(&task, &key, 1));
    WaitAsked(++asked);
    if (way == Way::kLeaveEveryList) {
      WithDevice(id, kLocal, [](IPCDevice* d) { d->SetListState(-1, kDeviceListKindAny); });
    } else {
      DropInVmsMerge(key);
    }
    const HVMESSAGE m = Result(task, 0);
    EXPECT_EQ(HV_RESULT_CANCELLED, m.code) << TextOf(m);
    EXPECT_EQ(clock_at_start, plat::monotonic_ms()) << "the test clock moved";
    EXPECT_EQ(0, watch->GetDeviceAlarmConfig()->enabled);
    // The task let go of the record when it ended.
    EXPECT_TRUE(testsupport::WaitFor([&] { return watch->GetRefCount() <= 2; }));
  }
}

// Every kind of caller that waits for a listed device's reply outside the
// handler task's own wait (a synchronous operation of the context, the
// greeter load's second request, the media-encryption switch and the batch
// password change, which find their device by its key) stops as that wait
// does when the device leaves its list: -13 at once, the test clock standing
// still, well before the 15 s reply limit.
TEST_F(device_records_Shared, EveryWaitOnARemovedDeviceFailsAtOnce) {
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource scoped(&clock);
  const int64_t clock_at_start = plat::monotonic_ms();
  ASSERT_EQ(0, device.LoadState(R"({"greeter":{"greeter_dev_pre":[{"greeter_dev_pre_1":{"dir":"1","id":"11"}}]}})"));
  // Each start gives the result its caller reports: a task's through its
  // message, a synchronous operation's from the thread that ran it.
  const struct {
    const char* name;
    const char* held;  // the body word of the request that goes unanswered
    std::function<int(const IPCDeviceKey&, IPCDevice*)> start;
  } callers[] = {
      {"synchronous operation", "led",
       [&](const IPCDeviceKey& key, IPCDevice* d) {
         int32_t error = 0;
         return ctx.DoGetLedStatus(&error, d, &key);
       }},
      {"greeter user files", "greeter_usr_def",
       [&](const IPCDeviceKey& key, IPCDevice*) {
         int32_t task = 0;
         EXPECT_EQ(0, ctx.DevLoadGreeterConfig(&task, &key));
         return Result(task).code;
       }},
      {"media encryption switch", "media_encrypt",
       [&](const IPCDeviceKey& key, IPCDevice*) {
         int32_t task = 0;
         EXPECT_EQ(0, ctx.DevSetMediaEncryptSwitch(&task, &key, 1, 1, 0));
         return Result(task).code;
       }},
      {"batch password change", "change_user_info",
       [&](const IPCDeviceKey& key, IPCDevice*) {
         int32_t task = 0;
         EXPECT_EQ(0, ctx.DevBatchSetPwd(&task, &key, 1, "admin", "admin123", "n3w-secret", "", 0, 0));
         return Result(task).code;
       }},
  };
  int64_t id = kHeld + 40;
  int asked = 0;
  for (const auto& caller : callers) {
    SCOPED_TRACE(caller.name);
    AddDevice(++id, kLocal, 1, DEVICE_TYPE_CAMERA, "admin123", SilentPort(caller.held));
    IPCDeviceRef watch = Hold(id);
    ASSERT_TRUE(watch);
    const IPCDeviceKey key{id, kLocal, -1};
    std::atomic<int> result{-999};
    std::thread waiting([&] { result = caller.start(key, watch.get()); });
    WaitAsked(++asked);
    WithDevice(id, kLocal, [](IPCDevice* d) { d->SetListState(-1, kDeviceListKindAny); });
    waiting.join();
    EXPECT_EQ(HV_RESULT_CANCELLED, result.load());
    EXPECT_EQ(clock_at_start, plat::monotonic_ms()) << "the test clock moved";
  }
}

// The list lets go of a record nobody else holds at once, request object and
// all, as before there were holders.
TEST_F(device_records_Shared, AnUnheldRecordIsFreedByItsRemoval) {
  AddDevice(kHeld, kLocal, 1);
  IPCDeviceListContext* list = ctx.GetDeviceListContext();
  WithDevice(kHeld, kLocal, [&](IPCDevice* d) {
    EXPECT_EQ(1, d->GetRefCount());
    d->SetListState(-1, kDeviceListKindAny);
  });
  EXPECT_EQ(0, list->PurgeRemovedDevices());
  list->Lock();
  EXPECT_EQ(nullptr, list->FindDeviceById(nullptr, IPCDeviceKey{kHeld, kLocal, -1}, 1));
  list->Unlock();
}

// A synchronous operation given a record that a removal took away answers -6
// without reading it, whether or not someone still holds it.
TEST_F(device_records_Shared, AnOperationOnARemovedRecordAnswersNoDevice) {
  AddDevice(kHeld, kLocal, 1);
  IPCDeviceRef watch = Hold(kHeld);
  ASSERT_TRUE(watch);
  WithDevice(kHeld, kLocal, [](IPCDevice* d) { d->SetListState(-1, kDeviceListKindAny); });
  ctx.GetDeviceListContext()->PurgeRemovedDevices();
  ASSERT_EQ(1, watch->GetRefCount());
  const IPCDeviceKey key{kHeld, kLocal, -1};
  int32_t error = 0;
  device.ClearRequests();
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DoGetLedStatus(&error, watch.get(), &key));
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.PeekLedStatus(&error, watch.get(), 1));
  EXPECT_EQ(0u, device.RequestCount());
  EXPECT_EQ(1, watch->GetRefCount());
}

}  // namespace
