// The sound, greeter, people-filter and wide dynamic tasks through the
// context's request methods, against the device stand-in: what goes out,
// what the device model keeps, and the greeter's file bookkeeping.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicemodel/audio_records.h"
#include "devicemodel/device_member_lists.h"
#include "devicetasks/people_filter_tasks.h"
#include "util/bounded_copy.h"

namespace devtasks_test {
namespace {

constexpr int64_t kSoundCamera = 701;

// Two device presets (enter-only 11, both sides 12) and one user sound 8200.
constexpr char kGreeterState[] = R"({"greeter":{
  "chn1_greeter_ctrl":{"enabled":"on"},
  "chn1_greeter_mute":{"enabled":"on","seconds":"30","trigger_times":"2"},
  "chn1_greeter_audio":{"enter_audio_id":"11","enter_volume":"40","leave_audio_id":"12","leave_volume":"50"},
  "chn1_greeter_line":{"start_point_x":"1","start_point_y":"2","end_point_x":"3","end_point_y":"4"},
  "chn1_greeter_plan":{"enabled":"on","greeter_plan_1":"0830-1745,1"},
  "greeter_dev_pre":[{"greeter_dev_pre_1":{"dir":"1","id":"11","name":"Ding"}},
                     {"greeter_dev_pre_2":{"dir":"3","id":"12","name":"Dong"}}],
  "greeter_usr_def":[{"greeter_usr_def_1":{"dir":"3","id":"8200","name":"Mine"}}]}})";

// Adds one local camera and small accessors for the greeter part of its model. The accessors work
// on the model alone and send nothing to the device.
class audio_greeter_Tasks : public DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    // The base SetUp may have failed fatally and returned early; going on would use a rig that is
    // not ready.
    if (HasFatalFailure()) return;
    device.SetRequireLogin(false);
    AddDevice(kSoundCamera, kLocal, 1);
  }

  // Copies the rows out inside WithDevice, so the tests can go through them without touching the
  // device model again.
  std::vector<GreeterFile> Files() {
    std::vector<GreeterFile> out;
    WithDevice(kSoundCamera, kLocal, [&](IPCDevice* d) {
      for (int32_t i = 0; i < d->GetGreeterFiles()->count(); ++i) out.push_back(*d->GetGreeterFiles()->get(i));
    });
    return out;
  }
  GreeterAudio Sounds() {
    GreeterAudio out{};
    WithDevice(kSoundCamera, kLocal, [&](IPCDevice* d) { out = *d->GetGreeterAudio(); });
    return out;
  }
  // Writes the chosen ids straight into the model, with no check that a sound with such an id
  // exists.
  void SetSounds(int32_t enter, int32_t leave) {
    WithDevice(kSoundCamera, kLocal, [&](IPCDevice* d) {
      d->GetGreeterAudio()->enter_audio_id = enter;
      d->GetGreeterAudio()->leave_audio_id = leave;
    });
  }

  const IPCDeviceKey key{kSoundCamera, kLocal, -1};
};

TEST_F(audio_greeter_Tasks, LoadWithoutPresetsEmptiesTheListOnly) {
  WithDevice(kSoundCamera, kLocal, [](IPCDevice* d) {
    // 7 is no value that an on or off switch would give. If the greeter settings were taken over,
    // the "on" in the state would turn it into 1.
    d->SetGreeterCtrl(7);
    GreeterFile stale{};
    // A leftover row that the load has to remove, even though it finds no presets to put in its
    // place.
    stale.id = 99;
    d->GetGreeterFiles()->addCopy(stale);
  });
  ASSERT_EQ(0, device.LoadState(R"({"greeter":{"chn1_greeter_ctrl":{"enabled":"on"}}})"));
  std::vector<std::string> bodies;
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevLoadGreeterConfig(id, &key); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(537), TextOf(m));
  // Presets are asked for first, and their absence ends the load. The fatal check also protects
  // bodies[0] below.
  ASSERT_EQ(1u, bodies.size()) << "no second request without presets";
  EXPECT_NE(std::string::npos, bodies[0].find("greeter_dev_pre")) << bodies[0];
  EXPECT_TRUE(Files().empty());
  WithDevice(kSoundCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(7, d->GetGreeterCtrl()); });
}

