// The device alarm, plan, heat-map and linkage tasks and the message-push and
// alarm batches through the context's request methods, against the device
// stand-in: what goes on the wire, what the model keeps, what is refused
// before anything is sent, and the cloud command tasks' device calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicemodel/capability_blocks.h"
#include "devicemodel/channel.h"
#include "devicetasks/alarm_tasks.h"

namespace devtasks_test {
namespace {

// Runs requests against a simulated camera and checks three things: the result message, the
// recorded request bodies, and the device model afterwards. A test first shapes the model's
// capability fields, because those decide which keys a task sends, then posts through a context
// method and waits. Posting clears the request record, so bodies and counts describe the latest
// post and must be read before the next one. Some bad input is refused by the method itself, which
// leaves the caller's task id alone, while other input is accepted and fails in the task's result.
// Device model access goes through WithDevice.
constexpr int64_t kAlarmCamera = 621;

// Restarts the search one character after each hit, so overlapping matches count too. The batch
// tests pass "_msg_push_info", which matches the device's section as well as the numbered channel
// sections.
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Registers one local camera for every test and adds helpers for the usual cycle: set
// capabilities, post, wait, look at the first body. A capability set in one step stays in force
// for the later steps of the same test.
class alarm_push_Tasks : public DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // here before the device is used.
    if (HasFatalFailure()) return;
    // With login not required, the exact request counts below can be those of the tasks under
    // test.
    device.SetRequireLogin(false);
    AddDevice(kAlarmCamera, kLocal, 1);
  }
  // Channel -1 addresses the device itself. On a camera it ends up at the same chn1 section as
  // channel 0.
  const IPCDeviceKey key{kAlarmCamera, kLocal, -1};

  // Posts, waits for the result (internal: on internal-appout).
  HVMESSAGE Posted(const std::function<int(int32_t*)>& post, int internal = 0) {
    // Drops what earlier posts left behind, so that Bodies() and RequestCount() start from zero
    // for this task.
    device.ClearRequests();
    int32_t id = 0;
    // A fatal assertion cannot be used in a function that returns a value, so a refused post is
    // recorded as a failure and the wait still runs, with id 0.
    EXPECT_EQ(0, post(&id));
    return Result(id, internal);
  }
  std::string FirstBody() {
    std::vector<std::string> all = Bodies();
    // With no request recorded this gives an empty string, so a search for an expected key fails
    // cleanly instead of reading a missing element.
    return all.empty() ? "" : all.front();
  }
  void SetModules(const std::function<void(ModuleSpec*)>& f) {
    WithDevice(kAlarmCamera, kLocal, [&](IPCDevice* d) { f(d->GetDeviceModuleSpec()); });
  }
};

TEST_F(alarm_push_Tasks, AlarmModeAndSoundTypeFollowTheDevicesAlarms) {
  // Both alarm kinds are enabled, so the mode can name sound and light together in the request.
  SetModules([](ModuleSpec* m) { m->msg_alarm_list = MS_ALARM_SOUND | MS_ALARM_LIGHT; });
  // The first number picks what is set: 1 the alarm mode, 0 the sound type. The second is the
  // value, so here mode 3 goes out as the two names.
  EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevSetDeviceAlarmModeOrSoundType(id, &key, 1, 3); }).code);
  std::string body = FirstBody();
  EXPECT_NE(std::string::npos, body.find("\"alarm_mode\":[\"sound\",\"light\"]")) << body;
  // Mode 0 selects neither alarm, and the key is left out rather than sent as an empty list.
  EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevSetDeviceAlarmModeOrSoundType(id, &key, 1, 0); }).code);
  EXPECT_EQ(std::string::npos, FirstBody().find("alarm_mode")) << FirstBody();

  // Neither sound nor device alarm: the section goes without a key, the value is kept.
  SetModules([](ModuleSpec* m) { m->msg_alarm_list = 0; });
  EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevSetDeviceAlarmModeOrSoundType(id, &key, 0, 4); }).code);
  EXPECT_EQ(std::string::npos, FirstBody().find("alarm_type")) << FirstBody();
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(4, d->GetDeviceAlarmConfig()->alarm_type);
    // This is the mode 0 of the second post. It was stored although its key was not sent, and the
    // sound type post left it alone.
    EXPECT_EQ(0, d->GetDeviceAlarmConfig()->alarm_mode);
  });

  // Separate mode with only a separate sound: one key sent, both stored.
  SetModules([](ModuleSpec* m) { m->msg_alarm_separate_list = MS_ALARM_SOUND; });
  EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevSetMsgAlarmSeparateMode(id, &key, 1, 1); }).code);
  body = FirstBody();
  EXPECT_NE(std::string::npos, body.find("sound_alarm_enabled")) << body;
  EXPECT_EQ(std::string::npos, body.find("light_alarm_enabled")) << body;
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetDeviceAlarmConfig()->sound_alarm_enabled);
    // The camera lacks the separate light alarm, so the request omits it, yet the model takes the
    // value for both switches.
    EXPECT_EQ(1, d->GetDeviceAlarmConfig()->light_alarm_enabled);
  });
}

