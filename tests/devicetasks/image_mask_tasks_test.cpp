// The mask, capability, image-setting and anti-flicker executor tasks through
// the context's requests, against the device stand-in: what each sends, what
// the model keeps and what the result message says.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicetasks/image_mask_tasks.h"

namespace devtasks_test {
namespace {

constexpr int64_t kMaskCamera = 71;
constexpr int64_t kMaskRecorder = 72;
constexpr int32_t kRecorderChannel = 2;  // the camera of channel number 3

class image_masks_Tasks : public DeviceTaskRig {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp only leaves that function, so it has to be asked for
    // here. Without the early return the fixture would go on to add a device to a rig that is not
    // ready.
    DeviceTaskRig::SetUp();
    if (HasFatalFailure()) return;
    device.SetRequireLogin(false);
    AddDevice(kMaskCamera, kLocal, 1);
  }
  // Gives a copy taken inside the WithDevice callback, so the checks can run after the callback
  // has ended without holding a pointer into the model.
  CoverRegionInfo StoredCover() {
    CoverRegionInfo out{};
    WithDevice(kMaskCamera, kLocal, [&](IPCDevice* d) { out = *d->GetCoverRegionInfo(); });
    return out;
  }

  // A recorder with channel id 2 in use, its camera answering what the recorder forwards.
  standin::DeviceStandin* AddRecorderChannel() {
    AddDevice(kMaskRecorder, kLocal, 1, DEVICE_TYPE_RECORDER);
    WithDevice(kMaskRecorder, kLocal, [](IPCDevice* d) {
      auto* c = new IPCChannel();
      c->SetChannelId(kRecorderChannel);
      c->SetEnabled(1);
      d->GetChannelList()->add(c);
    });
    return device.Channel(kRecorderChannel + 1);
  }
  template <class F>
  void WithRecorderChannel(F f) {
    // The ASSERT leaves only the lambda. With a missing channel f is not run and the test is
    // marked failed, but the test body continues after this call.
    WithDevice(kMaskRecorder, kLocal, [&](IPCDevice* d) {
      IPCChannel* c = d->GetChannelList()->FindById(kRecorderChannel);
      ASSERT_NE(nullptr, c);
      f(d, c);
    });
  }
  // Rows 0..2 of a recorder table in the cover module: only the row of channel id 2 is on.
  void OnlyChannelRowOn(const char* table) {
    // Rows are matched by position, so the third row stands for channel id 2. The two rows before
    // it are off, which makes a read of the wrong row show up as a switch of 0.
    for (const char* state : {"off", "off", "on"}) device.AddRow("cover", table, {{"enabled", state}});
  }

