// The detection reads (a type's whole configuration, its alarm linkage) and
// the region and linkage setting tasks through the context's request methods,
// against the device stand-in: what each type asks for, what the model keeps,
// the head position stored with regions and lines, and what is refused before
// anything is sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicemodel/capability_blocks.h"

namespace devtasks_test {
namespace {

constexpr int64_t kCamera = 611;

// Ties an event type to its module name in requests and to the two separate places that decide
// whether its notify section is read.
struct TypeRow {
  int32_t type;
  const char* module;
  // Tested against the sound, light and push masks alike. It can't be computed from the type: type
  // 2 has 0x8 (bit 3), while type 4 has 0x4 (bit 2).
  uint64_t mask_bit;
  // Index into the push event-type flags. It equals the type up to 13, then departs from it: type
  // 14 sits at 17, type 17 at 14, and type 19 is at 19 again.
  int32_t flag_position;
};

// The smart-event table: the mask bits and flag positions do not follow the type.
const TypeRow kTypes[] = {
    {0, "motion_detection", 0x1, 0},
    {1, "tamper_detection", 0x2, 1},
    {2, "intrusion_detection", 0x8, 2},
    {3, "people_detection", 0x20000, 3},
    {4, "linecrossing_detection", 0x4, 4},
    {5, "regionentrance_detection", 0x10, 5},
    {6, "regionexiting_detection", 0x20, 6},
    {7, "loitering_detection", 0x40, 7},
    {8, "gathering_detection", 0x80, 8},
    {9, "fastmoving_detection", 0x100, 9},
    {10, "parking_detection", 0x200, 10},
    {11, "unattendedbaggage_detection", 0x400, 11},
    {12, "objectremove_detection", 0x800, 12},
    {13, "abandonandtaken_detection", 0x1000, 13},
    {14, "defocus_detection", 0x2000, 17},
    {15, "scenechange_detection", 0x4000, 16},
    {16, "audioexception_detection", 0x8000, 18},
    {17, "face_detection", 0x10000, 14},
    {18, "vehicle_detection", 0x40000, 15},
    {19, "cry_detection", 0x40000000, 19},
};

// Types 0 and 1 have section names of their own; any other value falls through to the shared name,
// with no range check. Neither special name contains "notify_list", so a search for one can't
// match the other.
const char* NotifySection(int32_t type) {
  return type == 0 ? "motion_notif_list" : type == 1 ? "tamper_notif_list" : "notify_list";
}

// Gives a test one camera that needs no login, plus helpers that edit its model in place. The
// helpers keep what earlier calls set unless they overwrite it, so a test that reuses the camera
// has to reset masks and flags itself.
class detection_infos_Tasks : public DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    // A fatal assertion in the base SetUp leaves that function alone, not this one; without the
    // check the camera would be added to a half-built rig.
    if (HasFatalFailure()) return;
    // With no login needed, the request counts and the first recorded body can be read as the
    // task's own traffic.
    device.SetRequireLogin(false);
    AddDevice(kCamera, kLocal, 1);
  }
  // A member rather than a local, so the address handed to the requests stays valid until the test
  // ends.
  const IPCDeviceKey key{kCamera, kLocal, -1};

