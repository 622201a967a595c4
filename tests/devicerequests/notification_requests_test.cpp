// Detection switch, notification, push plan and event push requests over the
// program's own device dictionary, against the device stand-in: the bodies on
// the wire (only the given keys, the capability-chosen keys, the push section
// names, plan texts, id lists) and the requests refused with nothing sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "device_wire_fixture.h"
#include "devicemodel/capability_blocks.h"
#include "devicemodel/capability_records.h"
#include "devicemodel/detection_records.h"
#include "devicemodel/notification_records.h"

namespace notereq {

using Call = devtest::WireCall;

// With -1 as the second argument, the switch sections keep their plain names, such as tamper_det.
const IpcRequestTarget kCamera(0, -1, 0);
// The channel number goes into the section name unchanged, giving chn3_detection. The index lists
// of the push calls work differently: there index 2 on a camera becomes chn3.
const IpcRequestTarget kChannel3(0, 3, 0);

using Case = devtest::WireCase;

// Each test builds a table of name, call and expected body for ExpectBodies, then checks the
// refused calls one by one through Refused. The data the lambdas use is mostly static, so they can
// name it without capturing anything.
class NotificationRequests : public devtest::DeviceWire {};

// Bit positions stand for event kinds. The first mask says which events may sound an alarm and the
// second which may flash a light; other members stay zero.
HvWLinkageCapability_s Sets(uint64_t sound, uint64_t light) {
  HvWLinkageCapability_s l{};
  l.sound_alarm_capability = sound;
  l.light_alarm_capability = light;
  return l;
}

// Values that are not given, or that are out of range, drop their own key and the request still
// goes out, if need be with an empty section. A missing record or an unsupported type refuses the
// whole request.
TEST_F(NotificationRequests, SwitchSetsSendOnlyTheGivenKeys) {
  // -1 marks a switch or a sensitivity level as not given. The third field, digital sensitivity,
  // is 0 here and is left out as well.
  static const HvWMotionDetection_s on_only{1, -1, 0, 0, 0};
  // Level 2 goes out as "high" and 55 as text; the -1 in front keeps the enabled key away.
  static const HvWMotionDetection_s high{-1, 2, 55, 0, 0};
  // 101 is past the accepted range, so the key is dropped rather than clamped or refused, leaving
  // an empty motion_det.
  static const HvWMotionDetection_s out_of_range{-1, -1, 101, 0, 0};
  // Passed by pointer: a null pointer means the key is not given, so the vehicle key stays out of
  // the people row.
  static const int32_t people = 1;
  const Case cases[] = {
      {"motion enabled only", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetMotionDetection(&on_only, q, kCamera); },
       "{\"method\":\"set\",\"motion_detection\":{\"motion_det\":{\"enabled\":\"on\"}}}"},
      {"motion high and 55", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetMotionDetection(&high, q, kCamera); },
       "{\"method\":\"set\",\"motion_detection\":{\"motion_det\":{\"sensitivity\":\"high\","
       "\"digital_sensitivity\":\"55\"}}}"},
      {"digital 101 left out",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetMotionDetection(&out_of_range, q, kCamera); },
       "{\"method\":\"set\",\"motion_detection\":{\"motion_det\":{}}}"},
      {"people filter",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetMotionPeopleVehicle(&people, nullptr, q, kCamera); },
       "{\"method\":\"set\",\"motion_detection\":{\"motion_det\":{\"people_enabled\":\"on\"}}}"},
      {"tamper with nothing given",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetTamperDetection(-1, -1, -1, q, kCamera); },
       "{\"method\":\"set\",\"tamper_detection\":{\"tamper_det\":{}}}"},
      {"cry digital sensitivity",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDigitalSensitivity(40, 19, q, kChannel3); },
       "{\"method\":\"set\",\"cry_detection\":{\"chn3_detection\":{\"digital_sensitivity\":\"40\"}}}"},
      {"intrusion switch on channel 3", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetIntrusionDetection(q, kChannel3); },
       "{\"method\":\"get\",\"intrusion_detection\":{\"name\":[\"chn3_detection\"]}}"},
      {"tamper switch", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetTamperDetection(q, kCamera); },
       "{\"method\":\"get\",\"tamper_detection\":{\"name\":[\"tamper_det\"]}}"},
  };
  // The size division only works because cases is a true array in this scope.
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);

  static const HvWUnusualDetection_s too_few{1, 2};
  // Type 19 was accepted above and produced cry_detection; type 2 has no digital sensitivity to
  // set. The alarm methods further down are the reverse: they take type 2 and refuse type 19.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetDigitalSensitivity(40, 2, q, kCamera); }));
  EXPECT_LT(Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetUnusualDetection(&too_few, q, kCamera); }), 0);
  // With both pointers null there is no key to send, and this call refuses instead of sending an
  // empty section.
  EXPECT_EQ(-1,
            Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetMotionPeopleVehicle(nullptr, nullptr, q, kCamera); }));
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetMotionDetection(nullptr, q, kCamera); }));
}