TEST_F(audio_greeter_Tasks, ReplacingLoadKeepsPresetsBuiltInsAndUserSoundsWithoutDuplicates) {
  ASSERT_EQ(0, device.LoadState(kGreeterState));
  // The second round loads into a list that is already full. If the load appended instead of
  // replacing, the count would grow past 12.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> bodies;
    const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevLoadGreeterConfig(id, &key); }, &bodies);
    EXPECT_EQ(0, m.code);
    ASSERT_EQ(2u, bodies.size());
    // The user sounds come with the second request, which is sent when the first one has returned
    // presets.
    EXPECT_NE(std::string::npos, bodies[1].find("greeter_usr_def")) << bodies[1];
    const std::vector<GreeterFile> files = Files();
    // 2 presets, 9 built-in sounds and 1 user sound, in that order: indexes 0 to 1, 2 to 10, and
    // 11.
    ASSERT_EQ(12u, files.size());
    EXPECT_EQ(kGreeterFilePreset, files[0].type);
    EXPECT_EQ(11, files[0].id);
    EXPECT_STREQ("Dong", files[1].name);
    // The nine built-in sounds in text order, parsed from their texts.
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(kGreeterFileBuiltIn, files[2 + i].type);
      // Built-in ids run without a gap from 4096 to 4104, in the order of their texts.
      EXPECT_EQ(4096 + i, files[2 + i].id);
    }
    EXPECT_STREQ("Hello, welcome", files[2].name);
    // The direction is a pair of bits, 1 for entering and 2 for leaving, so 3 fits both sides.
    EXPECT_EQ(1, files[2].dir);
    EXPECT_EQ(2, files[3].dir);
    EXPECT_STREQ("Please close the door ", files[5].name);  // its trailing blank stays
    EXPECT_STREQ("Please clock in", files[8].name);         // the text without a full stop
    // Index 8 is the seventh built-in sound, so its id is 4096 + 6.
    EXPECT_EQ(4102, files[8].id);
    EXPECT_EQ(kGreeterFileUser, files[11].type);
    EXPECT_EQ(8200, files[11].id);
  }
  WithDevice(kSoundCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetGreeterCtrl());
    EXPECT_EQ(30, d->GetGreeterMute()->seconds);
    EXPECT_EQ(3, d->GetGreeterLine()->end_point_x);
    // The plan text "0830-1745,1" is split into start 8:30, end 17:45 and type 1.
    EXPECT_EQ(8, d->GetGreeterPlan()->start_hour);
    EXPECT_EQ(45, d->GetGreeterPlan()->end_minute);
    EXPECT_EQ(1, d->GetGreeterPlan()->type);
    // The plan's "enabled" value is kept apart from its times, as the plan mode.
    EXPECT_EQ(1, d->GetGreeterPlanMode());
    EXPECT_EQ(40, d->GetGreeterAudio()->enter_volume);
    EXPECT_EQ(12, d->GetGreeterAudio()->leave_audio_id);
  });
}

TEST_F(audio_greeter_Tasks, SettingTheSoundsAddsUnknownUserIdsAndPlaysTheChosenOne) {
  // A row gives the ids to pass and the ids expected in the model; -1 leaves that side as it is.
  // The plays field is the sound the device is then told to play.
  struct Case {
    const char* name;
    int32_t enter;
    int32_t leave;
    int32_t want_enter;
    int32_t want_leave;
    int32_t plays;  // 0: nothing
  };
  // The rows build on each other from 11 and 12. The first changes enter to 9000, the second sets
  // enter to 0, and the third changes leave alone, so it still finds enter at 0.
  const Case cases[] = {
      {"unknown user id", 9000, -1, 9000, 12, 9000},
      {"enter 0 plays nothing", 0, -1, 0, 12, 0},
      {"leave only", -1, 4097, 0, 4097, 4097},
  };
  // The file list is empty here because nothing was loaded, so 9000 is unknown when the first case
  // uses it.
  SetSounds(11, 12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> bodies;
    const HVMESSAGE m =
        PostAndWait([&](int32_t* id) { return ctx.DevSetGreeterAudio(id, 0, c.enter, c.leave, &key); }, &bodies);
    EXPECT_EQ(0, m.code);
    EXPECT_EQ(c.want_enter, Sounds().enter_audio_id);
    EXPECT_EQ(c.want_leave, Sounds().leave_audio_id);
    const std::vector<GreeterFile> files = Files();
    bool found = false;
    for (const GreeterFile& f : files) {
      if (f.id != 9000) continue;
      found = true;
      EXPECT_EQ(kGreeterFileUser, f.type);
      // A row added for an unknown id gets both directions and an empty name, since the call
      // supplies no more than the id.
      EXPECT_EQ(3, f.dir);
      EXPECT_STREQ("", f.name);
    }
    EXPECT_TRUE(found);  // added by the first case, kept by the others
    if (c.plays != 0) {
      // The play request is a separate one and may go out after the result of the set has arrived,
      // so it is waited for.
      EXPECT_TRUE(device.WaitForBody("\"test_audio\"", std::chrono::seconds(10)));
      EXPECT_TRUE(AnyBodyHas(std::to_string(c.plays))) << c.plays;
    } else {
      // A later request proves the engine sent what was queued before it.
      int32_t later = 0;
      // Requests leave in the order they were queued, so a play request would have to show up
      // before this one.
      ASSERT_EQ(0, ctx.DevTestUserDefAudioAlarm(&later, &key, 1, 0));
      EXPECT_EQ(0, Result(later).code);
      EXPECT_EQ(2u, Bodies().size()) << "the set and the later request alone";
    }
  }
}