  // Posts, waits for the result; body: the first request sent ("" when none).
  HVMESSAGE Posted(const std::function<int(int32_t*)>& post, std::string* body = nullptr) {
    // Drops what earlier posts sent; otherwise the front entry below would belong to an older
    // request.
    device.ClearRequests();
    int32_t id = 0;
    EXPECT_EQ(0, post(&id));
    // The request log is read after the result has arrived, because the task sends its requests
    // between the post and the result.
    HVMESSAGE m = Result(id);
    std::vector<standin::DeviceRequest> all = device.Requests();
    // Takes the front entry because a read on a device with a head sends a position request after
    // the detection read. The string is overwritten even when nothing was sent, so a reused
    // variable can't show an older body.
    if (body != nullptr) *body = all.empty() ? "" : all.front().body;
    return m;
  }
  HVMESSAGE GetInfos(int32_t type, std::string* body = nullptr) {
    return Posted([&](int32_t* out) { return ctx.DeviceGetDetectionInfos(out, &key, type); }, body);
  }
  // Replaces all three masks together: a mask passed as 0 clears what an earlier call had set
  // there.
  void SetLinkage(uint64_t sound, uint64_t light, uint64_t push) {
    WithDevice(kCamera, kLocal, [&](IPCDevice* d) {
      *d->GetMsgPushInfo() = HvWLinkageCapability_s{sound, light, push};
    });
  }
  // Changes a single flag and leaves the others, so a caller looping over types must put it back
  // to 0 before the next one.
  void SetPushFlag(int32_t position, int32_t value) {
    WithDevice(kCamera, kLocal, [&](IPCDevice* d) { d->GetMsgPushEventTypeInfo()->flags[position] = value; });
  }
  // A head (pan-tilt) on the device, with the zoom range given.
  void GiveHead(float zoom_low, float zoom_high) {
    // Sets up both halves: the model's ptz flag makes the read ask for a position, and the
    // scripted reply answers it. The reply carries a zoom text whatever the range is, so whether
    // zoom gets stored depends on the range in the model.
    WithDevice(kCamera, kLocal, [&](IPCDevice* d) {
      d->GetDeviceModuleSpec()->ptz = 1;
      // Works on a copy of the current capability and writes it back whole, which keeps the fields
      // other than the zoom range.
      PTZCapability ptz = *d->GetPTZCapability(-1);
      ptz.position_zoom_range[0] = zoom_low;
      ptz.position_zoom_range[1] = zoom_high;
      d->SetPTZCapability(ptz);
    });
    device.ScriptReply("ptz", R"({"error_code":0,"ptz":{"status":{"position_pan":"0.5","position_tilt":"-0.25",)"
                              R"("position_zoom":"0.125"}}})");
  }
  // Adds rows with ids 1 to rows, all with the same rectangle (10,20) (30,20) (30,40) (10,40) and
  // sensitivity 60. They have no threshold key, which a test below relies on.
  void AddRegionRows(const char* module, int rows, bool with_all_corners = true) {
    for (int i = 1; i <= rows; ++i) {
      std::map<std::string, std::string> keys = {
          {"id", std::to_string(i)}, {"pt1_x", "10"}, {"pt1_y", "20"}, {"pt2_x", "30"}, {"pt2_y", "20"},
          {"pt3_x", "30"},           {"pt3_y", "40"}, {"pt4_x", "10"}, {"pt4_y", "40"}, {"sensitivity", "60"}};
      if (!with_all_corners && i == 2) keys.erase("pt3_y");
      device.AddRow(module, "region_info", keys);
    }
  }
};