TEST_F(alarm_push_Tasks, AnAlarmPlanOfSevenEntriesIsRefusedAndSixAreKept) {
  HvWPlan_s plans[7] = {};
  // The fields are number, start hour, start minute, end hour, end minute and day mask. Entry 0
  // runs from 00:05 to 01:30 with mask 127, all seven day bits.
  for (int i = 0; i < 7; ++i) plans[i] = HvWPlan_s{i, 5, i + 1, 30, 127};
  // An arbitrary marker. If it is still there after the call, the method refused without handing
  // out a task id.
  int32_t id = -7;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetDeviceAlarmPlan(&id, &key, 1, plans, 7));
  EXPECT_EQ(-7, id);
  EXPECT_EQ(0u, device.RequestCount());

  const HVMESSAGE m = Posted([&](int32_t* out) { return ctx.DevSetDeviceAlarmPlan(out, &key, 1, plans, 6); });
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(280), TextOf(m));
  const std::string body = FirstBody();
  // Entry 0 as it travels: hours and minutes padded to two digits, and the comma before the day
  // mask percent-encoded as %2c.
  EXPECT_NE(std::string::npos, body.find("0005-0130%2c127")) << body;
  // Keys count from 1 while the model's array counts from 0, so alarm_plan_6 is entries[5], whose
  // start hour is 5.
  EXPECT_NE(std::string::npos, body.find("alarm_plan_6")) << body;
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) {
    const MsgPlan& plan = d->GetSwitchStatusInfo()->alarm_plan;
    EXPECT_EQ(6, plan.count);
    EXPECT_EQ(1, plan.value);
    EXPECT_EQ(5, plan.entries[5].start_hour);
  });
}

// The plan read (no request method posts it): the channel's section of plan
// entries, or the separate sound and light weeks when the device alarms them
// separately, the light day winning where both have one.
TEST_F(alarm_push_Tasks, TheAlarmPlanReadTakesEntriesOrTheSeparateWeeks) {
  // Builds the task by hand and posts it through the context, so Posted can wait for it like a
  // request method's task. The channel is passed apart from the key, which stays at -1.
  auto read = [&](int32_t channel_id) {
    return Posted(
        [&](int32_t* id) { return ctx.PostTask(new IPCAPPDEVGETALARMPLANTASK(id, &ctx, key, channel_id), 0); });
  };
  // The second entry has day mask 0. It is there to show that such an entry is dropped from the
  // count.
  device.ScriptReply("msg_alarm_plan", R"({"error_code":0,"msg_alarm_plan":{"chn1_msg_alarm_plan":{"enabled":"on",)"
                                       R"("alarm_plan_1":"0800-1730%2c127","alarm_plan_2":"0000-0000%2c0"}}})");
  HVMESSAGE m = read(-1);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(277), TextOf(m));
  EXPECT_NE(std::string::npos, FirstBody().find("chn1_msg_alarm_plan")) << FirstBody();
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) {
    const MsgPlan& plan = d->GetSwitchStatusInfo()->alarm_plan;
    EXPECT_EQ(1, plan.value);
    EXPECT_EQ(1, plan.count);  // a plan of no days is not counted
    EXPECT_EQ(8, plan.entries[0].start_hour);
    EXPECT_EQ(30, plan.entries[0].end_minute);
  });
  // The device's refusal keeps what the model holds.
  device.ScriptError("msg_alarm_plan", -40101);
  m = read(-1);
  // The result code says that the device answered with an error. The device's own number, -40101,
  // is not what arrives in code.
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);
  EXPECT_EQ("System error", TextOf(m));  // the device's own text
  // The count of 1 comes from the successful read before, so the failed read did not clear or
  // replace the plan.
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetSwitchStatusInfo()->alarm_plan.count); });

  // These two bits switch the same task from numbered plan entries to the weekly sound and light
  // schedules.
  SetModules([](ModuleSpec* mod) { mod->msg_alarm_separate_list = MS_ALARM_SOUND | MS_ALARM_LIGHT; });
  // A day's value is a string that itself contains a JSON array, so it has to be parsed a second
  // time. Monday appears in both weeks and Tuesday in the sound week alone, which covers both
  // merge cases.
  device.ScriptReply("msg_alarm_plan",
                     R"({"error_code":0,"msg_alarm_plan":{)"
                     R"("arming_schedule_sound":{"monday":"[\"0100-0230\"]","tuesday":"[\"0300-0400\"]"},)"
                     R"("arming_schedule_light":{"monday":"[\"2200-2400\"]"}}})");
  EXPECT_EQ(0, read(0).code);
  const std::string body = FirstBody();
  EXPECT_NE(std::string::npos, body.find("arming_schedule_sound")) << body;
  EXPECT_NE(std::string::npos, body.find("arming_schedule_light")) << body;
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) {
    // The week is indexed by day, with Monday at 1 and Tuesday at 2.
    const ArmingDay* week = d->GetMsgAlarmPlanSchedule();
    // The light range replaces Monday's sound range instead of joining it, hence one range and not
    // two. The fatal check also guards the read of ranges[0].
    ASSERT_EQ(1, week[1].count);
    EXPECT_EQ(22, week[1].ranges[0].start_hour);  // the light day
    ASSERT_EQ(1, week[2].count);
    EXPECT_EQ(3, week[2].ranges[0].start_hour);  // only the sound week has it
  });
}

