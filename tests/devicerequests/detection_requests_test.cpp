// The detection state, per-kind detection and region requests over the
// program's own device dictionary, against the device stand-in: the exact
// multi-module templates, the bodies on the wire (defaults, filter, channel and
// position keys), and the requests refused with nothing sent.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "device_wire_fixture.h"
#include "devicemodel/capability_blocks.h"
#include "devicemodel/detection_records.h"
#include "devicerequests/internal/detection_templates.h"
#include "devicerequests/region_options.h"
#include "support/log_capture.h"
#include "util/hvwlog.h"

namespace detreq {

using Call = devtest::WireCall;

// The second argument is the channel. With -1 the texts expected below carry the chn1 prefix on
// the alarm and push plan sections and leave the kind's own sections bare, while channel 0 drops
// the msg_alarm module altogether, so -1 and 0 are not interchangeable.
const IpcRequestTarget kCamera(0, -1, 0);
const IpcRequestTarget kChannel1(0, 1, 0);
const IpcRequestTarget kChannel2(0, 2, 0);
const IpcRequestTarget kChannel3(0, 3, 0);

// Builds the three linkage masks, in the order sound, light, push. A bit's position is not the
// detection type number: bit 3 is intrusion (type 2), bit 2 is line crossing (type 4), bit 17 is
// people (type 3) and bit 30 is cry (type 19).
HvWLinkageCapability_s Linkage(uint64_t sound, uint64_t light, uint64_t push) {
  HvWLinkageCapability_s l{};
  l.sound_alarm_capability = sound;
  l.light_alarm_capability = light;
  l.msg_push_capability = push;
  return l;
}

HvWMsgPushEventTypes_s NoPush() { return HvWMsgPushEventTypes_s{}; }

// Requests are passed as lambdas: BodyOf gives back the body to compare, and Refused gives the
// request's return value. Data that a lambda without captures uses has to be static or at
// namespace scope, which is why the tests below declare so many static locals.
class DetectionRequests : public devtest::DeviceWire {};

// ---- the multi-module templates ----

TEST(DetectionTemplates, AlarmInfoNamesTheNotifyListOnlyForLinkedKindsAndTheChannelsAlarm) {
  const HvWLinkageCapability_s none = Linkage(0, 0, 0);
  // Motion, cry and intrusion each put their bit in a different mask (sound, push, light), so the
  // rows show that a bit in whichever of the three is enough to add the notify list.
  const HvWLinkageCapability_s motion = Linkage(1, 0, 0);
  const HvWLinkageCapability_s cry = Linkage(0, 0, 1ull << 30);
  const HvWLinkageCapability_s intrusion = Linkage(0, 1ull << 3, 0);
  // In a template "[" opens a module and the words after it are that module's sections, each
  // followed by a space, the last one too. The comparison is exact, so a lost trailing space
  // fails. Type 20 has no module of its own and leaves just the alarm part; type -1 on channel 0
  // leaves nothing.
  const struct {
    int32_t type;
    HvWLinkageCapability_s linkage;
    IpcRequestTarget target;
    const char* tmpl;
  } cases[] = {
      {2, none, kCamera, "[intrusion_detection [msg_alarm chn1_msg_alarm_info "},
      {2, none, kChannel1, "[intrusion_detection [msg_alarm chn1_msg_alarm_info "},
      {2, none, kChannel3, "[intrusion_detection [msg_alarm chn3_msg_alarm_info "},
      {2, none, IpcRequestTarget(0, 0, 0), "[intrusion_detection "},
      {2, intrusion, kCamera, "[intrusion_detection notify_list [msg_alarm chn1_msg_alarm_info "},
      {4, intrusion, kCamera, "[linecrossing_detection [msg_alarm chn1_msg_alarm_info "},  // bit 3 is not line crossing
      {0, motion, kChannel2, "[motion_detection chn2_motion_notif_list [msg_alarm chn2_msg_alarm_info "},
      {1, Linkage(2, 0, 0), kCamera, "[tamper_detection tamper_notif_list [msg_alarm chn1_msg_alarm_info "},
      {19, cry, kCamera, "[cry_detection notify_list [msg_alarm chn1_msg_alarm_info "},
      {20, motion, kCamera, "[msg_alarm chn1_msg_alarm_info "},
      {-1, motion, IpcRequestTarget(0, 0, 0), ""},
  };
  for (const auto& c : cases) {
    // Several rows share a type and differ by channel, so the trace needs both to tell them apart.
    SCOPED_TRACE(std::to_string(c.type) + " channel " + std::to_string(c.target.channel));
    EXPECT_EQ(c.tmpl, detection::AlarmInfoTemplate(c.type, c.linkage, c.target));
  }
}

TEST(DetectionTemplates, DetectionInfoFollowsTheKindAndAddsNotifyAndSound) {
  HvWMsgPushEventTypes_s face_push = NoPush();
  // The flag positions of face and defocus mirror their type numbers: type 17 sits at 14 and type
  // 14 at 17. Indexing the flags by type would therefore hit the other kind without going out of
  // range.
  face_push.flags[14] = 1;  // face is position 14 of the push flags (type 17)
  HvWMsgPushEventTypes_s defocus_push = NoPush();
  defocus_push.flags[17] = 1;  // defocus is position 17 (type 14)
  const HvWLinkageCapability_s none = Linkage(0, 0, 0);
  // A notify list appears when either a linkage bit or the kind's push flag asks for it, and a
  // nonzero audio adds sound_alarm_info last within the kind's module. The row of type 14 with
  // face_push is the cross check: flag 14 is set, but it belongs to face, so defocus must not get
  // a notify_list. For type 20 the audio value yields a section with no module before it.
  const struct {
    int32_t type;
    int32_t audio;
    HvWLinkageCapability_s linkage;
    HvWMsgPushEventTypes_s push;
    IpcRequestTarget target;
    const char* tmpl;
  } cases[] = {
      {2, 1, Linkage(0, 0, 1ull << 3), NoPush(), kCamera,
       "[intrusion_detection detection region_info arming_schedule notify_list sound_alarm_info "},
      {2, 0, none, NoPush(), kCamera, "[intrusion_detection detection region_info arming_schedule "},
      {0, 1, none, NoPush(), kCamera, "[motion_detection motion_det region_info sound_alarm_info [device_info info "},
      {0, 0, Linkage(1, 0, 0), NoPush(), kChannel2,
       "[motion_detection chn2_motion_det region_info chn2_motion_notif_list [device_info info "},
      {1, 0, Linkage(0, 2, 0), NoPush(), kCamera, "[tamper_detection tamper_det tamper_notif_list "},
      {14, 0, none, defocus_push, kCamera, "[defocus_detection detection notify_list "},
      {14, 0, none, face_push, kCamera, "[defocus_detection detection "},
      {15, 0, none, NoPush(), kCamera, "[scenechange_detection detection arming_schedule "},
      {16, 1, none, NoPush(), kCamera, "[audioexception_detection detection sound_alarm_info "},
      {17, 0, none, face_push, kCamera, "[face_detection detection arming_schedule notify_list "},
      {18, 0, Linkage(1ull << 18, 0, 0), NoPush(), kCamera,
       "[vehicle_detection detection arming_schedule notify_list "},
      {3, 0, Linkage(1ull << 17, 0, 0), NoPush(), kCamera,
       "[people_detection detection region_info arming_schedule notify_list "},
      {19, 0, Linkage(1ull << 30, 0, 0), NoPush(), kCamera, "[cry_detection detection arming_schedule notify_list "},
      {20, 1, none, NoPush(), kCamera, "sound_alarm_info "},
      {25, 0, none, NoPush(), kCamera, ""},
  };
  // On channel 2 the motion row expects chn2_ on the switch and the notify list but a bare
  // region_info, so a template is not yet the final naming for a channel.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.tmpl, detection::DetectionInfoTemplate(c.type, c.audio, c.linkage, c.push, c.target));
  }
}

