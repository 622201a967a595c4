// Smart-event blocks and settings records kept on the device record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "devicemodel/device.h"
#include "devicemodel/settings_records.h"
#include "devicemodel/smart_event_blocks.h"
#include "util/bounded_copy.h"

namespace {

// Motion and tamper change level at 31 and 71, cry at 34 and 67. The cases sit on both sides of
// those bounds: 33 is already level 1 for motion but 0 for cry, and 70 is 1 for motion but 2 for
// cry.
TEST(SettingsRecords, SensitivityLevels) {
  const struct {
    int32_t s;
    int32_t motion;
    int32_t cry;
  } cases[] = {{0, 0, 0},  {30, 0, 0}, {31, 1, 0}, {33, 1, 0}, {34, 1, 1},
               {66, 1, 1}, {67, 1, 2}, {70, 1, 2}, {71, 2, 2}, {100, 2, 2}};
  for (const auto& c : cases) {
    IPCDevice dev;
    dev.GetMotionDetectionInfo()->sensitivity = c.s;
    dev.GetTamperDetectionInfo()->sensitivity = c.s;
    dev.GetCryDetectionInfo()->sensitivity = c.s;
    EXPECT_EQ(c.motion, dev.GetMotionSensitivityLevel()) << c.s;
    EXPECT_EQ(c.motion, dev.GetTamperSensitivityLevel()) << c.s;
    EXPECT_EQ(c.cry, dev.GetCrySensitivityLevel()) << c.s;
  }
}

// Builds a region whose sensitivity follows its id (id 3 gives 53), while threshold and percentage
// are fixed non-zero values, so a test can tell a copied field from a zeroed one.
RegionRecord SrMakeRegion(int32_t id, int32_t x0, int32_t y0, const char* text) {
  RegionRecord r{};
  r.id = id;
  // A skewed quadrilateral: its bounding box is (x0-5, y0) .. (x0+20, y0+30).
  r.pt[0] = {x0, y0};
  // Each corner supplies one side of the bounding box: pt[0] the top, pt[1] the right, pt[2] the
  // bottom and pt[3] the left. A conversion that looked at two corners alone would get it wrong.
  r.pt[1] = {x0 + 20, y0 + 2};
  r.pt[2] = {x0 + 15, y0 + 30};
  r.pt[3] = {x0 - 5, y0 + 25};
  r.sensitivity = 50 + id;
  r.threshold = 7;
  r.percentage = 99;
  str_copy_field(r.text1, text);
  str_copy_field(r.text2, text);
  str_copy_field(r.text3, text);
  r.people_enabled = 1;
  r.vehicle_enabled = 1;
  return r;
}

TEST(SettingsRecords, RegionSetsKeepFourAndShareTheFirstTexts) {
  IPCDevice dev;
  RegionRecord six[6];
  // The differing text in regions 1 to 5 shows that storing replaces it with region 0's text,
  // while the ids stay their own.
  for (int i = 0; i < 6; ++i) six[i] = SrMakeRegion(i, 10 * i, 5, i == 0 ? "first" : "other");
  dev.SetIntrusionRegions(six, 6);
  const RegionSet* set = dev.GetIntrusionDetectionInfo();
  EXPECT_EQ(4, set->count);
  for (int i = 1; i < 4; ++i) {
    EXPECT_STREQ("first", set->regions[i].text1);
    EXPECT_STREQ("first", set->regions[i].text3);
    EXPECT_EQ(i, set->regions[i].id);
  }
  // A negative count is taken as zero and empties the set.
  dev.SetRegions(SMART_EVENT_LOITERING, six, -2);
  EXPECT_EQ(0, dev.GetLoiteringDetectionInfo()->count);
  // Motion and line crossing have no region set, so the call reports -1.
  EXPECT_EQ(-1, dev.SetRegions(SMART_EVENT_MOTION, six, 1));
  EXPECT_EQ(-1, dev.SetRegions(SMART_EVENT_LINECROSSING, six, 1));
}

// Five protocol records go in and four are kept. The distinct pt3_x values, 0, 100, 200 and so on,
// show that the third protocol point lands in pt[2].
TEST(SettingsRecords, ProtocolRegionsGoToTheirTypesSet) {
  IPCDevice dev;
  HvWSmartRegion_s five[5] = {};
  for (int i = 0; i < 5; ++i) {
    five[i].id = i + 1;
    five[i].pt3_x = 100 * i;
    // A threshold of -1 must come through unchanged, not clamped to 0.
    five[i].threshold = -1;
    str_copy_field(five[i].position_pan, i == 0 ? "12.5" : "0");
    str_copy_field(five[i].position_zoom, i == 0 ? "3" : "0");
  }
  EXPECT_EQ(0, dev.SetIntrusionDetectionRegions(five, 5));
  const RegionSet* set = dev.GetIntrusionDetectionInfo();
  EXPECT_EQ(4, set->count);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(i + 1, set->regions[i].id);
    EXPECT_EQ(100 * i, set->regions[i].pt[2].x);
    EXPECT_EQ(-1, set->regions[i].threshold);
    // Where the head stood when region 0 was drawn holds for every region.
    EXPECT_STREQ("12.5", set->regions[i].text1);
    EXPECT_STREQ("3", set->regions[i].text3);
  }
  // The same through the type for another region kind; types without a
  // region set and missing records with a count are refused, nothing stored.
  EXPECT_EQ(0, dev.SetDetectionRegions(SMART_EVENT_PARKING, five, 2));
  EXPECT_EQ(2, dev.GetParkingDetectionInfo()->count);
  EXPECT_EQ(-1, dev.SetDetectionRegions(SMART_EVENT_MOTION, five, 1));
  // Null with a count is refused and the earlier two regions stay; null with a count of 0 is a
  // valid way to clear the set.
  EXPECT_EQ(-1, dev.SetDetectionRegions(SMART_EVENT_PARKING, nullptr, 1));
  EXPECT_EQ(2, dev.GetParkingDetectionInfo()->count);
  EXPECT_EQ(0, dev.SetDetectionRegions(SMART_EVENT_PARKING, nullptr, 0));
  EXPECT_EQ(0, dev.GetParkingDetectionInfo()->count);
}