// One get gathers the sections that the module record calls for. The rows also fix their order:
// the network status comes first, the capability sections follow, and the linkage table is last.
TEST_F(NotificationRequests, LoadSettingsAsksForWhatTheCameraHas) {
  static ModuleSpec osd{};
  osd.osd_capability = 1;
  // Sets three features at once. On channel 3 the alarm and motion sections gain the chn3_ prefix,
  // while sd_manage belongs to the whole device and does not.
  static ModuleSpec storage{};
  storage.local_storage = 1;
  storage.event_motion = 1;
  storage.msg_alarm_list = MS_ALARM_LIGHT;
  const Case cases[] = {
      {"osd only",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetLoadSettings(0, &osd, 0, 0, 0, 0, 0, 0, 0, 0, q, kCamera); },
       "{\"method\":\"get\",\"osd_capability\":{\"name\":[\"capability\"]}}"},
      {"cloud list first",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetLoadSettings(1, &osd, 0, 0, 0, 0, 0, 0, 0, 0, q, kCamera); },
       "{\"method\":\"get\",\"network\":{\"name\":[\"wan_status\"]},\"osd_capability\":{\"name\":[\"capability\"]}}"},
      {"stitching linkage last",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // The linkage kind alone adds the multi_sensor_linkage module, after what the module
         // record asked for.
         return o->GetLoadSettings(0, &osd, 0, 0, 0, 0, 0, 0, 0, kLinkagePanoramaStitching, q, kCamera);
       },
       "{\"method\":\"get\",\"osd_capability\":{\"name\":[\"capability\"]},"
       "\"multi_sensor_linkage\":{\"table\":[\"panorama_stitching_linkage\"]}}"},
      {"sd card, light alarm list, motion on channel 3",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetLoadSettings(0, &storage, 0, 0, 0, 0, 0, 0, 0, 0, q, kChannel3); },
       "{\"method\":\"get\",\"sd_manage\":{\"table\":[\"sd_info\"],\"name\":[\"sd\"]},\"msg_alarm\":{\"name\":[\"chn3_"
       "msg_alarm_info\"]},"
       "\"motion_detection\":{\"name\":[\"chn3_motion_det\"]}}"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
  // A record with no features leaves nothing to ask for, and that is refused with -1 rather than
  // sent as an empty get.
  static const ModuleSpec nothing{};
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) {
    return o->GetLoadSettings(0, &nothing, 0, 0, 0, 0, 0, 0, 0, 0, q, kCamera);
  }));
}

