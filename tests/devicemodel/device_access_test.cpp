// The device-access guard: it finds the record under the device-list lock the
// way its caller asks, gives the record's request object, keeps a record past
// the lock only through a reference, and lets the lock go at its end or on
// Release (a second lock by the same thread would otherwise never return).
#include "devicemodel/device_access.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "devicemodel/device_list_context.h"
#include "devicemodel_doubles.h"

namespace {

using dmtest::give_comm;
using dmtest::make_device;

class DeviceAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    list.SetLinks(svc.Links());
    listed = make_device(7, "A", DEVICE_STATE_LOCAL);
    give_comm(listed, &svc.comm_executor);
    list.GetDeviceList()->add(listed);
  }
  // The lock is free again: this thread can take and give it back.
  void ExpectUnlocked() {
    list.Lock();
    list.Unlock();
  }

  dmtest::ServicesDouble svc;
  IPCDeviceListContext list;
  IPCDevice* listed = nullptr;
};

TEST_F(DeviceAccess, FindsTheRecordTheCallerAsksForAndItsRequestObject) {
  IPCDeviceRef held;
  {
    IPCDeviceAccess access = IPCDeviceAccess::ByKey(&list, IPCDeviceKey{7, 1, -1});
    held = access.Hold();  // under the lock, as a reference must be taken
  }
  ASSERT_TRUE(held);
  const struct {
    const char* name;
    std::function<IPCDevice*()> find;
    IPCDevice* expected;
  } cases[] = {
      {"its key",
       [&] {
         return IPCDeviceAccess::ByKey(&list, IPCDeviceKey{7, 1, -1}).device();
       },
       listed},
      {"a key of another list kind",
       [&] {
         return IPCDeviceAccess::ByKey(&list, IPCDeviceKey{7, 0, -1}).device();
       },
       nullptr},
      {"another list kind, any kind asked",
       [&] {
         return IPCDeviceAccess::ByKey(&list, IPCDeviceKey{7, 0, -1}, 1).device();
       },
       listed},
      {"an unknown id",
       [&] {
         return IPCDeviceAccess::ByKey(&list, IPCDeviceKey{8, 1, -1}).device();
       },
       nullptr},
      {"the held record", [&] { return IPCDeviceAccess::Held(&list, held).device(); }, listed},
      {"an empty handle", [&] { return IPCDeviceAccess::Held(&list, IPCDeviceRef()).device(); }, nullptr},
      {"the caller's own finder", [&] { return IPCDeviceAccess(&list, [&] { return listed; }).device(); }, listed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, c.find());
    ExpectUnlocked();
  }
  IPCDeviceAccess access = IPCDeviceAccess::ByKey(&list, IPCDeviceKey{7, 1, -1});
  EXPECT_TRUE(access);
  EXPECT_EQ(listed->GetComm(), access.comm());
  EXPECT_NE(nullptr, access.comm());
  EXPECT_EQ(&list, access.list());
  access.Release();
  EXPECT_FALSE(access);
  EXPECT_EQ(nullptr, access.list());
  EXPECT_EQ(nullptr, access.comm());
  ExpectUnlocked();
}

// A reference taken through the guard keeps the record once a removal took it
// out of the list; the guard then finds the held record no more.
TEST_F(DeviceAccess, AReferenceKeepsTheRecordPastItsRemoval) {
  IPCDeviceRef held = IPCDeviceAccess::ByKey(&list, IPCDeviceKey{7, 1, -1}).Hold();
  ASSERT_TRUE(held);
  EXPECT_EQ(2, held->GetRefCount());
  {
    IPCDeviceListGuard guard(&list);
    held->SetVmsSiteId(9);
    EXPECT_EQ(1, guard.list()->RemoveSiteDevices(9));
  }
  EXPECT_EQ(1, held->GetRefCount());
  EXPECT_EQ(nullptr, held->GetComm());
  IPCDeviceAccess gone = IPCDeviceAccess::Held(&list, held);
  EXPECT_FALSE(gone);
  EXPECT_EQ(nullptr, gone.comm());
  EXPECT_FALSE(gone.Hold());
  gone.Release();
  EXPECT_EQ(7, held->GetDeviceId());
}

// Without a list nothing is locked and the finder is not asked.
TEST_F(DeviceAccess, WithoutAListNothingIsLockedOrFound) {
  int asked = 0;
  IPCDeviceAccess access(nullptr, [&] {
    ++asked;
    return listed;
  });
  EXPECT_EQ(0, asked);
  EXPECT_FALSE(access);
  EXPECT_EQ(nullptr, access.list());
  EXPECT_FALSE(access.Hold());
  IPCDeviceListGuard guard(nullptr);
  EXPECT_EQ(nullptr, guard.list());
}

}  // namespace