TEST(SettingsRecords, ExportGivesBoundingRectanglesOrZeroCornersForFishEye) {
  IPCDevice dev;
  // With x0 = 100 and y0 = 40 the corners are (100,40), (120,42), (115,70) and (95,65), so the box
  // runs from 95 to 120 and from 40 to 70. The export lists it from the top left through top
  // right, bottom right and bottom left.
  RegionRecord one = SrMakeRegion(3, 100, 40, "t");
  dev.SetPeopleRegions(&one, 1);
  RegionRecord out[kRegionMax];
  // The non-zero fill makes sure that the zeros found later in entry 1 were written by the export.
  // The array has kRegionMax entries because the export also writes beyond the stored count.
  memset(out, 0x33, sizeof(out));
  dev.ExportPeopleRegions(out);
  EXPECT_EQ(3, out[0].id);
  EXPECT_EQ(95, out[0].pt[0].x);
  EXPECT_EQ(40, out[0].pt[0].y);
  EXPECT_EQ(120, out[0].pt[1].x);
  EXPECT_EQ(40, out[0].pt[1].y);
  EXPECT_EQ(120, out[0].pt[2].x);
  EXPECT_EQ(70, out[0].pt[2].y);
  EXPECT_EQ(95, out[0].pt[3].x);
  EXPECT_EQ(70, out[0].pt[3].y);
  EXPECT_EQ(53, out[0].sensitivity);
  EXPECT_EQ(7, out[0].threshold);
  // The source region had 99 here; the export does not carry the percentage over.
  EXPECT_EQ(0, out[0].percentage);
  EXPECT_STREQ("t", out[0].text2);
  EXPECT_EQ(1, out[0].vehicle_enabled);
  EXPECT_EQ(0, out[1].id);  // zeroed
  EXPECT_EQ(0, out[1].pt[2].x);

  // The same output array is used again, so zero corners show that the earlier rectangle was
  // overwritten, while id and sensitivity are still exported.
  dev.GetDeviceModuleSpec()->fish_eye = 1;
  dev.ExportPeopleRegions(out);
  EXPECT_EQ(3, out[0].id);
  EXPECT_EQ(0, out[0].pt[1].x);
  EXPECT_EQ(0, out[0].pt[2].y);
  EXPECT_EQ(53, out[0].sensitivity);
}

