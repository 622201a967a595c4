// The detection switch, notification, plan, capability and linkage readers
// against replies of the device stand-in on the delivered dictionary: which
// read decides the result, bit texts and support codes, capped lists, plan
// texts and the release-log line breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "delivered_device_fixture.h"
#include "devicemodel/detection_records.h"
#include "devicemodel/notification_records.h"
#include "support/log_capture.h"

namespace noteread {

// With -1 as the channel the sections keep their plain names, such as "notify_list" and
// "detection".
const IpcRequestTarget kCamera(0, -1, 0);
// Requests for channel 3 use section names with the prefix "chn3_", such as "chn3_detection".
const IpcRequestTarget kChannel3(0, 3, 0);

// The tests script a reply, get its id and pass it to a reader. Several readers also take the
// target or channel, which has to fit the request, since it decides the section names looked up.
class NotificationReaders : public readtest::DeliveredDevice {
 protected:
  // The body holds the module's sections only. Its section names must suit the target: plain ones
  // for the default kCamera, "chn3_..." for kChannel3.
  int32_t R(const char* module, const char* tmpl, const std::string& body, IpcRequestTarget target = kCamera) {
    return ModuleReply(module, tmpl, body, target);
  }
};

// In each family one key decides the result: msg_push_enabled for the notify lists, enabled for
// the detection switches. Other keys are written when present and left alone when missing.
TEST_F(NotificationReaders, SwitchAndNotifyFamiliesTakeTheirResultFromOneKey) {
  // 7 is neither on nor off, so an output that still holds it was not written.
  int32_t push = -1, sound = 7, light = 7;
  EXPECT_EQ(0, ipc->OnGetParkingNotifyList(
                   R("parking_detection", "notify_list", "{\"notify_list\":{\"msg_push_enabled\":\"on\"}}"), &push,
                   &sound, &light, kCamera));
  EXPECT_EQ(1, push);
  EXPECT_EQ(7, sound);
  EXPECT_EQ(7, light);
  // The push key is missing, which makes the result -1, yet the light value of the same reply is
  // delivered. Callers may find outputs changed after a failure.
  EXPECT_EQ(-1, ipc->OnGetVehicleNotifyList(
                    R("vehicle_detection", "notify_list", "{\"notify_list\":{\"light_alarm_enabled\":\"on\"}}"), &push,
                    &sound, &light, kCamera));
  EXPECT_EQ(1, light);

  int32_t enabled = -1, sensitivity = 42;
  // The same target goes to the request and to the reader. The section has no sensitivity, so the
  // 42 stays and the result is still 0.
  EXPECT_EQ(0, ipc->OnGetFaceDetection(
                   R("face_detection", "detection", "{\"chn3_detection\":{\"enabled\":\"on\"}}", kChannel3), &enabled,
                   &sensitivity, kChannel3));
  EXPECT_EQ(1, enabled);
  EXPECT_EQ(42, sensitivity);
  // The section is there but empty: without its enabled key the read fails.
  EXPECT_EQ(
      -1, ipc->OnGetGatheringDetection(R("gathering_detection", "detection", "{\"detection\":{}}"), &enabled, kCamera));

  // Optional outputs: skipped when null, the push key decides.
  EXPECT_EQ(0, ipc->OnGetCryNotifyList(R("cry_detection", "notify_list", "{\"notify_list\":{}}"), nullptr, nullptr,
                                       nullptr, kCamera));
  // All outputs are null, so there is nothing to read and the result is 0 even with a plain 1 as
  // the id.
  EXPECT_EQ(0, ipc->OnGetCryDetection(1, nullptr, nullptr, kCamera));
  // Null is not treated alike throughout the family: the tamper reader refuses a null push output,
  // while the cry reader skips it.
  EXPECT_EQ(-1, ipc->OnGetTamperNotifyList(1, nullptr, &sound, &light, kCamera));

  HvWMotionDetection_s motion{};
  EXPECT_EQ(0,
            ipc->OnGetMotionDetection(
                R("motion_detection", "motion_det",
                  "{\"chn2_motion_det\":{\"enabled\":\"on\",\"sensitivity\":\"medium\",\"digital_sensitivity\":\"60\","
                  "\"people_enabled\":\"on\"}}",
                  IpcRequestTarget(0, 2, 0)),
                &motion, 2));
  EXPECT_EQ(1, motion.enabled);
  // Sensitivity is a word turned into its position, "medium" being 1, while digital_sensitivity is
  // a number sent as text.
  EXPECT_EQ(1, motion.sensitivity);
  EXPECT_EQ(60, motion.digital_sensitivity);
  EXPECT_EQ(1, motion.people_enabled);
  // The reply has no vehicle key; the zero comes from the initialized record, and the missing key
  // does not fail the read.
  EXPECT_EQ(0, motion.vehicle_enabled);
}

TEST_F(NotificationReaders, EventAlarmAndMessageAlarmReadTheChannelsSections) {
  const std::string body =
      "{\"error_code\":0,\"face_detection\":{\"chn3_notify_list\":{\"msg_push_enabled\":\"on\","
      "\"sound_alarm_enabled\":\"off\",\"light_alarm_enabled\":\"on\"}},"
      "\"msg_alarm\":{\"chn3_msg_alarm_info\":{\"alarm_type\":\"4\",\"light_type\":\"1\",\"sound_alarm_enabled\":"
      "\"on\"}}}";
  // The template names a section of a second module after the bracket. The body therefore carries
  // two module objects and goes through Reply() whole, since R() covers one module.
  const int32_t id = Reply("face_detection", "notify_list [msg_alarm chn3_msg_alarm_info", body, kChannel3);
  // 9 and 8 mark the two members whose keys this reply lacks: record_enabled here,
  // light_alarm_enabled in the alarm record.
  HvWEventNotifyInfo_s notify{-1, 9, -1, -1};
  HvWEventMsgAlarm_s alarm{-1, -1, -1, 8};
  EXPECT_EQ(0, ipc->OnGetEventAlarmInfo(id, 3, 17, &notify, &alarm));
  EXPECT_EQ(1, notify.msg_push_enabled);
  EXPECT_EQ(9, notify.record_enabled);  // no such key: left
  EXPECT_EQ(0, notify.sound_alarm_enabled);
  EXPECT_EQ(1, notify.light_alarm_enabled);
  EXPECT_EQ(4, alarm.alarm_type);
  EXPECT_EQ(1, alarm.light_type);
  EXPECT_EQ(1, alarm.sound_alarm_enabled);
  EXPECT_EQ(8, alarm.light_alarm_enabled);

  // A recorder's channel 3 answers through the forward with the camera's own
  // plain names: the same reader finds them there.
  const std::string forwarded =
      "{\"error_code\":0,\"face_detection\":{\"notify_list\":{\"msg_push_enabled\":\"off\","
      "\"sound_alarm_enabled\":\"on\",\"light_alarm_enabled\":\"off\"}},"
      "\"msg_alarm\":{\"chn1_msg_alarm_info\":{\"alarm_type\":\"2\",\"light_type\":\"0\",\"light_alarm_enabled\":"
      "\"on\"}}}";
  // The request uses the camera's plain target and chn1, but the reader is still told channel 3.
  // It has to accept "notify_list" and "chn1_msg_alarm_info" when no chn3 section is there.
  const int32_t from_recorder = Reply("face_detection", "notify_list [msg_alarm chn1_msg_alarm_info", forwarded, kCamera);
  HvWEventNotifyInfo_s relayed{-1, 9, -1, -1};
  // This time the sound key is the missing one, so its 7 must stay while the light value is read.
  HvWEventMsgAlarm_s relayed_alarm{-1, -1, 7, -1};
  EXPECT_EQ(0, ipc->OnGetEventAlarmInfo(from_recorder, 3, 17, &relayed, &relayed_alarm));
  EXPECT_EQ(0, relayed.msg_push_enabled);
  EXPECT_EQ(1, relayed.sound_alarm_enabled);
  EXPECT_EQ(0, relayed.light_alarm_enabled);
  EXPECT_EQ(2, relayed_alarm.alarm_type);
  EXPECT_EQ(0, relayed_alarm.light_type);
  EXPECT_EQ(7, relayed_alarm.sound_alarm_enabled);
  EXPECT_EQ(1, relayed_alarm.light_alarm_enabled);

  HvWMsgAlarmInfo_s info{};
  info.enabled = 5;
  EXPECT_EQ(0, ipc->OnGetMsgAlarmInfo(
                   3, &info,
                   R("msg_alarm", "chn1_msg_alarm_info",
                     "{\"chn1_msg_alarm_info\":{\"enabled\":\"on\",\"alarm_mode\":[\"light\",\"sound\",\"siren\"],"
                     "\"sound_alarm_enabled\":\"on\",\"light_alarm_enabled\":\"off\"}}"),
                   kCamera));
  // The flags are combined whatever the order in the list, and "siren", which names no mode, adds
  // nothing.
  EXPECT_EQ(kAlarmModeSound | kAlarmModeLight, info.alarm_mode);
  EXPECT_EQ(1, info.sound_alarm_enabled);
  EXPECT_EQ(0, info.light_alarm_enabled);
  EXPECT_EQ(5, info.enabled);  // with mode flags the switch is not read
}

TEST_F(NotificationReaders, PlansCountTheEntriesInUse) {
  HvWPlan_s plans[kPlanEntriesPerChannel] = {};
  // An entry the reply does not mention, set in advance to show that the reader does not clear the
  // array.
  plans[5] = {1, 1, 2, 2, 0};
  int32_t count = -1, enabled = -1;
  // %2c is an encoded comma, so the second text reads "0800-1800,1": start, end, then type. The
  // third has colons and no type, and so fails to parse without failing the read.
  EXPECT_EQ(0,
            ipc->OnGetMsgAlarmPlan(R("msg_alarm_plan", "chn2_msg_alarm_plan",
                                     "{\"chn2_msg_alarm_plan\":{\"enabled\":\"on\",\"alarm_plan_1\":\"0000-0000%2c0\","
                                     "\"alarm_plan_2\":\"0800-1800%2c1\",\"alarm_plan_3\":\"08:00-18:00\"}}"),
                                   2, plans, &count, &enabled));
  // Only alarm_plan_2 counts. The first entry parses but has type 0, and the third is not taken at
  // all.
  EXPECT_EQ(1, count);
  EXPECT_EQ(1, enabled);
  EXPECT_EQ(0, plans[0].type);
  EXPECT_EQ(8, plans[1].start_hour);
  EXPECT_EQ(18, plans[1].end_hour);
  EXPECT_EQ(1, plans[1].type);
  EXPECT_EQ(0, plans[2].start_hour);  // does not parse: left
  EXPECT_EQ(1, plans[5].start_hour);
  EXPECT_EQ(-1, ipc->OnGetMsgAlarmPlan(1, 2, nullptr, &count, &enabled));
}

TEST_F(NotificationReaders, LinkageBitsCountFromTheLastCharacterAndStopAtTheSetsWidth) {
  // Every bit is set beforehand, so a reader that only added bits to the old value would fail the
  // checks below.
  HvWLinkageCapability_s linkage{~0ull, ~0ull, ~0ull};
  const std::string ones(300, '1');
  const int32_t id = R("linkage_capability", "capability",
                       "{\"capability\":{\"sound_alarm_capability\":\"10110\",\"light_alarm_capability\":\"" + ones +
                           "\",\"msg_push_capability\":\"1" + std::string(39, '0') + "\"}}");
  EXPECT_EQ(0, ipc->OnGetLinkageCapability(id, 1, 1, 1, &linkage));
  // Read from the right, "10110" is 0, 1, 1, 0, 1, which gives 2 + 4 + 16 = 22, or 0x16.
  EXPECT_EQ(0x16u, linkage.sound_alarm_capability);  // bits 1, 2 and 4
  // A one followed by 39 zeros puts the bit at position 39, which takes a 64-bit shift to set.
  EXPECT_EQ(1ull << 39, linkage.msg_push_capability);
  // A text longer than the set: positions from 64 on are ignored (no shift
  // past the width); whatever of the text the reply kept fills the set.
  EXPECT_TRUE(linkage.light_alarm_capability == ~0ull || linkage.light_alarm_capability == 0)
      << linkage.light_alarm_capability;

  // Only the first of the three flags is 1 in this call, which selects the push set. The sound set
  // was not asked for and keeps its 5.
  HvWLinkageCapability_s kept{5, 5, 5};
  EXPECT_EQ(
      0, ipc->OnGetLinkageCapability(
             R("linkage_capability", "capability", "{\"capability\":{\"msg_push_capability\":\"\"}}"), 1, 0, 0, &kept));
  EXPECT_EQ(0u, kept.msg_push_capability);
  EXPECT_EQ(5u, kept.sound_alarm_capability);
}

TEST_F(NotificationReaders, SupportCodesAlarmTypesAndUserAudiosAreCapped) {
  HvWMsgPushEventTypes_s flags{};
  EXPECT_EQ(0, ipc->OnGetSmartMsgPushCapability(R("smart_msg_push_capability", "capability",
                                                  "{\"capability\":{\"support\":[\"md\",\"cryd\",\"cry\",\"zz\"]}}"),
                                                &flags, kCamera));
  // Four codes set just two flags, 0 and 19. An unknown code such as "zz" is passed over and does
  // not fail the read.
  for (int i = 0; i < kMsgPushEventKinds; ++i) EXPECT_EQ(i == 0 || i == 19 ? 1 : 0, flags.flags[i]) << i;

  std::string types = "[";
  // Fifteen types, "1" to "15", so that two lie beyond the thirteen the record keeps.
  for (int i = 0; i < 15; ++i) types += std::string(i > 0 ? "," : "") + "\"" + std::to_string(i + 1) + "\"";
  types += "]";
  HvWAlarmAudioTypeCapability_s capability{};
  EXPECT_EQ(0, ipc->OnGetAlarmAudioTypeCapability(
                   R("alarm_audio_type_capability", "capability",
                     "{\"capability\":{\"alarm_type\":" + types +
                         ",\"usr_def_audio_alarm_support\":\"1\",\"usr_def_audio_alarm_max_num\":\"0\"}}"),
                   &capability));
  EXPECT_EQ(13, capability.alarm_type_num);
  EXPECT_EQ(13, capability.alarm_type[12]);
  // A maximum of "0" in the reply does not reach the caller, who gets 3 instead.
  EXPECT_EQ(3, capability.usr_def_audio_alarm_max_num);

  std::string rows = "[";
  for (int i = 1; i <= 5; ++i)
    rows += std::string(i > 1 ? "," : "") + "{\"usr_def_audio_" + std::to_string(i) + "\":{\"id\":\"" +
            std::to_string(i * 10) + "\",\"name\":\"tone%20" + std::to_string(i) + "\"}}";
  rows += "]";
  // One element more than the reader is told about, as a guard against writing past the list.
  HvWUserDefAudio_s audios[kUserDefAudioMax + 1] = {};
  audios[kUserDefAudioMax].id = 77;  // past the list: never written
  int32_t count = -1;
  // The capture has to exist before the call, or the message about the dropped rows would be
  // missed.
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, HVLOG_ERROR);
  EXPECT_EQ(0, ipc->OnGetUserDefAudios(R("usr_def_audio_alarm", "usr_def_audio", "{\"usr_def_audio\":" + rows + "}"),
                                       audios, kUserDefAudioMax, &count));
  EXPECT_EQ(3, count);
  // Ids are ten times the row number, so 30 shows that the first three rows were kept in their
  // order.
  EXPECT_EQ(30, audios[2].id);
  // The name arrives as "tone%203"; the %20 is decoded to a space.
  EXPECT_STREQ("tone 3", audios[2].name);
  EXPECT_EQ(77, audios[kUserDefAudioMax].id);
  EXPECT_NE(std::string::npos, log.Text().find("5 user audios listed, 3 kept"));
}