TEST_F(detection_infos_Tasks, EachTypeAsksForItsModuleAndNotifySectionOnlyWhenItLinks) {
  for (const TypeRow& row : kTypes) {
    SCOPED_TRACE(row.module);
    // Starts from nothing linked, so the module is expected in the body but the notify section is
    // not.
    SetLinkage(0, 0, 0);
    SetPushFlag(row.flag_position, 0);
    std::string body;
    EXPECT_EQ(0, GetInfos(row.type, &body).code);
    EXPECT_NE(std::string::npos, body.find(std::string("\"") + row.module + "\"")) << body;
    EXPECT_EQ(std::string::npos, body.find(NotifySection(row.type))) << body;
    // Any one of the three masks, by the type's own bit.
    for (int mask = 0; mask < 3; ++mask) {
      // Puts the type's bit in one mask at a time and zeroes the other two. For type 4 the passes
      // are (0x4,0,0), (0,0x4,0) and (0,0,0x4), and any one of them must bring the section in.
      SetLinkage(mask == 0 ? row.mask_bit : 0, mask == 1 ? row.mask_bit : 0, mask == 2 ? row.mask_bit : 0);
      EXPECT_EQ(0, GetInfos(row.type, &body).code);
      EXPECT_NE(std::string::npos, body.find(NotifySection(row.type))) << mask << " " << body;
    }
    // The flag at the type's place in the event-type flags.
    SetLinkage(0, 0, 0);
    // The masks were cleared just before, so the flag is the sole reason left for the section to
    // appear.
    SetPushFlag(row.flag_position, 1);
    EXPECT_EQ(0, GetInfos(row.type, &body).code);
    EXPECT_NE(std::string::npos, body.find(NotifySection(row.type))) << body;
    SetPushFlag(row.flag_position, 0);
  }
  // The bit of the type number itself is not the type's bit where they differ.
  SetLinkage(1ull << 3, 0, 0);
  // 1 << 3 is 0x8, the bit of intrusion (type 2). People detection is type 3 but has bit 0x20000,
  // so the section must stay out of its request.
  std::string body;
  EXPECT_EQ(0, GetInfos(3, &body).code);
  EXPECT_EQ(std::string::npos, body.find("notify_list")) << body;
}

TEST_F(detection_infos_Tasks, AnAreaTypeIsReadIntoItsBlockAndFiveRegionsBecomeFour) {
  ASSERT_EQ(0, device.LoadState(R"({"intrusion_detection":{
      "detection":{"enabled":"on"},
      "notify_list":{"msg_push_enabled":"on","sound_alarm_enabled":"on","light_alarm_enabled":"off"},
      "arming_schedule":{"monday":"[\"0100-0230\",\"2200-2400\"]"}}})"));
  // One row more than the region block holds; the ids run from 1 to 5, so the checks below can
  // tell which row was dropped.
  AddRegionRows("intrusion_detection", 5);
  // Without a linked bit the notify section would not be asked for, and the three alarm switches
  // checked below would not be read.
  SetLinkage(0x8, 0, 0);
  // Seeds Sunday with a count the reply doesn't mention, to show that the read merges days into
  // the schedule instead of clearing the week first.
  WithDevice(kCamera, kLocal, [](IPCDevice* d) { d->GetSmartEventSettings(2)->arming_schedule[0].count = 3; });
  EXPECT_EQ(0, GetInfos(SMART_EVENT_INTRUSION).code);
  EXPECT_EQ(1u, device.RequestCount());  // no head: no position request
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    const SmartEventSettings* s = d->GetSmartEventSettings(SMART_EVENT_INTRUSION);
    EXPECT_EQ(1, s->enabled);
    EXPECT_EQ(1, s->msg_push_enabled);
    EXPECT_EQ(1, s->sound_alarm_enabled);
    EXPECT_EQ(0, s->light_alarm_enabled);
    // Index 1 is Monday, whose two ranges come from a list held as text inside the reply.
    EXPECT_EQ(2, s->arming_schedule[1].count);
    EXPECT_EQ(22, s->arming_schedule[1].ranges[1].start_hour);
    // The end of the day stays hour 24 and is not wrapped to 0, so the range 2200-2400 keeps its
    // end after its start.
    EXPECT_EQ(24, s->arming_schedule[1].ranges[1].end_hour);
    EXPECT_EQ(3, s->arming_schedule[0].count);  // a day the reply lacks stays
    const RegionSet* set = d->GetRegionSet(SMART_EVENT_INTRUSION);
    EXPECT_EQ(4, set->count);
    // Id 4 in the last place shows that the first four rows are kept in order and the fifth is the
    // one left out.
    EXPECT_EQ(4, set->regions[3].id);
    EXPECT_EQ(30, set->regions[3].pt[2].x);
    EXPECT_EQ(60, set->regions[3].sensitivity);
    // -1 marks a missing threshold, so it can't be mistaken for a real value of 0.
    EXPECT_EQ(-1, set->regions[3].threshold);  // a row without threshold
    EXPECT_STREQ("", set->regions[0].text1);
  });
}