// SetEventAlarmEnabled is told by two flags which keys to send, whereas SetSmartEventAlarmMode
// looks them up in the linkage masks. The bit is not the type number, so each tested type needs
// its own row.
TEST_F(NotificationRequests, AlarmKeysFollowTheFlagsAndTheLinkageBits) {
  // Bit 2 is line crossing (type 4), bit 3 intrusion (type 2), bit 17 people (type 3).
  static const HvWLinkageCapability_s sets = Sets((1u << 2) | (1u << 17), 1u << 3);
  // Motion is type 0 and tests bit 0. Only the sound mask has it, so the light value passed with
  // it is dropped. Motion also uses motion_notif_list where the other types use notify_list.
  static const HvWLinkageCapability_s motion_sound = Sets(1, 0);
  // In the people row the sound value is 0 and the light value is 1, so "off" proves that the
  // sound value was taken. An alarm mode of 3 stands for sound and light together, and
  // ManualMsgAlarm 1 means stop, not start.
  const Case cases[] = {
      {"sound and light", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetEventAlarmEnabled(1, 0, 2, 1, 1, q, kCamera); },
       "{\"method\":\"set\",\"intrusion_detection\":{\"notify_list\":{\"sound_alarm_enabled\":\"on\","
       "\"light_alarm_enabled\":\"off\"}}}"},
      {"sound only", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetEventAlarmEnabled(1, 0, 2, 1, 0, q, kCamera); },
       "{\"method\":\"set\",\"intrusion_detection\":{\"notify_list\":{\"sound_alarm_enabled\":\"on\"}}}"},
      {"line crossing tests bit 2",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetSmartEventAlarmMode(4, 1, 1, &sets, q, kCamera); },
       "{\"method\":\"set\",\"linecrossing_detection\":{\"notify_list\":{\"sound_alarm_enabled\":\"on\"}}}"},
      {"intrusion tests bit 3",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetSmartEventAlarmMode(2, 1, 1, &sets, q, kCamera); },
       "{\"method\":\"set\",\"intrusion_detection\":{\"notify_list\":{\"light_alarm_enabled\":\"on\"}}}"},
      {"people tests bit 17",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetSmartEventAlarmMode(3, 0, 1, &sets, q, kCamera); },
       "{\"method\":\"set\",\"people_detection\":{\"notify_list\":{\"sound_alarm_enabled\":\"off\"}}}"},
      {"motion sound only",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetSmartEventAlarmMode(0, 1, 1, &motion_sound, q, kCamera); },
       "{\"method\":\"set\",\"motion_detection\":{\"motion_notif_list\":{\"sound_alarm_enabled\":\"on\"}}}"},
      {"repeat count only", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetSoundAlarmInfo(7, 0, 9, 3, q, kCamera); },
       "{\"method\":\"set\",\"loitering_detection\":{\"sound_alarm_info\":{\"sound_alarm_times\":\"3\"}}}"},
      {"alarm mode sound and light",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetMsgAlarmModeOrType(1, 1, 1, 3, q, kCamera); },
       "{\"method\":\"set\",\"msg_alarm\":{\"chn1_msg_alarm_info\":{\"alarm_mode\":[\"sound\",\"light\"]}}}"},
      {"alarm type", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetMsgAlarmModeOrType(1, 1, 0, 2, q, kCamera); },
       "{\"method\":\"set\",\"msg_alarm\":{\"chn1_msg_alarm_info\":{\"alarm_type\":\"2\"}}}"},
      {"alarm type unsupported",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetMsgAlarmModeOrType(0, 1, 0, 2, q, kCamera); },
       "{\"method\":\"set\",\"msg_alarm\":{\"chn1_msg_alarm_info\":{}}}"},
      {"delete audios",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // The ids keep their order and go out as quoted text.
         static const int32_t ids[] = {4, 7};
         return o->DeleteUserDefAudios(ids, 2, q, kCamera);
       },
       "{\"method\":\"do\",\"usr_def_audio_alarm\":{\"delete_audio\":{\"id\":[\"4\",\"7\"]}}}"},
      {"manual alarm stop", [](HVWCOMMHLIPC* o, msgq* q) { return o->ManualMsgAlarm(1, q, kCamera); },
       "{\"method\":\"do\",\"msg_alarm\":{\"manual_msg_alarm\":{\"action\":\"stop\"}}}"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
  // Type 19 has no alarm section here, so the call fails before the masks matter.
  EXPECT_EQ(-1,
            Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetSmartEventAlarmMode(19, 1, 1, &sets, q, kCamera); }));
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetEventAlarmEnabled(1, 1, 19, 1, 1, q, kCamera); }));
  // A repeat count of 3 was accepted above; 6 is over the limit. Only the sign of the code is
  // checked.
  EXPECT_LT(Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetSoundAlarmInfo(2, 0, 0, 6, q, kCamera); }), 0);
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->DeleteUserDefAudios(nullptr, 2, q, kCamera); }));
}

