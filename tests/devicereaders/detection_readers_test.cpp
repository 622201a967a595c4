// The smart-detection region readers and the detection schedule, alarm and
// capability readers against replies of the device stand-in on the delivered
// dictionary: capped lists, fallbacks in their own entry, what counts against
// the result, per-channel sections and the schedule parse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "delivered_device_fixture.h"
#include "devicemodel/capability_blocks.h"
#include "devicemodel/detection_records.h"

namespace detread {

const IpcRequestTarget kCamera(0, -1, 0);
const IpcRequestTarget kChannel2(0, 2, 0);

class DetectionReaders : public readtest::DeliveredDevice {
 protected:
  int32_t R(const char* module, const char* tmpl, const std::string& body, IpcRequestTarget target = kCamera) {
    return ModuleReply(module, tmpl, body, target);
  }
};

// n rows of "<table>_<i>" built from a row text that holds "%d" for the index.
std::string Rows(const char* table, int n, const std::string& keys) {
  // Indexes start at 1 and the id repeats the index, so Rows("region_info", 2, keys) gives two
  // objects named region_info_1 and region_info_2 with ids "1" and "2". A comma always follows the
  // id, so keys must not be empty.
  std::string out = "[";
  for (int i = 1; i <= n; ++i) {
    if (i > 1) out += ",";
    out += "{\"" + std::string(table) + "_" + std::to_string(i) + "\":{\"id\":\"" + std::to_string(i) + "\"," + keys +
           "}}";
  }
  return out + "]";
}

// The eight coordinates count from 1 to 8, so a swapped corner or axis shows up as a wrong number.
constexpr char kCorners[] =
    "\"pt1_x\":\"1\",\"pt1_y\":\"2\",\"pt2_x\":\"3\",\"pt2_y\":\"4\",\"pt3_x\":\"5\",\"pt3_y\":\"6\","
    "\"pt4_x\":\"7\",\"pt4_y\":\"8\"";

// The markers are values that no reply in these tests sends. A field that still reads 77 or 99 was
// not written by the reader, while 0 or -1 in its place is a fallback that the reader stored.
HvWSmartRegion_s Marked() {
  HvWSmartRegion_s g{};
  g.id = 99;
  g.threshold = 77;
  g.people_enabled = 77;
  g.vehicle_enabled = 77;
  // Five bytes: the four letters and the closing zero.
  memcpy(g.position_pan, "kept", 5);
  return g;
}

TEST_F(DetectionReaders, RegionListsAreCappedAtFourAndReadPerChannel) {
  const std::string rows = Rows("region_info", 6,
                                std::string(kCorners) +
                                    ",\"sensitivity\":\"60\",\"percentage\":\"10\","
                                    "\"threshold\":\"3\",\"people_enabled\":\"on\"");
  // The array has six places for six rows although the reader keeps four, so a write past the cap
  // lands in memory that the test owns and can check.
  HvWSmartRegion_s regions[6];
  for (auto& g : regions) g = Marked();
  int32_t count = -1;
  const int32_t id = R("intrusion_detection", "region_info", "{\"chn2_region_info\":" + rows + "}", kChannel2);
  EXPECT_EQ(0, ipc->OnGetIntrusionRegion(id, regions, &count, kChannel2));
  // The count reports the regions kept, not the six that were sent. The two places behind them
  // must still hold their marker id 99.
  EXPECT_EQ(4, count);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(i + 1, regions[i].id);
    EXPECT_EQ(1, regions[i].pt1_x);
    EXPECT_EQ(8, regions[i].pt4_y);
    EXPECT_EQ(60, regions[i].sensitivity);
    EXPECT_EQ(10, regions[i].percentage);
    EXPECT_EQ(3, regions[i].threshold);
    EXPECT_EQ(1, regions[i].people_enabled);
    EXPECT_EQ(0, regions[i].vehicle_enabled);  // missing: its fallback
    // The reply has no position_pan, and this field gets no fallback: the caller's text stays.
    EXPECT_STREQ("kept", regions[i].position_pan);
  }
  EXPECT_EQ(99, regions[4].id);
  EXPECT_EQ(99, regions[5].id);

