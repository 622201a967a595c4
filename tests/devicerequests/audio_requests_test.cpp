// Audio requests over the program's own device dictionary, against the device
// stand-in: greeter sections, library ids and plan texts, list actions with
// skipped entries, the greeter multi-channel get, and refused values.
#include <gtest/gtest.h>

#include <string>

#include "device_wire_fixture.h"
#include "devicemodel/audio_records.h"

namespace audioreq {

using Case = devtest::WireCase;

// The second value is the channel. With -1, as for a single camera, the requests name the chn1
// sections.
const IpcRequestTarget kCamera(0, -1, 0);
// The target counts channels from 1, so 2 names the chn2 sections. The index lists passed to
// GetGreeterConfigs count from 0.
const IpcRequestTarget kChannel2(0, 2, 0);

// Only names the suite; sending a call and comparing the body it puts on the wire comes from the
// base fixture.
class AudioRequests : public devtest::DeviceWire {};

TEST_F(AudioRequests, GreeterValuesAndSections) {
  // Each case has a name for the failure text, the call to make and the body the device should
  // receive. Commas and colons inside values are expected percent-encoded, as %2c and %3a.
  const Case cases[] = {
      {"library enter sound only", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetGreeterAudio(1, 2, 5, -1, q, kCamera); },
       "{\"method\":\"set\",\"greeter\":{\"chn1_greeter_audio\":{\"enter_audio_lib_id\":\"2%2c5\"}}}"},
      {"plan on channel 2",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // Hours and minutes are padded to two digits and the last value follows a comma: 8, 5,
         // 18, 30, 1 becomes 0805-1830%2c1.
         static const HvWGreeterPlan_s plan{8, 5, 18, 30, 1};
         return o->SetGreeterPlan(&plan, 1, q, kChannel2);
       },
       "{\"method\":\"set\",\"greeter\":{\"chn2_greeter_plan\":{\"enabled\":\"on\",\"greeter_plan_1\":\"0805-1830%"
       "2c1\"}}}"},
      {"plan off sends only the switch",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // The same plan as above, but with the switch at 0 its times are left out of the body.
         static const HvWGreeterPlan_s plan{8, 5, 18, 30, 1};
         return o->SetGreeterPlan(&plan, 0, q, kCamera);
       },
       "{\"method\":\"set\",\"greeter\":{\"chn1_greeter_plan\":{\"enabled\":\"off\"}}}"},
      {"configs of channels 0 and 1",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // Indexes 0 and 1 become chn1 and chn2. The names are grouped by section, both channels
         // of one section before the next section, and the greeter_dev_pre table is asked for
         // once.
         static const int32_t indexes[] = {0, 1};
         return o->GetGreeterConfigs(0, indexes, 2, q, kCamera);
       },
       "{\"method\":\"get\",\"greeter\":{\"name\":[\"chn1_greeter_ctrl\",\"chn2_greeter_ctrl\",\"chn1_greeter_mute\","
       "\"chn2_greeter_mute\",\"chn1_greeter_audio\",\"chn2_greeter_audio\",\"chn1_greeter_line\",\"chn2_greeter_"
       "line\","
       "\"chn1_greeter_plan\",\"chn2_greeter_plan\"],\"table\":[\"greeter_dev_pre\"]}}"},
      {"library files with a null middle id",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static const int32_t types[] = {1, 2, 3};
         // Types and ids are pairs. The null id takes its type 2 out as well, so the body keeps 1
         // with 10 and 3 with 30; dropping only the id would shift the pairs.
         static const char* const ids[] = {"10", nullptr, "30"};
         return o->DeleteAudioLibFiles(types, ids, 3, q, kCamera);
       },
       "{\"method\":\"do\",\"audio_lib\":{\"delete_audio\":{\"type\":[\"1\",\"3\"],\"id\":[\"10\",\"30\"]}}}"},
      {"alarm clock row",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // The number 3 only builds the row name plan_3; the other values go into para. A change
         // of a row, in the next case, uses the row name itself as the key instead.
         static const HvWAudioAlarmClockPlan_s plan{1, 3, "wake", "07:30", "42"};
         return o->AddAudioAlarmClockPlan(&plan, q, kCamera);
       },
       "{\"method\":\"add\",\"audio_alarm_clock\":{\"table\":\"plan\",\"name\":\"plan_3\",\"para\":{\"enabled\":\"on\","
       "\"time\":\"07%3a30\",\"audio_lib_id\":\"42\",\"comment\":\"wake\"}}}"},
      {"alarm clock row changed",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static const HvWAudioAlarmClockPlan_s plan{0, 5, "later", "08:15", "1,7"};
         return o->SetAudioAlarmClockPlan(&plan, q, kCamera);
       },
       "{\"method\":\"set\",\"audio_alarm_clock\":{\"plan_5\":{\"enabled\":\"off\",\"time\":\"08%3a15\","
       "\"audio_lib_id\":\"1%2c7\",\"comment\":\"later\"}}}"},
      {"alarm clock rows deleted",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // Row numbers are used unchanged, so 1 is plan_1, unlike the greeter indexes, which count
         // from 0.
         static const int32_t indexes[] = {1, 4};
         return o->DeleteAudioAlarmClockPlans(indexes, 2, q, kCamera);
       },
       "{\"method\":\"delete\",\"audio_alarm_clock\":{\"name\":[\"plan_1\",\"plan_4\"]}}"},
      {"channel speaker capability",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetChannelSpeakerCapability(0, q, kCamera); },
       "{\"method\":\"get\",\"audio_capability\":{\"name\":[\"chn1_device_speaker\"]}}"},
  };
  // The count is taken from the array, so an added case runs without another edit.
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(AudioRequests, RefusedValuesAndArgumentsSendNothing) {
  // The volume checks ask only for some negative code, while the argument checks below ask for
  // exactly -1.
  EXPECT_LT(Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetSpeakerVolume(101, q, kCamera); }), 0);
  EXPECT_LT(Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetGreeterVolume(101, q, kCamera); }), 0);
  // With both choices at 0 there is nothing to ask for, which counts as 0 and not as an error.
  // GetStorageNetworkDisplay, at the end of this test, answers -1 to its zeros.
  EXPECT_EQ(0, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetAudioCapability(0, 0, q, kCamera); }));
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetGreeterConfigs(0, nullptr, 1, q, kCamera); }));
  // All 21 indexes are 0, a value accepted in the test above, so it is the length of the list that
  // gets the call refused.
  static const int32_t many[21] = {};
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetGreeterConfigs(0, many, 21, q, kCamera); }));
  // A plan with no row number has no section to change.
  static const HvWAudioAlarmClockPlan_s plan{1, -1, "", "07:30", "42"};
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetAudioAlarmClockPlan(&plan, q, kCamera); }));
  // A greeter channel the dictionary has no copy for is refused, never sent as channel 1.
  EXPECT_LT(Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->SetGreeterCtrl(1, q, IpcRequestTarget(0, 6, 0)); }), 0);
  EXPECT_EQ(-1, Refused([](HVWCOMMHLIPC* o, msgq* q) { return o->GetStorageNetworkDisplay(0, 0, 0, q, kCamera); }));
}

}  // namespace audioreq