// Section names depend on the device type as well as the index, so the same index can name
// different channels. Several calls take parallel arrays, where position n of the indices, values
// and counts belongs to one channel.
TEST_F(NotificationRequests, PushSectionsAndPlansByChannelIndex) {
  // On a recorder -1 names the device's own section and other indices count from zero, so 0
  // becomes chn1 and 3 becomes chn4.
  static const int32_t recorder_indices[] = {-1, 0, 3};
  // Index 2 gives chn3 on device type 0, but chn1 on device type 3.
  static const int32_t index2[] = {2};
  // On a camera -1 maps to chn1; there is no separate device section as on a recorder.
  static const int32_t device[] = {-1};
  static const int32_t on[] = {1, 1, 1};
  // Fields are start hour and minute, end hour and minute, then the trailing value. {13, 30, 18,
  // 0, 1} becomes 1330-1800%2c1, where %2c is an encoded comma. Entries past the two given here
  // stay zero and are kept off the wire by the count.
  static HvWPlan_s entries[kPlanEntriesPerChannel] = {{8, 0, 12, 0, 1}, {13, 30, 18, 0, 1}};
  static const int32_t two[] = {2};
  static const int32_t zero[] = {0};
  const Case cases[] = {
      {"recorder push gets",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetMsgPushInfo(1, recorder_indices, 3, q, kCamera); },
       "{\"method\":\"get\",\"msg_push\":{\"name\":[\"device_msg_push_info\",\"chn1_msg_push_info\","
       "\"chn4_msg_push_info\"]}}"},
      {"camera index 2", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetMsgPushInfo(0, index2, 1, q, kCamera); },
       "{\"method\":\"get\",\"msg_push\":{\"name\":[\"chn3_msg_push_info\"]}}"},
      {"device type 3 index 2", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetMsgPushPlan(3, index2, 1, q, kCamera); },
       "{\"method\":\"get\",\"msg_push_plan\":{\"name\":[\"chn1_msg_push_plan\"]}}"},
      {"camera push switch of the device",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetMsgPushInfo(device, on, 1, 0, q, kCamera); },
       "{\"method\":\"set\",\"msg_push\":{\"chn1_msg_push_info\":{\"enabled\":\"on\"}}}"},
      {"push plan of two entries",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetMsgPushPlan(device, on, entries, two, 1, 0, q, kCamera); },
       "{\"method\":\"set\",\"msg_push_plan\":{\"chn1_msg_push_plan\":{\"enabled\":\"on\","
       "\"push_plan_1\":\"0800-1200%2c1\",\"push_plan_2\":\"1330-1800%2c1\"}}}"},
      {"alarm plan", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetMsgAlarmPlan(0, entries, 1, q, kChannel3); },
       "{\"method\":\"set\",\"msg_alarm_plan\":{\"chn3_msg_alarm_plan\":{\"enabled\":\"off\","
       "\"alarm_plan_1\":\"0800-1200%2c1\"}}}"},
      {"defence on a camera: sound only",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetDefenceConfig(1, 0, zero, nullptr, on, 1, 0, q, kCamera); },
       "{\"method\":\"set\",\"msg_alarm\":{\"chn1_msg_alarm_info\":{\"sound_alarm_enabled\":\"on\"}}}"},
      {"defence on a recorder: push and alarm",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // Two indices with opposite values for push and alarm, so swapping the two value arrays
         // would show in the body.
         static const int32_t indices[] = {0, 1};
         static const int32_t off[] = {0, 0};
         return o->SetDefenceConfig(1, 1, indices, on, off, 2, 1, q, kCamera);
       },
       "{\"method\":\"set\",\"msg_push\":{\"chn1_msg_push_info\":{\"enabled\":\"on\"},\"chn2_msg_push_info\":{"
       "\"enabled\":"
       "\"on\"}},\"msg_alarm\":{\"chn1_msg_alarm_info\":{\"enabled\":\"off\"},\"chn2_msg_alarm_info\":{\"enabled\":"
       "\"off\"}}}"},
      {"sound schedule",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // Day 0 is Sunday. Days left with a count of zero are still sent, as 0000-0000, so all
         // seven keys appear.
         static DaySchedule week[kWeekDays] = {};
         week[1].count = 1;
         // Becomes ["0900-1700"] with the brackets and quotes percent-encoded:
         // %5b%220900-1700%22%5d.
         week[1].ranges[0] = {9, 0, 17, 0};
         return o->SetArmingSchedule(1, 0, week, nullptr, q, kCamera);
       },
       "{\"method\":\"set\",\"msg_alarm_plan\":{\"arming_schedule_sound\":{\"sunday\":\"%5b%220000-0000%22%5d\","
       "\"monday\":\"%5b%220900-1700%22%5d\",\"tuesday\":\"%5b%220000-0000%22%5d\","
       "\"wednesday\":\"%5b%220000-0000%22%5d\",\"thursday\":\"%5b%220000-0000%22%5d\","
       "\"friday\":\"%5b%220000-0000%22%5d\",\"saturday\":\"%5b%220000-0000%22%5d\"}}}"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);

  // One more than the twenty channels a single call accepts.
  static int32_t many[21] = {};
  static int32_t values[21] = {};
  // One more than the six entries a channel can hold; both the alarm plan and the push plan must
  // refuse it.
  static HvWPlan_s seven[7] = {};
  static const int32_t seven_count[] = {7};
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetMsgPushInfo(many, values, 21, 0, q, kCamera); }));
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetMsgAlarmPlan(1, seven, 7, q, kCamera); }));
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) {
    return o->SetMsgPushPlan(device, on, seven, seven_count, 1, 0, q, kCamera);
  }));
  // With neither push nor alarm values there is nothing to set. Leaving out just one of them is
  // fine, as the camera row above shows.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) {
    return o->SetDefenceConfig(1, 1, zero, nullptr, nullptr, 1, 0, q, kCamera);
  }));
}