TEST_F(alarm_push_Tasks, ManualAlarmStartCarriesTheCountdown) {
  device.ScriptReply("msg_alarm", R"({"error_code":0,"msg_alarm":{"timer":"45"}})");
  HVMESSAGE m = Posted([&](int32_t* id) { return ctx.DevReqDoManualAlarm(id, &key, 0); });
  EXPECT_EQ(0, m.code);
  // The countdown arrives as the text "45" and is handed back as a number in the message's value.
  EXPECT_EQ(45u, m.value);
  EXPECT_NE(std::string::npos, FirstBody().find("manual_msg_alarm")) << FirstBody();
  // A start reply without the countdown is a failure.
  m = Posted([&](int32_t* id) { return ctx.DevReqDoManualAlarm(id, &key, 0); });
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  EXPECT_EQ(Text(284), TextOf(m));
  // Stop reads nothing.
  EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevReqDoManualAlarm(id, &key, 1); }).code);
}

TEST_F(alarm_push_Tasks, HeatMapSectionOfTheDeviceAndChannelZeroIsChn1) {
  // Section numbers are the channel plus one, except that -1 also gives 1. So -1 and 0 share chn1,
  // and channel 2 below becomes chn3.
  for (int32_t channel : {-1, 0}) {
    SCOPED_TRACE(channel);
    const IPCDeviceKey k{kAlarmCamera, kLocal, channel};
    EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevSetHeatMapSwitchStatus(id, &k, 1); }).code);
    EXPECT_NE(std::string::npos, FirstBody().find("chn1_heatmap_info")) << FirstBody();
  }
  const IPCDeviceKey third{kAlarmCamera, kLocal, 2};
  EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevSetHeatMapSwitchStatus(id, &third, 0); }).code);
  EXPECT_NE(std::string::npos, FirstBody().find("chn3_heatmap_info")) << FirstBody();

  // Heat-map info: no values for the period is -128 with the failure text.
  device.ScriptReply("heatmap",
                     R"({"error_code":0,"heatmap":{"channel":"1","heatmap_width":"2","heatmap_height":"2"}})");
  HVMESSAGE m =
      Posted([&](int32_t* id) { return ctx.DeviceGetHeatMapInfo(id, &key, -1, 1700000000, 1700003600, "", 0); });
  EXPECT_EQ(-128, m.code);
  EXPECT_EQ(Text(538), TextOf(m));
  EXPECT_NE(std::string::npos, FirstBody().find("1700003600")) << FirstBody();
  // A 2 by 1 map with its two values, 3 and 4, so the same request now succeeds.
  device.ScriptReply("heatmap", R"({"error_code":0,"heatmap":{"channel":"1","heatmap_width":"2",)"
                                R"("heatmap_height":"1","heatmap_value":["3","4"],"origin_max":"9"}})");
  EXPECT_EQ(0, Posted([&](int32_t* id) {
                 return ctx.DeviceGetHeatMapInfo(id, &key, -1, 1700000000, 1700003600, "", 0);
               }).code);
  int32_t id = -7;
  // An end time of 2^40 does not fit in 32 bits, so the method refuses it before posting.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceGetHeatMapInfo(&id, &key, -1, 1, 1LL << 40, "", 0));
  // A text of 512 characters is too long for the request and is refused the same way.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceGetHeatMapInfo(&id, &key, -1, 1, 2, std::string(512, 'x').c_str(), 0));
  EXPECT_EQ(-7, id);
}

