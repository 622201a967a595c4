// The context's accessors of the recorder's channel-management lists and the
// firmware check word, and its forwards to the group trees, in a started
// context with its dev.db.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "device_task_fixture.h"
#include "devicemodel/device_groups.h"
#include "devicemodel/group_tree.h"
#include "devicemodel/recorder_channel_records.h"
#include "util/bounded_copy.h"
#include "util/msgq.h"

namespace {

using devtasks_test::DeviceTaskRig;
using devtasks_test::kLocal;

constexpr int64_t kRecorder = 31;

using list_accessors = DeviceTaskRig;

TEST_F(list_accessors, ChannelManagementCopiesCarryTheirMacTextAndAppend) {
  AddDevice(kRecorder, kLocal, 1);
  WithDevice(kRecorder, kLocal, [](IPCDevice* d) {
    HvWChmAddedDevice_s added{};
    added.id = 4;
    added.mac = 0x001122AABBCCLL;
    str_copy_field(added.mac_text, "stale");
    str_copy_field(added.ip, "10.0.0.4");
    d->GetChmAddedList()->addCopy(added);
    HvWChmProbeDevice_s probed{};
    probed.mac = 0x0A0B0C0D0E0FLL;
    str_copy_field(probed.ip, "10.0.0.9");
    d->GetChmProbeList()->addCopy(probed);
    d->GetFirmwareCheckInfo()->fw_update_type = 3;
  });
  const IpcDeviceKey key{kRecorder, kLocal, -1};
  HvArrayList<HvWChmAddedDevice_s> added;
  added.addCopy(HvWChmAddedDevice_s{});
  ASSERT_EQ(0, ctx.CopyChmAddedList(&key, &added));
  ASSERT_EQ(2, added.count());  // appended to, never cleared
  EXPECT_EQ(4, added.get(1)->id);
  EXPECT_STREQ("10.0.0.4", added.get(1)->ip);
  EXPECT_STREQ("00-11-22-AA-BB-CC", added.get(1)->mac_text);
  HvArrayList<HvWChmProbeDevice_s> probed;
  ASSERT_EQ(0, ctx.CopyChmProbeList(&key, &probed));
  ASSERT_EQ(1, probed.count());
  EXPECT_STREQ("0A-0B-0C-0D-0E-0F", probed.get(0)->mac_text);
  EXPECT_EQ(3, ctx.GetFirmwareCheckFlags(&key));
  // The device's own entries keep what they held: the caller has copies.
  WithDevice(kRecorder, kLocal, [](IPCDevice* d) { EXPECT_STREQ("stale", d->GetChmAddedList()->get(0)->mac_text); });

  const IpcDeviceKey unknown{kRecorder, 0, -1};
  struct Case {
    const char* what;
    int result;
    int expected;
  } cases[] = {
      {"added, unknown", ctx.CopyChmAddedList(&unknown, &added), HV_RESULT_NO_DEVICE},
      {"probed, unknown", ctx.CopyChmProbeList(&unknown, &probed), HV_RESULT_NO_DEVICE},
      {"added, no list", ctx.CopyChmAddedList(&key, nullptr), HV_RESULT_FAILED},
      {"probed, no list", ctx.CopyChmProbeList(&key, nullptr), HV_RESULT_FAILED},
      {"firmware flags, unknown", ctx.GetFirmwareCheckFlags(&unknown), 0},
      {"firmware flags, no key", ctx.GetFirmwareCheckFlags(nullptr), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.result) << c.what;
  EXPECT_EQ(2, added.count());
  // No path left the device-list lock held.
  std::thread other([this] {
    ctx.GetDeviceListContext()->Lock();
    ctx.GetDeviceListContext()->Unlock();
  });
  other.join();
}

TEST_F(list_accessors, GroupTreeForwardsAnswerUnderTheirLockAndBroadcastWhenEmpty) {
  msgq* out = ctx.GetAppOutQueue(0);
  // The local tree starts empty: the caller hears of it.
  while (msgq_fetch_by_code(9, nullptr, 1, out) == 0) {
  }
  EXPECT_EQ(0, ctx.BroadcastIfGroupTreeEmpty(1));
  EXPECT_EQ(0, msgq_fetch_by_code(9, nullptr, 1, out));
  EXPECT_EQ(0, ctx.HasGroupNode(1, "G1"));

  IPCGroupTreeNode* root = ctx.GetGroupTree(1);
  ASSERT_NE(nullptr, root);
  ctx.GetDeviceListContext()->LockGroups();
  root->AddChild(group_node_make("G1", "Front"));
  ctx.GetDeviceListContext()->UnlockGroups();
  EXPECT_EQ(1, ctx.HasGroupNode(1, "G1"));
  EXPECT_EQ(0, ctx.HasGroupNode(0, "G1"));  // the other tree
  EXPECT_EQ(0, ctx.HasGroupNode(1, nullptr));
  EXPECT_EQ(0, ctx.BroadcastIfGroupTreeEmpty(1));
  EXPECT_EQ(-3, msgq_fetch_by_code(9, nullptr, 1, out));

  // A rename through the context reaches the live tree and dev.db: a reload
  // of the local tree from the store finds the new name.
  EXPECT_EQ(0, ctx.SaveGroupTree(root, 1));
  EXPECT_EQ(0, ctx.RenameGroup("G1", "Back", 1));
  IPCGroupTreeNode* reloaded = IPCGroupTreeNode::CreateRoot();
  ASSERT_EQ(0, ctx.LoadGroupTree(reloaded, 1));
  const IPCGroupTreeNode* g = reloaded->FindGroup("G1", 0);
  ASSERT_NE(nullptr, g);
  EXPECT_STREQ("Back", g->GetGroupInfo()->GroupName);
  delete reloaded;

  EXPECT_EQ(HV_RESULT_FAILED, ctx.RenameGroup(nullptr, "x", 1));
  EXPECT_EQ(HV_RESULT_FAILED, ctx.SaveGroupTree(nullptr, 1));
  EXPECT_EQ(HV_RESULT_FAILED, ctx.MoveGroupNode(nullptr, "G1", "G2", 0, 1));
  ASSERT_NE(nullptr, ctx.GetVmsDeviceTotal());
}

}  // namespace