TEST_F(NotificationReaders, LinkageRowsKeepFourSensorsAndTheirInstance) {
  std::vector<HvWMultiSensorLinkage_s> rows;
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, HVLOG_ERROR);
  EXPECT_EQ(0, ipc->OnGetMultiSensorLinkage(
                   2, &rows,
                   R("multi_sensor_linkage", "panorama_stitching_linkage",
                     "{\"panorama_stitching_linkage\":[{\"panorama_stitching_linkage_2\":{\"enabled\":\"on\","
                     "\"linkage_sensor_list\":[\"1\",\"3\",\"4\",\"5\",\"6\"]}}]}")));
  // The checks below index rows[0], so the test must stop if nothing was added.
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ(2, rows[0].instance);
  EXPECT_EQ(1, rows[0].enabled);
  // Sensors 1, 3, 4 and 5 are kept and 6 is dropped. The number is cut to match, and index 3 holds
  // sensor 5.
  EXPECT_EQ(4, rows[0].linkage_sensor_num);
  EXPECT_EQ(5, rows[0].linkage_sensor_list[3]);
  EXPECT_NE(std::string::npos, log.Text().find("hvwcommlinkage sensors num is 5, but max num is 4"));
  EXPECT_EQ(-1, ipc->OnGetMultiSensorLinkage(3, &rows, 1));
}

