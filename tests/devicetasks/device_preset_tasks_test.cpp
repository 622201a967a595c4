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
// The action types as the plans store them; Plans() below multiplies them by 100 to build its
// values.
constexpr int32_t kActionTour = 3;
constexpr int32_t kActionPreset = 4;

// One camera with one pan-tilt channel, and helpers that fill and read back the four places a
// preset leaves traces: the model's list, the stored order, the picture files and the plans. Most
// tests change something through a request and then compare these places.
class device_presets_Tasks : public DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    if (HasFatalFailure()) return;
    // Without a required login the requests counted in the tests are only those the task itself
    // makes.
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
      // The tour plan has id 3 on purpose, the same number as a preset. Removing preset 3 must
      // match on the action type as well and leave this plan alone.
      const PtzPlan plans[] = {
          {1, 0, 60, kActionPreset, 3, 0}, {1, 60, 120, kActionPreset, 5, 1}, {2, 0, 60, kActionTour, 3, 0}};
      for (const PtzPlan& plan : plans) d->GetPtzPlanList()->addCopy(plan);
    });
    // The order is saved from a copy of the model's list, so model and database start out equal.
    HvArrayList<IPCPRESET_s> copy;
    ASSERT_EQ(0, ctx.CopyPresetList(&key, &copy, kPtzChannel));
    ASSERT_EQ(0, ctx.SavePresetOrder(&copy, kPtzCamera, kPtzChannel));
    // Opening a file for writing does not create its directory, so the directory is cut from the
    // path of preset 1 and made first. The check that the files exist keeps a later "picture is
    // gone" from passing for the wrong reason.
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
  // Reads the order back from the database rather than the model, so a change that reached only
  // one of them is noticed.
  std::vector<int32_t> StoredIds() {
    HvArrayList<IPCPRESET_s> stored;
    EXPECT_EQ(0, ctx.GetDeviceDatabase()->LoadPresetOrder(&stored, kPtzCamera, kPtzChannel));
    std::vector<int32_t> out;
    for (int32_t i = 0; i < stored.count(); ++i) out.push_back(stored.get(i)->PresetID);
    return out;
  }
  // Each plan as action type * 100 + action id, in order.
  std::vector<int32_t> Plans() {
    // A plan calling preset 3 becomes 4 * 100 + 3 = 403, and one calling tour 3 becomes 303, so
    // equal ids of different types stay apart.
    std::vector<int32_t> out;
    WithDevice(kPtzCamera, kLocal, [&](IPCDevice* d) {
      for (int32_t i = 0; i < d->GetPtzPlanList()->count(); ++i) {
        const PtzPlan* p = d->GetPtzPlanList()->get(i);
        out.push_back(p->action_type * 100 + p->action_id);
      }
    });
    return out;
  }
  // Adds to what the list already holds; a caller that needs exactly these tours empties the list
  // first.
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

  // The camera has private pan-tilt control (paged presets); tours as asked.
  void SupportTours(int32_t scan, int32_t multipoint) {
    // The ptz flag alone makes the task ask for presets. With both tour flags 0 the tour settings
    // are not asked for, which the paging test relies on when it counts requests.
    WithDevice(kPtzCamera, kLocal, [&](IPCDevice* d) {
      d->GetDeviceModuleSpec()->ptz = 1;
      d->GetPTZCapability(-1)->scan_tour_supported = scan;
      d->GetPTZCapability(-1)->multipoint_tour_supported = multipoint;
    });
  }
  // One page of presets as the device sends it (one list per key): the ids
  // given, read_only set for the id read_only.
  static std::string PresetPage(const std::vector<int32_t>& ids, int32_t read_only = -1) {
    // For ids 4 and 7 with 7 read-only the lists are ids "4","7", names "p4","p7" and flags
    // "0","1". Row n of a preset is entry n of every list, so all six must be equally long. The
    // default of -1 matches no id.
    std::string id_list, names, flags, positions;
    for (size_t i = 0; i < ids.size(); ++i) {
      const std::string sep = i > 0 ? "," : "";
      id_list += sep + "\"" + std::to_string(ids[i]) + "\"";
      names += sep + "\"p" + std::to_string(ids[i]) + "\"";
      flags += sep + (ids[i] == read_only ? "\"1\"" : "\"0\"");
      positions += sep + "\"0.5\"";
    }
    return R"({"error_code":0,"preset":{"preset":{"id":[)" + id_list + R"(],"name":[)" + names + R"(],"read_only":[)" +
           flags + R"(],"position_pan":[)" + positions + R"(],"position_tilt":[)" + positions +
           R"(],"position_zoom":[)" + positions + "]}}}";
  }
  // The ids from first to last, both included, without skip: Ids(1, 5, 3) gives 1, 2, 4, 5.
  static std::vector<int32_t> Ids(int32_t first, int32_t last, int32_t skip = -1) {
    std::vector<int32_t> out;
    for (int32_t id = first; id <= last; ++id)
      if (id != skip) out.push_back(id);
    return out;
  }

  const IPCDeviceKey key{kPtzCamera, kLocal, -1};
};

