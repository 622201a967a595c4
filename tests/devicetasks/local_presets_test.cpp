// The presets the program keeps itself (through the context's preset requests
// with the local flag), the picture files under the data folder and the
// accessors of one device record, in a started context with its dev.db.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device_task_fixture.h"
#include "devicemodel/channel.h"
#include "devicetasks/local_preset_tasks.h"
#include "platform/fs.h"
#include "util/bounded_copy.h"

namespace {

using devtasks_test::DeviceTaskRig;
using devtasks_test::kLocal;

// Drives the locally kept presets through posted tasks, then the picture paths and the
// single-device accessors. A preset has up to three traces that have to agree: its entry in the
// device's list, its row in the stored table and a picture file named by its id. The helpers seed
// the list and the table, a request posts a task, and the tests take its Result before they look
// at the list or the files. The last two tests turn to locking: one takes the device-list lock
// from a second thread, the other reads while a device is removed.
constexpr int64_t kId = 77;
constexpr int32_t kChannel = 0;

// Returns a heap record that is zero apart from its id. It is meant to be handed straight to a
// list's add; nothing here deletes it afterwards.
IPCPRESET_s* Preset(int32_t id) {
  auto* p = new IPCPRESET_s{};
  p->PresetID = id;
  return p;
}

class local_presets_Tasks : public DeviceTaskRig {
 protected:
  // Call this before SeedPresets or Presets: both fetch the preset list of channel 0 from device
  // 77 and use the pointer without a null check.
  void AddCameraWithChannel() {
    AddDevice(kId, kLocal, 1);
    WithDevice(kId, kLocal, [](IPCDevice* d) {
      auto* c = new IPCChannel();
      c->SetChannelId(0);
      d->GetChannelList()->add(c);
    });
  }
  // The ids, orders and names of the channel's presets.
  std::vector<std::pair<int32_t, int32_t>> Presets() {
    // Each pair is (PresetID, IDOrder) in list position, so a wrong sequence and a wrong order
    // number both show up in one comparison.
    std::vector<std::pair<int32_t, int32_t>> out;
    WithDevice(kId, kLocal, [&](IPCDevice* d) {
      HvArrayList<IPCPRESET_s>* list = d->GetPresetList(kChannel);
      for (int32_t i = 0; i < list->count(); ++i) out.emplace_back(list->get(i)->PresetID, list->get(i)->IDOrder);
    });
    return out;
  }
  // The order is the position in ids, not the id: {1, 2, 4} gets the orders 0, 1, 2.
  void SeedPresets(std::vector<int32_t> ids) {
    WithDevice(kId, kLocal, [&](IPCDevice* d) {
      HvArrayList<IPCPRESET_s>* list = d->GetPresetList(kChannel);
      for (size_t i = 0; i < ids.size(); ++i) {
        IPCPRESET_s* p = Preset(ids[i]);
        p->IDOrder = static_cast<int32_t>(i);
        list->add(p);
      }
    });
    // The list is also written to the table, from a copy, so that a later read finds the seeded
    // rows. An ASSERT that fails here leaves only this helper; the calling test carries on.
    HvArrayList<IPCPRESET_s> copy;
    const IPCDeviceKey key{kId, kLocal, -1};
    ASSERT_EQ(0, ctx.CopyPresetList(&key, &copy, kChannel));
    ASSERT_EQ(0, ctx.SavePresetOrder(&copy, kId, kChannel));
  }
  std::string PicturePath(int32_t preset) {
    char path[512];
    // EXPECT is used because ASSERT can only return from a void function.
    EXPECT_EQ(0, ctx.GetPresetPicturePath(path, sizeof path, kId, kChannel, preset));
    return path;
  }
  std::string Prepared(const char* name) {
    const std::string path = data.Sub(name);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before its path is passed on.
    std::ofstream(path) << "jpeg";
    return path;
  }
  HVMESSAGE AddLocal(const std::string& picture, const char* name = "Gate") {
    int32_t task = 0;
    const IPCDeviceKey key{kId, kLocal, -1};
    // The final 1 asks for the locally kept presets. The 0 expected here only means that the task
    // was posted; whether the preset was added is in the returned message.
    EXPECT_EQ(0, ctx.DevAddPreset(&task, &key, kChannel, name, picture.c_str(), 0, nullptr, 0, 1));
    return Result(task);
  }
};

TEST_F(local_presets_Tasks, TheFreeIdIsTheSmallestUnused) {
  struct Case {
    // A gap is filled before the range grows: {1, 2, 4} gives 3 and {2, 3} gives 1. Ids end at 8,
    // so a full set gives -1.
    std::vector<int32_t> used;
    int32_t free_id;
  } cases[] = {{{}, 1}, {{1, 2, 4}, 3}, {{2, 3}, 1}, {{1, 2, 3, 4, 5, 6, 7}, 8}, {{1, 2, 3, 4, 5, 6, 7, 8}, -1}};
  for (const Case& c : cases) {
    HvArrayList<IPCPRESET_s> list;
    for (int32_t id : c.used) list.add(Preset(id));
    EXPECT_EQ(FindFreeLocalPresetId(&list), c.free_id);
  }
  EXPECT_EQ(FindFreeLocalPresetId(nullptr), -1);
}

TEST_F(local_presets_Tasks, AnAddTakesTheFreeIdAndMovesItsPictureAndSurvivesARead) {
  AddCameraWithChannel();
  SeedPresets({1, 2, 4});
  const std::string prepared = Prepared("prepared.jpg");
  const HVMESSAGE m = AddLocal(prepared);
  ASSERT_EQ(0, m.code);
  EXPECT_EQ(TextOf(m), Text(322));
  // The new preset takes the id 3 from the gap but goes to the back with order 3, after the orders
  // 0 to 2 that are already there.
  EXPECT_EQ(Presets().back(), std::make_pair(3, 3));
  // The prepared file is moved, not copied: its old path is gone and the path made from the new id
  // exists.
  EXPECT_FALSE(plat::fs_exists(prepared.c_str()));
  EXPECT_TRUE(plat::fs_exists(PicturePath(3).c_str()));
  // The table holds what the list holds: a read gives it back.
  WithDevice(kId, kLocal, [](IPCDevice* d) { d->GetPresetList(kChannel)->deleteAllItems(); });
  int32_t task = 0;
  const IPCDeviceKey key{kId, kLocal, -1};
  ASSERT_EQ(0, ctx.DevGetPreset(&task, &key, kChannel, 1));
  EXPECT_EQ(0, Result(task).code);
  // The read returns the presets by order rather than by id, so 4 with order 2 comes before 3 with
  // order 3.
  EXPECT_EQ(Presets(), (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 1}, {4, 2}, {3, 3}}));
  // A rename keeps the id, the order and the picture.
  ASSERT_EQ(0, ctx.DevModifyPreset(&task, &key, kChannel, 2, "Yard", 0, 1));
  const HVMESSAGE renamed = Result(task);
  EXPECT_EQ(0, renamed.code);
  EXPECT_EQ(TextOf(renamed), Text(325));
  std::string name;
  // Index 1 is a list position; it holds preset 2 because that preset has order 1.
  WithDevice(kId, kLocal, [&](IPCDevice* d) { name = d->GetPresetList(kChannel)->get(1)->PresetName; });
  EXPECT_EQ(name, "Yard");
}