TEST_F(detection_infos_Tasks, TheHeadPositionGoesToEveryRegionAndEveryLine) {
  AddRegionRows("intrusion_detection", 2);
  GiveHead(0.0f, 0.0f);  // no zoom range: no zoom text
  EXPECT_EQ(0, GetInfos(SMART_EVENT_INTRUSION).code);
  EXPECT_TRUE(AnyBodyHas("get_ptz_status"));
  // One position reply serves the whole set: pan, tilt and zoom go into text1, text2 and text3 of
  // both regions. Zoom stays empty here although the reply holds "0.125", because the range is 0
  // to 0.
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    const RegionSet* set = d->GetRegionSet(SMART_EVENT_INTRUSION);
    ASSERT_EQ(2, set->count);
    for (int i = 0; i < 2; ++i) {
      EXPECT_STREQ("0.5", set->regions[i].text1) << i;
      EXPECT_STREQ("-0.25", set->regions[i].text2) << i;
      EXPECT_STREQ("", set->regions[i].text3) << i;
    }
  });

  for (int i = 1; i <= 2; ++i) {
    device.AddRow("linecrossing_detection", "region_info",
                  {{"id", std::to_string(i)},
                   {"pt1_x", "1"},
                   {"pt1_y", "2"},
                   {"pt2_x", "3"},
                   {"pt2_y", "4"},
                   {"sensitivity", "70"},
                   {"direction", "both"}});
  }
  // The same reply with a range of 1 to 30: now the zoom text is stored as well.
  GiveHead(1.0f, 30.0f);
  EXPECT_EQ(0, GetInfos(SMART_EVENT_LINECROSSING).code);
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    const LineSet* set = d->GetLineCrossingDetectionInfo();
    ASSERT_EQ(2, set->count);
    for (int i = 0; i < 2; ++i) {
      EXPECT_STREQ("0.5", set->lines[i].position_pan) << i;
      EXPECT_STREQ("0.125", set->lines[i].position_zoom) << i;
      // The word "both" in the row becomes direction 2 in the model.
      EXPECT_EQ(2, set->lines[i].direction) << i;
    }
  });
}

TEST_F(detection_infos_Tasks, RegionsStayWhenARowLacksACornerOrThePositionRequestFails) {
  // A first good read leaves one stored region, the baseline for the broken row that follows.
  AddRegionRows("intrusion_detection", 1);
  EXPECT_EQ(0, GetInfos(SMART_EVENT_INTRUSION).code);
  // A row without a corner: success, the stored regions unchanged.
  device.AddRow("intrusion_detection", "region_info",
                {{"id", "9"}, {"pt1_x", "1"}, {"pt1_y", "1"}, {"pt2_x", "1"}, {"pt2_y", "1"}, {"pt3_x", "1"}});
  EXPECT_EQ(0, GetInfos(SMART_EVENT_INTRUSION).code);
  WithDevice(kCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetRegionSet(SMART_EVENT_INTRUSION)->count); });

  // The position request refused: its failure is the task's, regions not stored.
  ASSERT_EQ(0, device.LoadState(R"({"people_detection":{"detection":{"enabled":"on"}}})"));
  AddRegionRows("people_detection", 2);
  // The motor flag counts as a head just as ptz does. Without it no position would be requested
  // and the scripted error would never be met.
  WithDevice(kCamera, kLocal, [](IPCDevice* d) { d->GetDeviceModuleSpec()->motor = 1; });
  device.ScriptError("ptz", -40209);
  EXPECT_NE(0, GetInfos(SMART_EVENT_PEOPLE).code);
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(0, d->GetRegionSet(SMART_EVENT_PEOPLE)->count);
    EXPECT_EQ(1, d->GetSmartEventSettings(SMART_EVENT_PEOPLE)->enabled);  // read before the position
  });
}