// A group of eight channels with six plan entries each (56 keys) goes out in
// one request, every entry of every channel on the wire; more than twenty
// channels are refused.
TEST_F(NotificationRequests, PushPlansOfEightFullChannelsGoInOneRequest) {
  static int32_t indices[21];
  static int32_t values[21];
  static int32_t counts[21];
  // A flat array with a fixed stride: entry k of channel i sits at i * kPlanEntriesPerChannel + k,
  // whatever count the channel has.
  static HvWPlan_s full[21 * kPlanEntriesPerChannel];
  std::string expected = "{\"method\":\"set\",\"msg_push_plan\":{";
  // Fills 21 channels so the same arrays serve both calls, but writes expected text for the first
  // eight only.
  for (int32_t i = 0; i < 21; ++i) {
    indices[i] = i;
    // Alternates off and on from channel to channel, so a value taken from a neighbour would show.
    values[i] = i % 2;
    counts[i] = kPlanEntriesPerChannel;
    for (int32_t k = 0; k < kPlanEntriesPerChannel; ++k)
      full[i * kPlanEntriesPerChannel + k] = HvWPlan_s{k, 0, k + 1, i, 1};
    // Must come after the fill above, or channels 8 to 20 would be left without data for the
    // refused call.
    if (i >= 8) continue;
    expected += std::string(i > 0 ? "," : "") + "\"chn" + std::to_string(i + 1) + "_msg_push_plan\":{\"enabled\":\"" +
                (i % 2 != 0 ? "on" : "off") + "\"";
    for (int32_t k = 0; k < kPlanEntriesPerChannel; ++k) {
      char entry[32];
      // The end minute carries the channel index, so an entry sent under the wrong channel is
      // noticed. For i = 3 and k = 1 the text is 0100-0203%2c1; the doubled percent sign yields
      // the literal one.
      snprintf(entry, sizeof entry, "%02d00-%02d%02d%%2c1", static_cast<int>(k), static_cast<int>(k + 1),
               static_cast<int>(i));
      expected += ",\"push_plan_" + std::to_string(k + 1) + "\":\"" + entry + "\"";
    }
    expected += "}";
  }
  expected += "}}";
  // Eight channels of one switch and six entries make 8 * 7 = 56 keys, expected in a single body.
  EXPECT_EQ(expected, BodyOf([](HVWCOMMHLIPC* o, msgq* q) {
              return o->SetMsgPushPlan(indices, values, full, counts, 8, 1, q, kCamera);
            }));
  // The whole call is refused; it is not cut down to the first twenty channels.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) {
    return o->SetMsgPushPlan(indices, values, full, counts, 21, 1, q, kCamera);
  }));
}

