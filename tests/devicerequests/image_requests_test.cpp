// Image, OSD, privacy-mask, ROI, display, heat-map, passenger-flow and
// multicast requests over the program's own device dictionary, against the
// device stand-in (a recorder with its channels where the recorder forms
// matter): the bodies on the wire and the requests refused with nothing sent.
#include <gtest/gtest.h>

#include <string>

#include "device_wire_fixture.h"
#include "devicemodel/capability_blocks.h"
#include "devicemodel/image_records.h"
#include "util/bounded_copy.h"

namespace imagereq {

using Call = devtest::WireCall;

const IpcRequestTarget kCamera(0, -1, 0);
// Same channel as the recorder target below but without the recorder flag, so a difference between
// their bodies comes from that flag alone.
const IpcRequestTarget kChannel3(0, 3, 0);
// The third argument, 1, selects the recorder forms, such as "chn_add_cover_regions" in place of
// "add_cover_regions".
const IpcRequestTarget kRecorderChannel3(0, 3, 1);

using Case = devtest::WireCase;

class ImageRequests : public devtest::DeviceWire {};

// The fields that the rows below pick out hold telling values, so a body shows which field a row
// read: 60 is the luma, 3 the exposure level, 4 the shutter and 2 the infrared type. Fields not
// set here stay zero through the value initialisation.
HvWImageScene_s Scene() {
  HvWImageScene_s s{};
  s.luma = 60;
  s.exp_level = 3;
  s.shutter = 4;
  s.smartir = 1;
  s.inf_type = 2;
  s.wb_type = 1;  // "locked"
  return s;
}

// The second argument is a row number that selects the parameter to send. Of the last three
// arguments, the first picks the section (1 "day", 0 "common"), the second says whether exposure
// level is supported, and the third whether smart IR is. Without support a row falls back to
// another: row 6 becomes row 7, and rows 8 and 9 become row 11. Row 11 writes the infrared type 2
// under both "inf_type" and "wtl_type".
TEST_F(ImageRequests, SceneParameterRowsAndTheirStandIns) {
  static const HvWImageScene_s scene = Scene();
  const Case cases[] = {
      {"row 0", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetImageSceneParam(&scene, 0, q, kCamera, 1, 1, 1); },
       "{\"method\":\"set\",\"image\":{\"day\":{\"luma\":\"60\"}}}"},
      {"row 6 with exposure level",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetImageSceneParam(&scene, 6, q, kCamera, 0, 1, 1); },
       "{\"method\":\"set\",\"image\":{\"common\":{\"exp_level\":\"3\"}}}"},
      {"row 6 without: row 7",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetImageSceneParam(&scene, 6, q, kCamera, 0, 0, 1); },
       "{\"method\":\"set\",\"image\":{\"common\":{\"shutter\":\"4\"}}}"},
      {"row 8 without smart IR: row 11",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetImageSceneParam(&scene, 8, q, kCamera, 0, 1, 0); },
       "{\"method\":\"set\",\"image\":{\"common\":{\"inf_type\":\"2\",\"wtl_type\":\"2\"}}}"},
      {"row 9 without smart IR: row 11",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetImageSceneParam(&scene, 9, q, kCamera, 0, 1, 0); },
       "{\"method\":\"set\",\"image\":{\"common\":{\"inf_type\":\"2\",\"wtl_type\":\"2\"}}}"},
      {"row 18 locked adds the lock source",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetImageSceneParam(&scene, 18, q, kCamera, 0, 1, 1); },
       "{\"method\":\"set\",\"image\":{\"common\":{\"wb_type\":\"locked\",\"lock_source\":\"remote\"}}}"},
      {"recorder form: the recorder's channel section",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetImageSceneParam(&scene, 0, q, kRecorderChannel3, 0, 1, 1); },
       "{\"method\":\"set\",\"image\":{\"chn3_common\":{\"luma\":\"60\"}}}"},
      {"backlight 1 gives wide dynamic and its gain",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetWideDynamic(0, 1, 40, q, kCamera); },
       "{\"method\":\"set\",\"image\":{\"common\":{\"backlight\":\"wide_dynamic\",\"wd_gain\":\"40\"}}}"},
      {"backlight 0 goes without a gain",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetWideDynamic(0, 0, 40, q, kCamera); },
       "{\"method\":\"set\",\"image\":{\"common\":{\"backlight\":\"off\"}}}"},
      {"day with its area table",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetAreaCompensationRegion(1, q, kCamera, 1); },
       "{\"method\":\"get\",\"image\":{\"name\":[\"day\"],\"table\":[\"common_area_compensation_region_info\"]}}"},
      {"control info with nothing but the image",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // With every capability zero, the LED, tracking and audio parts drop out, and the image
         // part is still asked for.
         static const ModuleSpec none{};
         return o->GetDeviceControlInfo(&none, q, kCamera);
       },
       "{\"method\":\"get\",\"image\":{\"name\":[\"switch\",\"common\"]}}"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
  // White balance goes by its label, the ones between locked and manual too.
  const struct {
    // These labels belong to values 6, 4 and 2; together with 1 for "locked" they show that the
    // number is looked up and not sent as it is. None of the three brings the "lock_source" key
    // that "locked" adds.
    int32_t value;
    const char* label;
  } balances[] = {{6, "manual"}, {4, "warm"}, {2, "fluorescent"}};
  for (const auto& b : balances) {
    SCOPED_TRACE(b.label);
    EXPECT_EQ(std::string("{\"method\":\"set\",\"image\":{\"common\":{\"wb_type\":\"") + b.label + "\"}}}",
              BodyOf([&](HVWCOMMHLIPC* o, msgq* q) {
                // The shared scene is const, so each round changes its own copy. The lambda needs
                // the loop's value and therefore captures, which is why these checks stand outside
                // the case table.
                HvWImageScene_s balance = scene;
                balance.wb_type = b.value;
                return o->SetImageSceneParam(&balance, 18, q, kCamera, 0, 1, 1);
              }));
  }
  // Rows 10 and 24 send nothing but answer 0, not a negative code. A caller that tests only for a
  // result below zero would miss that no request went out.
  EXPECT_EQ(0,
            Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetImageSceneParam(&scene, 10, q, kCamera, 0, 1, 1); }));
  EXPECT_EQ(0,
            Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetImageSceneParam(&scene, 24, q, kCamera, 0, 1, 1); }));
}

