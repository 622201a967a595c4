// Removing a pan-tilt channel's presets and tours on the device through the
// context's requests, against the device stand-in: what is sent, and what the
// model, the preset pictures, the stored order and the pan-tilt plans keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicemodel/channel.h"
#include "devicetasks/device_preset_tasks.h"
#include "platform/fs.h"
#include "util/file_util.h"

namespace devtasks_test {
namespace {

constexpr int64_t kPtzCamera = 61;
constexpr int32_t kPtzChannel = 0;
constexpr int32_t kActionTour = 3;
constexpr int32_t kActionPreset = 4;

class device_presets_Tasks : public DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    if (HasFatalFailure()) return;
    device.SetRequireLogin(false);
    AddDevice(kPtzCamera, kLocal, 1);
    WithDevice(kPtzCamera, kLocal, [](IPCDevice* d) {
      auto* c = new IPCChannel();
      c->SetChannelId(kPtzChannel);
      d->GetChannelList()->add(c);
    });
  }

  // Presets 1, 3, 5 with pictures and their stored order; plans calling
  // presets 3 and 5 and a tour plan of id 3.
  void SeedPresets() {
    WithDevice(kPtzCamera, kLocal, [](IPCDevice* d) {
      HvArrayList<IPCPRESET_s>* list = d->GetPresetList(kPtzChannel);
      const int32_t ids[] = {1, 3, 5};
      for (int32_t i = 0; i < 3; ++i) {
        auto* p = new IPCPRESET_s{};
        p->PresetID = ids[i];
        p->IDOrder = i;
        list->add(p);
      }
      const PtzPlan plans[] = {
          {1, 0, 60, kActionPreset, 3, 0}, {1, 60, 120, kActionPreset, 5, 1}, {2, 0, 60, kActionTour, 3, 0}};
      for (const PtzPlan& plan : plans) d->GetPtzPlans()->addCopy(plan);
    });
    HvArrayList<IPCPRESET_s> copy;
    ASSERT_EQ(0, ctx.CopyPresetList(&key, &copy, kPtzChannel));
    ASSERT_EQ(0, ctx.SavePresetOrder(&copy, kPtzCamera, kPtzChannel));
    const std::string first = PicturePath(1);
    ASSERT_EQ(0, mkdir_p(first.substr(0, first.rfind('/')).c_str()));
    for (int32_t id : {1, 3, 5}) std::ofstream(PicturePath(id)) << "jpeg";
    for (int32_t id : {1, 3, 5}) ASSERT_TRUE(plat::fs_exists(PicturePath(id).c_str())) << id;
  }
  std::string PicturePath(int32_t preset) {
    char path[512] = {};
    EXPECT_EQ(0, ctx.GetPresetPicturePath(path, sizeof path, kPtzCamera, kPtzChannel, preset));
    return path;
  }
  std::vector<int32_t> PresetIds() {
    std::vector<int32_t> out;
    WithDevice(kPtzCamera, kLocal, [&](IPCDevice* d) {
      HvArrayList<IPCPRESET_s>* list = d->GetPresetList(kPtzChannel);
      for (int32_t i = 0; i < list->count(); ++i) out.push_back(list->get(i)->PresetID);
    });
    return out;
  }
  std::vector<int32_t> StoredIds() {
    HvArrayList<IPCPRESET_s> stored;
    EXPECT_EQ(0, ctx.GetDeviceDatabase()->LoadPresetOrder(&stored, kPtzCamera, kPtzChannel));
    std::vector<int32_t> out;
    for (int32_t i = 0; i < stored.count(); ++i) out.push_back(stored.get(i)->PresetID);
    return out;
  }
  // Each plan as action type * 100 + action id, in order.
  std::vector<int32_t> Plans() {
    std::vector<int32_t> out;
    WithDevice(kPtzCamera, kLocal, [&](IPCDevice* d) {
      for (int32_t i = 0; i < d->GetPtzPlans()->count(); ++i) {
        const PtzPlan* p = d->GetPtzPlans()->get(i);
        out.push_back(p->action_type * 100 + p->action_id);
      }
    });
    return out;
  }
  void SeedTours(std::vector<int32_t> ids) {
    WithDevice(kPtzCamera, kLocal, [&](IPCDevice* d) {
      for (int32_t id : ids) {
        IPCTOUR_s tour{};
        tour.id = id;
        d->GetTourList(kPtzChannel)->addCopy(tour);
      }
    });
  }
  std::vector<int32_t> TourIds() {
    std::vector<int32_t> out;
    WithDevice(kPtzCamera, kLocal, [&](IPCDevice* d) {
      HvArrayList<IPCTOUR_s>* list = d->GetTourList(kPtzChannel);
      for (int32_t i = 0; i < list->count(); ++i) out.push_back(list->get(i)->id);
    });
    return out;
  }