  const IPCDeviceKey key{kMaskCamera, kLocal, -1};
  // The channel part of a key picks the target: -1 in the camera's key means the device itself,
  // while 2 here means that channel of the recorder.
  const IPCDeviceKey recorder_key{kMaskRecorder, kLocal, kRecorderChannel};
};

// The stored switch decides how many requests go out. With 1 stored and 1 asked, only the regions
// are sent; with 1 stored and 0 asked, the switch goes first and the regions second. In both cases
// the model ends with the new switch and both regions.
TEST_F(image_masks_Tasks, ACoverWriteSendsTheSwitchOnlyWhenItChanges) {
  struct Case {
    const char* name;
    int32_t stored_enabled;
    int32_t enabled;
    std::vector<const char*> first;  // words of each request, in order
    size_t requests;
  };
  const Case cases[] = {
      {"unchanged switch", 1, 1, {"add_cover_regions"}, 1},
      {"switch turned off", 1, 0, {"\"enabled\"", "add_cover_regions"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The switch is written straight into the model before the call, because the task compares the
    // new value with this one. Setting it in each round also makes the second case independent of
    // what the first one stored.
    WithDevice(kMaskCamera, kLocal, [&](IPCDevice* d) { d->GetCoverRegionInfo()->enabled = c.stored_enabled; });
    CoverRegionInfo cover{};
    cover.enabled = c.enabled;
    cover.region_count = 2;
    cover.regions[0] = {10, 20, 300, 400};
    cover.regions[1] = {5, 6, 7, 8};
    std::vector<std::string> bodies;
    const HVMESSAGE m =
        PostAndWait([&](int32_t* id) { return ctx.DeviceSetCoverRegionInfo(id, &key, &cover); }, &bodies);
    EXPECT_EQ(0, m.code);
    EXPECT_EQ(Text(681), TextOf(m));
    // This has to be fatal: the loop below indexes c.first by body, and that list has just as many
    // entries as the requests expected.
    ASSERT_EQ(c.requests, bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) EXPECT_NE(std::string::npos, bodies[i].find(c.first[i])) << bodies[i];
    // 300 is the third value of the first region, so finding it in the last body shows that the
    // coordinates travel with the region request.
    EXPECT_NE(std::string::npos, bodies.back().find("300")) << bodies.back();
    const CoverRegionInfo stored = StoredCover();
    EXPECT_EQ(c.enabled, stored.enabled);
    EXPECT_EQ(2, stored.region_count);
    EXPECT_EQ(400, stored.regions[0].height);
  }
}

// Covers two kinds of failure. An error from the device arrives later as the code of the result
// message, whereas bad arguments and an unknown device are refused by the call itself.
TEST_F(image_masks_Tasks, AFailedCoverWriteKeepsTheStoredRecord) {
  WithDevice(kMaskCamera, kLocal, [](IPCDevice* d) { d->GetCoverRegionInfo()->enabled = 1; });
  device.ScriptError("cover", standin::kDeviceSystemError);
  CoverRegionInfo cover{};
  cover.enabled = 1;
  cover.region_count = 1;
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DeviceSetCoverRegionInfo(id, &key, &cover); });
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);
  EXPECT_NE(Text(681), TextOf(m));
  // The request asked for one region, but the model still counts none: the record is updated only
  // once the device has accepted the write.
  EXPECT_EQ(0, StoredCover().region_count);
  int32_t id = 0;
  cover.region_count = 5;
  // Five regions are too many, so the call returns the failure at once. The id is still 0 after
  // this and the next refusal, which shows that neither made a task.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceSetCoverRegionInfo(&id, &key, &cover));
  const IPCDeviceKey unknown{999, kLocal, -1};
  cover.region_count = 1;
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DeviceSetCoverRegionInfo(&id, &unknown, &cover));
  EXPECT_EQ(0, id);
}

TEST_F(image_masks_Tasks, ReadsStoreWhatTheDeviceHolds) {
  device.SetValue("cover", "cover", "enabled", "on");
  device.AddRow("cover", "region_info", {{"x_coor", "1"}, {"y_coor", "2"}, {"width", "3"}, {"height", "4"}});
  const HVMESSAGE cover = PostAndWait([&](int32_t* id) { return ctx.DeviceGetCoverRegionInfo(id, &key); });
  EXPECT_EQ(0, cover.code);
  EXPECT_EQ(Text(678), TextOf(cover));
  EXPECT_EQ(1, StoredCover().enabled);
  EXPECT_EQ(1, StoredCover().region_count);
  EXPECT_EQ(4, StoredCover().regions[0].height);

  // The anti-flicker record is put together from two modules, the mode from image and the frame
  // rate from video, which is why two bodies are expected below.
  device.SetValue("image", "switch", "flicker", "50hz");
  device.SetValue("video", "common", "sensor_framerate", "25");
  std::vector<std::string> bodies;
  const HVMESSAGE hz = PostAndWait([&](int32_t* id) { return ctx.DevGetHZ(id, &key); }, &bodies);
  EXPECT_EQ(0, hz.code);
  EXPECT_EQ(2u, bodies.size());
  WithDevice(kMaskCamera, kLocal, [](IPCDevice* d) {
    EXPECT_STREQ("50hz", d->GetHzConfig()->flicker);
    EXPECT_EQ(25, d->GetHzConfig()->sensor_framerate);
  });
}