TEST_F(local_presets_Tasks, TheNinthPresetIsRefusedAndItsPictureDeleted) {
  AddCameraWithChannel();
  SeedPresets({1, 2, 3, 4, 5, 6, 7, 8});
  const std::string prepared = Prepared("ninth.jpg");
  const HVMESSAGE m = AddLocal(prepared);
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);
  // Only the low 32 bits of extra are compared, read as a signed number: 4294902990 there becomes
  // -64306.
  EXPECT_EQ(-64306, static_cast<int32_t>(m.extra & 0xFFFFFFFF));
  // A refused add consumes the prepared picture as well, so a caller cannot retry with the same
  // file.
  EXPECT_FALSE(plat::fs_exists(prepared.c_str()));
  EXPECT_EQ(Presets().size(), 8u);
}

TEST_F(local_presets_Tasks, RemovingTwoAndNineLeavesOneAndThreeInOrder) {
  AddCameraWithChannel();
  SeedPresets({1, 2, 3});
  // An output stream does not create folders, so without this the pictures below would silently
  // not be written.
  mkdir(data.Sub("preset").c_str(), 0755);
  for (int32_t id : {1, 2, 3}) std::ofstream(PicturePath(id)) << "jpeg";
  // Id 9 is not in the list; it is passed over and the request still succeeds.
  const int32_t ids[] = {2, 9};
  int32_t task = 0;
  const IPCDeviceKey key{kId, kLocal, -1};
  ASSERT_EQ(0, ctx.DeviceRemovePreset(&task, &key, kChannel, ids, 2, 1));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(TextOf(m), Text(328));
  // The orders are closed up after the removal: preset 3 moves from order 2 to order 1 and keeps
  // its id, and with it its picture path.
  EXPECT_EQ(Presets(), (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {3, 1}}));
  EXPECT_FALSE(plat::fs_exists(PicturePath(2).c_str()));
  EXPECT_TRUE(plat::fs_exists(PicturePath(3).c_str()));
  // Bad input and an unknown device: nothing posted.
  const IPCDeviceKey unknown{999, kLocal, -1};
  std::vector<int32_t> many(301, 1);
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DeviceRemovePreset(&task, &unknown, kChannel, ids, 2, 1));
  // Too many ids, here 301, and a name of 33 characters are refused by the call itself, without a
  // task.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceRemovePreset(&task, &key, kChannel, many.data(), 301, 1));
  EXPECT_EQ(HV_RESULT_FAILED,
            ctx.DevAddPreset(&task, &key, kChannel, std::string(33, 'n').c_str(), "", 0, nullptr, 0, 1));
}