TEST_F(alarm_push_Tasks, LinkageKindThreeSendsNothingAndAKnownRowIsSwitched) {
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) {
    LinkageEntry row{};
    // The switch below finds its row by this instance number, which also becomes the suffix in the
    // section name.
    row.instance = 2;
    d->GetLinkageListB()->addCopy(row);
  });
  // The arguments are the switch, the instance and the kind. Unlike the plan of seven entries,
  // this post is accepted, and the refusal comes back as the task's result.
  HVMESSAGE m = Posted([&](int32_t* id) { return ctx.DevSetMultiSensorLinkageOn(id, &key, 1, 2, 3); });
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  EXPECT_EQ(0u, device.RequestCount());
  EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevSetMultiSensorLinkageOn(id, &key, 1, 2, 2); }).code);
  EXPECT_NE(std::string::npos, FirstBody().find("panorama_stitching_linkage_2")) << FirstBody();
  // Kind 2 works on this list. The row started zeroed, so the 1 was written by the successful
  // task.
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetLinkageListB()->get(0)->enabled); });

  const HvWPassengerFlowConfig_s flow{1, 1, 10, 20, 30, 40};
  EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevSetPassengerFlowSetting(id, &key, &flow); }).code);
  // The last member of the struct is checked, which would show a shift in the order of the copied
  // fields.
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(40, d->GetPassengerFlowSetting()->end_point_y); });
}

// ---------------------------------------------------------------- executor batches

TEST_F(alarm_push_Tasks, ARecorderOfSixteenChannelsIsReadInBatchesOfEight) {
  constexpr int64_t kRecorder = 622;
  AddDevice(kRecorder, kLocal, 1, DEVICE_TYPE_RECORDER);
  // Sixteen channels and the device itself make 17 sections to ask for.
  WithDevice(kRecorder, kLocal, [](IPCDevice* d) { d->GetDeviceModuleSpec()->max_channels = 16; });
  // The device is on and all channels are off, so a model value of 1 can come from the device's
  // own section alone.
  device.SetValue("msg_push", "device_msg_push_info", "enabled", "on");
  // Prepared for 256 channels, although the first read needs 16, because the second read below
  // goes up to the limit.
  for (int c = 1; c <= 256; ++c)
    device.SetValue("msg_push", "chn" + std::to_string(c) + "_msg_push_info", "enabled", "off");
  const IPCDeviceKey rk{kRecorder, kLocal, -1};
  const HVMESSAGE m = Posted([&](int32_t* id) { return ctx.DevGetMessagePush(id, &rk); }, 1);
  EXPECT_EQ(0, m.code);
  const std::vector<std::string> bodies = Bodies();
  // 17 sections in batches of 8 give 8 + 8 + 1, so three requests.
  ASSERT_EQ(3u, bodies.size());
  EXPECT_EQ(8u, Occurrences(bodies[0], "_msg_push_info"));
  EXPECT_EQ(8u, Occurrences(bodies[1], "_msg_push_info"));
  EXPECT_EQ(1u, Occurrences(bodies[2], "_msg_push_info"));
  // The device's section comes first and the channels follow in order, which leaves chn16 alone in
  // the last batch.
  EXPECT_NE(std::string::npos, bodies[0].find("device_msg_push_info")) << bodies[0];
  EXPECT_NE(std::string::npos, bodies[2].find("chn16_msg_push_info")) << bodies[2];
  WithDevice(kRecorder, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetSwitchStatusInfo()->message_push); });

  // A channel count beyond 256 is read as 256: 257 entries, 33 requests.
  WithDevice(kRecorder, kLocal, [](IPCDevice* d) { d->GetDeviceModuleSpec()->max_channels = 300; });
  EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevGetMessagePush(id, &rk); }, 1).code);
  // 257 = 32 * 8 + 1, so 32 full batches and one more. Without the limit, 301 sections would take
  // 38 requests.
  EXPECT_EQ(33u, device.RequestCount());
}