// Gives each day one segment from 0:00 to end_hour:00. An end of 24 covers the day, 12 covers half
// of it and 0 makes an empty segment that still counts as one.
RecordPlan SrPlanEveryDay(int32_t type, int32_t end_hour) {
  RecordPlan p{};
  for (RecordPlanDay& d : p.days) {
    d.count = 1;
    d.segments[0] = {0, 0, end_hour, 0, type};
  }
  return p;
}

TEST(SettingsRecords, RecordPlanModes) {
  RecordPlan mixed = SrPlanEveryDay(1, 24);
  // A single day of another type is enough to turn an otherwise full-day plan into mode 4.
  mixed.days[3].segments[0].type = 2;
  RecordPlan empty{};
  RecordPlan empty_segments = SrPlanEveryDay(1, 0);  // 0:00-0:00 is empty
  const struct {
    const char* name;
    RecordPlan plan;
    int32_t mode;
  } cases[] = {
      {"timing all day", SrPlanEveryDay(1, 24), 0},
      {"motion all day", SrPlanEveryDay(2, 24), 1},
      {"timing part", SrPlanEveryDay(1, 12), 2},
      {"motion part", SrPlanEveryDay(2, 12), 3},
      {"mixed", mixed, 4},
      {"empty", empty, 5},
      {"empty segments", empty_segments, 5},
  };
  for (const auto& c : cases) {
    IPCDevice dev;
    dev.SetRecordPlan(c.plan);
    EXPECT_EQ(c.mode, dev.GetRecordPlanMode()) << c.name;
  }
  RecordPlan garbage = SrPlanEveryDay(1, 24);
  garbage.days[0].count = 1000;  // counts are cut to the segment table
  // The first segment of day 0 still spans the whole day, yet the result is 2 and not the 0 of the
  // untouched plan.
  EXPECT_EQ(2, record_plan_mode(&garbage));
}

TEST(SettingsRecords, RecordPlanRaisesTheSlotCount) {
  IPCDevice dev;
  RecordPlan p = SrPlanEveryDay(1, 24);
  // The largest count of any day decides the slot count, so one day with 4 is enough.
  p.days[5].count = 4;
  dev.SetRecordPlan(p);
  EXPECT_EQ(4, dev.GetDeviceModuleSpec()->record_max_slot_cnt);
  // From here the plan updates the common block: it gets 6, and the device block keeps the 4 from
  // before.
  dev.SetMultiSensor(1);
  p.days[2].count = 6;
  dev.SetRecordPlan(p);
  EXPECT_EQ(6, dev.GetCommonModuleSpec()->record_max_slot_cnt);
  EXPECT_EQ(4, dev.GetDeviceModuleSpec()->record_max_slot_cnt);
}

TEST(SettingsRecords, UpnpPortTypesAndVideoPort) {
  IPCDevice dev;
  dev.SetVideoPort(9000);
  dev.SetUpnpPort(1000, 0);
  dev.SetUpnpPort(1001, 1);
  dev.SetUpnpExtPort(1003, 3);
  // A copy of the whole record, so that the comparison below notices a change in any byte. Types 2
  // and -1 must leave it untouched.
  UpnpInfo before = *dev.GetUpnpInfo();
  dev.SetUpnpPort(5555, 2);
  dev.SetUpnpExtPort(5555, -1);
  EXPECT_EQ(0, memcmp(&before, dev.GetUpnpInfo(), sizeof(before)));
  EXPECT_EQ(1000, dev.GetUpnpInfo()->mappings[0].ext_port);
  EXPECT_EQ(9000, dev.GetVideoPort());
  // Switching UPnP on moves the video port from the set 9000 to 1003, the external port stored for
  // type 3.
  dev.SetUpnpOn(1);
  EXPECT_EQ(1003, dev.GetVideoPort());
}

TEST(SettingsRecords, StorageCapacityByDeviceKind) {
  IPCDevice dev;
  str_copy_field(dev.GetSdCardInfo()[0].total_capacity, "10kb");
  str_copy_field(dev.GetSdCardInfo()[0].free_capacity, "2kb");
  EXPECT_EQ(-1, dev.GetStorageCapacity(0, 0));  // no entries counted yet
  // The status value also serves as the number of card entries: 1 makes index 0 readable and
  // leaves index 1 refused. "10kb" then reads as 10 * 1024 = 10240 bytes; the second argument
  // picks total (0) or free (1).
  dev.SetSdFormatStatus(1);
  EXPECT_EQ(10240, dev.GetStorageCapacity(0, 0));
  EXPECT_EQ(2048, dev.GetStorageCapacity(0, 1));
  EXPECT_EQ(-1, dev.GetStorageCapacity(1, 0));
  dev.SetSdFormatStatus(99);  // a count beyond the table is cut
  EXPECT_EQ(-1, dev.GetStorageCapacity(3, 0));
  // Entry 0 is still filled, but for a doorbell the call answers -1.
  dev.SetType(DEVICE_TYPE_DOORBELL);
  EXPECT_EQ(-1, dev.GetStorageCapacity(0, 0));
}