TEST_F(local_presets_Tasks, PictureNamesStayInTheirFolderAndRefuseAShortBuffer) {
  char path[512];
  // The size comes before the buffer in this call, unlike in GetCoverPicture. It also creates the
  // cover folder, which the files written below depend on.
  ASSERT_EQ(0, ctx.GetCoverTempPicturePath(12, 3, sizeof path, path));
  const std::string expected = data.Sub("cover") + "/12_3.temp";
  EXPECT_EQ(path, expected);
  EXPECT_TRUE(plat::fs_exists(data.Sub("cover").c_str()));
  char shorter[512];
  // The size must include the terminating zero: the bare text length is one byte short and leaves
  // an empty string, while one byte more succeeds.
  EXPECT_EQ(-1, ctx.MakeDevicePicturePath(12, 3, expected.size(), shorter, "cover", "temp"));
  EXPECT_STREQ(shorter, "");
  EXPECT_EQ(0, ctx.MakeDevicePicturePath(12, 3, expected.size() + 1, shorter, "cover", "temp"));
  // A cover is looked up with channels below -1 as -1.
  std::ofstream(data.Sub("cover") + "/12_-1.jpg") << "jpeg";
  EXPECT_EQ(0, ctx.GetCoverPicture(path, sizeof path, 12, -5));
  EXPECT_EQ(std::string(path), data.Sub("cover") + "/12_-1.jpg");
  // A missing cover gives -1 and empties the path, whereas a negative device id or a null buffer
  // gives -4.
  EXPECT_EQ(-1, ctx.GetCoverPicture(path, sizeof path, 12, 4));
  EXPECT_STREQ(path, "");
  EXPECT_EQ(-4, ctx.GetCoverPicture(path, sizeof path, -2, 0));
  EXPECT_EQ(-4, ctx.GetCoverPicture(nullptr, 0, 12, 0));
  // Clearing the covers keeps their sub-folders.
  ASSERT_EQ(0, mkdir(data.Sub("cover/keep").c_str(), 0755));
  ASSERT_EQ(0, ctx.ClearCoverPictures());
  EXPECT_FALSE(plat::fs_exists((data.Sub("cover") + "/12_-1.jpg").c_str()));
  EXPECT_TRUE(plat::fs_exists(data.Sub("cover/keep").c_str()));
  // Snapshots go to the preset folder.
  ASSERT_EQ(0, ctx.MakeSnapshotPath(0, path, sizeof path));
  // Searching backwards from position 0 can only match at the start, so this checks that the path
  // begins with the preset folder.
  EXPECT_EQ(std::string(path).rfind(data.Sub("preset") + "/", 0), 0u);
}