TEST_F(detection_infos_Tasks, MotionKeepsItsRectanglesAndTheRegionNumber) {
  ASSERT_EQ(0, device.LoadState(R"({"motion_detection":{
      "motion_det":{"enabled":"on","sensitivity":"high","digital_sensitivity":"77"},
      "motion_notif_list":{"client_enabled":"on","app_enabled":"off","msg_push_enabled":"on"}},
      "device_info":{"info":{"md_reg_num":"8"}}})"));
  // Motion rows hold a corner with width and height, not four points. x_coor equals the row's
  // index, so finding 2 in rects[2] below confirms the order.
  for (int i = 0; i < 3; ++i) {
    device.AddRow("motion_detection", "region_info",
                  {{"x_coor", std::to_string(i)}, {"y_coor", "5"}, {"width", "6"}, {"height", "7"}});
  }
  // The push mask alone is enough to have motion's own notify section read.
  SetLinkage(0, 0, 0x1);
  EXPECT_EQ(0, GetInfos(SMART_EVENT_MOTION).code);
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    const SmartEventSettings* s = d->GetSmartEventSettings(SMART_EVENT_MOTION);
    EXPECT_EQ(1, s->enabled);
    // The numeric and the worded sensitivity land in separate fields: "77" is kept as 77, and
    // "high" becomes 2.
    EXPECT_EQ(77, s->digital_sensitivity);
    EXPECT_EQ(2, s->sensitivity);
    EXPECT_EQ(1, s->client_enabled);
    EXPECT_EQ(1, s->msg_push_enabled);
    EXPECT_EQ(3, d->GetMotionRegions()->count);
    EXPECT_EQ(2, d->GetMotionRegions()->rects[2].x_coor);
    // This number comes from the device_info module, not from the motion module, yet it is stored
    // beside the rectangles.
    EXPECT_EQ(8, d->GetMotionRegions()->md_reg_num);
  });
}

TEST_F(detection_infos_Tasks, AlarmInfosFillTheEventAlarmRecordAndTypesFromFiveAreRefused) {
  ASSERT_EQ(0, device.LoadState(R"({"linecrossing_detection":{
      "notify_list":{"msg_push_enabled":"on","sound_alarm_enabled":"off","light_alarm_enabled":"on"}},
      "msg_alarm":{"chn1_msg_alarm_info":{"alarm_type":"3","light_type":"1","sound_alarm_enabled":"on"}}})"));
  SetLinkage(0x4, 0, 0);
  std::string body;
  const HVMESSAGE m = Posted(
      [&](int32_t* out) { return ctx.DeviceGetDetectionAlarmInfos(out, &key, SMART_EVENT_LINECROSSING); }, &body);
  EXPECT_EQ(0, m.code);
  EXPECT_NE(std::string::npos, body.find("chn1_msg_alarm_info")) << body;
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    const EventAlarmEnable* e = d->GetEventAlarmEnableInfo(SMART_EVENT_LINECROSSING);
    EXPECT_EQ(3, e->alarm_type);
    EXPECT_EQ(1, e->light_type);
    // Comes from the channel's message alarm block, where sound is "on"; the notify section's
    // sound switch is "off". The record is filled from both blocks, so the two sources must not be
    // mixed up.
    EXPECT_EQ(1, e->alarm_sound_enabled);
    EXPECT_EQ(1, e->msg_push_enabled);
    EXPECT_EQ(0, e->record_enabled);  // the device dictionary has no record switch in notify lists
    EXPECT_EQ(1, e->light_alarm_enabled);
  });

  // The read above has already sent a request; clearing the log lets the zero count at the end
  // speak for the refused calls alone.
  device.ClearRequests();
  for (int32_t type : {5, 19, -1}) {
    // A marker value: still finding -7 after the call shows that a refused request hands out no
    // task id.
    int32_t id = -7;
    EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceGetDetectionAlarmInfos(&id, &key, type)) << type;
    EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetDeviceEventAlarmEnabled(&id, &key, type, 1, 1)) << type;
    EXPECT_EQ(-7, id);
  }
  EXPECT_EQ(0u, device.RequestCount());
}