TEST(DetectionTemplates, NotifyListsFollowTheAlarmSetsAndNeverCry) {
  // The push mask takes no part here: with all its bits set and both alarm masks empty the
  // template stays empty, even though the first argument asks for sound sections.
  EXPECT_EQ("", detection::EventNotifyListsTemplate(1, Linkage(0, 0, ~0ull)));
  EXPECT_EQ("[intrusion_detection notify_list ",
            detection::EventNotifyListsTemplate(0, Linkage(1ull << 3, 1ull << 30, 0)));
  // Sound bit 0 brings motion and light bit 3 brings intrusion, so the two masks are merged before
  // the kinds are listed. The leading 1 adds sound_alarm_info to both modules, not just to the one
  // that came from the sound mask.
  EXPECT_EQ("[motion_detection motion_notif_list sound_alarm_info [intrusion_detection notify_list sound_alarm_info ",
            detection::EventNotifyListsTemplate(1, Linkage(1, 1ull << 3, 0)));
  // All sound bits are set, bit 30 included, so cry's absence comes from the list of kinds and not
  // from the input.
  const std::string all = detection::EventNotifyListsTemplate(0, Linkage(~0ull, 0, 0));
  EXPECT_EQ(0u, all.find("[motion_detection motion_notif_list [tamper_detection tamper_notif_list "
                         "[intrusion_detection notify_list [people_detection notify_list "));
  EXPECT_NE(std::string::npos, all.find("[audioexception_detection notify_list [face_detection notify_list "
                                        "[vehicle_detection notify_list "));
  EXPECT_EQ(std::string::npos, all.find("cry"));
  // Each "[" opens one module, so this counts kinds. It catches a kind added or lost outside the
  // two stretches compared above.
  EXPECT_EQ(19, std::count(all.begin(), all.end(), '['));
}