TEST_F(NotificationReaders, UpgradeNoticeReadsTheDescriptionOnlyWhenNotified) {
  HvWNewFirmware_s notice{};
  HvWUpgradeInfo_s info{};
  // With fw_new_notify at "0" the version in the reply is ignored, though the notice itself is
  // still read.
  EXPECT_EQ(0, ipc->OnGetUpgradeInfo(
                   R("cloud_config", "new_firmware upgrade_info",
                     "{\"new_firmware\":{\"fw_new_notify\":\"0\",\"not_show\":\"0\",\"fw_update_type\":\"1\"},"
                     "\"upgrade_info\":{\"version\":\"2.0\"}}"),
                   &notice, &info));
  EXPECT_EQ(1, notice.fw_update_type);
  EXPECT_STREQ("", info.version);

  EXPECT_EQ(0, ipc->OnGetUpgradeInfo(
                   R("cloud_config", "new_firmware upgrade_info",
                     "{\"new_firmware\":{\"fw_new_notify\":\"1\",\"not_show\":\"0\",\"fw_update_type\":\"1\"},"
                     "\"upgrade_info\":{\"type\":\"full\",\"version\":\"2.0\",\"release_date\":\"2026-12-01\","
                     "\"download_url\":\"u\",\"location\":\"l\",\"release_log\":\"one%5cntwo%5cr%5cnthree%0d%0afour\","
                     "\"release_log_url\":\"r\"}}"),
                   &notice, &info));
  // %5c is a backslash, so the text holds the two-character forms \n and \r\n, then a real
  // carriage return and line feed from %0d%0a. Each of the three becomes a single newline.
  EXPECT_STREQ("one\ntwo\nthree\nfour", info.release_log);
  EXPECT_STREQ("2.0", info.version);
}

}  // namespace noteread