TEST_F(audio_greeter_Tasks, DeletingTheCurrentSoundFallsBackToTheFirstFittingPreset) {
  ASSERT_EQ(0, device.LoadState(kGreeterState));
  HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevLoadGreeterConfig(id, &key); });
  ASSERT_EQ(0, m.code);
  // Enter and leave both play the user sound; only preset 12 may leave.
  SetSounds(8200, 8200);
  m = PostAndWait([&](int32_t* id) { return ctx.DevDeleteGreeterFile(id, &key, 8200); });
  EXPECT_EQ(0, m.code);
  // Preset 11 is the first in the list and fits entering. It does not fit leaving, so that side
  // passes over it and takes 12.
  EXPECT_EQ(11, Sounds().enter_audio_id);
  EXPECT_EQ(12, Sounds().leave_audio_id);
  // The row must also be gone from the list, not just replaced as the current sound.
  for (const GreeterFile& f : Files()) EXPECT_NE(8200, f.id);

  // Without any preset a side keeps the deleted id (built-ins are no candidates).
  WithDevice(kSoundCamera, kLocal, [](IPCDevice* d) {
    HvArrayList<GreeterFile>* files = d->GetGreeterFiles();
    // Runs from the end, because removing a row moves the later ones down and a forward loop would
    // skip the row after each removal.
    for (int32_t i = files->count() - 1; i >= 0; --i)
      if (files->get(i)->type == kGreeterFilePreset) files->removeAt(i);
  });
  // 4100 is in the range of the built-in sounds. They are still in the list, so a side that took
  // one as a replacement would show a different id.
  SetSounds(4100, 4100);
  m = PostAndWait([&](int32_t* id) { return ctx.DevDeleteGreeterFile(id, &key, 4100); });
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(4100, Sounds().enter_audio_id);
  EXPECT_EQ(4100, Sounds().leave_audio_id);
}

