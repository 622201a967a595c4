// The context's helpers beside the cloud-service API in a started context:
// preview-window pruning against the device list, the authentication mark, the
// app configuration request's comm id and the auxiliary lists.
#include <gtest/gtest.h>

#include <vector>

#include "cloudtasks_fixture.h"
#include "devicemodel/device_list_context.h"
#include "stores/app_config.h"
#include "stores/window_layout.h"

namespace cloudtasks_test {
namespace app_helpers_test {

class app_helpers : public Rig {
 protected:
  void SetUp() override { StartContext({}); }
  // A recorder of four channels in the list kind, channel 3 not in use.
  void AddRecorder(int64_t id, int32_t kind) {
    auto* d = new IPCDevice();
    d->SetDeviceId(id);
    d->SetType(DEVICE_TYPE_RECORDER);
    d->SetListState(1, kind);
    for (int32_t c = 0; c < 4; ++c) {
      auto* ch = new IPCChannel();
      ch->SetChannelId(c);
      ch->SetEnabled(c == 3 ? 0 : 1);
      d->GetChannelList()->add(ch);
    }
    IPCDeviceListContext* list = ctx_.GetDeviceListContext();
    list->Lock();
    list->GetDeviceList()->add(d);
    list->Unlock();
  }
};

TEST_F(app_helpers, PruningClearsWindowsOfDevicesGoneAndInMode2OfChannelsNotInUse) {
  // The preview mode names the list kind the layout's devices are looked up in.
  const int32_t mode = ctx_.GetAppConfig()->GetLayoutMode();
  AddRecorder(1, mode);
  AddRecorder(2, mode == 1 ? 2 : 1);  // only in another list kind
  struct Window {
    int64_t device;
    int32_t channel;
  } windows[] = {{1, -1}, {1, 3}, {2, 0}, {9, 0}, {1, 7}, {1, 1}};
  struct Case {
    int32_t mode;
    std::vector<int64_t> left;  // the windows' devices after pruning (-1 cleared)
  } cases[] = {
      {1, {1, 1, -1, -1, 1, 1}},
      {2, {1, -1, -1, -1, 1, 1}},
      {0, {1, 1, 2, 9, 1, 1}},
      {3, {1, 1, 2, 9, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    IPCWindowLayout layout;
    for (size_t i = 0; i < sizeof windows / sizeof windows[0]; ++i) {
      layout.windows[i].deviceId = windows[i].device;
      layout.windows[i].channelId = windows[i].channel;
    }
    EXPECT_EQ(ctx_.PruneWindowLayout(&layout, c.mode), 0);
    std::vector<int64_t> left;
    for (size_t i = 0; i < c.left.size(); ++i) left.push_back(layout.windows[i].deviceId);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(layout.windows[6].deviceId, -1);  // empty windows stay empty
  }
}

TEST_F(app_helpers, TheAuthenticationMarkIsDeletedAndAMissingOneIsNoError) {
  IPCAppConfig* config = ctx_.GetAppConfig();
  ASSERT_EQ(config->SetAuthenticationCompleted(1, 42), 0);
  ASSERT_EQ(config->SetAuthenticationCompleted(1, 43), 0);
  EXPECT_EQ(ctx_.ClearAuthenticationCompleted(42), 0);
  int32_t value = -1;
  EXPECT_EQ(config->GetAuthenticationCompleted(&value, 42), -1);
  EXPECT_EQ(config->GetAuthenticationCompleted(&value, 43), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(ctx_.ClearAuthenticationCompleted(77), 0);
}

TEST_F(app_helpers, TheAppConfigurationRequestHandsOutTheNotSentMarker) {
  int32_t id = 0;
  int32_t comm = 0;
  ASSERT_EQ(ctx_.GetAppConfig(&id, &comm), 0);
  EXPECT_NE(id, 0);
  EXPECT_EQ(static_cast<uint32_t>(comm), 0x80000000u);
  // Its result goes to internal-appout, where the context waits for it.
  HVMESSAGE m{};
  EXPECT_EQ(IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, ctx_.GetAppOutQueue(1)), 0);
}

TEST_F(app_helpers, TheAuxiliaryListsAreCopiedOut) {
  int a = 0;
  IPCAuxRecord_s record;
  record.bytes[0] = 7;
  ctx_.AddAuxPointer(&a);
  ctx_.AddAuxRecord(record);
  record.bytes[0] = 9;  // the list holds its own copy
  std::vector<void*> pointers;
  std::vector<IPCAuxRecord_s> records;
  EXPECT_EQ(ctx_.GetAuxPointerList(&pointers), &pointers);
  EXPECT_EQ(ctx_.GetAuxRecordList(&records), &records);
  ASSERT_EQ(pointers.size(), 1u);
  EXPECT_EQ(pointers[0], &a);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].bytes[0], 7);
}

TEST_F(app_helpers, TheAuxiliaryListsStartEmptyKeepTheirOrderAndReplaceTheCallersList) {
  std::vector<void*> pointers{nullptr, nullptr, nullptr};
  std::vector<IPCAuxRecord_s> records(2);
  EXPECT_TRUE(ctx_.GetAuxPointerList(&pointers)->empty());
  EXPECT_TRUE(ctx_.GetAuxRecordList(&records)->empty());
  EXPECT_EQ(ctx_.GetAuxPointerList(nullptr), nullptr);
  EXPECT_EQ(ctx_.GetAuxRecordList(nullptr), nullptr);
  int values[3] = {};
  for (int i = 0; i < 3; ++i) {
    IPCAuxRecord_s record;
    record.bytes[0] = static_cast<uint8_t>(i + 1);
    record.bytes[sizeof record.bytes - 1] = static_cast<uint8_t>(10 + i);
    ctx_.AddAuxPointer(&values[i]);
    ctx_.AddAuxRecord(record);
  }
  ctx_.AddAuxPointer(nullptr);  // a value, never looked through
  pointers.assign(5, &values[0]);
  ctx_.GetAuxPointerList(&pointers);
  ctx_.GetAuxRecordList(&records);
  ASSERT_EQ(pointers.size(), 4u);
  ASSERT_EQ(records.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pointers[i], &values[i]) << i;
    EXPECT_EQ(records[i].bytes[0], i + 1) << i;
    EXPECT_EQ(records[i].bytes[sizeof records[i].bytes - 1], 10 + i) << i;
  }
  EXPECT_EQ(pointers[3], nullptr);
  // A caller's copy is its own: changing it leaves the context's list as it was.
  records[0].bytes[0] = 99;
  std::vector<IPCAuxRecord_s> again;
  ctx_.GetAuxRecordList(&again);
  EXPECT_EQ(again[0].bytes[0], 1);
}

}  // namespace app_helpers_test
}  // namespace cloudtasks_test