// Each part appears only when its capability is set, and the channel prefix is applied part by
// part: channel 3 shows in the tracking and image names, but not in "led" or "audio_config".
TEST_F(ImageRequests, ControlInfoPartsFollowTheCapabilityBlock) {
  static ModuleSpec all{};
  all.led = 1;
  all.target_track = 1;
  // The two bits add one name each, and the body lists the microphone first whatever the order of
  // the bits here.
  all.audio = MS_AUDIO_SPEAKER | MS_AUDIO_MICROPHONE;
  EXPECT_EQ(
      "{\"method\":\"get\",\"led\":{\"name\":[\"config\"]},\"target_track\":{\"name\":[\"chn3_target_track_info\"]},"
      "\"audio_config\":{\"name\":[\"microphone\",\"speaker\"]},\"image\":{\"name\":[\"chn3_switch\",\"chn3_common\"]}"
      "}",
      BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->GetDeviceControlInfo(&all, q, kChannel3); }));
}

TEST_F(ImageRequests, RecorderFormsAskTheRecorderAndLeaveTheCallersTarget) {
  // A local copy is passed so that its channel can be checked after the call; the constant itself
  // could not show a change.
  IpcRequestTarget target = kRecorderChannel3;
  // Requests recorded earlier would upset the count of exactly one below.
  device.ClearRequests();
  int32_t code = -99, device_code = -99;
  SendAndWait(ipc->GetChannelImageSwitch(&queue, target), &code, &device_code);
  EXPECT_EQ(3, target.channel);
  const std::vector<standin::DeviceRequest> got = device.Requests();
  // This must be an ASSERT, since the next lines index got[0] and would read past an empty vector
  // if nothing had arrived.
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("GET", got[0].method);  // to the recorder itself, not forwarded
  EXPECT_EQ("{\"method\":\"get\",\"image\":{\"name\":[\"chn3_switch\"]}}", got[0].body);
}