TEST_F(alarm_push_Tasks, ACameraAsksChn1ForTheDeviceAndChannelZero) {
  SetModules([](ModuleSpec* m) { m->max_channels = 1; });
  device.SetValue("msg_push", "chn1_msg_push_info", "enabled", "on");
  EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevGetMessagePush(id, &key); }, 1).code) << FirstBody();
  EXPECT_EQ(1u, device.RequestCount());
  // The device and channel 0 share chn1: asked for once, read for both.
  EXPECT_EQ(1u, Occurrences(FirstBody(), "chn1_msg_push_info")) << FirstBody();
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetSwitchStatusInfo()->message_push); });
  // Puts the switch back to 0, so that the 1 seen after the set comes from the set and not from
  // the read above.
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) { d->GetSwitchStatusInfo()->message_push = 0; });

  // Setting the device's switch stores it; the set texts are the push texts.
  const HVMESSAGE m = Posted([&](int32_t* id) { return ctx.DevSetMessagePush(id, &key, 1, -1, 0); });
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(256), TextOf(m));
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetSwitchStatusInfo()->message_push); });

  const IPCDeviceKey nobody{999, kLocal, -1};
  int32_t id = -7;
  // An unknown device is found by these methods at once. They return the code directly and leave
  // the id unchanged.
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DeviceGetMsgPushInfos(&id, &nobody));
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DevGetMessagePush(&id, &nobody));
  EXPECT_EQ(-7, id);
}

TEST_F(alarm_push_Tasks, DefenceGoesOneRequestPerChannelOnAMultiChannelDevice) {
  // On this multi-sensor device the capabilities are set in the common module spec, not in the
  // device module spec the single-camera tests use.
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) {
    d->SetMultiSensor(1);
    d->GetCommonModuleSpec()->msg_push = 1;
    d->GetCommonModuleSpec()->msg_alarm = 1;
  });
  // The three arrays are read in parallel: element i holds the push and alarm values for
  // channels[i]. Channel 1, for example, gets push off and alarm on.
  const int32_t push[3] = {1, 0, 1};
  const int32_t alarm[3] = {1, 1, 0};
  const int32_t channels[3] = {0, 1, 2};
  const HVMESSAGE m =
      Posted([&](int32_t* id) { return ctx.DevSetDefenceConfig(id, &key, push, alarm, nullptr, channels, 3); }, 1);
  EXPECT_EQ(0, m.code);
  const std::vector<std::string> bodies = Bodies();
  ASSERT_EQ(3u, bodies.size());
  for (const std::string& b : bodies) {
    EXPECT_EQ(1u, Occurrences(b, "_msg_push_info")) << b;
    EXPECT_NE(std::string::npos, b.find("msg_alarm")) << b;
  }
  // Requests follow the order of the channel array, so the third one carries channel 2, whose
  // section is chn3.
  EXPECT_NE(std::string::npos, bodies[2].find("chn3_msg_push_info")) << bodies[2];
}

TEST_F(alarm_push_Tasks, DefenceWithOnlyLensMasksSendsOnlyThoseAndAlarmOnlyKeepsThePushSwitch) {
  // All three capabilities are on, so a section missing from a request is due to the arguments and
  // not to the camera.
  SetModules([](ModuleSpec* m) {
    m->lens_mask = 1;
    m->msg_push = 1;
    m->msg_alarm = 1;
  });
  // Here -1 means leave unchanged. Both elements address the device, but the first alone produces
  // a request.
  const int32_t lens[2] = {1, -1};
  const int32_t channels[2] = {-1, -1};
  EXPECT_EQ(
      0, Posted([&](int32_t* id) { return ctx.DevSetDefenceConfig(id, &key, nullptr, nullptr, lens, channels, 2); }, 1)
             .code);
  std::vector<std::string> bodies = Bodies();
  ASSERT_EQ(1u, bodies.size());  // the -1 value sends nothing
  EXPECT_NE(std::string::npos, bodies[0].find("lens_mask")) << bodies[0];
  EXPECT_EQ(std::string::npos, bodies[0].find("msg_push")) << bodies[0];

  // 5 is neither on nor off, so finding it again proves that the alarm-only call did not write the
  // push switch.
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) { d->GetSwitchStatusInfo()->message_push = 5; });
  const int32_t alarm[1] = {1};
  EXPECT_EQ(
      0, Posted([&](int32_t* id) { return ctx.DevSetDefenceConfig(id, &key, nullptr, alarm, nullptr, channels, 1); }, 1)
             .code);
  EXPECT_EQ(std::string::npos, FirstBody().find("msg_push")) << FirstBody();
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(5, d->GetSwitchStatusInfo()->message_push);
    EXPECT_EQ(1, d->GetDeviceAlarmConfig()->enabled);
  });
}