TEST_F(audio_greeter_Tasks, AnEventSoundIsStoredOnlyWithItsCapabilityBit) {
  // The mask decides what the model keeps. The request goes out in both cases.
  struct Case {
    const char* name;
    uint64_t mask;
    bool stored;
  };
  // People detection (type 3) has the sound-alarm bit 0x20000.
  const Case cases[] = {{"bit clear", 0x1, false}, {"bit set", 0x20000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithDevice(kSoundCamera, kLocal, [&](IPCDevice* d) {
      d->GetMsgPushInfo()->sound_alarm_capability = c.mask;
      // Starts from 0, so a 5 found afterwards was written by this call.
      d->GetSmartEventSettings(SMART_EVENT_PEOPLE)->sound_alarm_type = 0;
    });
    std::vector<std::string> bodies;
    const HVMESSAGE m = PostAndWait(
        [&](int32_t* id) {
          // The 1 selects the sound type, 5 is that type and 2 the number of plays.
          return ctx.DevSetSmartEventAlarmAudioTypeOrPlayTimes(id, &key, SMART_EVENT_PEOPLE, 1, 5, 2);
        },
        &bodies);
    EXPECT_EQ(0, m.code);
    ASSERT_EQ(1u, bodies.size());
    EXPECT_NE(std::string::npos, bodies[0].find("sound_alarm_type")) << bodies[0];
    // With the type selected, the play count stays out of the request.
    EXPECT_EQ(std::string::npos, bodies[0].find("sound_alarm_times")) << bodies[0];
    WithDevice(kSoundCamera, kLocal, [&](IPCDevice* d) {
      EXPECT_EQ(c.stored ? 5 : 0, d->GetSmartEventSettings(SMART_EVENT_PEOPLE)->sound_alarm_type);
      // The count of 2 is stored with the type although it was not sent, under the same capability
      // bit.
      EXPECT_EQ(c.stored ? 2 : 0, d->GetSmartEventSettings(SMART_EVENT_PEOPLE)->sound_alarm_times);
    });
  }
  // Type 19 has no alarm sound: nothing is sent.
  const HVMESSAGE m = PostAndWait(
      [&](int32_t* id) { return ctx.DevSetSmartEventAlarmAudioTypeOrPlayTimes(id, &key, SMART_EVENT_CRY, 1, 5, 2); });
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  // The post itself was accepted; the task ended with a failure before it made a request.
  EXPECT_EQ(0u, device.RequestCount());
}

TEST_F(audio_greeter_Tasks, WideDynamicWithoutCoexistenceSendsBacklight) {
  std::vector<std::string> bodies;
  HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevSetWideDynamic(id, &key, 1, 30); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(343), TextOf(m));
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("\"backlight\"")) << bodies[0];
  EXPECT_NE(std::string::npos, bodies[0].find("wide_dynamic")) << bodies[0];  // the value's name
  EXPECT_NE(std::string::npos, bodies[0].find("\"wd_gain\"")) << bodies[0];
  WithDevice(kSoundCamera, kLocal, [](IPCDevice* d) {
    // Slot 0 holds the mode, and wide dynamic as a backlight mode is stored as 2, not as the 1
    // that was passed. Slot 2 holds the gain.
    EXPECT_EQ(2, d->GetWideDynamic(0));
    EXPECT_EQ(30, d->GetWideDynamic(2));
  });
  m = PostAndWait([&](int32_t* id) { return ctx.DevSetWideDynamic(id, &key, 0, 45); }, &bodies);
  EXPECT_EQ(0, m.code);
  ASSERT_EQ(1u, bodies.size());
  // When the mode is switched off, the gain is left out of the request.
  EXPECT_EQ(std::string::npos, bodies[0].find("wd_gain")) << bodies[0];
  WithDevice(kSoundCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(0, d->GetWideDynamic(0));
    EXPECT_EQ(45, d->GetWideDynamic(2));  // stored although not sent
  });
}

TEST_F(audio_greeter_Tasks, PeopleFilterResendsEveryLineWithTheFlag) {
  WithDevice(kSoundCamera, kLocal, [](IPCDevice* d) {
    LineRecord lines[3] = {};
    for (int i = 0; i < 3; ++i) {
      lines[i].id = i + 1;
      // Gives the lines end points at 100, 200 and 300, so the text "300" in the body shows that
      // the last line was sent too.
      lines[i].pt2_x = 100 * (i + 1);
      lines[i].sensitivity = 50;
    }
    d->SetLineCrossingLines(lines, 3);
    // Announces the people filter for line crossing, the kind that the first call below switches.
    d->GetAICapability(-1)->people_enhance_ver = kPeopleFilterLineCrossing;
  });
  std::vector<std::string> bodies;
  HVMESSAGE m = PostAndWait(
      [&](int32_t* id) { return ctx.DevSetAIPeopleEnhanceOn(id, kPeopleFilterLineCrossing, 1, &key); }, &bodies);
  EXPECT_EQ(0, m.code);
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("linecrossing_detection")) << bodies[0];
  EXPECT_NE(std::string::npos, bodies[0].find("300")) << bodies[0];
  WithDevice(kSoundCamera, kLocal, [](IPCDevice* d) {
    // One call sets the flag on all three lines, although no line was named.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(1, d->GetLineCrossingDetectionInfo()->lines[i].people_enabled);
  });
  // Target tracking off sends the flag alone.
  m = PostAndWait([&](int32_t* id) { return ctx.DevSetAIPeopleEnhanceOn(id, kPeopleFilterTargetTrack, 0, &key); },
                  &bodies);
  EXPECT_EQ(0, m.code);
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("people_enabled")) << bodies[0];
  // The quotes matter: without them the search would also hit the end of people_enabled, which is
  // expected in this body.
  EXPECT_EQ(std::string::npos, bodies[0].find("\"enabled\"")) << bodies[0];
  // An unknown kind sends nothing.
  m = PostAndWait([&](int32_t* id) { return ctx.DevSetAIPeopleEnhanceOn(id, 64, 1, &key); });
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  EXPECT_EQ(Text(538), TextOf(m));
  // The failure comes from the task, which finds no section for kind 64 and so has nothing to
  // send.
  EXPECT_EQ(0u, device.RequestCount());
}