TEST(SettingsRecords, DiskTable) {
  IPCDevice dev;
  dev.SetType(DEVICE_TYPE_RECORDER);
  dev.SetDiskCount(2);
  StorageEntry* d = dev.GetDiskInfo();
  str_copy_field(d[0].name, "sda");
  str_copy_field(d[0].total_capacity, "1g");
  d[0].status = 2;
  str_copy_field(d[1].name, "sdb");
  str_copy_field(d[1].total_capacity, "2g");
  d[1].status = 3;
  EXPECT_EQ(1, dev.IsDiskUsable(0));
  EXPECT_EQ(0, dev.IsDiskUsable(1));  // 2^31 bytes is not below 2^31
  // Index 2 equals the disk count and is already out of range.
  EXPECT_EQ(0, dev.IsDiskUsable(2));
  EXPECT_EQ(3, dev.FindDiskStatus("sdb"));
  EXPECT_EQ(-1, dev.FindDiskStatus("sdz"));
  EXPECT_EQ(0, dev.IsAnyDiskChanging());
  // Different values in text2 and text3 are what turns the answer from 0 to 1; nothing else
  // changes between the two checks.
  str_copy_field(d[0].text2, "a");
  str_copy_field(d[0].text3, "b");
  EXPECT_EQ(1, dev.IsAnyDiskChanging());
}

TEST(SettingsRecords, RecordTimeTextAndZeroBitrateGuard) {
  IPCDevice dev;
  // The leading spaces matter: the unit is appended straight after the number, as "12.0h" below
  // shows.
  const char* units[3] = {" days", " hours", " minutes"};
  str_copy_field(dev.GetSdCardInfo()[0].total_capacity, "64g");
  str_copy_field(dev.GetSdCardInfo()[0].free_capacity, "1m");
  char text[64];
  // Zero bitrates would divide by zero: refused, empty text.
  EXPECT_EQ(-1, dev.GetRecordTimeText(text, sizeof(text), 0, units));
  EXPECT_STREQ("", text);

  StreamInfo main{};
  main.bitrate = 2048;
  dev.SetMainStreamInfo(main);
  dev.SetSubStreamBitrate(512);
  ASSERT_EQ(0, dev.GetRecordTimeText(text, sizeof(text), 0, units));
  // 64 GiB expressed in kilobits, 536870912, to match bitrates in kilobits per second.
  double x = 64.0 * 1024 * 1024 * 1024 / 1024 * 8;
  // The mean of two estimates, with the main stream at 30 percent and at its full rate. The
  // divisors 1126.4 and 2560 give about 5.52 and 2.43 days, so the text reads "4.0 days".
  double days = (x / (0.3 * 2048 + 512) + x / (2048 + 512)) / 3600 / 24 * 0.5;
  char want[64];
  snprintf(want, sizeof(want), "%.1f days", days);
  EXPECT_STREQ(want, text);
  // The free space is 1/65536 of the total, which lasts only seconds, so the smallest unit is
  // chosen.
  ASSERT_EQ(0, dev.GetFreeRecordTimeText(text, sizeof(text), 0, units));
  EXPECT_NE(nullptr, strstr(text, " minutes"));
  EXPECT_EQ(-1, dev.GetRecordTimeText(text, sizeof(text), 3, units));

  double d = 0;
  // A negative bitrate is refused like a zero one, and the output holds 0.
  EXPECT_EQ(-1, record_days_for(1000, -100, 10, &d));
  EXPECT_EQ(0.0, d);
  EXPECT_EQ(0, record_time_text(0.5, "d", "h", "m", text, sizeof(text)));
  EXPECT_STREQ("12.0h", text);
}