TEST_F(device_presets_Tasks, RemovingPresetsKeepsTheRestWithTheirPicturesOrderAndPlans) {
  // One removal, with the device's answer and what must be left. The presets column serves for the
  // model, the stored order and the pictures alike.
  struct Case {
    const char* name;
    std::vector<int32_t> ids;
    int reply;  // the device's code
    bool removed;
    std::vector<int32_t> presets;
    std::vector<int32_t> plans;
  };
  // Removing 3 and 9 leaves 1 and 5 and drops plan 403; 9 is simply not found. An answer of
  // kDeviceRemoveGone has the same effect as success, since the preset is gone either way. A real
  // refusal must leave all four places as they were.
  const Case cases[] = {
      {"3 and 9 of 1, 3, 5", {3, 9}, 0, true, {1, 5}, {405, 303}},
      {"an id the list lacks", {7}, 0, true, {1, 3, 5}, {403, 405, 303}},
      {"the device no longer has them", {3}, kDeviceRemoveGone, true, {1, 5}, {405, 303}},
      {"the device refuses", {3}, standin::kDeviceSystemError, false, {1, 3, 5}, {403, 405, 303}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rounds share one record, so the list and the plans are emptied before seeding. SeedPresets
    // then saves the order again and rewrites the pictures the last round removed.
    WithDevice(kPtzCamera, kLocal, [](IPCDevice* d) {
      d->GetPresetList(kPtzChannel)->deleteAllItems();
      d->GetPtzPlanList()->deleteAllItems();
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
    // The stored order has to follow the model, or a removed preset would still have a place in
    // it.
    EXPECT_EQ(c.presets, StoredIds());
    EXPECT_EQ(c.plans, Plans());
    for (int32_t id : {1, 3, 5}) {
      const bool kept = std::find(c.presets.begin(), c.presets.end(), id) != c.presets.end();
      EXPECT_EQ(kept, plat::fs_exists(PicturePath(id).c_str())) << "picture of preset " << id;
    }
  }
}

// Clearing goes further than removal with the plans: the tour plan 303 goes too, although only
// presets were cleared.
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
  // The lambdas capture this array by reference and run later in the loop, so it has to live as
  // long as the table.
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
    // Tours are added to the list, so what the last case left must go before 1, 2 and 3 are seeded
    // again.
    WithDevice(kPtzCamera, kLocal, [](IPCDevice* d) { d->GetTourList(kPtzChannel)->deleteAllItems(); });
    SeedTours({1, 2, 3});
    if (c.reply != 0) device.ScriptError("tour", c.reply);
    std::vector<std::string> bodies;
    const HVMESSAGE m = PostAndWait(c.post, &bodies);
    ASSERT_EQ(1u, bodies.size());
    EXPECT_NE(std::string::npos, bodies[0].find(c.sent)) << bodies[0];
    // Only the refused case keeps all three tours, so the length of the expected list also tells
    // which code to expect.
    EXPECT_EQ(c.left.size() == 3 ? HV_RESULT_SERVER_CODE : 0, m.code);
    EXPECT_EQ(c.left, TourIds());
  }
}

TEST_F(device_presets_Tasks, LoadingToursReadsTheSettingsThenPagesThePresets) {
  SeedPresets();
  SupportTours(1, 1);
  // One reply carries the tour settings, the scan tour and the weekly plan together, matching the
  // single request that asks for all of them.
  device.ScriptReply("tour",
                     R"({"error_code":0,"tour":{"tour_info":{"enabled":"on","tour_type":"1"},)"
                     R"("scan_tour":{"x_coord_start":"-90","x_coord_end":"90","start_time":"60","end_time":"1440"}},)"
                     R"("ptz_plan":{"sunday":[],"monday":[{"monday_1":{"start_time":"60","end_time":"120",)"
                     R"("action_type":"preset","action_id":"3"}}]}})");
  // Preset 5 is gone from the device, preset 3 is read-only; pages of 32, 32 and 5.
  std::vector<int32_t> first = Ids(1, 33, 5);
  // Ids 1 to 33 without 5 make a full page of 32 whose last id is 33. The next request must
  // therefore start from 33, not from the number of rows read.
  device.ScriptReply("preset", PresetPage(first, 3));
  device.ScriptReply("preset", PresetPage(Ids(34, 65)));
  device.ScriptReply("preset", PresetPage(Ids(66, 70)));
  std::vector<std::string> bodies;
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DeviceLoadTourInfos(id, &key, kPtzChannel); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(537), TextOf(m));
  // One request for the settings and three for the presets. The last page has only 5 rows, and
  // that ends the paging: no request starting from 70 follows.
  ASSERT_EQ(4u, bodies.size());
  for (const char* part : {"tour_info", "scan_tour", "sunday", "saturday"})
    EXPECT_NE(std::string::npos, bodies[0].find(part)) << bodies[0];
  // Each page starts from the last id read.
  const char* starts[] = {"\"start_id\":\"0\"", "\"start_id\":\"33\"", "\"start_id\":\"65\""};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(std::string::npos, bodies[i + 1].find("get_preset")) << bodies[i + 1];
    EXPECT_NE(std::string::npos, bodies[i + 1].find(starts[i])) << bodies[i + 1];
  }
  std::vector<int32_t> expected = Ids(1, 70, 5);
  // Of 1 to 70 without 5, preset 3 is dropped as well because the device marks it read-only, which
  // leaves 68 in the model and in the stored order.
  expected.erase(std::find(expected.begin(), expected.end(), 3));
  EXPECT_EQ(expected, PresetIds());
  EXPECT_EQ(expected, StoredIds());
  // The picture of the preset the device no longer has is gone; the others stay.
  EXPECT_FALSE(plat::fs_exists(PicturePath(5).c_str()));
  EXPECT_TRUE(plat::fs_exists(PicturePath(1).c_str()));
  // Preset 3 is missing from the list but still exists on the device, so its picture is kept.
  // Pictures go by what the device has, not by what the list shows.
  EXPECT_TRUE(plat::fs_exists(PicturePath(3).c_str()));
  WithDevice(kPtzCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, PtzPairFirst(d->GetTourInfo()));
    EXPECT_EQ(-90, d->GetScanTourInfo()->x_coord_start);
  });
  // The plan from the reply replaces the three seeded ones. Its action "preset" with id 3 is
  // stored as type 4, giving 403.
  EXPECT_EQ(std::vector<int32_t>({kActionPreset * 100 + 3}), Plans());
}