  // No region: count 0, result 0, the array untouched.
  HvWSmartRegion_s untouched = Marked();
  count = -1;
  // An empty list is a normal answer. The count is set to 0 explicitly, overwriting the -1, so the
  // caller can rely on it without looking at the array.
  EXPECT_EQ(0, ipc->OnGetParkingRegion(R("parking_detection", "region_info", "{\"region_info\":[]}"), &untouched,
                                       &count, kCamera));
  EXPECT_EQ(0, count);
  EXPECT_EQ(99, untouched.id);
  EXPECT_EQ(-1, ipc->OnGetParkingRegion(id, nullptr, &count, kCamera));
}

TEST_F(DetectionReaders, MissingKeysFallBackInTheirOwnEntryAndOnlyCornersCount) {
  // Loitering: the second region lacks its threshold.
  const std::string body = "{\"region_info\":[{\"region_info_1\":{\"id\":\"1\"," + std::string(kCorners) +
                           ",\"sensitivity\":\"40\",\"threshold\":\"9\"}},{\"region_info_2\":{\"id\":\"2\"," +
                           kCorners + ",\"sensitivity\":\"41\"}}]}";
  // Both regions start from the marker values, so the check can tell which entry a fallback lands
  // in.
  HvWSmartRegion_s regions[4] = {Marked(), Marked(), Marked(), Marked()};
  int32_t count = 0;
  EXPECT_EQ(0, ipc->OnGetLoiteringRegion(R("loitering_detection", "region_info", body), regions, &count, kCamera));
  EXPECT_EQ(2, count);
  EXPECT_EQ(9, regions[0].threshold);
  // The fallback of -1 belongs to the second region, which lacks the key. The first keeps its 9,
  // so a missing key does not shift or reset the values of a neighbour.
  EXPECT_EQ(-1, regions[1].threshold);
  EXPECT_EQ(41, regions[1].sensitivity);
  EXPECT_EQ(77, regions[0].people_enabled);  // loitering reads no filter keys

  // People: no filter keys in the reply give 0; a missing pt3_y counts.
  const std::string people =
      "{\"region_info\":[{\"region_info_1\":{\"id\":\"5\",\"pt1_x\":\"1\",\"pt1_y\":\"2\","
      "\"pt2_x\":\"3\",\"pt2_y\":\"4\",\"pt3_x\":\"5\",\"pt4_x\":\"7\",\"pt4_y\":\"8\"}}]}";
  HvWSmartRegion_s person = Marked();
  // The result is -1, yet the count is 1 and the fields that were present are filled in. A caller
  // that sees -1 may therefore hold a partly read region.
  EXPECT_EQ(-1, ipc->OnGetPeopleRegion(R("people_detection", "region_info", people), &person, &count, kCamera));
  EXPECT_EQ(1, count);
  EXPECT_EQ(5, person.id);
  EXPECT_EQ(0, person.pt3_y);  // left as it was
  EXPECT_EQ(8, person.pt4_y);
  // The marker 77 is replaced by 0 here, whereas the loitering reader above left it standing.
  // Which fields are written depends on the reader, not just on the reply.
  EXPECT_EQ(0, person.people_enabled);
  EXPECT_EQ(0, person.vehicle_enabled);
  EXPECT_EQ(-1, person.threshold);
}

TEST_F(DetectionReaders, LinesReadDirectionAndSensitivityAsCollected) {
  const std::string body =
      "{\"region_info\":" +
      Rows("region_info", 2,
           "\"pt1_x\":\"1\",\"pt1_y\":\"2\",\"pt2_x\":\"3\",\"pt2_y\":\"4\",\"direction\":\"both\","
           "\"vehicle_enabled\":\"on\"") +
      "}";
  HvWLineCrossingRegion_s lines[4] = {};
  int32_t count = 0;
  // sensitivity is collected for lines: its absence counts.
  EXPECT_EQ(-1, ipc->OnGetLineCrossingRegion(R("linecrossing_detection", "region_info", body), lines, &count, kCamera));
  EXPECT_EQ(2, count);
  EXPECT_EQ(2, lines[1].id);
  // The word "both" is stored as code 2.
  EXPECT_EQ(2, lines[0].direction);
  EXPECT_EQ(0, lines[0].people_enabled);
  EXPECT_EQ(1, lines[0].vehicle_enabled);
}

