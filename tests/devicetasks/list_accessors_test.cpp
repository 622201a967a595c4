// The context's accessors of the recorder's channel-management lists and the
// firmware check word, its forwards to the group trees, and its list-wide
// questions (storage words, default preview target, cloud-storage lists), in a
// started context with its dev.db.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "device_task_fixture.h"
#include "devicemodel/device_groups.h"
#include "devicemodel/group_tree.h"
#include "cloudtasks/csclientaa.h"
#include "devicemodel/channel.h"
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
  const IPCDeviceKey key{kRecorder, kLocal, -1};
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

  const IPCDeviceKey unknown{kRecorder, 0, -1};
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

// ---------------------------------------------------------------- list-wide questions

constexpr int32_t kCloudKind = 0;

class list_queries : public DeviceTaskRig {
 protected:
  // A record in the list kind with the storage words and, for the cloud list,
  // a cloud id and the video-share capability; channels: the enabled flags
  // of channels 0, 1, ... (a recorder when any are given).
  void Add(int64_t id, int32_t kind, int32_t state, int32_t sd_word, int32_t disk_word,
           std::initializer_list<int> channels = {}, bool video_share = true) {
    AddDevice(id, kind, state, channels.size() > 0 ? DEVICE_TYPE_RECORDER : DEVICE_TYPE_CAMERA);
    WithDevice(id, kind, [&](IPCDevice* d) {
      d->SetSdFormatStatus(sd_word);
      d->SetDiskCount(disk_word);
      d->SetCloudDeviceId(CloudId(id).c_str());
      d->GetModuleSpec(-1)->video_share = video_share ? 1 : 0;
      if (channels.size() == 0) return;
      d->GetModuleSpec(-1)->max_channels = static_cast<int32_t>(channels.size());
      d->EnsureChannels();
      int32_t c = 0;
      for (int enabled : channels) d->GetChannelList()->FindById(c++)->SetEnabled(enabled);
    });
  }
  static std::string CloudId(int64_t id) { return "cloud-" + std::to_string(id); }
  static std::set<int64_t> Ids(IPCDEVICELIST* list) {
    std::set<int64_t> out;
    for (int32_t i = 0; i < list->count(); ++i) out.insert(list->get(i)->GetDeviceId());
    return out;
  }
  // The default group of the cloud tree with one leaf per (cloud id, channel).
  void DefaultGroup(const std::vector<std::pair<int64_t, int32_t>>& leaves) {
    IPCDeviceListContext* list = ctx.GetDeviceListContext();
    list->LockGroups();
    IPCGroupTreeNode* root = list->GetGroupTree(0);
    IPCGroupTreeNode* group = root->FindGroup(kDefaultGroupId, 0);
    if (group == nullptr) {
      group = group_node_make(kDefaultGroupId, "Default");
      root->AddChild(group);
    }
    group->ClearChildren();
    for (const auto& leaf : leaves) group->AddChild(group_leaf_make(CloudId(leaf.first).c_str(), leaf.second));
    list->UnlockGroups();
  }
  void Remove(int64_t id, int32_t kind) {
    WithDevice(id, kind, [&](IPCDevice* d) { d->SetListState(-1, kind); });
    ctx.GetDeviceListContext()->PurgeRemovedDevices();
  }
  // (device id, channel, state) of each entry.
  static std::set<std::tuple<int64_t, int32_t, int32_t>> Entries(const HvArrayList<IPCCloudStorageEntry_s>& list) {
    std::set<std::tuple<int64_t, int32_t, int32_t>> out;
    for (int32_t i = 0; i < list.count(); ++i) {
      const IPCCloudStorageEntry_s* e = list.get(i);
      EXPECT_EQ(CloudId(e->device_id), e->deviceId);
      out.insert(std::make_tuple(e->device_id, e->channel, e->state));
    }
    return out;
  }
};