// Paging needs two stops besides the short page, because a device could otherwise keep the task
// asking forever: a page whose last id is the one already reached, and a limit on the presets
// kept.
TEST_F(device_presets_Tasks, PresetPagingEndsOnARepeatedLastIdAndAtThreeHundred) {
  struct Case {
    const char* name;
    std::vector<std::vector<int32_t>> pages;
    size_t requests;
    size_t kept;
  };
  // Twelve full pages, 384 ids, more than the task may load. Nine pages give 288 presets and the
  // tenth fills the list to 300, so ten requests are made and two pages are never asked for.
  std::vector<std::vector<int32_t>> endless;
  for (int32_t p = 0; p < 12; ++p) endless.push_back(Ids(p * 32 + 1, p * 32 + 32));
  const Case cases[] = {
      {"the same page twice", {Ids(1, 32), Ids(1, 32)}, 2, 32},
      {"a device that never ends its list", endless, 10, kDevicePresetLoadMax},
  };
  SupportTours(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& page : c.pages) device.ScriptReply("preset", PresetPage(page));
    std::vector<std::string> bodies;
    const HVMESSAGE m =
        PostAndWait([&](int32_t* id) { return ctx.DeviceLoadTourInfos(id, &key, kPtzChannel); }, &bodies);
    EXPECT_EQ(0, m.code);
    EXPECT_EQ(c.requests, bodies.size());
    const std::vector<int32_t> ids = PresetIds();
    ASSERT_EQ(c.kept, ids.size());
    // The ids run from 1 without gaps, so the last one equals the count only if the surplus was
    // cut from the end and nothing was stored twice.
    EXPECT_EQ(static_cast<int32_t>(c.kept), ids.back());
    EXPECT_EQ(c.kept, StoredIds().size());
  }
}