TEST_F(local_presets_Tasks, AccessorsCopyAndLeaveTheLockFree) {
  AddCameraWithChannel();
  WithDevice(kId, kLocal, [](IPCDevice* d) { d->SetCloudDeviceId("cloud-77"); });
  const IPCDeviceKey key{kId, kLocal, -1};
  const IPCDeviceKey unknown{kId, 0, -1};  // the same id in another list kind
  // A start value that is no expected answer shows that the call really wrote the type.
  int32_t type = -9;
  EXPECT_EQ(0, ctx.GetDeviceType(&key, &type));
  EXPECT_EQ(DEVICE_TYPE_CAMERA, type);
  EXPECT_EQ(1, ctx.IsDeviceKnown(&key));
  EXPECT_EQ(1, ctx.IsDeviceOnlineInList(&key));
  char cloud_id[16];
  EXPECT_EQ(0, ctx.GetCloudDeviceIdByKey(cloud_id, sizeof cloud_id, kId, kLocal));
  EXPECT_STREQ(cloud_id, "cloud-77");
  // "cloud-77" needs nine bytes with its terminator, so a buffer of five is refused.
  EXPECT_EQ(-1, ctx.GetCloudDeviceIdByKey(cloud_id, 5, kId, kLocal));
  IPCDevice copy;
  EXPECT_EQ(0, ctx.CopyDevice(&key, &copy));
  EXPECT_EQ(copy.GetDeviceId(), kId);
  HvArrayList<IPCPRESET_s> presets;
  presets.add(Preset(5));
  EXPECT_EQ(0, ctx.CopyPresetList(&key, &presets, kChannel));
  EXPECT_EQ(presets.count(), 1);  // appended to, never cleared
  // The new accessors on the known device.
  PtzPlan plan{};
  plan.action_id = 42;
  WithDevice(kId, kLocal, [&](IPCDevice* d) {
    d->GetPtzPlanList()->addCopy(plan);
    d->GetDeviceModuleSpec()->playback = 5;
    str_copy_field(d->GetDeviceModuleSpec()->playback_version, "1.5");
    str_copy_field(d->GetDeviceModuleSpec()->ssl_cer_version, "V2");
    d->GetDeviceModuleSpec()->media_encrypt = 1;
    d->SetMediaEncryptSwitch(1);
  });
  HvArrayList<PtzPlan> plans;
  plans.addCopy(plan);
  EXPECT_EQ(0, ctx.CopyPtzPlanList(&key, &plans));
  ASSERT_EQ(2, plans.count());  // appended to
  // Index 0 is the entry the caller put in; index 1 is the one copied from the device.
  EXPECT_EQ(42, plans.get(1)->action_id);
  int32_t modes = 0;
  EXPECT_EQ(0, ctx.GetPlaybackModes(&key, &modes));
  EXPECT_EQ(5, modes);
  EXPECT_EQ(1, ctx.IsPlaybackVersion1(&key));
  EXPECT_EQ(1, ctx.IsMediaEncryptOn(&key));
  // Letter case is ignored, so "v2" equals the stored "V2". The earlier "v1" gives -1, so the sign
  // describes the argument against the device's version.
  EXPECT_EQ(0, ctx.CompareSslCerVersion(&key, "v2"));
  EXPECT_EQ(-1, ctx.CompareSslCerVersion(&key, "v1"));
  CpeInfo cpe{};
  HvArrayList<ClientConnection> clients;
  HvArrayList<HvWPlan_s> channel_plans;
  GreeterSettings greeter{};
  // The calls run while this table is built, and the loop below only compares. Yes-or-no questions
  // answer 0 for an unknown device and the others HV_RESULT_NO_DEVICE. CompareSslCerVersion also
  // answers 0, the same as for equal versions, so its result alone does not show that the device
  // exists.
  struct Unknown {
    const char* what;
    int result;
    int expected;
  } unknowns[] = {
      {"type", ctx.GetDeviceType(&unknown, &type), HV_RESULT_NO_DEVICE},
      {"known", ctx.IsDeviceKnown(&unknown), 0},
      {"online", ctx.IsDeviceOnlineInList(&unknown), 0},
      {"cloud id", ctx.GetCloudDeviceIdByKey(cloud_id, sizeof cloud_id, kId, 0), HV_RESULT_NO_DEVICE},
      {"copy", ctx.CopyDevice(&unknown, &copy), HV_RESULT_NO_DEVICE},
      {"presets", ctx.CopyPresetList(&unknown, &presets, kChannel), HV_RESULT_NO_DEVICE},
      {"cpe", ctx.GetCpeInfo(&unknown, &cpe), HV_RESULT_NO_DEVICE},
      {"clients", ctx.CopyClientConnectionInfoList(&unknown, &clients), HV_RESULT_NO_DEVICE},
      {"ptz plans", ctx.CopyPtzPlanList(&unknown, &plans), HV_RESULT_NO_DEVICE},
      {"channel plans", ctx.CopyChannelPlanList(&unknown, &channel_plans, kChannel), HV_RESULT_NO_DEVICE},
      {"channel plan count", ctx.GetChannelPlanCount(&unknown, kChannel), HV_RESULT_NO_DEVICE},
      {"greeter", ctx.GetGreeterConfig(&unknown, &greeter), HV_RESULT_NO_DEVICE},
      {"record plan mode", ctx.GetRecordPlanMode(&unknown), HV_RESULT_NO_DEVICE},
      {"playback modes", ctx.GetPlaybackModes(&unknown, &type), HV_RESULT_NO_DEVICE},
      {"preview modes", ctx.GetPreviewModes(&unknown, &type), HV_RESULT_NO_DEVICE},
      {"media encrypt", ctx.IsMediaEncryptOn(&unknown), 0},
      {"push or download", ctx.HasPushOrDownloadCapability(&unknown), 0},
      {"playback 1", ctx.IsPlaybackVersion1(&unknown), 0},
      {"streaming", ctx.HasStreamingVersion(&unknown, "1.0"), 0},
      {"ssl", ctx.CompareSslCerVersion(&unknown, "1.0"), 0},
      {"missing list", ctx.CopyPtzPlanList(&key, nullptr), HV_RESULT_FAILED},
  };
  for (const Unknown& u : unknowns) EXPECT_EQ(u.result, u.expected) << u.what;
  // Another thread takes the device-list lock at once: no path left it held.
  std::thread other([this] {
    // The lock is taken on a second thread because a recursive lock would let its own holder in
    // again. Had a path kept it, the join would hang rather than an expectation fail.
    IPCDeviceListContext* list = ctx.GetDeviceListContext();
    list->Lock();
    list->Unlock();
  });
  other.join();
}