// Event ids travel as a flat block of fixed-size slots, which is why the calls take the address of
// the first character and a count.
TEST_F(NotificationRequests, EventIdsAndLinkage) {
  static char slots[3][kEventIdSlotLen] = {"ev-1", "ev-2", {}};
  // No terminator is left in the last slot, so reading it as an ordinary C string would run past
  // the end of the array.
  memset(slots[2], 'x', kEventIdSlotLen);  // fills its slot: cut at the slot's end
  const std::string full_slot(kEventIdSlotLen, 'x');
  // Built at run time because its length depends on the slot size. The table keeps only a pointer
  // to this text, so the string has to outlive it.
  const std::string three =
      "{\"method\":\"do\",\"event_push\":{\"delete_events_list\":{\"event_id\":[\"ev-1\",\"ev-2\",\"" + full_slot +
      "\"]}}}";
  // A count of zero is valid and sends an empty id list. In the linkage row the arguments are the
  // switch, the kind and the sensor, so (1, 2, 3) turns on panorama_stitching_linkage_3.
  const Case cases[] = {
      {"get events", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetEvents(nullptr, 20, 1, q, kCamera); },
       "{\"method\":\"do\",\"event_push\":{\"get_events\":{\"event_id\":\"\",\"max_event_cnt\":20,\"back_ward\":1}}}"},
      {"three ids", [](HVWCOMMHLIPC* o, msgq* q) { return o->DeleteEvents(&slots[0][0], 3, q, kCamera); },
       three.c_str()},
      {"no ids", [](HVWCOMMHLIPC* o, msgq* q) { return o->MarkEventsRead(&slots[0][0], 0, q, kCamera); },
       "{\"method\":\"do\",\"event_push\":{\"mark_read_list\":{\"event_id\":[]}}}"},
      {"stitching sensor 3", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetMultiSensorLinkage(1, 2, 3, q, kCamera); },
       "{\"method\":\"set\",\"multi_sensor_linkage\":{\"panorama_stitching_linkage_3\":{\"enabled\":\"on\"}}}"},
      {"close-up move", [](HVWCOMMHLIPC* o, msgq* q) { return o->PanoramaCloseupMove(2, 5000, 2500, q, kCamera); },
       "{\"method\":\"do\",\"panorama_closeup\":{\"absolute_move\":{\"channel\":\"2\",\"position_x\":\"5000\","
       "\"position_y\":\"2500\"}}}"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
  // Zero ids were accepted above, but a negative count is refused.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->DeleteEvents(&slots[0][0], -1, q, kCamera); }));
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->CheckImagesUploadStatus(nullptr, 2, q, kCamera); }));
  // Kind 3 is unknown for the set, while the next check uses an accepted kind with sensor 5, which
  // is out of range.
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetMultiSensorLinkage(1, 3, 1, q, kCamera); }));
  EXPECT_LT(Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetMultiSensorLinkage(1, 1, 5, q, kCamera); }), 0);
  // Unlike the set, a get for a kind it does not know returns 0: there is simply nothing to ask
  // for.
  EXPECT_EQ(0, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetMultiSensorLinkage(4, q, kCamera); }));
}

}  // namespace notereq