TEST(DetectionTemplates, PushSwitchesStartWithThePlanAndStayWithinTwentyModules) {
  // The reverse of the notify lists: here full sound and light masks add nothing, and the plan
  // module is present even when no kind pushes.
  EXPECT_EQ("[msg_push_plan chn1_msg_push_plan ",
            detection::MsgPushEventSwitchesTemplate(NoPush(), Linkage(~0ull, ~0ull, 0)));
  HvWMsgPushEventTypes_s all_flags;
  // Flags and push mask are both full, so motion, tamper and intrusion are asked for twice. The
  // expected opening lists them once each, which shows the two sources are joined per kind and not
  // appended one after the other.
  for (int32_t& f : all_flags.flags) f = 1;
  const std::string all = detection::MsgPushEventSwitchesTemplate(all_flags, Linkage(0, 0, ~0ull));
  // The plan module counts as one of the twenty, which leaves 19 kinds, the same number the full
  // notify list template holds.
  EXPECT_EQ(20, std::count(all.begin(), all.end(), '['));
  EXPECT_EQ(0u, all.find("[msg_push_plan chn1_msg_push_plan [motion_detection motion_notif_list "
                         "[tamper_detection tamper_notif_list [intrusion_detection notify_list "));
  // Face and vehicle come before scene change, defocus and audio exception.
  EXPECT_NE(
      std::string::npos,
      all.find("[abandonandtaken_detection notify_list [face_detection notify_list [vehicle_detection notify_list "
               "[scenechange_detection notify_list [defocus_detection notify_list "
               "[audioexception_detection notify_list "));
  EXPECT_EQ(std::string::npos, all.find("cry"));
  // A bit of the push set alone takes part: bit 2 is line crossing.
  EXPECT_EQ("[msg_push_plan chn1_msg_push_plan [linecrossing_detection notify_list ",
            detection::MsgPushEventSwitchesTemplate(NoPush(), Linkage(0, 0, 1ull << 2)));
}

TEST(DetectionTemplates, SmartSwitchesInTheirOwnOrder) {
  SmartDetection none{};
  // With no switch set the template is empty, and that is the condition under which
  // GetSmartDetectionSwitches is refused in the wire test below.
  EXPECT_EQ("", detection::SmartDetectionSwitchesTemplate(none));
  // The expected order is not that of the push switches: here audio exception comes before
  // vehicle, there vehicle comes before audio exception. The two lists cannot share one order
  // without changing a body.
  SmartDetection some{};
  some.vehicle_detection = 1;
  some.audioexception_detection = 1;
  some.objectremove_detection = 1;
  some.abandonandtaken_detection = 1;
  some.intrusion_detection = 1;
  EXPECT_EQ(
      "[intrusion_detection detection [abandonandtaken_detection detection [objectremove_detection detection "
      "[audioexception_detection detection [vehicle_detection detection ",
      detection::SmartDetectionSwitchesTemplate(some));
}

// ---- detection state on the wire ----