  const IpcDeviceKey key{kPtzCamera, kLocal, -1};
};

TEST_F(device_presets_Tasks, RemovingPresetsKeepsTheRestWithTheirPicturesOrderAndPlans) {
  struct Case {
    const char* name;
    std::vector<int32_t> ids;
    int reply;  // the device's code
    bool removed;
    std::vector<int32_t> presets;
    std::vector<int32_t> plans;
  };
  const Case cases[] = {
      {"3 and 9 of 1, 3, 5", {3, 9}, 0, true, {1, 5}, {405, 303}},
      {"an id the list lacks", {7}, 0, true, {1, 3, 5}, {403, 405, 303}},
      {"the device no longer has them", {3}, kDeviceRemoveGone, true, {1, 5}, {405, 303}},
      {"the device refuses", {3}, standin::kDeviceSystemError, false, {1, 3, 5}, {403, 405, 303}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithDevice(kPtzCamera, kLocal, [](IPCDevice* d) {
      d->GetPresetList(kPtzChannel)->deleteAllItems();
      d->GetPtzPlans()->deleteAllItems();
    });
    SeedPresets();
    if (c.reply != 0) device.ScriptError("preset", c.reply);
    std::vector<std::string> bodies;
    const HVMESSAGE m = PostAndWait(
        [&](int32_t* id) {
          return ctx.DeviceRemovePreset(id, &key, kPtzChannel, c.ids.data(), static_cast<int32_t>(c.ids.size()), 0);
        },
        &bodies);
    ASSERT_EQ(1u, bodies.size());
    EXPECT_NE(std::string::npos, bodies[0].find("remove_preset")) << bodies[0];
    EXPECT_EQ(c.removed ? 0 : HV_RESULT_SERVER_CODE, m.code);
    if (c.removed) {
      EXPECT_EQ(Text(328), TextOf(m));
    } else {
      EXPECT_NE(Text(328), TextOf(m));
    }
    EXPECT_EQ(c.presets, PresetIds());
    EXPECT_EQ(c.presets, StoredIds());
    EXPECT_EQ(c.plans, Plans());
    for (int32_t id : {1, 3, 5}) {
      const bool kept = std::find(c.presets.begin(), c.presets.end(), id) != c.presets.end();
      EXPECT_EQ(kept, plat::fs_exists(PicturePath(id).c_str())) << "picture of preset " << id;
    }
  }
}

TEST_F(device_presets_Tasks, ClearingTakesEveryPresetPictureAndPlan) {
  SeedPresets();
  std::vector<std::string> bodies;
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DeviceClearPreset(id, &key, kPtzChannel); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(328), TextOf(m));
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("clear_preset")) << bodies[0];
  EXPECT_TRUE(PresetIds().empty());
  EXPECT_TRUE(StoredIds().empty());
  EXPECT_TRUE(Plans().empty());
  for (int32_t id : {1, 3, 5}) EXPECT_FALSE(plat::fs_exists(PicturePath(id).c_str())) << id;
}