TEST_F(DetectionReaders, MotionInfoReadsTheChannelsSectionsAndCountsItsRegions) {
  const std::string body =
      "{\"chn2_motion_det\":{\"enabled\":\"on\",\"sensitivity\":\"high\"},"
      "\"chn2_region_info\":[{\"chn2_region_info_1\":{\"x_coor\":\"1\",\"y_coor\":\"2\",\"width\":\"3\",\"height\":"
      "\"4\"}},"
      "{\"chn2_region_info_2\":{\"x_coor\":\"5\",\"y_coor\":\"6\",\"width\":\"7\",\"height\":\"8\"}}],"
      "\"chn2_motion_notif_list\":{\"client_enabled\":\"on\",\"app_enabled\":\"off\",\"msg_push_enabled\":\"on\","
      "\"light_alarm_enabled\":\"on\"}}";
  // One request asks for three sections, named with spaces between them, and the same comm id is
  // then read by two different readers.
  const int32_t id = R("motion_detection", "motion_det region_info motion_notif_list", body, kChannel2);
  // The sound output starts at 77 so that it can be told apart from a fallback of 0 or -1.
  int32_t enabled = -1, sensitivity = -1, regions = -1, client = -1, app = -1, push = -1, sound = 77, light = -1;
  EXPECT_EQ(
      0, ipc->OnGetMotionDetectionInfo(id, &enabled, &sensitivity, &regions, &client, &app, &push, &sound, &light, 2));
  EXPECT_EQ(1, enabled);
  EXPECT_EQ(2, sensitivity);
  EXPECT_EQ(2, regions);
  EXPECT_EQ(1, client);
  EXPECT_EQ(0, app);
  EXPECT_EQ(1, push);
  EXPECT_EQ(77, sound);  // missing: left, still 0
  EXPECT_EQ(1, light);
  HvWDetectionRect_s rect{};
  // The index counts from 0 while the names in the reply count from 1, so index 1 reads
  // chn2_region_info_2 with x_coor 5.
  EXPECT_EQ(0, ipc->OnGetMotionRegion(id, 1, &rect, kChannel2));
  EXPECT_EQ(5, rect.x_coor);
  EXPECT_EQ(8, rect.height);
  HvWDetectionRect_s beyond{9, 9, 9, 9};
  // An index past the two regions still gives 0 and leaves the rectangle as it was. The result
  // cannot tell a caller that the region is absent; the region count read above can.
  EXPECT_EQ(0, ipc->OnGetMotionRegion(id, 7, &beyond, kChannel2));
  EXPECT_EQ(9, beyond.x_coor);
  EXPECT_EQ(-1, ipc->OnGetMotionRegion(id, 0, nullptr, kChannel2));
  EXPECT_EQ(-1,
            ipc->OnGetMotionDetectionInfo(id, &enabled, nullptr, &regions, &client, &app, &push, nullptr, nullptr, 2));
}

