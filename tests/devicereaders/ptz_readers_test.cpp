// Readers of the pan-tilt, motor and fish-eye replies against replies of the
// device stand-in on the delivered dictionary: capability blocks with their
// required and optional values, capped lists, tour ids from row names (never
// read past a short name), plan rows and per-channel sections.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "delivered_device_fixture.h"
#include "devicemodel/capability_blocks.h"
#include "devicemodel/capability_read_records.h"
#include "devicemodel/ptz_records.h"

namespace {

using readtest::DeliveredDevice;

// Adds nothing to the shared fixture. The tests script a module's reply with ModuleReply() and
// pass the id to the reader, together with a block that is zeroed or preset to show what is left
// alone.
class PtzReaders : public DeliveredDevice {};

// A JSON list of n texts, text(i) each.
template <class Text>
std::string TextList(int n, Text text) {
  // The texts are put between quotes as they are, so they must not contain quotes or backslashes.
  // A count of 0 gives "[]".
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += std::string(i > 0 ? "," : "") + "\"" + text(i) + "\"";
  return out + "]";
}

// A list of n quoted numbers first, first + 1, ...
std::string NumberList(int n, int first) {
  // NumberList(40, 10) gives "10" to "49", so the value at index i is first + i.
  return TextList(n, [first](int i) { return std::to_string(first + i); });
}

// A full capability reply with two oddities the tests rely on: the pan range has a third value,
// and "scan" in the park list names no park mode.
constexpr char kPtzCapability[] =
    R"({"capability":{"position_pan_range":["-1.0","1.0","7"],"position_tilt_range":["-0.5","0.5"],)"
    R"("position_zoom_range":["0","1"],"speed_pan_max":"1.0","speed_tilt_max":"0.5","speed_zoom_max":"0.8",)"
    R"("home_position_mode":"configurable","absolute_move_supported":"1","preset_supported":"1",)"
    R"("preset_number_max":"300","tour_supported":"1","tour_number_max":"8","tour_spots_number_max":"32",)"
    R"("tour_stay_time_range":["5","600"],"park_supported":"1","park_time_range":["5","720"],)"
    R"("park_support_mode_list":["preset","tour","scan"],"panorama_supported":"1","picture_number":"12",)"
    R"("overlap_width_percent":"12.5","panorama_x_coord_start":"-150","panorama_x_coord_end":"150",)"
    R"("distortion_correction_k1":"0.25","distortion_correction_k2":"-0.125"}})";

TEST_F(PtzReaders, PanTiltCapabilityFillsItsBlock) {
  PTZCapability c{};
  c.park_support_mode_list = kPtzParkAutoScan;  // the caller's bits stay
  // The channel is -1, so the section has its plain name "capability".
  ASSERT_EQ(0, ipc->OnGetPtzCapability(&c, ModuleReply("ptz", "capability", kPtzCapability), -1, 0));
  EXPECT_FLOAT_EQ(-1.0f, c.position_pan_range[0]);
  EXPECT_FLOAT_EQ(1.0f, c.position_pan_range[1]);  // a third value is not read
  EXPECT_FLOAT_EQ(0.5f, c.position_tilt_range[1]);
  EXPECT_FLOAT_EQ(1.0f, c.speed_pan_max);
  EXPECT_FLOAT_EQ(0.5f, c.speed_tilt_max);
  EXPECT_FLOAT_EQ(0.8f, c.speed_zoom_max);
  // The mode word becomes a number, "configurable" being 2.
  EXPECT_EQ(2, c.home_position_mode);
  // This is the device's own limit, passed on unchanged, and may exceed the 32 entries that the
  // preset list reader keeps.
  EXPECT_EQ(300, c.preset_number_max);
  EXPECT_EQ(600, c.tour_stay_time_range[1]);
  EXPECT_EQ(720, c.park_time_range[1]);
  // Modes are added to the bits already in the field. A caller who wants only the device's modes
  // has to zero it first.
  EXPECT_EQ(kPtzParkAutoScan | kPtzParkPreset | kPtzParkTour, c.park_support_mode_list);
  EXPECT_DOUBLE_EQ(12.5, c.overlap_width_percent);
  EXPECT_DOUBLE_EQ(-0.125, c.distortion_correction_k2);
  EXPECT_EQ(-150, c.panorama_x_coord_start);

  // Park modes alone: preset, tour and a word of no mode give 24.
  PTZCapability modes{};
  // The result is not checked because the required ranges and speeds are missing. The park modes
  // are filled all the same.
  ipc->OnGetPtzCapability(
      &modes, ModuleReply("ptz", "capability", R"({"capability":{"park_support_mode_list":["preset","tour","scan"]}})"),
      -1, 0);
  EXPECT_EQ(24, modes.park_support_mode_list);
}

TEST_F(PtzReaders, PanTiltCapabilityRequiresRangesSpeedsAndHomeMode) {
  // Everything required except the home position mode: two ranges of two values each and the pan
  // and tilt speeds. The zoom speed is not among them, as the first case shows.
  const std::string base =
      R"("position_pan_range":["-1","1"],"position_tilt_range":["-1","1"],"speed_pan_max":"1","speed_tilt_max":"1")";
  const struct {
    const char* name;
    std::string body;
    int result;
  } cases[] = {
      {"no zoom speed, no panorama", "{\"capability\":{" + base + R"(,"home_position_mode":"none"}})", 0},
      {"no home position mode", "{\"capability\":{" + base + "}}", -1},
      {"a tilt range of one value",
       R"({"capability":{"position_pan_range":["-1","1"],"position_tilt_range":["-1"],"speed_pan_max":"1",)"
       R"("speed_tilt_max":"1","home_position_mode":"fixed"}})",
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PTZCapability block{};
    // Any negative result is folded to -1, so the table states only success or failure and not a
    // particular code.
    EXPECT_EQ(c.result, ipc->OnGetPtzCapability(&block, ModuleReply("ptz", "capability", c.body), -1, 0) < 0 ? -1 : 0);
  }
  // A null block is refused; no reply is scripted for this call.
  EXPECT_EQ(-1, ipc->OnGetPtzCapability(nullptr, 1, -1, 0));
}

TEST_F(PtzReaders, MotorCapabilityAndStatus) {
  MotorCapability m{};
  const int32_t id = ModuleReply(
      "motor", "capability",
      R"({"capability":{"x_coord_min":"-150","x_coord_max":"150","y_coord_min":"-58","y_coord_max":"58",)"
      R"("x_max_speed":"100","y_max_speed":"80","simultaneous":"enabled","preset":"enabled","picture_number":"8",)"
      R"("overlap_width_percent":"20.5","distortion_correction_k1":"1.5"}})");
  ASSERT_EQ(0, ipc->OnGetMotorCapability(id, &m, -1, 0));
  EXPECT_EQ(-150, m.x_coord_min);
  EXPECT_EQ(58, m.y_coord_max);
  // The motor section sends the word "enabled" where the pan-tilt section sends "1"; both end up
  // as 1.
  EXPECT_EQ(1, m.simultaneous);
  EXPECT_EQ(1, m.preset);
  EXPECT_EQ(8, m.picture_number);
  EXPECT_DOUBLE_EQ(20.5, m.overlap_width_percent);
  EXPECT_DOUBLE_EQ(1.5, m.distortion_correction_k1);
  // Without "simultaneous" the required part is short.
  MotorCapability short_block{};
  // All coordinates and speeds are there, so the missing "simultaneous" alone makes the result -1.
  // The first reply had preset and the picture values as well.
  EXPECT_EQ(-1, ipc->OnGetMotorCapability(
                    ModuleReply("motor", "capability",
                                R"({"capability":{"x_coord_min":"-1","x_coord_max":"1","y_coord_min":"-1",)"
                                R"("y_coord_max":"1","x_max_speed":"1","y_max_speed":"1"}})"),
                    &short_block, -1, 0));

  // Channel 2 of a camera reads its own status section.
  const IpcRequestTarget channel2(0, 2, 0);
  int32_t x = 0, y = 0, xs = 0, ys = 0;
  const int32_t status = ModuleReply(
      "motor", "status", R"({"chn2_status":{"x_coord":"-20","y_coord":"10","x_speed":"3","y_speed":"4"}})", channel2);
  // The reader gets the same target as the request, because that is what leads it to
  // "chn2_status".
  EXPECT_EQ(0, ipc->OnGetMotorStatus(status, &x, &y, &xs, &ys, channel2));
  EXPECT_EQ(-20, x);
  EXPECT_EQ(4, ys);
  // The reply is the one just read with success, so the null output alone causes the failure.
  EXPECT_EQ(-1, ipc->OnGetMotorStatus(status, nullptr, &y, &xs, &ys, channel2));
}

TEST_F(PtzReaders, FishEyeCalibrationDecidesWhatIsRequired) {
  // Without center_calibration: calibrated, invalid_pixel read, the circle not.
  HvWFishEyeCapability_s c{};
  // The reply offers a circle as well, to show that it is passed over when center_calibration is
  // missing.
  int32_t id = ModuleReply(
      "fish_eye", "capability",
      R"({"capability":{"set_mode":["top","wall","top"],"top_display_mode":["360D","180D"],"osd_in_video":"1",)"
      R"("video_type":"cut_up_down","invalid_pixel":"300","circle_center_x":"5000","radius":"100"}})");
  ASSERT_EQ(0, ipc->OnGetFishEyeConfig(id, &c, -1, 0));
  // "top" is listed twice but stored once, so three words give two modes.
  EXPECT_EQ(2, c.set_mode_num);
  EXPECT_EQ(0, c.set_mode[0]);
  EXPECT_EQ(1, c.set_mode[1]);
  EXPECT_EQ(2, c.top_display_mode_num);
  // "180D" is 2 here: the stored value is the label's number and not the place in the reply, which
  // is 1.
  EXPECT_EQ(2, c.top_display_mode[1]);
  EXPECT_EQ(0, c.wall_display_mode_num);
  EXPECT_EQ(1, c.video_type);
  // A missing center_calibration counts as calibrated, so 1 is written over the zeroed field.
  EXPECT_EQ(1, c.center_calibration);
  EXPECT_EQ(300, c.invalid_pixel);
  // The reply has 5000, but a calibrated device's circle is not read.
  EXPECT_EQ(0, c.circle_center_x);
  EXPECT_EQ(0, c.radius);

  // Not calibrated: the circle is required, invalid_pixel is not read.
  HvWFishEyeCapability_s circle{};
  circle.wall_display_mode_num = 9;  // no wall modes in the reply: kept
  id = ModuleReply("fish_eye", "capability",
                   R"({"capability":{"osd_in_video":"0","video_type":"circle","center_calibration":"0",)"
                   R"("invalid_pixel":"300","circle_center_x":"5000","circle_center_y":"4000"}})");
  EXPECT_EQ(-1, ipc->OnGetFishEyeConfig(id, &circle, -1, 0));  // no radius
  EXPECT_EQ(0, circle.invalid_pixel);
  // The members that were present are stored although the missing radius fails the read, so a
  // failure can leave the record partly filled.
  EXPECT_EQ(5000, circle.circle_center_x);
  EXPECT_EQ(4000, circle.circle_center_y);
  EXPECT_EQ(9, circle.wall_display_mode_num);
  EXPECT_EQ(-1, ipc->OnGetFishEyeConfig(id, nullptr, -1, 0));
}

TEST_F(PtzReaders, PresetListIsCappedAtThirtyTwo) {
  // Presets come as parallel lists: index i of id, name, read_only and position_pan together
  // describes one preset. Each list has 40 values, eight over the cap.
  const std::string body = R"({"preset":{"id":)" + TextList(40, [](int i) { return std::to_string(i + 1); }) +
                           R"(,"name":)" + TextList(40, [](int i) { return "p" + std::to_string(i + 1); }) +
                           R"(,"read_only":)" + TextList(40, [](int) { return std::string("0"); }) +
                           R"(,"position_pan":)" + TextList(40, [](int i) { return "0." + std::to_string(i + 1); }) +
                           "}}";
  HvWPtzPreset_s presets[kPtzPresetMax + 1] = {};
  presets[kPtzPresetMax].id = 777;  // one past the cap: untouched
  int32_t count = -1;
  // The missing lists make the result negative, yet the count and the entries are filled from the
  // lists that did arrive.
  EXPECT_LT(ipc->OnGetPresets(ModuleReply("preset", "preset", body), presets, &count), 0);  // no tilt or zoom
  EXPECT_EQ(32, count);
  EXPECT_EQ(1, presets[0].id);
  EXPECT_STREQ("p32", presets[31].name);
  // Preset 32 was given the text "0.32", so name and pan position of the last kept entry come from
  // the same index.
  EXPECT_FLOAT_EQ(0.32f, presets[31].position_pan);
  EXPECT_EQ(777, presets[kPtzPresetMax].id);
  EXPECT_EQ(-1, ipc->OnGetPresets(1, nullptr, &count));
}

TEST_F(PtzReaders, ToursTakeTheirIdsFromRowNames) {
  HvWPtzTourSummary_s tours[kPtzTourMax] = {};
  int32_t count = 0;
  const int32_t id = ModuleReply(
      "tour", "tour",
      R"({"tour":[{"tour_3":{"name":"Front","status":"touring"}},{"tour_12":{"name":"Back","status":"idle"}}]})");
  ASSERT_EQ(0, ipc->OnGetTours(id, tours, &count));
  EXPECT_EQ(2, count);
  // The id is the number in the row name, not the place in the list: tour_3 comes first and
  // tour_12 second, with both digits read.
  EXPECT_EQ(3, tours[0].id);
  EXPECT_STREQ("Front", tours[0].name);
  // The state word becomes a number: "touring" is 1 and "idle" is 0.
  EXPECT_EQ(1, tours[0].status);
  EXPECT_EQ(12, tours[1].id);
  EXPECT_EQ(0, tours[1].status);
}

// Every row's name and state are required, as every list value is: a row
// whose state is missing, or is a word none of the device's states, fails the
// list, the entries read so far keeping what they read. A number is the index
// as the device gave it.
TEST_F(PtzReaders, EveryTourRowNeedsItsNameAndState) {
  const struct {
    // Pasted straight after the name, so it starts with its own comma, or is empty to leave the
    // state out.
    const char* second;  // the second row's members after its name
    int result;          // 0, or -1 for a failed list
    int32_t status;      // the second entry's status after the read
  } cases[] = {
      {R"(,"status":"paused")", 0, kPtzTourPaused},
      {R"(,"status":"idle")", 0, kPtzTourIdle},
      {R"(,"status":1)", 0, kPtzTourTouring},
      {R"(,"status":7)", 0, 7},
      {"", -1, 99},
      {R"(,"status":"sleeping")", -1, 99},
      {R"(,"status":{"state":"paused"})", -1, 99},
      {R"(,"status":["paused"])", -1, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    HvWPtzTourSummary_s tours[kPtzTourMax] = {};
    // 99 is the marker for a status that was never written; no reply in the table sends it.
    for (HvWPtzTourSummary_s& t : tours) t.status = 99;
    int32_t count = 0;
    const int32_t id = ModuleReply("tour", "tour",
                                   R"({"tour":[{"tour_4":{"name":"gate","status":"touring"}},)"
                                   R"({"tour_9":{"name":"yard")" +
                                       std::string(c.second) + "}}]}");
    // Any result other than 0 is folded to -1, so the table does not depend on the exact code.
    EXPECT_EQ(c.result, ipc->OnGetTours(id, tours, &count) == 0 ? 0 : -1);
    // Both rows are counted even when the second one fails the list, so the count alone does not
    // tell success.
    EXPECT_EQ(2, count);
    EXPECT_EQ(4, tours[0].id);
    EXPECT_STREQ("gate", tours[0].name);
    EXPECT_EQ(kPtzTourTouring, tours[0].status);
    EXPECT_EQ(9, tours[1].id);
    EXPECT_STREQ("yard", tours[1].name);
    // A state that cannot be taken leaves the caller's 99, while a bare number such as 7 is stored
    // without being checked against the known states.
    EXPECT_EQ(c.status, tours[1].status);
  }
  // The name is required too: a row without one fails the list.
  HvWPtzTourSummary_s tours[kPtzTourMax] = {};
  int32_t count = 0;
  const int32_t nameless = ModuleReply("tour", "tour",
                                       R"({"tour":[{"tour_1":{"status":"idle"}},)"
                                       R"({"tour_2":{"name":"b","status":"idle"}}]})");
  // The incomplete row comes first and a complete one follows: a later good row does not undo the
  // failure.
  EXPECT_NE(0, ipc->OnGetTours(nameless, tours, &count));
}

TEST_F(PtzReaders, SpecificToursKeepTheirIdsWithinTheRowName) {
  // The ids asked for are in no numeric order. Entry k of the result belongs to ids[k], so tour_7
  // fills tours[0].
  const int32_t ids[] = {7, 2, 3};
  // tour_7 is whole; tour_2's ".name" is "tour" (4 characters), tour_3's has
  // no digits after its prefix: both give id 0 and nothing is read past them.
  const std::string body = R"({"tour_7":{".name":"tour_7","name":"Gate","spot_id":)" + NumberList(40, 1) +
                           R"(,"spot_stay_time":)" + NumberList(40, 10) +
                           R"(},"tour_2":{".name":"tour","name":"Short"},"tour_3":{".name":"tour_x","name":"X"}})";
  HvWPtzTour_s tours[3] = {};
  // Preset so that the 0 expected below must have been written by the reader.
  tours[1].id = 55;
  ASSERT_EQ(0, ipc->OnGetSpecificTours(ModuleReply("tour", "name", body), tours, ids, 3, IpcRequestTarget(0, -1, 0)));
  EXPECT_EQ(7, tours[0].id);
  EXPECT_STREQ("Gate", tours[0].name);
  // Forty spots are listed and 32 kept; ids and stay times are cut at the same place.
  EXPECT_EQ(32, tours[0].spot_count);
  EXPECT_EQ(32, tours[0].spots[31].id);
  // Stay times start at 10, so index 31 holds 10 + 31 = 41, next to spot id 32.
  EXPECT_EQ(41, tours[0].spots[31].stay_time);
  EXPECT_EQ(0, tours[1].id);
  // A row name without a usable number costs only the id; the rest of the row is still read.
  EXPECT_STREQ("Short", tours[1].name);
  EXPECT_EQ(0, tours[1].spot_count);
  EXPECT_EQ(0, tours[2].id);
  // With a count of 0 the null arrays are accepted and the result is 0.
  EXPECT_EQ(0, ipc->OnGetSpecificTours(1, nullptr, nullptr, 0, IpcRequestTarget(0, -1, 0)));
}

TEST_F(PtzReaders, SettingsOfTheChannelAsTheRequestAskedForThem) {
  const IpcRequestTarget channel3(0, 3, 0);
  // -1 is neither on nor off, so it marks an output that was not written.
  int32_t enabled = -1, people = -1, vehicle = -1;
  int32_t id = ModuleReply("target_track", "target_track_info",
                           R"({"chn3_target_track_info":{"enabled":"on","people_enabled":"off"}})", channel3);
  EXPECT_EQ(0, ipc->OnGetTargetTrack(&enabled, &people, &vehicle, id, channel3));  // vehicle is optional
  EXPECT_EQ(1, enabled);
  EXPECT_EQ(0, people);
  EXPECT_EQ(-1, vehicle);

  int32_t advance[2] = {};
  id = ModuleReply("plan_advance", "plan_advance", R"({"plan_advance":{"pre_record":"10","delay_record":"60"}})");
  // The array has a fixed order: pre_record first, delay_record second.
  EXPECT_EQ(0, ipc->OnGetPlanAdvance(id, advance, IpcRequestTarget(0, -1, 0)));
  EXPECT_EQ(10, advance[0]);
  EXPECT_EQ(60, advance[1]);

  HvWScanTour_s scan{};
  id = ModuleReply("tour", "scan_tour",
                   R"({"scan_tour":{"x_coord_start":"-90","x_coord_end":"90","start_time":"60","end_time":"1440"}})");
  EXPECT_EQ(0, ipc->OnGetScanTour(&scan, id, IpcRequestTarget(0, -1, 0)));
  EXPECT_EQ(-90, scan.x_coord_start);
  EXPECT_EQ(1440, scan.end_time);

  int32_t tour_enabled = -1, tour_type = -1;
  id = ModuleReply("tour", "tour_info", R"({"tour_info":{"enabled":"on"}})");
  // The type is required and missing, so the read fails, but the switch has already been
  // delivered.
  EXPECT_EQ(-1, ipc->OnGetTourInfo(&tour_enabled, &tour_type, id, IpcRequestTarget(0, -1, 0)));
  EXPECT_EQ(1, tour_enabled);
  EXPECT_EQ(-1, tour_type);

  // Only zoom carries a marker, because the reply leaves it out; the missing value must neither
  // clear the buffer nor fail the read.
  char pan[kPtzStatusTextLen] = "", tilt[kPtzStatusTextLen] = "", zoom[kPtzStatusTextLen] = "kept";
  id = ModuleReply("ptz", "status", R"({"status":{"position_pan":"0.125","position_tilt":"-0.5"}})");
  EXPECT_EQ(0, ipc->OnGetPtzStatus(id, 0, pan, tilt, zoom));
  // Positions are handed over as the device's text, without conversion to a number and back.
  EXPECT_STREQ("0.125", pan);
  EXPECT_STREQ("-0.5", tilt);
  EXPECT_STREQ("kept", zoom);
  EXPECT_EQ(-1, ipc->OnGetPtzStatus(id, 1, pan, tilt, nullptr));
}

TEST_F(PtzReaders, PlanRowsCarryTheirRowNumbers) {
  // The rows are named monday_2 and monday_5, so their numbers differ from their places 0 and 1 in
  // the list.
  const int32_t id = ModuleReply(
      "ptz_plan", "monday",
      R"({"monday":[{"monday_2":{"start_time":"60","end_time":"120","action_type":"preset","action_id":"3"}},)"
      R"({"monday_5":{"start_time":"600","end_time":"720","action_type":"tour"}}]})");
  HvWPTZPLAN_s first{};
  // The reply does not carry the weekday bits; the caller sets them and the reader must leave
  // them.
  first.weekday_bits = kPtzPlanMonday;
  // The index picks the row by its place in the reply, while position gets the number from the
  // row's name: index 0 gives 2 here.
  ASSERT_EQ(0, ipc->OnGetPtzPlanEntry(&first, 0, "monday", id));
  EXPECT_EQ(2, first.position);
  EXPECT_EQ(60, first.start_time);
  // The action word becomes a number: "preset" is 4, and "tour" in the second row is 3.
  EXPECT_EQ(4, first.action_type);
  EXPECT_EQ(3, first.action_id);
  EXPECT_EQ(kPtzPlanMonday, first.weekday_bits);
  HvWPTZPLAN_s second{};
  // The second row has no action_id, so this 9 has to stay.
  second.action_id = 9;
  EXPECT_EQ(0, ipc->OnGetPtzPlanEntry(&second, 1, "monday", id));  // action_id is optional
  EXPECT_EQ(5, second.position);
  EXPECT_EQ(3, second.action_type);
  EXPECT_EQ(9, second.action_id);
  // Two rows were sent, so index 2 is the first one past the end and is refused.
  EXPECT_EQ(-1, ipc->OnGetPtzPlanEntry(&second, 2, "monday", id));
  EXPECT_EQ(-1, ipc->OnGetPtzPlanEntry(nullptr, 0, "monday", id));
}

}  // namespace