// Only positive-id devices online in the asked list kind are compared; the
// flag chooses the second word; the caller's list holds exactly the matches.
TEST_F(list_queries, StorageWordCopiesTakeOnlineMatchesOfTheListKind) {
  Add(11, kLocal, 1, 1, 0);
  Add(12, kLocal, 0, 1, 0);      // offline
  Add(0, kLocal, 1, 1, 0);       // no positive id
  Add(13, kCloudKind, 1, 1, 0);  // another list kind
  Add(14, kLocal, 1, 2, 1);
  struct Case {
    int32_t value;
    int32_t second;
    std::set<int64_t> ids;
  } const cases[] = {{1, 0, {11}}, {1, 1, {14}}, {2, 0, {14}}, {7, 0, {}}, {0, 1, {11}}};
  for (const Case& c : cases) {
    IPCDEVICELIST out;
    out.add(new IPCDevice());  // a stale entry the copy replaces
    EXPECT_EQ(static_cast<int32_t>(c.ids.size()), ctx.CopyDevicesWithStorageValue(&out, kLocal, c.value, c.second))
        << c.value << "/" << c.second;
    EXPECT_EQ(c.ids, Ids(&out)) << c.value << "/" << c.second;
  }
  EXPECT_EQ(HV_RESULT_FAILED, ctx.CopyDevicesWithStorageValue(nullptr, kLocal, 1, 0));
  EXPECT_EQ(1, ctx.HasDeviceWithStorageValue1(kLocal));
  EXPECT_EQ(1, ctx.HasDeviceWithStorageValue1(kCloudKind));
  EXPECT_EQ(0, ctx.HasDeviceWithStorageValue1(2));
  WithDevice(11, kLocal, [](IPCDevice* d) { d->SetSdFormatStatus(0); });
  EXPECT_EQ(0, ctx.HasDeviceWithStorageValue1(kLocal));  // 12 is offline, 0 has no id
}

// The cloud list starts from the default group's first device (its smallest
// enabled channel); without one, and for the local list, the first preview
// entry; -1 when there is none.
TEST_F(list_queries, TheDefaultPreviewTargetComesFromTheDefaultGroupElseThePreviewList) {
  IPCDeviceForPreview target{};
  EXPECT_EQ(HV_RESULT_FAILED, ctx.GetDefaultPreviewTarget(kCloudKind, &target));
  EXPECT_EQ(HV_RESULT_FAILED, ctx.GetDefaultPreviewTarget(kLocal, &target));

  Add(21, kCloudKind, 1, 0, 0, {0, 0, 1, 1});  // a recorder whose channels 2 and 3 are enabled
  Add(22, kCloudKind, 1, 0, 0);                // a single camera
  Add(23, kCloudKind, 1, 0, 0, {0, 0});        // a recorder without an enabled channel
  struct Case {
    const char* what;
    std::vector<std::pair<int64_t, int32_t>> leaves;
    int result;
    IPCDeviceForPreview expected;
  } const cases[] = {
      {"recorder first", {{21, 3}, {22, 0}}, 0, {21, 2, DEVICE_TYPE_RECORDER}},
      {"camera first", {{22, 0}, {21, 2}}, 0, {22, -1, DEVICE_TYPE_CAMERA}},
      {"no enabled channel, empty preview list", {{23, 0}, {22, 0}}, HV_RESULT_FAILED, {}},
      {"unknown device first", {{99, 0}}, HV_RESULT_FAILED, {}},
  };
  for (const Case& c : cases) {
    DefaultGroup(c.leaves);
    target = IPCDeviceForPreview{-5, -5, -5};
    ASSERT_EQ(c.result, ctx.GetDefaultPreviewTarget(kCloudKind, &target)) << c.what;
    if (c.result != 0) continue;
    EXPECT_EQ(c.expected.device_id, target.device_id) << c.what;
    EXPECT_EQ(c.expected.channel_id, target.channel_id) << c.what;
    EXPECT_EQ(c.expected.device_type, target.device_type) << c.what;
  }
  // The cloud preview list answers when the group's first device cannot.
  DefaultGroup({{22, 0}});
  ctx.GetDeviceListContext()->RefreshPreviewList();
  DefaultGroup({{23, 0}});
  ASSERT_EQ(0, ctx.GetDefaultPreviewTarget(kCloudKind, &target));
  EXPECT_EQ(22, target.device_id);
  EXPECT_EQ(-1, target.channel_id);

  Add(31, kLocal, 1, 0, 0);
  ctx.GetDeviceListContext()->RefreshLocalPreviewList();
  ASSERT_EQ(0, ctx.GetDefaultPreviewTarget(kLocal, &target));
  EXPECT_EQ(31, target.device_id);
  EXPECT_EQ(-1, target.channel_id);
  EXPECT_EQ(HV_RESULT_FAILED, ctx.GetDefaultPreviewTarget(2, &target));
  EXPECT_EQ(HV_RESULT_FAILED, ctx.GetDefaultPreviewTarget(kLocal, nullptr));
}