TEST_F(DetectionReaders, ArmingScheduleParsesTheDaysTheReplyHas) {
  // Each day is a percent-encoded JSON list of HHMM-HHMM texts; sunday decodes to
  // ["0800-1200","1330-1800"].
  const std::string body =
      "{\"arming_schedule\":{\"sunday\":\"%5b%220800-1200%22%2c%221330-1800%22%5d\","
      "\"tuesday\":\"%5b%220000-2400%22%5d\",\"wednesday\":\"%5b%22bad%22%2c%220100-0200%22%5d\","
      "\"thursday\":\"%5b%220000-0000%22%5d\",\"friday\":\"%5b%220000-0000%22%5d\","
      "\"saturday\":\"%5b%220000-0000%22%5d\"}}";
  DaySchedule week[kWeekDays] = {};
  week[1].count = 5;  // monday is missing from the reply: kept
  EXPECT_EQ(0,
            ipc->OnGetDetectionArmingSchedule(R("scenechange_detection", "arming_schedule", body), 15, week, kCamera));
  EXPECT_EQ(2, week[0].count);
  // The second range starts at 1330, split into hour 13 and minute 30.
  EXPECT_EQ(13, week[0].ranges[1].start_hour);
  EXPECT_EQ(30, week[0].ranges[1].start_minute);
  EXPECT_EQ(5, week[1].count);
  EXPECT_EQ(1, week[2].count);
  // An end of 2400 stays hour 24 and is not turned into 0, so a full day differs from the empty
  // range 0000-0000.
  EXPECT_EQ(24, week[2].ranges[0].end_hour);
  EXPECT_EQ(1, week[3].count);  // the malformed entry skipped
  // The entry after the malformed one moves up to index 0, so the kept ranges have no gap and the
  // count of 1 covers them.
  EXPECT_EQ(2, week[3].ranges[0].end_hour);

  DaySchedule tamper[kWeekDays] = {};
  tamper[0].count = 3;
  // A reply with no section at all is also no error: the result is 0 and the caller's schedule
  // stays. A caller has to clear the week itself if old values must not survive.
  EXPECT_EQ(0, ipc->OnGetDetectionArmingSchedule(R("tamper_detection", "tamper_det", "{}"), 1, tamper, kCamera));
  EXPECT_EQ(3, tamper[0].count);
  EXPECT_EQ(-1, ipc->OnGetDetectionArmingSchedule(1, 15, nullptr, kCamera));
}

TEST_F(DetectionReaders, AlarmSoundCapabilityAndEntranceReaders) {
  int32_t sound_type = -1, times = -1;
  EXPECT_EQ(-1, ipc->OnGetSoundAlarmInfo(1, 20, &sound_type, &times, kCamera));
  EXPECT_EQ(0, ipc->OnGetSoundAlarmInfo(
                   R("face_detection", "sound_alarm_info",
                     "{\"chn2_sound_alarm_info\":{\"sound_alarm_type\":\"3\",\"sound_alarm_times\":\"2\"}}", kChannel2),
                   17, &sound_type, &times, kChannel2));
  EXPECT_EQ(3, sound_type);
  EXPECT_EQ(2, times);

  SmartDetection block{};
  EXPECT_EQ(0, ipc->OnGetSmartDetectionCapability(
                   R("smart_detection", "capability",
                     "{\"chn2_capability\":{\"intrusion_detection\":\"1\",\"vehicle_detection\":\"1\","
                     "\"cry_detection\":\"1\"}}",
                     kChannel2),
                   &block, 2, 0));
  EXPECT_EQ(1, block.intrusion_detection);
  // The section does not name people_detection, which leaves 0 in the zeroed block.
  EXPECT_EQ(0, block.people_detection);
  EXPECT_EQ(1, block.vehicle_detection);
  EXPECT_EQ(1, block.cry_detection);
  EXPECT_EQ(-1, ipc->OnGetSmartDetectionCapability(1, nullptr, 2, 0));

  int32_t enabled = -1;
  EXPECT_EQ(0,
            ipc->OnGetRegionExitingDetection(
                R("regionexiting_detection", "detection", "{\"detection\":{\"enabled\":\"on\"}}"), &enabled, kCamera));
  EXPECT_EQ(1, enabled);
  int32_t push = -1, sound = 7, light = 7;
  // The missing sound and light keys do not count against the result, and the sound variable keeps
  // its 7.
  EXPECT_EQ(0, ipc->OnGetRegionEntranceNotifyList(
                   R("regionentrance_detection", "notify_list", "{\"notify_list\":{\"msg_push_enabled\":\"on\"}}"),
                   &push, &sound, &light, kCamera));
  EXPECT_EQ(1, push);
  EXPECT_EQ(7, sound);
  // The reverse case: without msg_push_enabled the result is -1, but the sound value that was sent
  // is still stored. Of these two keys, the push key alone decides the result.
  EXPECT_EQ(-1, ipc->OnGetRegionEntranceNotifyList(
                    R("regionentrance_detection", "notify_list", "{\"notify_list\":{\"sound_alarm_enabled\":\"on\"}}"),
                    &push, &sound, &light, kCamera));
  EXPECT_EQ(1, sound);
}

}  // namespace detread