// The mask state is returned in the message itself: "on" becomes 1 and "off" becomes 0 in m.value,
// so the caller need not look into the model.
TEST_F(image_masks_Tasks, TheLensMaskTravelsAsTheResultValue) {
  struct Case {
    const char* state;
    uint32_t value;
  };
  for (const Case& c : {Case{"on", 1}, Case{"off", 0}}) {
    SCOPED_TRACE(c.state);
    device.SetValue("lens_mask", "lens_mask_info", "enabled", c.state);
    const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DeviceGetLensMask(id, &key, -1, 0); });
    EXPECT_EQ(0, m.code);
    EXPECT_EQ(c.value, m.value);
  }
}

TEST_F(image_masks_Tasks, CapabilityReadsSkipTheDevicesTheyDoNotConcern) {
  std::vector<std::string> bodies;
  // A plain camera without a channel gets a successful result with no request behind it. A caller
  // therefore can't take code 0 here as proof that the device was asked.
  const HVMESSAGE ptz = PostAndWait([&](int32_t* id) { return ctx.DeviceGetPTZCapability(id, &key, -1); }, &bodies);
  EXPECT_EQ(0, ptz.code);
  EXPECT_EQ(Text(537), TextOf(ptz));
  EXPECT_TRUE(bodies.empty());
  // A camera is asked for its OSD capability.
  const HVMESSAGE osd = PostAndWait([&](int32_t* id) { return ctx.DeviceGetOsdCapability(id, &key, -1); }, &bodies);
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("osd_capability")) << bodies[0];
  (void)osd;
}

// The last argument selects what is sent from the same option: 0 sends the luma as the text "61",
// 1 sends the region. The argument 3 is the slot of the model that receives the option in both
// cases.
TEST_F(image_masks_Tasks, ImageOptionSendsOneSettingOrTheRegionAndStoresTheScene) {
  ImageOption option{};
  option.luma = 61;
  option.region_count = 1;
  option.region = {11, 22, 33, 44};
  struct Case {
    const char* name;
    int32_t region;
    const char* sent;
  };
  for (const Case& c : {Case{"luma of autoday", 0, "\"luma\":\"61\""}, Case{"its region", 1, "add_ac_regions"}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> bodies;
    const HVMESSAGE m =
        PostAndWait([&](int32_t* id) { return ctx.DeviceSetImageOption(id, &key, &option, 0, 3, c.region); }, &bodies);
    EXPECT_EQ(0, m.code);
    EXPECT_EQ(Text(675), TextOf(m));
    ASSERT_EQ(1u, bodies.size());
    EXPECT_NE(std::string::npos, bodies[0].find(c.sent)) << bodies[0];
    WithDevice(kMaskCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(61, d->GetImageOption(3)->luma); });
  }
  int32_t id = 0;
  // Slot 7 is out of range and a null option gives nothing to send, so both are refused by the
  // call without waiting for a result.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceSetImageOption(&id, &key, &option, 0, 7, 0));
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceSetImageOption(&id, &key, nullptr, 0, 3, 0));
}

TEST_F(image_masks_Tasks, ARecorderChannelsRoiSwitchIsNotOfferedTheRegionsAreRead) {
  standin::DeviceStandin* camera = AddRecorderChannel();
  camera->SetValue("ROI", "roi_enable", "main_enabled", "off");
  camera->SetValue("ROI", "roi_enable", "minor_enabled", "on");
  camera->AddRow("ROI", "main_roi",
                 {{"x_coor", "10"}, {"y_coor", "20"}, {"width", "30"}, {"height", "40"}, {"level", "3"}});
  std::vector<std::string> bodies;
  // The recorder's own ROI switch for the channel would be read from "cover",
  // which the device dictionary gives no ROI section: that step is refused
  // with nothing sent, and the task fails after the channel's regions.
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DeviceGetROIRegionInfo(id, &recorder_key); }, &bodies);
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("roi_enable")) << bodies[0];
  EXPECT_NE(std::string::npos, bodies[0].find("forward")) << bodies[0];
  // A camera reads its regions alone.
  device.SetValue("ROI", "roi_enable", "main_enabled", "on");
  device.SetValue("ROI", "roi_enable", "minor_enabled", "off");
  const HVMESSAGE own = PostAndWait([&](int32_t* id) { return ctx.DeviceGetROIRegionInfo(id, &key); }, &bodies);
  EXPECT_EQ(0, own.code);
  EXPECT_EQ(1u, bodies.size());
}