TEST(SettingsRecords, AlarmEnableRecordsAndPlans) {
  IPCDevice dev;
  // All five records are written before the first is read back, so two kinds sharing one record
  // would show up.
  for (int k = 0; k < 5; ++k) dev.GetEventAlarmEnableInfo(k)->alarm_type = 10 + k;
  EXPECT_EQ(nullptr, dev.GetEventAlarmEnableInfo(5));
  EXPECT_EQ(nullptr, dev.GetEventAlarmEnableInfo(-1));
  for (int k = 0; k < 5; ++k) EXPECT_EQ(10 + k, dev.GetEventAlarmEnableInfo(k)->alarm_type);

  MsgAlarmPlanEntry entries[8] = {};
  for (int i = 0; i < 8; ++i) entries[i].start_hour = i + 1;
  dev.SetMsgAlarmPlan(3, entries, 8);
  EXPECT_EQ(6, dev.GetSwitchStatusInfo()->alarm_plan.count);
  EXPECT_EQ(3, dev.GetSwitchStatusInfo()->alarm_plan.value);
  dev.SetMsgAlarmPlan(1, entries, 2);
  // Entry 2 held hour 3 from the longer plan. A shorter plan has to clear the tail, or old entries
  // would remain behind the new count.
  EXPECT_EQ(0, dev.GetSwitchStatusInfo()->alarm_plan.entries[2].start_hour);
  HvWWeatherPlan_s weather[9] = {};
  dev.SetWeatherForecastPlan(weather, 9);
  EXPECT_EQ(4, dev.GetSwitchStatusInfo()->weather_plan_count);

  // Push plans: a recorder channel index writes the channel's plan.
  dev.SetType(DEVICE_TYPE_RECORDER);
  IPCChannel* c = new IPCChannel();
  ASSERT_EQ(0, dev.GetChannelList()->add(c));
  // One flat array holds a block of kPlanEntryMax entries per target. The second plan starts at
  // that fixed offset whatever the first count says, which is why 77 is placed there.
  MsgAlarmPlanEntry plans[2 * kPlanEntryMax] = {};
  plans[kPlanEntryMax].start_hour = 77;
  const int32_t values[2] = {1, 2};
  // The 9 is cut to 6.
  const int32_t counts[2] = {9, 1};
  // -1 addresses the device itself, and 0 its first channel.
  const int32_t indexes[2] = {-1, 0};
  dev.SetMessagePushPlan(values, plans, counts, indexes, 2);
  EXPECT_EQ(6, dev.GetSwitchStatusInfo()->push_plan.count);
  EXPECT_EQ(1, dev.GetSwitchStatusInfo()->push_plan.value);
  EXPECT_EQ(1, c->GetPlanEntryCount());
  EXPECT_EQ(2, c->GetMessagePushSwitch());
  EXPECT_EQ(77, c->GetMessagePushPlans()[0].start_hour);
}

TEST(SettingsRecords, SwitchWordsAndGreeter) {
  IPCDevice dev;
  dev.SetFaceGallerySwitch(0, 4);
  dev.SetFaceGallerySwitch(1, 5);
  dev.SetFaceComparisonStatus(6, 7);
  EXPECT_EQ(4, dev.GetSwitchStatusInfo()->face_gallery_switch[0]);
  EXPECT_EQ(5, dev.GetSwitchStatusInfo()->face_gallery_switch[1]);
  EXPECT_EQ(7, dev.GetSwitchStatusInfo()->face_comparison_status[1]);
  // One call sets both the enter and the leave volume.
  dev.SetGreeterVolume(60);
  EXPECT_EQ(60, dev.GetGreeterAudio()->enter_volume);
  EXPECT_EQ(60, dev.GetGreeterAudio()->leave_volume);
  dev.SetPreviewWord(0, 9, 2);
  EXPECT_EQ(9, dev.GetPreviewWord(0, 2));
  // After the change to a recorder, the same read gives 0 instead of the stored 9.
  dev.SetType(DEVICE_TYPE_RECORDER);
  EXPECT_EQ(0, dev.GetPreviewWord(0, 2));
  // The first of the three values is the non-zero one, and with it stored the coexistence check
  // answers 1.
  const int32_t wd[3] = {2, 0, 0};
  dev.SetWideDynamic(wd);
  EXPECT_EQ(1, dev.GetBacklightCoexistence(-1));
}

}  // namespace