TEST_F(alarm_push_Tasks, TheCloudCommandTasksReachTheDeviceTasks) {
  // A cloud-list device reachable on the LAN goes out directly.
  constexpr int64_t kCloudCamera = 623;
  // List 0 is the cloud list, in contrast to kLocal, so the model has to be looked up with 0 as
  // well.
  AddDevice(kCloudCamera, 0, 1);
  WithDevice(kCloudCamera, 0, [](IPCDevice* d) {
    d->SetLanReachable(1);
    d->GetDeviceModuleSpec()->msg_push = 1;
    d->GetDeviceModuleSpec()->msg_alarm = 1;
  });
  // The two arrays differ on purpose. The checks below show that alarm drives the push switch,
  // which becomes 1, and camera drives the device's own alarm, which becomes 0.
  const int32_t alarm[1] = {1};
  const int32_t camera[1] = {0};
  const int32_t channels[1] = {-1};
  HVMESSAGE m = Posted(
      [&](int32_t* id) { return ctx.SetDefenceConfig(id, kCloudCamera, alarm, camera, nullptr, channels, 1); }, 1);
  EXPECT_EQ(0, m.code);
  std::string body = FirstBody();
  EXPECT_NE(std::string::npos, body.find("chn1_msg_push_info")) << body;
  EXPECT_NE(std::string::npos, body.find("msg_alarm")) << body;
  WithDevice(kCloudCamera, 0, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetSwitchStatusInfo()->message_push);
    EXPECT_EQ(0, d->GetDeviceAlarmConfig()->enabled);
  });

  m = Posted([&](int32_t* id) { return ctx.DevMessagePush(id, kCloudCamera, -1, 0, -1, 1); }, 1);
  EXPECT_EQ(0, m.code);
  // The push switch was 1 after the call above, so the 0 is the effect of this one.
  WithDevice(kCloudCamera, 0, [](IPCDevice* d) { EXPECT_EQ(0, d->GetSwitchStatusInfo()->message_push); });

  int32_t id = -7;
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.SetDefenceConfig(&id, 999, alarm, camera, nullptr, channels, 1));
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DevMessagePush(&id, 999, -1, 1, -1, 1));
  EXPECT_EQ(-7, id);
}

TEST_F(alarm_push_Tasks, LoginErrorDetectionIsReadWithItsDefaultsAndSet) {
  // The enabled value is deliberately not set, so the read has to fall back to its default.
  device.SetValue("unusual_detection", "login_error", "max_num_err", "5");
  EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevGetUnusualDetection(id, &key); }).code);
  WithDevice(kAlarmCamera, kLocal, [](IPCDevice* d) {
    // Two values share one 64-bit number: the switch in the low 32 bits and the error limit in the
    // high 32. A limit of 5 with the switch on is (5 << 32) | 1.
    const int64_t pair = d->GetUnusualDetection();
    EXPECT_EQ(1, static_cast<int32_t>(pair & 0xffffffff));  // enabled missing: 1
    EXPECT_EQ(5, static_cast<int32_t>(pair >> 32));
  });
  // Switch off, limit 7. The zero low half must still be sent, as "off", and not be taken for a
  // missing value.
  const int64_t pair = (int64_t{7} << 32) | 0;
  EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevSetUnusualDetection(id, &key, pair); }).code);
  EXPECT_EQ("off", device.Value("unusual_detection", "login_error", "enabled"));
  EXPECT_EQ("7", device.Value("unusual_detection", "login_error", "max_num_err"));
}

}  // namespace
}  // namespace devtasks_test