TEST_F(DetectionRequests, StateGetsSendTheirModulesAndRefuseWhenNothingIsLeft) {
  // Sound bit 3 is intrusion, so the body expected next has a notify_list although no push flag is
  // set. The same mask serves the channel 3 request and the type 25 refusal.
  static const HvWLinkageCapability_s linkage = Linkage(1ull << 3, 0, 0);
  static const HvWMsgPushEventTypes_s push{};
  // The region table is asked for under "table".
  EXPECT_EQ(
      "{\"method\":\"get\",\"intrusion_detection\":{\"name\":[\"detection\",\"arming_schedule\",\"notify_list\"],"
      "\"table\":[\"region_info\"]}}",
      BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->GetDetectionInfo(2, 0, &linkage, &push, q, kCamera); }));
  // Channel 3 of a camera: the dispatcher renames every per-channel section.
  const std::string ch3 =
      BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->GetDetectionAlarmInfo(2, &linkage, q, kChannel3); });
  EXPECT_NE(std::string::npos, ch3.find("\"intrusion_detection\":{\"name\":[\"chn3_notify_list\"]}")) << ch3;
  // The template for channel 3 already says chn3_msg_alarm_info, so this check also shows that the
  // renaming does not put a second prefix on a section that has one.
  EXPECT_NE(std::string::npos, ch3.find("\"msg_alarm\":{\"name\":[\"chn3_msg_alarm_info\"]}")) << ch3;

  // Face is flag 14, cry (never asked for) flag 19; bit 3 of the push set is intrusion.
  static HvWMsgPushEventTypes_s some_flags{};
  some_flags.flags[14] = 1;
  some_flags.flags[19] = 1;
  // One kind comes from each source: face from its flag and intrusion from the push mask.
  // Intrusion still stands first in the body, so the order is that of the template and not of the
  // sources.
  static const HvWLinkageCapability_s pushes = Linkage(0, 0, 1ull << 3);
  EXPECT_EQ(
      "{\"method\":\"get\",\"msg_push_plan\":{\"name\":[\"chn1_msg_push_plan\"]},"
      "\"intrusion_detection\":{\"name\":[\"notify_list\"]},\"face_detection\":{\"name\":[\"notify_list\"]}}",
      BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->GetMsgPushEventSwitches(&some_flags, &pushes, q, kCamera); }));

  // The refusals that follow come in two sorts: a template that turns out empty, and a null
  // linkage pointer. Both give -1.
  static const SmartDetection empty{};
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetSmartDetectionSwitches(0, &empty, q, kCamera); }));
  // A full push mask leaves the notify list template empty, as the template test shows, so there
  // is nothing to ask the device for.
  static const HvWLinkageCapability_s push_only = Linkage(0, 0, ~0ull);
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetEventNotifyLists(1, &push_only, q, kCamera); }));
  // Audio is 1 here, yet an unknown type such as 25 is refused. Type 20 differs: with audio 1 its
  // template still holds sound_alarm_info.
  EXPECT_EQ(-1,
            Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetDetectionInfo(25, 1, &linkage, &push, q, kCamera); }));
  // A null linkage is not read as "no linkage": intrusion would have sections to ask for without
  // it, but the request is refused.
  EXPECT_EQ(-1,
            Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetDetectionInfo(2, 0, nullptr, &push, q, kCamera); }));
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetDetectionAlarmInfo(2, nullptr, q, kCamera); }));
}

// ---- one kind ----