// Accessors on one thread while another removes devices and adds them back:
// every answer is a copy taken under the lock (run under TSan and ASan).
TEST_F(local_presets_Tasks, AccessorsRaceARemoval) {
  for (int round = 0; round < 20; ++round) {
    // Each round uses a new id, 900 to 919, so no round depends on what an earlier one removed.
    const int64_t id = 900 + round;
    AddDevice(id, kLocal, 1);
    const IPCDeviceKey key{id, kLocal, -1};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
      IPCDevice copy;
      HvArrayList<PtzPlan> plans;
      CpeInfo cpe{};
      char cloud_id[64];
      while (!stop.load()) {
        // The results are ignored because the device may vanish between any two calls, which makes
        // both success and HV_RESULT_NO_DEVICE valid here.
        ctx.CopyDevice(&key, &copy);
        ctx.CopyPtzPlanList(&key, &plans);
        ctx.GetCpeInfo(&key, &cpe);
        ctx.GetCloudDeviceIdByKey(cloud_id, sizeof cloud_id, id, kLocal);
        ctx.IsMediaEncryptOn(&key);
      }
    });
    // Removal takes two steps: the state -1 marks the device, then the purge drops marked devices
    // from the list.
    WithDevice(id, kLocal, [](IPCDevice* d) { d->SetListState(-1, kLocal); });
    ctx.GetDeviceListContext()->PurgeRemovedDevices();
    // The flag is set only after the purge, so the reader can overlap the whole removal. The join
    // must come before the round ends, since the reader uses stop, key and id by reference.
    stop.store(true);
    reader.join();
    EXPECT_EQ(0, ctx.IsDeviceKnown(&key));
  }
}

}  // namespace