TEST_F(detection_infos_Tasks, UnknownDeviceIsReportedByTheTask) {
  const IPCDeviceKey nobody{999, kLocal, -1};
  int32_t id = 0;
  // The post itself succeeds. The missing device is noticed when the task runs, so the caller
  // learns of it from the result message, not from the return value.
  ASSERT_EQ(0, ctx.DeviceGetDetectionInfos(&id, &nobody, 2));
  const HVMESSAGE m = Result(id);
  EXPECT_EQ(HV_RESULT_NO_DEVICE, m.code);
  EXPECT_EQ(Text(544), TextOf(m));
}

// ---------------------------------------------------------------- setting tasks

TEST_F(detection_infos_Tasks, RegionListsBeyondTheModelAreRefusedUpFront) {
  // One above the 64 rectangles that are accepted further down; the five smart regions are
  // likewise one above the four the model keeps.
  std::vector<HvWDetectionRect_s> rects(65, HvWDetectionRect_s{1, 2, 3, 4});
  HvWLineCrossingRegion_s lines[5] = {};
  HvWSmartRegion_s regions[5] = {};
  int32_t id = -7;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetMotionDetRegionInfos(&id, rects.data(), 65, &key));
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetLineCrossingDetectRegionInfos(&id, lines, 5, &key));
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevReqSetSmartDetectRegionInfos(&id, &key, 2, 5, regions));
  // A count of 1 is within range, so here the null list is what gets refused.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetMotionDetRegionInfos(&id, nullptr, 1, &key));
  EXPECT_EQ(-7, id);
  EXPECT_EQ(0u, device.RequestCount());

  // 64 fit, and the model keeps them.
  EXPECT_EQ(0, Posted([&](int32_t* out) { return ctx.DevSetMotionDetRegionInfos(out, rects.data(), 64, &key); }).code);
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(64, d->GetMotionRegions()->count);
    // The last of the 64 rectangles; 4 is the fourth value of {1, 2, 3, 4}, so the list was stored
    // to its end.
    EXPECT_EQ(4, d->GetMotionRegions()->rects[63].height);
  });
}

TEST_F(detection_infos_Tasks, SmartRegionsOnAFishEyeKeepPositionsByIdAndZeroTheShape) {
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    d->GetDeviceModuleSpec()->fish_eye = 1;
    d->GetDeviceModuleSpec()->ptz = 1;
    // Id 7 is stored with a position and id 8 without one. The request below lists 8, 7 and 9, so
    // matching by place and matching by id would give different bodies.
    RegionRecord stored[2] = {};
    stored[0].id = 7;
    std::snprintf(stored[0].text1, sizeof stored[0].text1, "%s", "0.3");
    stored[1].id = 8;
    d->SetRegions(SMART_EVENT_LOITERING, stored, 2);
  });
  HvWSmartRegion_s regions[3] = {};
  regions[0].id = 8;  // stored without a position
  regions[0].pt1_x = 500;
  regions[0].sensitivity = 40;
  regions[0].people_enabled = 1;
  regions[1].id = 7;  // stored with "0.3"
  regions[1].pt2_y = 300;
  regions[2].id = 9;  // beyond the stored count: no position
  std::string body;
  const HVMESSAGE m = Posted(
      [&](int32_t* out) { return ctx.DevReqSetSmartDetectRegionInfos(out, &key, SMART_EVENT_LOITERING, 3, regions); },
      &body);
  EXPECT_EQ(0, m.code) << body;
  // 500 and 300 were given as coordinates; on a fish-eye they are sent as zero, while the switches
  // such as people_enabled keep their values.
  EXPECT_EQ(std::string::npos, body.find("500")) << body;
  EXPECT_EQ(std::string::npos, body.find("300")) << body;
  EXPECT_NE(std::string::npos, body.find("0.3")) << body;
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    const RegionSet* set = d->GetRegionSet(SMART_EVENT_LOITERING);
    ASSERT_EQ(3, set->count);
    EXPECT_EQ(8, set->regions[0].id);
    EXPECT_EQ(0, set->regions[0].pt[0].x);
    EXPECT_EQ(0, set->regions[0].sensitivity);
    EXPECT_EQ(1, set->regions[0].people_enabled);
    // Region 0 (id 8) was stored with region 0's position when the model kept
    // the pair, and the store gives every region region 0's position.
    EXPECT_STREQ("0.3", set->regions[0].text1);
    EXPECT_STREQ("0.3", set->regions[2].text1);
  });
}