TEST_F(DetectionRequests, KindRequestsNameTheKindsSectionsForTheChannel) {
  // Index 0 is sent as Sunday and index 6 as Saturday. The days left zeroed, 1 to 5, do not go out
  // as empty lists: a count of 0 is written as a single 0000-0000 range.
  static DaySchedule week[kWeekDays] = {};
  week[0].count = 2;
  // Start hour and minute, then end hour and minute. {8, 0, 12, 0} is sent as 0800-1200 and {13,
  // 30, 18, 0} as 1330-1800, in a list whose brackets, quotes and commas are percent-encoded.
  week[0].ranges[0] = {8, 0, 12, 0};
  week[0].ranges[1] = {13, 30, 18, 0};
  // The expected Saturday text holds 24 ranges, all 0000-0000 because none was filled in. Without
  // the cap the writer would read past the day's ranges.
  week[6].count = 99;  // more than a day holds: capped
  // Motion and tamper call their switch motion_det and tamper_det where other kinds say detection.
  // Channel 1 uses the same bare names as the camera itself, and the chnN_ prefix shows from
  // channel 2 on, as in chn2_tamper_det.
  const struct {
    const char* name;
    Call call;
    const char* body;
  } cases[] = {
      {"region get on channel 3", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetIntrusionRegionInfo(q, kChannel3); },
       "{\"method\":\"get\",\"intrusion_detection\":{\"table\":[\"chn3_region_info\"]}}"},
      {"region get", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetAbandonAndTakenRegionInfo(q, kCamera); },
       "{\"method\":\"get\",\"abandonandtaken_detection\":{\"table\":[\"region_info\"]}}"},
      {"exiting switch", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetRegionExitingDetection(q, kChannel2); },
       "{\"method\":\"get\",\"regionexiting_detection\":{\"name\":[\"chn2_detection\"]}}"},
      {"schedule get", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetDetectionArmingSchedule(19, q, kCamera); },
       "{\"method\":\"get\",\"cry_detection\":{\"name\":[\"arming_schedule\"]}}"},
      {"people switch", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDetectionEnabled(3, 1, q, kCamera); },
       "{\"method\":\"set\",\"people_detection\":{\"detection\":{\"enabled\":\"on\"}}}"},
      {"motion switch", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDetectionEnabled(0, 0, q, kChannel1); },
       "{\"method\":\"set\",\"motion_detection\":{\"motion_det\":{\"enabled\":\"off\"}}}"},
      {"tamper switch on channel 2",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDetectionEnabled(1, 1, q, kChannel2); },
       "{\"method\":\"set\",\"tamper_detection\":{\"chn2_tamper_det\":{\"enabled\":\"on\"}}}"},
      {"motion push without notify push",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static const HvWMsgPushEventTypes_s none{};
         // The arguments are the new state, the type, the push flags and the push bits. 1 << 1 is
         // tamper's bit, not motion's, so motion counts as having no push entry and the request
         // falls back to the general msg_push module. Intrusion has no such fallback and is
         // refused in the next test.
         return o->SetEventMsgPushEnabled(1, 0, &none, 1 << 1, q, kCamera);
       },
       "{\"method\":\"set\",\"msg_push\":{\"chn1_msg_push_info\":{\"enabled\":\"on\"}}}"},
      {"motion push with bit 0",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static const HvWMsgPushEventTypes_s none{};
         return o->SetEventMsgPushEnabled(1, 0, &none, 1, q, kCamera);
       },
       "{\"method\":\"set\",\"motion_detection\":{\"motion_notif_list\":{\"msg_push_enabled\":\"on\"}}}"},
      {"intrusion push with bit 3 on channel 2",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static const HvWMsgPushEventTypes_s none{};
         // Type 2 is looked up as bit 3, not bit 2, and a state of 0 is sent as "off".
         return o->SetEventMsgPushEnabled(0, 2, &none, 1 << 3, q, kChannel2);
       },
       "{\"method\":\"set\",\"intrusion_detection\":{\"chn2_notify_list\":{\"msg_push_enabled\":\"off\"}}}"},
      {"schedule set", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDetectionArmingSchedule(15, week, q, kCamera); },
       "{\"method\":\"set\",\"scenechange_detection\":{\"arming_schedule\":{"
       "\"sunday\":\"%5b%220800-1200%22%2c%221330-1800%22%5d\",\"monday\":\"%5b%220000-0000%22%5d\","
       "\"tuesday\":\"%5b%220000-0000%22%5d\",\"wednesday\":\"%5b%220000-0000%22%5d\","
       "\"thursday\":\"%5b%220000-0000%22%5d\",\"friday\":\"%5b%220000-0000%22%5d\","
       "\"saturday\":\"%5b%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%2c"
       "%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%2c"
       "%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%2c"
       "%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%2c"
       "%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%2c%220000-0000%22%5d\"}}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.body, BodyOf(c.call));
  }
}

TEST_F(DetectionRequests, KindRequestsWithoutAKindSendNothing) {
  static const DaySchedule week[kWeekDays] = {};
  static const HvWMsgPushEventTypes_s none{};
  // The capture has to exist before the first refused call, because the text is read once after
  // all of them.
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, HVLOG_ERROR);
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetDetectionEnabled(25, 1, q, kCamera); }));
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetDetectionEnabled(-1, 1, q, kCamera); }));
  // Motion, defocus and audio exception are real kinds, but their detection templates have no
  // arming_schedule section, so a schedule cannot be set for them.
  for (int32_t type : {0, 14, 16}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(-1, Refused([type](HVWCOMMHLIPC* o, msgq* q) {
      return o->SetDetectionArmingSchedule(type, week, q, kCamera);
    }));
  }
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetDetectionArmingSchedule(1, week, q, kCamera); }));
  EXPECT_EQ(-1,
            Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetDetectionArmingSchedule(2, nullptr, q, kCamera); }));
  // For the same kind, tamper, the getter answers 0 where the setter answers -1. Nothing is sent
  // in either case, so a caller that tests for negative results alone would not notice this one.
  EXPECT_EQ(0, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetDetectionArmingSchedule(1, q, kCamera); }));
  // Intrusion with bit 3 clear and no push flag does not push.
  EXPECT_EQ(
      -1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetEventMsgPushEnabled(1, 2, &none, 1 << 2, q, kCamera); }));
  // The push bits are all set, intrusion's included, so the refusal comes from the null flags
  // alone.
  EXPECT_EQ(-1,
            Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetEventMsgPushEnabled(1, 2, nullptr, ~0, q, kCamera); }));
  const std::string text = log.Text();
  EXPECT_NE(std::string::npos, text.find("14 has no alarming schedule")) << text;
  EXPECT_NE(std::string::npos, text.find("plan set value error")) << text;
}

// ---- regions ----