TEST_F(audio_greeter_Tasks, UserSoundsAndAlarmClockPlansFollowTheDevice) {
  WithDevice(kSoundCamera, kLocal, [](IPCDevice* d) {
    SwitchStatusInfo* s = d->GetSwitchStatusInfo();
    // The three sounds get the ids 10, 11 and 12; deleting the outer two must leave the middle
    // one.
    for (int i = 0; i < 3; ++i) s->usr_def_audios[i].id = 10 + i;
    s->usr_def_audio_count = 3;
  });
  int32_t ids[] = {10, 12};
  int32_t task = 0;
  // Posted without PostAndWait, because the test needs to change the array between the post and
  // the wait.
  ASSERT_EQ(0, ctx.DevDeleteUserDefAudios(&task, &key, ids, 2));
  // If the task read this array later, it would delete 11 and 12 and leave 10, and the check below
  // would fail.
  ids[0] = 11;  // the caller's array may change at once
  EXPECT_EQ(0, Result(task).code);
  WithDevice(kSoundCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetSwitchStatusInfo()->usr_def_audio_count);
    // The remaining sound moves up from slot 1 to slot 0, so the first usr_def_audio_count slots
    // stay the valid ones.
    EXPECT_EQ(11, d->GetSwitchStatusInfo()->usr_def_audios[0].id);
  });

  // The plan numbers 2, 5 and 9 have gaps, so a position in the list cannot be mistaken for a plan
  // number.
  ASSERT_EQ(0, device.LoadState(R"({"audio_alarm_clock":{"plan":[
    {"plan_2":{"enabled":"on","time":"0700","audio_lib_id":"1,4","comment":"a"}},
    {"plan_5":{"enabled":"off","time":"0800","audio_lib_id":"1,5","comment":"b"}},
    {"plan_9":{"enabled":"on","time":"0900","audio_lib_id":"1,6","comment":"c"}}]}})"));
  HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevGetAudioAlarmClockPlanList(id, &key); });
  EXPECT_EQ(0, m.code);
  WithDevice(kSoundCamera, kLocal, [](IPCDevice* d) {
    HvArrayList<AudioAlarmClockPlan>* plans = d->GetAudioAlarmClockPlans();
    ASSERT_EQ(3, plans->count());
    // The index is read from the key, so "plan_2" gives 2 even though it is the first row.
    EXPECT_EQ(2, plans->get(0)->index);
    EXPECT_EQ(9, plans->get(2)->index);
    EXPECT_STREQ("0800", plans->get(1)->time);
  });
  // A count of 0 sends nothing and fails.
  m = PostAndWait([&](int32_t* id) { return ctx.DevDeleteAudioAlarmClockPlans(id, &key, nullptr, 0); });
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  EXPECT_EQ(0u, device.RequestCount());
}

