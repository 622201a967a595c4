// Removing devices from the local list through the context's removal
// requests: one device, several in order until the first failure, what the
// list and dev.db keep afterwards and the list-changed broadcast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_task_fixture.h"

namespace {

using devtasks_test::DeviceTaskRig;
using devtasks_test::kLocal;

class device_lists_Removal : public DeviceTaskRig {
 protected:
  void AddStored(int64_t id) {
    AddDevice(id, kLocal, 1);
    IPCDeviceListContext* list = ctx.GetDeviceListContext();
    WithDevice(id, kLocal, [&](IPCDevice* d) { EXPECT_EQ(0, list->SaveDevice(d)); });
  }
  bool Member(int64_t id) {
    IPCDeviceListContext* list = ctx.GetDeviceListContext();
    list->Lock();
    const bool found = list->FindDeviceById(nullptr, IPCDeviceKey{id, kLocal, -1}, 0) != nullptr;
    list->Unlock();
    return found;
  }
  bool TookListChanged() {
    HVMESSAGE m{};
    return msgq_fetch_by_code(2, &m, 1, ctx.GetAppOutQueue(0)) == MSGQ_OK;
  }
};

TEST_F(device_lists_Removal, SeveralStopAtTheFirstFailureAndReportIt) {
  AddStored(1);
  AddStored(3);
  const IPCDeviceKey keys[] = {{1, kLocal, -1}, {2, kLocal, -1}, {3, kLocal, -1}};
  int32_t task = 0;
  ASSERT_EQ(0, ctx.RemoveDevices(&task, 3, keys));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(HV_RESULT_NO_DEVICE, m.code);
  EXPECT_EQ(TextOf(m), Text(544));
  EXPECT_FALSE(Member(1));
  EXPECT_TRUE(Member(3));
  EXPECT_TRUE(TookListChanged());
  // The removed device is gone from dev.db too; the one after the failure stays.
  EXPECT_EQ(StoredPasswordAfterRestart(1, kLocal), "<none>");
}

TEST_F(device_lists_Removal, OneDeviceAndTheEdges) {
  AddStored(5);
  int32_t task = 0;
  const IPCDeviceKey key{5, kLocal, -1};
  ASSERT_EQ(0, ctx.RemoveDevice(&task, &key));
  HVMESSAGE m = Result(task);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(TextOf(m), Text(192));
  EXPECT_FALSE(Member(5));
  ASSERT_EQ(0, ctx.RemoveDevice(&task, &key));
  EXPECT_EQ(HV_RESULT_NO_DEVICE, Result(task).code);
  ASSERT_EQ(0, ctx.RemoveDevices(&task, 0, nullptr));
  m = Result(task);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(TextOf(m), Text(192));
  std::vector<IPCDeviceKey> many(305, key);
  EXPECT_EQ(HV_RESULT_FAILED, ctx.RemoveDevices(&task, 305, many.data()));
}

// The context's synchronous device operations take a record pointer that the
// caller found earlier: once removal and purge have freed the record, they
// must answer -6 without reading through the pointer (ASan would catch a read).
TEST_F(device_lists_Removal, AFreedRecordIsNeverReadByTheDeviceOperations) {
  device.SetRequireLogin(false);
  AddStored(1);
  const IPCDeviceKey key{1, kLocal, -1};
  IPCDevice* stale = nullptr;
  WithDevice(1, kLocal, [&](IPCDevice* d) { stale = d; });
  int32_t error = -9;
  device.ScriptReply("wlan", R"({"error_code":0,"wlan":{"pwd_status":"1"}})");
  ASSERT_EQ(0, ctx.DoGetApPasswordStatus(&error, stale, &key));  // listed: asked and stored

  int32_t task = 0;
  ASSERT_EQ(0, ctx.RemoveDevice(&task, &key));
  ASSERT_EQ(0, Result(task).code);
  ASSERT_EQ(0, ctx.GetDeviceListContext()->PurgeRemovedDevices());
  ASSERT_EQ(0, ctx.GetDeviceListContext()->GetDeviceList()->count());  // freed

  device.ClearRequests();
  IPCAppContext::DeviceUserChange change{};
  change.user = "admin";
  change.old_wire = "old";
  change.new_wire = "new";
  change.new_password = "newpass99";
  change.encrypt_type = 1;
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DoGetApPasswordStatus(&error, stale, &key));
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DoChangeUserInfo(&error, stale, &key, change));
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DoSetMediaEncryptSwitch(&error, stale, &key, 1));
  EXPECT_EQ(0u, device.RequestCount());
}

}  // namespace