TEST_F(detection_infos_Tasks, LinkageSwitchesSendWhatTheDeviceLinksAndStoreIt) {
  std::string body;
  // Motion without push linkage or flag: the channel's push switch.
  EXPECT_EQ(0, Posted([&](int32_t* out) { return ctx.DeviceSetMsgPushEventTypeSwitch(out, &key, 1, 0); }, &body).code);
  EXPECT_NE(std::string::npos, body.find("\"msg_push\"")) << body;
  EXPECT_NE(std::string::npos, body.find("chn1_msg_push_info")) << body;
  // Intrusion without push linkage: refused by the builder, nothing sent.
  HVMESSAGE m = Posted([&](int32_t* out) { return ctx.DeviceSetMsgPushEventTypeSwitch(out, &key, 1, 2); }, &body);
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  EXPECT_EQ(Text(254), TextOf(m));
  EXPECT_EQ("", body);
  // Links type 2 for sound and push but not for light; the push switch and the alarm mode below
  // both depend on this.
  SetLinkage(0x8, 0, 0x8);
  EXPECT_EQ(0, Posted([&](int32_t* out) { return ctx.DeviceSetMsgPushEventTypeSwitch(out, &key, 1, 2); }, &body).code);
  EXPECT_NE(std::string::npos, body.find("notify_list")) << body;

  // Alarm mode: only the sound switch is linked.
  EXPECT_EQ(0, Posted([&](int32_t* out) { return ctx.DevSetSmartEventAlarmMode(out, &key, 2, 1, 1); }, &body).code);
  // Both values passed are 1, but with the light mask at 0 the light key is left out of the
  // request, and the model's light switch stays 0.
  EXPECT_NE(std::string::npos, body.find("sound_alarm_enabled")) << body;
  EXPECT_EQ(std::string::npos, body.find("light_alarm_enabled")) << body;

  // Event alarm enabled on a device with neither alarm: the section, no keys.
  EXPECT_EQ(0, Posted([&](int32_t* out) { return ctx.DevSetDeviceEventAlarmEnabled(out, &key, 4, 1, 0); }, &body).code);
  EXPECT_NE(std::string::npos, body.find("linecrossing_detection")) << body;
  // This fragment is part of both the sound and the light key, so one search rules out the two of
  // them.
  EXPECT_EQ(std::string::npos, body.find("alarm_enabled")) << body;
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetSmartEventSettings(0)->msg_push_enabled);
    EXPECT_EQ(1, d->GetSmartEventSettings(2)->msg_push_enabled);
    EXPECT_EQ(1, d->GetSmartEventSettings(2)->sound_alarm_enabled);
    EXPECT_EQ(0, d->GetSmartEventSettings(2)->light_alarm_enabled);
    // The values after the type are light, then sound: the call passed 1, 0. They are stored
    // although the request carried neither key.
    EXPECT_EQ(1, d->GetEventAlarmEnableInfo(4)->light_alarm_enabled);
    EXPECT_EQ(0, d->GetEventAlarmEnableInfo(4)->sound_alarm_enabled);
  });
}

}  // namespace
}  // namespace devtasks_test