HvWSmartRegion_s Region(int32_t id, int32_t sensitivity, int32_t threshold, int32_t percentage) {
  // Starts from zeroes, so the position texts are filled with null characters up to the end of
  // their arrays. The corners set below must agree with kCorners, which the expected rows are
  // built from.
  HvWSmartRegion_s g{};
  g.id = id;
  g.pt1_x = 100;
  g.pt1_y = 200;
  g.pt2_x = 9000;
  g.pt2_y = 200;
  g.pt3_x = 9000;
  g.pt3_y = 8000;
  g.pt4_x = 100;
  g.pt4_y = 8000;
  g.sensitivity = sensitivity;
  g.threshold = threshold;
  g.percentage = percentage;
  // The lengths include the terminator: "12.5" is 4 characters plus 1, "-3.25" is 5 plus 1, "0.5"
  // is 3 plus 1. A changed text needs its length changed too.
  memcpy(g.position_pan, "12.5", 5);
  memcpy(g.position_tilt, "-3.25", 6);
  memcpy(g.position_zoom, "0.5", 4);
  // Both filters are on in every region built here, so whether a row carries people_enabled or
  // vehicle_enabled depends on the filter options of the request and not on the region.
  g.people_enabled = 1;
  g.vehicle_enabled = 1;
  return g;
}

// Has no comma at either end; the expected rows add their own. The order of the keys matters,
// because rows are compared as text.
constexpr char kCorners[] =
    "\"pt1_x\":\"100\",\"pt1_y\":\"200\",\"pt2_x\":\"9000\",\"pt2_y\":\"200\",\"pt3_x\":\"9000\",\"pt3_y\":\"8000\","
    "\"pt4_x\":\"100\",\"pt4_y\":\"8000\"";

// The one row of a region add's body, as the device got it.
std::string RowOf(const std::string& body, const char* module) {
  cJSON* root = cJSON_Parse(body.c_str());
  // Failures are returned as text with the whole body in it, so a failed comparison shows what was
  // sent and the test does not crash on a null pointer.
  if (root == nullptr) return "unparsed: " + body;
  // Follows module, add_regions, region_info and then the first array element. The cJSON getters
  // return null when given null, so a level that is absent ends in the "no row" text.
  const cJSON* row = cJSON_GetArrayItem(
      cJSON_GetObjectItem(cJSON_GetObjectItem(cJSON_GetObjectItem(root, module), "add_regions"), "region_info"), 0);
  // The array element is a wrapper with one key, region_info_0; its child is the object with the
  // region's values, and that is what gets printed.
  char* text = row != nullptr ? cJSON_PrintUnformatted(row->child) : nullptr;
  std::string out = text != nullptr ? text : "no row: " + body;
  // The printed text is a separate allocation and has already been copied into out. The row
  // belongs to root, so root can go only after the printing.
  cJSON_free(text);
  cJSON_Delete(root);
  return out;
}