// The two display flags combine into one word: display_t alone gives "tnb", both give "tb". Size 2
// is sent as "32*32". The week position is never filled in, so it goes out as "off" at 0, 0. The
// third argument of SetOsd is a channel index: 0 keeps the plain names, and 2 gives the "chn3_"
// prefix, one higher than the index, although the target names no channel.
TEST_F(ImageRequests, OsdDisplayBitsSectionsAndLabels) {
  static HvWOsdInfo_s osd{};
  osd.display_t = true;
  osd.size = 2;
  osd.date = {true, 100, 200};
  osd.labels[0] = {true, 10, 20};
  str_copy_field(osd.label_texts[0], "Gate");
  // The copy is taken after the fields above are set, so the two records differ only in display_b.
  static HvWOsdInfo_s both = osd;
  both.display_b = true;
  const Case cases[] = {
      {"display_t only is tnb, camera channel index 0",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetOsd(&osd, 1, 0, q, kCamera, 0); },
       "{\"method\":\"set\",\"OSD\":{\"date\":{\"enabled\":\"on\",\"x_coor\":\"100\",\"y_coor\":\"200\"},\"week\":{"
       "\"enabled\":\"off\",\"x_coor\":\"0\",\"y_coor\":\"0\"},\"font\":{\"size\":\"32*32\",\"color\":\"black\","
       "\"color_type\":\"auto\",\"display\":\"tnb\"}}}"},
      {"both give tb on channel index 2",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetOsd(&both, 1, 2, q, kCamera, 0); },
       "{\"method\":\"set\",\"OSD\":{\"chn3_date\":{\"enabled\":\"on\",\"x_coor\":\"100\",\"y_coor\":\"200\"},"
       "\"chn3_week\":{\"enabled\":\"off\",\"x_coor\":\"0\",\"y_coor\":\"0\"},\"chn3_font\":{\"size\":\"32*32\","
       "\"color\":\"black\",\"color_type\":\"auto\",\"display\":\"tb\"}}}"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
  // The last argument is the number of labels. With 1 the label text reaches the body, and only
  // that fragment is searched for, so this check does not depend on the other label keys.
  const std::string labelled = BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->SetOsd(&osd, 1, 0, q, kCamera, 1); });
  EXPECT_NE(std::string::npos, labelled.find("\"text\":\"Gate\"")) << labelled;
  // Four labels are over the limit, and the whole request is refused rather than cut down.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetOsd(&osd, 1, 0, q, kCamera, 4); }));
}

// An empty list is a valid request whose form depends on the device: a camera gets an empty
// "region_info" array, while a recorder gets one row with "null" coordinates that still names its
// channel. A camera target with a channel adds a "channel" key to its region, and one without a
// channel sends an empty list here.
TEST_F(ImageRequests, CoverRegionsByDeviceKind) {
  static const HvWRegionRect_s rect{100, 200, 300, 400};
  const Case cases[] = {
      {"camera with none clears", [](HVWCOMMHLIPC* o, msgq* q) { return o->AddCoverRegions(0, &rect, q, kCamera); },
       "{\"method\":\"do\",\"cover\":{\"add_cover_regions\":{\"region_info\":[]}}}"},
      {"camera channel 3 carries its channel",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->AddCoverRegions(1, &rect, q, kChannel3); },
       "{\"method\":\"do\",\"cover\":{\"add_cover_regions\":{\"region_info\":[{\"region_info_0\":{\"x_coor\":\"100\","
       "\"y_coor\":\"200\",\"width\":\"300\",\"height\":\"400\",\"channel\":\"3\"}}]}}}"},
      {"recorder with none sends a null row of its channel",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->AddCoverRegions(0, &rect, q, kRecorderChannel3); },
       "{\"method\":\"do\",\"cover\":{\"chn_add_cover_regions\":{\"region_info\":[{\"region_info_0\":{\"x_coor\":"
       "\"null\","
       "\"y_coor\":\"null\",\"width\":\"null\",\"height\":\"null\",\"channel\":\"3\"}}]}}}"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
  // A count of 1 with no array is refused; null is not taken to mean an empty list.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->AddCoverRegions(1, nullptr, q, kCamera); }));
  // "cover" has no ROI switch in the device dictionary: the recorder's ROI
  // switch cannot be asked, whatever the target.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetCoverRoi(q, kRecorderChannel3); }));
  // The plain camera target gets the same -1, so the refusal does not depend on the recorder flag.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetCoverRoi(q, kCamera); }));
}