TEST_F(audio_greeter_Tasks, ChangingAnAlarmClockPlanSetsItsRowOnTheDeviceAndInTheModel) {
  ASSERT_EQ(0, device.LoadState(R"({"audio_alarm_clock":{"plan":[
    {"plan_2":{"enabled":"on","time":"0700","audio_lib_id":"1,4","comment":"a"}},
    {"plan_5":{"enabled":"off","time":"0800","audio_lib_id":"1,5","comment":"b"}}]}})"));
  // Brings both plans into the model first, because changing a plan updates a row that is already
  // there and adds none.
  ASSERT_EQ(0, PostAndWait([&](int32_t* id) { return ctx.DevGetAudioAlarmClockPlanList(id, &key); }).code);

  HvWAudioAlarmClockPlan_s plan{};
  plan.enabled = 1;
  // Picks the row by its number on the device, which is position 1 in the model's list.
  plan.index = 5;
  str_copy_field(plan.time, "0815");
  str_copy_field(plan.audio_lib_id, "1,7");
  str_copy_field(plan.comment, "later");
  std::vector<std::string> bodies;
  HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevModifyAudioAlarmClockPlan(id, &key, &plan); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(537), TextOf(m));
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("\"method\":\"set\"")) << bodies[0];
  // The number 5 becomes part of the key, which is how the device knows the row to change.
  EXPECT_NE(std::string::npos, bodies[0].find("\"plan_5\":{")) << bodies[0];
  // The device changed that row only.
  const std::string state = device.StateJson();
  // The new time must be there and the other row's old time as well. The row count shows that the
  // plan was changed in place, not added.
  EXPECT_NE(std::string::npos, state.find("\"0815\"")) << state;
  EXPECT_NE(std::string::npos, state.find("\"0700\"")) << state;
  EXPECT_EQ(2, device.RowCount("audio_alarm_clock", "plan"));
  WithDevice(kSoundCamera, kLocal, [](IPCDevice* d) {
    HvArrayList<AudioAlarmClockPlan>* plans = d->GetAudioAlarmClockPlans();
    ASSERT_EQ(2, plans->count());
    EXPECT_STREQ("0700", plans->get(0)->time);
    // The loaded row was off, so the 1 shows that the switch was taken over along with the texts.
    EXPECT_EQ(1, plans->get(1)->enabled);
    EXPECT_STREQ("0815", plans->get(1)->time);
    EXPECT_STREQ("1,7", plans->get(1)->audio_lib_id);
    EXPECT_STREQ("later", plans->get(1)->comment);
  });

  // A plan the model does not hold: the device's answer is reported, the model keeps its two.
  plan.index = 8;
  m = PostAndWait([&](int32_t* id) { return ctx.DevModifyAudioAlarmClockPlan(id, &key, &plan); });
  EXPECT_EQ(0, m.code);
  // Still two rows: plan 8 was not added, although the device's answer was a success.
  WithDevice(kSoundCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(2, d->GetAudioAlarmClockPlans()->count()); });

  // No row number: nothing sent, failure reported.
  device.ClearRequests();
  // A negative index cannot name a row. The task finds this out itself, so the failure arrives as
  // a result message.
  plan.index = -1;
  m = PostAndWait([&](int32_t* id) { return ctx.DevModifyAudioAlarmClockPlan(id, &key, &plan); });
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  EXPECT_EQ(Text(538), TextOf(m));
  EXPECT_EQ(0u, device.RequestCount());
}

TEST_F(audio_greeter_Tasks, RequestMethodsCopyTextsWholeAndRefuseLongerOnes) {
  // 127 characters is the longest name that is accepted. Finding all of it in the body shows that
  // it was not cut on the way.
  const std::string name(127, 'n');
  std::vector<std::string> bodies;
  const HVMESSAGE m =
      PostAndWait([&](int32_t* id) { return ctx.DevModifyUserDefAudioName(id, &key, 0, 3, name.c_str()); }, &bodies);
  EXPECT_EQ(0, m.code);
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find(name)) << bodies[0];

  const std::string longer(128, 'n');
  int32_t task = -5;
  // One character more is refused outright, not shortened, so the device cannot end up with part
  // of a name.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevModifyUserDefAudioName(&task, &key, 0, 3, longer.c_str()));
  // A missing settings struct is refused in the same way, before a task exists.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetGreeterMute(&task, &key, nullptr));
  // Neither refusal wrote a task id, so the marker is still in place.
  EXPECT_EQ(-5, task);

  // An unknown device is the task's finding, not the method's.
  const IPCDeviceKey unknown{999, kLocal, -1};
  // The method does accept this post, so the lookup failure has to be read from the result,
  // together with its text.
  ASSERT_EQ(0, ctx.DevSetSpeakerVolume(&task, &unknown, 30));
  const HVMESSAGE r = Result(task);
  EXPECT_EQ(HV_RESULT_NO_DEVICE, r.code);
  EXPECT_EQ(Text(544), TextOf(r));
}

}  // namespace
}  // namespace devtasks_test