TEST_F(DetectionRequests, RegionRowsTakeTheKindsDefaultsFiltersChannelAndPosition) {
  static ModuleSpec plain{};
  // A pan-tilt head and a motor lead to the same position keys. The zoom key depends on a separate
  // argument: gathering passes 1 and gets position_zoom, people passes 0 and does not.
  static ModuleSpec ptz{};
  ptz.ptz = 1;
  static ModuleSpec motor{};
  motor.motor = 1;
  // All three values lie below their range, to bring out the defaults. For intrusion, sensitivity
  // 0 becomes 50, threshold -5 becomes 0 and percentage -3 becomes 1; the kinds that lack a key
  // simply leave it out.
  static HvWSmartRegion_s r0 = Region(0, 0, -5, -3);
  // The same region gives different thresholds by kind: loitering keeps 0 and parking turns it
  // into 5. Its percentage of 0 becomes 50 for gathering, and the valid sensitivity of 70 passes
  // unchanged.
  static HvWSmartRegion_s r_zero_thr = Region(1, 70, 0, 0);
  // For loitering a negative threshold is not treated like 0: -2 becomes 1, while 0 stays 0.
  static HvWSmartRegion_s r_negative_thr = Region(2, 70, -2, 0);
  const std::string c = kCorners;
  const struct {
    const char* name;
    const char* module;
    Call call;
    std::string row;
  } cases[] = {
      {"intrusion: sensitivity 50, percentage 1, threshold 0; people filter only", "intrusion_detection",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // The last two options are the people and vehicle filters. With 1 and 0 the row has
         // people_enabled alone, although the region has both switched on.
         return o->AddIntrusionRegion(1, HvWRegionOptions_s(0, &plain, 1, 0), &r0, q, kCamera);
       },
       "{\"id\":\"0\"," + c +
           ",\"sensitivity\":\"50\",\"threshold\":\"0\",\"percentage\":\"1\",\"people_enabled\":\"on\"}"},
      {"people on channel 1 with a pan-tilt head, no zoom", "people_detection",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->AddPeopleRegion(1, 0, &ptz, &r0, q, kChannel1); },
       "{\"id\":\"0\"," + c +
           ",\"position_pan\":\"12.5\",\"position_tilt\":\"-3.25\",\"sensitivity\":\"50\",\"threshold\":\"0\","
           "\"percentage\":\"1\"}"},
      {"loitering keeps threshold 0", "loitering_detection",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->AddLoiteringRegion(1, 0, &plain, &r_zero_thr, q, kCamera); },
       "{\"id\":\"1\"," + c + ",\"sensitivity\":\"70\",\"threshold\":\"0\"}"},
      {"loitering threshold -2 gives 1", "loitering_detection",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->AddLoiteringRegion(1, 0, &plain, &r_negative_thr, q, kCamera); },
       "{\"id\":\"2\"," + c + ",\"sensitivity\":\"70\",\"threshold\":\"1\"}"},
      {"parking threshold 0 gives 5, channel 2 travels with the row", "parking_detection",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->AddParkingRegion(1, 0, &plain, &r_zero_thr, q, kChannel2); },
       "{\"id\":\"1\"," + c + ",\"sensitivity\":\"70\",\"threshold\":\"5\",\"channel\":\"2\"}"},
      {"gathering percentage 0 gives 50, motor and zoom", "gathering_detection",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->AddGatheringRegion(1, 1, &motor, &r_zero_thr, q, kCamera); },
       "{\"id\":\"1\"," + c +
           ",\"position_pan\":\"12.5\",\"position_tilt\":\"-3.25\",\"position_zoom\":\"0.5\",\"percentage\":\"50\"}"},
      {"fast moving: sensitivity only, no module capabilities", "fastmoving_detection",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->AddFastMovingRegion(1, 1, nullptr, &r0, q, kCamera); },
       "{\"id\":\"0\"," + c + ",\"sensitivity\":\"50\"}"},
      {"entrance: both filters, no percentage or threshold", "regionentrance_detection",
       [](HVWCOMMHLIPC* o, msgq* q) {
         return o->AddRegionEntranceRegion(1, HvWRegionOptions_s(0, nullptr, 1, 1), &r0, q, kCamera);
       },
       "{\"id\":\"0\"," + c + ",\"sensitivity\":\"50\",\"people_enabled\":\"on\",\"vehicle_enabled\":\"on\"}"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The whole row is compared, so a key that should be absent fails the case as surely as a
    // wrong value.
    EXPECT_EQ(k.row, RowOf(BodyOf(k.call), k.module));
  }
}

TEST_F(DetectionRequests, LinesAndRectanglesTravelAsTheirOwnRows) {
  // Sensitivity 0 is sent as 50 and direction 1 as BtoA. The request turns on the vehicle filter
  // alone, so the line's vehicle value of 0 goes out as "off" and its people value of 1 is left
  // out; the three position texts are left out too, as plain has neither head nor motor.
  static HvWLineCrossingRegion_s line{3, 10, 20, 30, 40, 0, 1, "1", "2", "3", 1, 0};
  static ModuleSpec plain{};
  EXPECT_EQ(
      "{\"method\":\"do\",\"linecrossing_detection\":{\"add_regions\":{\"region_info\":[{\"region_info_0\":{"
      "\"id\":\"3\",\"pt1_x\":\"10\",\"pt1_y\":\"20\",\"pt2_x\":\"30\",\"pt2_y\":\"40\",\"sensitivity\":\"50\","
      "\"direction\":\"BtoA\",\"vehicle_enabled\":\"off\",\"channel\":\"3\"}}]}}}",
      BodyOf(
          [](HVWCOMMHLIPC* o, msgq* q) { return o->AddLineCrossingRegion(1, 0, &plain, 0, 1, &line, q, kChannel3); }));
  // Each rectangle is x, y, width and height, so the second covers 5000 to 10000 both ways. The
  // wrapper keys are numbered by position in the list: region_info_0, then region_info_1.
  static HvWDetectionRect_s rects[2] = {{0, 0, 5000, 5000}, {5000, 5000, 5000, 5000}};
  EXPECT_EQ(
      "{\"method\":\"do\",\"motion_detection\":{\"add_md_regions\":{\"region_info\":[{\"region_info_0\":{"
      "\"x_coor\":\"0\",\"y_coor\":\"0\",\"width\":\"5000\",\"height\":\"5000\"}},{\"region_info_1\":{"
      "\"x_coor\":\"5000\",\"y_coor\":\"5000\",\"width\":\"5000\",\"height\":\"5000\"}}]}}}",
      BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->AddMotionRegion(2, rects, q, kCamera); }));
  // An explicit count of 0 with a list clears the device's regions.
  EXPECT_EQ("{\"method\":\"do\",\"motion_detection\":{\"add_md_regions\":{\"region_info\":[]}}}",
            BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->AddMotionRegion(0, rects, q, kCamera); }));
}