// Channel lists hold indexes, and the section name uses the index plus one: 2 gives "chn3_". Both
// -1 and 0 give "chn1_". The heat map time query differs: its channel is a value in the body, so 2
// stays "2".
TEST_F(ImageRequests, ChannelListsMulticastAndScreensaverRefusals) {
  // The array has 21 entries to match the refused count below, so that call would still stay
  // inside the array if the limit were lost. The leading entries are -1, 0 and 2, and the cases
  // step into them by pointer offset.
  static int32_t channels[21] = {-1, 0, 2};
  static int32_t values[21] = {1, 0, 1};
  // The six values are the switch, the OSD switch, the start point (1, 2) and the end point (3,
  // 4). The body writes the end point before the start point. Eight records back the refused count
  // of 8 below.
  static HvWPassengerFlowConfig_s flows[8] = {{1, 0, 1, 2, 3, 4}};
  const Case cases[] = {
      {"heat map switches; -1 names the first channel",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static const int32_t listed[] = {-1, 2};
         static const int32_t on_off[] = {1, 0};
         return o->SetHeatmapEnabled(on_off, listed, 2, q, kCamera);
       },
       "{\"method\":\"set\",\"heatmap\":{\"chn1_heatmap_info\":{\"enabled\":\"on\"},\"chn3_heatmap_info\":{"
       "\"enabled\":\"off\"}}}"},
      {"passenger flow get",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetPassengerFlowConfig(channels + 2, 1, q, kCamera); },
       "{\"method\":\"get\",\"passenger_flow\":{\"name\":[\"chn3_passenger_flow_info\"]}}"},
      {"passenger flow set",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetPassengerFlowConfig(flows, channels + 1, 1, q, kCamera); },
       "{\"method\":\"set\",\"passenger_flow\":{\"chn1_passenger_flow_info\":{\"enabled\":\"on\",\"osd_enabled\":"
       "\"off\","
       "\"end_point_x\":\"3\",\"end_point_y\":\"4\",\"start_point_x\":\"1\",\"start_point_y\":\"2\"}}}"},
      {"heat map times as text",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetHeatmap(2, 1700000000, 1700003600, q, kCamera); },
       "{\"method\":\"do\",\"heatmap\":{\"get_heatmap\":{\"channel\":\"2\",\"start_time\":\"1700000000\","
       "\"end_time\":\"1700003600\"}}}"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
  // A list of 21 channels is too long and is refused whole.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetHeatmapConfig(channels, 21, q, kCamera); }));
  // An empty list is refused too, as there would be no section to ask for.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetPassengerFlowConfig(channels, 0, q, kCamera); }));
  EXPECT_EQ(
      -1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetPassengerFlowConfig(flows, channels, 8, q, kCamera); }));
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->DeleteScreensaverPictures(values, 0, q, kCamera); }));

  // The set goes out whatever its stores answer; a refused value is not in the
  // body. A value that fails its check also drops what the request stored
  // before it (the engine's rule), so a refused port leaves only "random".
  static HvWMulticast_s bad_switch{2, "239.1.1.1", 5000, 1};
  EXPECT_EQ(
      "{\"method\":\"set\",\"multicast\":{\"main\":{\"address\":\"239.1.1.1\",\"port\":\"5000\",\"random\":\"on\"}}}",
      BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->SetMulticast(0, &bad_switch, q, kCamera); }));
  // Port 80 fails its check. The switch and the address were stored before it and are lost with
  // it; "random" is stored afterwards and survives.
  static HvWMulticast_s multicast{1, "239.1.1.1", 80, 0};
  EXPECT_EQ("{\"method\":\"set\",\"multicast\":{\"main\":{\"random\":\"off\"}}}",
            BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->SetMulticast(0, &multicast, q, kCamera); }));
  // Index 0 is "main" and 1 is "minor". Any other index tested here, for set and get alike, sends
  // nothing and returns 0 instead of an error code.
  EXPECT_EQ(0, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetMulticast(2, &multicast, q, kCamera); }));
  EXPECT_EQ(0, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetMulticast(2, q, kCamera); }));
  static HvWMulticast_s good{1, "239.1.1.1", 5000, 1};
  EXPECT_EQ(
      "{\"method\":\"set\",\"multicast\":{\"minor\":{\"enabled\":\"on\",\"address\":\"239.1.1.1\",\"port\":\"5000\","
      "\"random\":\"on\"}}}",
      BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->SetMulticast(1, &good, q, kCamera); }));
}

}  // namespace imagereq