// Entries without an active service (none known, or state 0, 3, 5) go to the
// first list, active ones (1, 2) to the second; both walks agree; a device
// without video share or outside the cloud list has no entry.
TEST_F(list_queries, CloudStorageListsSplitByTheKnownServiceState) {
  ASSERT_EQ(0, ctx.SetupCloudServiceContext());
  Add(41, kCloudKind, 1, 0, 0);                      // active
  Add(42, kCloudKind, 0, 0, 0);                      // nothing known (offline members count too)
  Add(43, kCloudKind, 1, 0, 0, {1, 1, 0, 1, 1, 1});  // channels: expired, paused, not valid, unused, unpaid, probation
  Add(44, kCloudKind, 1, 0, 0, {}, false);           // no video share
  Add(45, kLocal, 1, 0, 0);                          // local list
  auto store = ctx.GetCloudServiceContext();
  ASSERT_NE(nullptr, store);
  auto set = [&](int64_t id, int32_t channel, int32_t state, int32_t valid) {
    HvWCloudServiceInfo_s info;
    info.state = state;
    ASSERT_EQ(0, store->SetServiceInfo(CloudId(id).c_str(), channel, &info, 0, 0, valid, CS_SERVICE_KIND_STORAGE));
  };
  set(41, 0, kServiceUsing, 1);
  set(43, 0, kServiceExpired, 1);
  set(43, 1, kServicePaused, 1);
  set(43, 2, kServiceUsing, 0);
  set(43, 3, kServiceUnused, 1);
  set(43, 4, kServiceUnpaid, 1);
  set(43, 5, kServiceUnprobation, 1);
  set(45, 0, kServiceUsing, 1);
  using Entry = std::tuple<int64_t, int32_t, int32_t>;
  // Only states 0, 3 and 5 and an unknown state go to the first list.
  const std::set<Entry> without = {Entry{42, 0, -1}, Entry{43, 0, kServiceExpired}, Entry{43, 2, -1},
                                   Entry{43, 4, kServiceUnpaid}, Entry{43, 5, kServiceUnprobation}};
  const std::set<Entry> with = {Entry{41, 0, kServiceUsing}, Entry{43, 1, kServicePaused},
                                Entry{43, 3, kServiceUnused}};
  for (int locked : {0, 1}) {
    HvArrayList<IPCCloudStorageEntry_s> first;
    HvArrayList<IPCCloudStorageEntry_s> second;
    ASSERT_EQ(0,
              locked ? ctx.BuildCloudStorageListsLocked(&first, &second) : ctx.BuildCloudStorageLists(&first, &second));
    EXPECT_EQ(without, Entries(first)) << locked;
    EXPECT_EQ(with, Entries(second)) << locked;
    // Either list may be missing: the other is filled the same.
    HvArrayList<IPCCloudStorageEntry_s> only;
    ASSERT_EQ(0,
              locked ? ctx.BuildCloudStorageListsLocked(nullptr, &only) : ctx.BuildCloudStorageLists(&only, nullptr));
    EXPECT_EQ(locked ? with : without, Entries(only)) << locked;
  }
  // Neither walk left a lock held.
  std::thread other([&] {
    ctx.GetDeviceListContext()->Lock();
    ctx.GetDeviceListContext()->Unlock();
    store->Lock();
    store->Unlock();
  });
  other.join();
}

// The walks on one thread while another removes the devices they copy: every
// answer is taken under the device-list lock (run under TSan and ASan).
TEST_F(list_queries, TheWalksRaceARemoval) {
  ASSERT_EQ(0, ctx.SetupCloudServiceContext());
  for (int round = 0; round < 20; ++round) {
    const int64_t camera = 900 + round;
    const int64_t recorder = 950 + round;
    Add(camera, kCloudKind, 1, 1, 1);
    Add(recorder, kCloudKind, 1, 1, 1, {1, 1});
    DefaultGroup({{recorder, 1}, {camera, 0}});
    std::atomic<bool> stop{false};
    std::thread reader([&] {
      IPCDEVICELIST copies;
      IPCDeviceForPreview target{};
      while (!stop.load()) {
        HvArrayList<IPCCloudStorageEntry_s> first;
        HvArrayList<IPCCloudStorageEntry_s> second;
        ctx.CopyDevicesWithStorageValue(&copies, kCloudKind, 1, round % 2);
        ctx.HasDeviceWithStorageValue1(kCloudKind);
        ctx.GetDefaultPreviewTarget(kCloudKind, &target);
        ctx.BuildCloudStorageLists(&first, &second);
        ctx.BuildCloudStorageListsLocked(&first, &second);
      }
    });
    Remove(recorder, kCloudKind);
    Remove(camera, kCloudKind);
    stop.store(true);
    reader.join();
    EXPECT_EQ(0, ctx.HasDeviceWithStorageValue1(kCloudKind));
  }
}

}  // namespace