TEST_F(image_masks_Tasks, ARecorderReadsItsChannelsCoverSwitchAfterTheRegionsAndKeepsItOnAFailedRead) {
  AddRecorderChannel();
  // The scripted reply serves the first request, for the regions; the second, for the switch, is
  // answered from the rows added after it. The region's channel "3" is the channel number, so it
  // lands in the record of id 2.
  device.ScriptReply("cover", R"({"error_code":0,"cover":{"region_info":[{"region_info_1":{"x_coor":"5",)"
                              R"("y_coor":"6","width":"7","height":"8","channel":"3"}}]}})");
  OnlyChannelRowOn("cover_info");
  std::vector<std::string> bodies;
  const HVMESSAGE m =
      PostAndWait([&](int32_t* id) { return ctx.DeviceGetCoverRegionInfo(id, &recorder_key); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(678), TextOf(m));
  ASSERT_EQ(2u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("chn_get_cover_regions")) << bodies[0];
  EXPECT_NE(std::string::npos, bodies[1].find("cover_info")) << bodies[1];
  WithRecorderChannel([](IPCDevice*, IPCChannel* c) {
    EXPECT_EQ(1, c->GetCoverRegionInfo()->enabled);
    EXPECT_EQ(1, c->GetCoverRegionInfo()->region_count);
    EXPECT_EQ(8, c->GetCoverRegionInfo()->regions[0].height);
  });
  // The switch read fails: the regions are new, the stored switch stays.
  device.ScriptReply("cover", R"({"error_code":0,"cover":{"region_info":[]}})");
  // Replies scripted for one module are used in the order they were added: the empty region list
  // answers the first request and this one, with no cover_info section, fails the second. The
  // regions stored by then are kept, so the count drops to 0 while the switch remains 1 from the
  // earlier read.
  device.ScriptReply("cover", R"({"error_code":0,"cover":{}})");
  const HVMESSAGE failed =
      PostAndWait([&](int32_t* id) { return ctx.DeviceGetCoverRegionInfo(id, &recorder_key); }, &bodies);
  EXPECT_EQ(HV_RESULT_FAILED, failed.code);
  EXPECT_EQ(Text(679), TextOf(failed));
  WithRecorderChannel([](IPCDevice*, IPCChannel* c) {
    EXPECT_EQ(1, c->GetCoverRegionInfo()->enabled);
    EXPECT_EQ(0, c->GetCoverRegionInfo()->region_count);
  });
}

TEST_F(image_masks_Tasks, ARecorderChannelsPtzCapabilityGoesToTheChannelOnlyWithPrivateControl) {
  standin::DeviceStandin* camera = AddRecorderChannel();
  camera->ScriptReply("ptz", R"({"error_code":0,"ptz":{"capability":{"position_pan_range":["-1","1"],)"
                             R"("position_tilt_range":["-1","1"],"speed_pan_max":"1","speed_tilt_max":"1",)"
                             R"("home_position_mode":"configurable"}}})");
  std::vector<std::string> bodies;
  const HVMESSAGE m = PostAndWait(
      [&](int32_t* id) { return ctx.DeviceGetPTZCapability(id, &recorder_key, kRecorderChannel); }, &bodies);
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("forward")) << bodies[0];
  EXPECT_EQ(0, m.code) << TextOf(m);
  // Without private pan-tilt control the recorder's own block takes the reply.
  WithRecorderChannel([](IPCDevice* d, IPCChannel* c) {
    // "configurable" is stored as 2. The channel's own block still holds 0, so code that looks for
    // the capability there would not find it in this case.
    EXPECT_EQ(2, d->GetPTZCapability(-1)->home_position_mode);
    EXPECT_EQ(0, c->GetPTZCapability()->home_position_mode);
  });
}

}  // namespace
}  // namespace devtasks_test