TEST_F(device_presets_Tasks, TourRemovalNamesTheToursAndKeepsTheRestInOrder) {
  struct Case {
    const char* name;
    std::function<int(int32_t*)> post;
    int reply;
    const char* sent;
    std::vector<int32_t> left;
  };
  const int32_t two[] = {2};
  const Case cases[] = {
      {"tour 2", [&](int32_t* id) { return ctx.DeviceRemoveTour(id, &key, kPtzChannel, two, 1); }, 0, "tour_2", {1, 3}},
      {"gone counts as removed",
       [&](int32_t* id) { return ctx.DeviceRemoveTour(id, &key, kPtzChannel, two, 1); },
       kDeviceRemoveGone,
       "tour_2",
       {1, 3}},
      {"refused",
       [&](int32_t* id) { return ctx.DeviceRemoveTour(id, &key, kPtzChannel, two, 1); },
       standin::kDeviceSystemError,
       "tour_2",
       {1, 2, 3}},
      {"clear", [&](int32_t* id) { return ctx.DeviceClearTours(id, &key, kPtzChannel); }, 0, "clear_tour", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithDevice(kPtzCamera, kLocal, [](IPCDevice* d) { d->GetTourList(kPtzChannel)->deleteAllItems(); });
    SeedTours({1, 2, 3});
    if (c.reply != 0) device.ScriptError("tour", c.reply);
    std::vector<std::string> bodies;
    const HVMESSAGE m = PostAndWait(c.post, &bodies);
    ASSERT_EQ(1u, bodies.size());
    EXPECT_NE(std::string::npos, bodies[0].find(c.sent)) << bodies[0];
    EXPECT_EQ(c.left.size() == 3 ? HV_RESULT_SERVER_CODE : 0, m.code);
    EXPECT_EQ(c.left, TourIds());
  }
}

TEST_F(device_presets_Tasks, MethodsRefuseWhatTheTasksCannotHold) {
  std::vector<int32_t> many(301, 1);
  const IpcDeviceKey unknown{999, kLocal, -1};
  const int32_t one[] = {1};
  struct Case {
    const char* name;
    std::function<int(int32_t*)> post;
    int want;
  };
  const Case cases[] = {
      {"301 preset ids",
       [&](int32_t* id) { return ctx.DeviceRemovePreset(id, &key, kPtzChannel, many.data(), 301, 0); },
       HV_RESULT_FAILED},
      {"301 tour ids", [&](int32_t* id) { return ctx.DeviceRemoveTour(id, &key, kPtzChannel, many.data(), 301); },
       HV_RESULT_FAILED},
      {"ids without an array", [&](int32_t* id) { return ctx.DeviceRemoveTour(id, &key, kPtzChannel, nullptr, 2); },
       HV_RESULT_FAILED},
      {"unknown device", [&](int32_t* id) { return ctx.DeviceRemovePreset(id, &unknown, kPtzChannel, one, 1, 0); },
       HV_RESULT_NO_DEVICE},
      {"unknown device clear", [&](int32_t* id) { return ctx.DeviceClearTours(id, &unknown, kPtzChannel); },
       HV_RESULT_NO_DEVICE},
      {"tour loading is not in this build", [&](int32_t* id) { return ctx.DeviceLoadTourInfos(id, &key, kPtzChannel); },
       HV_RESULT_FAILED},
  };
  device.ClearRequests();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t id = 0;
    EXPECT_EQ(c.want, c.post(&id));
    EXPECT_EQ(0, id);
  }
  EXPECT_TRUE(Bodies().empty());
  // The lock was given back on every refusal: a removal runs.
  const HVMESSAGE m =
      PostAndWait([&](int32_t* id) { return ctx.DeviceRemovePreset(id, &key, kPtzChannel, one, 1, 0); });
  EXPECT_EQ(0, m.code);
}

}  // namespace
}  // namespace devtasks_test