TEST_F(DetectionRequests, RegionListsThatCannotBeSentSendNothing) {
  static HvWSmartRegion_s r0 = Region(0, 50, 0, 1);
  static HvWDetectionRect_s rect{0, 0, 100, 100};
  // A null list never reads as "no regions" (that would erase the device's).
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->AddMotionRegion(0, nullptr, q, kCamera); }));
  // With a null list the count makes no difference, and the next line shows that a negative count
  // is refused even when the list is there.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->AddMotionRegion(3, nullptr, q, kCamera); }));
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->AddMotionRegion(-1, &rect, q, kCamera); }));
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) {
    return o->AddIntrusionRegion(1, HvWRegionOptions_s(0, nullptr, 0, 0), nullptr, q, kCamera);
  }));
  // The dictionary has no tamper regions and no channel in people regions.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->AddTamperRegion(1, &rect, q, kCamera); }));
  // For motion a count of 0 with a list is a valid request that clears the regions; for tamper it
  // is refused like the rest, because there is no region table to clear.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->AddTamperRegion(0, &rect, q, kCamera); }));
  // The people row on channel 1 above goes out without a channel key. Channel 2 would need one, so
  // this request is refused and the channel is not silently dropped.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->AddPeopleRegion(1, 0, nullptr, &r0, q, kChannel2); }));
  // A value the dictionary refuses stops the request (percentage above 100).
  static HvWSmartRegion_s too_much = Region(0, 50, 0, 101);
  EXPECT_EQ(-2, Refused([](HVWCOMMHLIPC* o, msgq* q) {
    return o->AddIntrusionRegion(1, HvWRegionOptions_s(0, nullptr, 0, 0), &too_much, q, kCamera);
  }));
}

TEST_F(DetectionRequests, SmartEventRegionRoutesByTypeAndFilterBits) {
  static HvWSmartRegion_s r0 = Region(0, 50, 0, 1);
  const struct {
    const char* name;
    int32_t type;
    // Masks with one bit per kind: 4 is bit 2, 8 is bit 3, 16 is bit 4. Intrusion looks at bit 2,
    // so people bits of 4 add its people filter while vehicle bits of 8 add nothing; entrance
    // looks at bit 3 and gets the opposite result from the same pair.
    int32_t people_bits;
    int32_t vehicle_bits;
    const char* module;
    bool people;
    bool vehicle;
  } cases[] = {
      {"intrusion takes bit 2", 2, 4, 8, "intrusion_detection", true, false},
      {"entrance takes bit 3", 5, 4, 8, "regionentrance_detection", false, true},
      {"exiting takes bit 4", 6, 16, 16, "regionexiting_detection", true, true},
      {"people never filters", 3, ~0, ~0, "people_detection", false, false},
      {"abandoned and taken", 13, ~0, ~0, "abandonandtaken_detection", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string row =
        RowOf(BodyOf([&c](HVWCOMMHLIPC* o, msgq* q) {
                // The type comes after both masks in the argument list. All of these are 32-bit
                // integers, so a swapped order would still compile.
                return o->AddSmartEventRegion(1, 0, nullptr, c.people_bits, c.vehicle_bits, c.type, &r0, q, kCamera);
              }),
              c.module);
    // The region has both filters switched on, so finding the key at all shows that the mask
    // selected it.
    EXPECT_EQ(c.people, row.find("people_enabled") != std::string::npos) << row;
    EXPECT_EQ(c.vehicle, row.find("vehicle_enabled") != std::string::npos) << row;
  }
  // Opened after the accepted requests, so the text holds messages from the refused types alone.
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, HVLOG_ERROR);
  // Both masks are full, so it is the type that causes each refusal.
  for (int32_t type : {0, 1, 4, 14, 18, 19, 20, -1}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(-1, Refused([type](HVWCOMMHLIPC* o, msgq* q) {
      return o->AddSmartEventRegion(1, 0, nullptr, ~0, ~0, type, &r0, q, kCamera);
    }));
  }
  const std::string text = log.Text();
  // Line crossing (4) does have regions, but they use their own struct and AddLineCrossingRegion.
  // This route logs it as an unknown type, whereas defocus (14) is logged as a kind without
  // regions.
  EXPECT_NE(std::string::npos, text.find("4 unknown message push event type")) << text;
  EXPECT_NE(std::string::npos, text.find("14 has no regioninfos")) << text;
}

}  // namespace detreq