TEST_F(device_presets_Tasks, AChannelWithNeitherToursNorPresetsLoadsNothing) {
  std::vector<std::string> bodies;
  // The record has neither the ptz flag nor a tour flag set at this point. The task still runs and
  // reports success, without a single request.
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DeviceLoadTourInfos(id, &key, kPtzChannel); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_TRUE(bodies.empty());
  // A failed tour-settings read ends the task before any preset is asked for.
  SupportTours(1, 0);
  device.ScriptError("tour", standin::kDeviceSystemError);
  const HVMESSAGE failed =
      PostAndWait([&](int32_t* id) { return ctx.DeviceLoadTourInfos(id, &key, kPtzChannel); }, &bodies);
  // SupportTours has set the ptz flag, so presets would be asked for next. The single body shows
  // that the failed settings read stopped the task before that.
  EXPECT_EQ(HV_RESULT_SERVER_CODE, failed.code);
  EXPECT_EQ(1u, bodies.size());
}

TEST_F(device_presets_Tasks, MethodsRefuseWhatTheTasksCannotHold) {
  // 301 real entries, one more than a task takes, so the count matches the array and only the
  // limit is tested.
  std::vector<int32_t> many(301, 1);
  const IPCDeviceKey unknown{999, kLocal, -1};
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
      {"unknown device tour loading", [&](int32_t* id) { return ctx.DeviceLoadTourInfos(id, &unknown, kPtzChannel); },
       HV_RESULT_NO_DEVICE},
  };
  device.ClearRequests();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t id = 0;
    // Refusals come from the call itself and the id stays 0, so the caller has no result to wait
    // for.
    EXPECT_EQ(c.want, c.post(&id));
    EXPECT_EQ(0, id);
  }
  EXPECT_TRUE(Bodies().empty());
  // The lock was given back on every refusal: a removal runs.
  const HVMESSAGE m =
      PostAndWait([&](int32_t* id) { return ctx.DeviceRemovePreset(id, &key, kPtzChannel, one, 1, 0); });
  // No presets are seeded in this test, so preset 1 is an id the list lacks, and removing it still
  // succeeds.
  EXPECT_EQ(0, m.code);
}

}  // namespace
}  // namespace devtasks_test
