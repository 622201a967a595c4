// The audio readers against replies of the device stand-in on the delivered
// dictionary: capped capability lists, alarm-clock row numbers, library ids
// as text, greeter library ids and plan texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "delivered_device_fixture.h"
#include "devicemodel/audio_records.h"

namespace audioread {

const IpcRequestTarget kCamera(0, -1, 0);

// A test writes a JSON body, passes it to R for a module and template, and gives the returned
// number to a reader as the handle of that reply.
class AudioReaders : public readtest::DeliveredDevice {
 protected:
  int32_t R(const char* module, const char* tmpl, const std::string& body, IpcRequestTarget target = kCamera) {
    return ModuleReply(module, tmpl, body, target);
  }
};

TEST_F(AudioReaders, CapabilityListsAreCappedAtTheirFields) {
  std::string codecs = "[";
  // Twelve entries against a field for ten: the reader has to stop at 10 instead of writing past
  // the array. The comma is left out before the first entry to keep the JSON valid.
  for (int i = 0; i < 12; ++i) codecs += std::string(i > 0 ? "," : "") + "\"AAC\"";
  codecs += "]";
  HvWMicrophoneCapability_s microphone{};
  HvWSpeakerCapability_s speaker{};
  // The reply carries no speaker volume, so this 9 would survive if the reader did not clear the
  // record first.
  speaker.volume = 9;
  EXPECT_EQ(0, ipc->OnGetAudioCapability(R("audio_capability", "device_microphone device_speaker",
                                           "{\"device_microphone\":{\"encode_type\":" + codecs +
                                               ",\"vad\":\"1\"},\"device_speaker\":{\"mute\":\"1\"}}"),
                                         &speaker, &microphone));
  EXPECT_EQ(10, microphone.encode_type_num);
  EXPECT_EQ(1, microphone.vad);
  EXPECT_EQ(0, speaker.decode_type_num);
  EXPECT_EQ(0, speaker.volume);  // zeroed first
  EXPECT_EQ(1, speaker.mute);
}

TEST_F(AudioReaders, AlarmClockRowsCarryTheirNumber) {
  const std::string body =
      "{\"plan\":[{\"plan_1\":{\"enabled\":\"on\",\"time\":\"07%3a00\",\"audio_lib_id\":\"3\",\"comment\":\"a\"}},"
      "{\"plan_4\":{\"enabled\":\"off\",\"time\":\"21%3a00\",\"audio_lib_id\":\"5\",\"comment\":\"b\"}}]}";
  // One reply serves both calls: the count is read first and then tells the second reader how many
  // plans to return.
  const int32_t id = R("audio_alarm_clock", "plan", body);
  int32_t count = -1;
  EXPECT_EQ(0, ipc->OnGetAudioAlarmClockPlanCount(&count, id));
  ASSERT_EQ(2, count);
  std::vector<HvWAudioAlarmClockPlan_s> plans;
  EXPECT_EQ(0, ipc->OnGetAudioAlarmClockPlans(&plans, count, id));
  ASSERT_EQ(2u, plans.size());
  EXPECT_EQ(1, plans[0].index);
  // The number comes from the key plan_4, not from the row's position, which would give 2.
  EXPECT_EQ(4, plans[1].index);
  // Values arrive percent-encoded; %3a is the colon.
  EXPECT_STREQ("21:00", plans[1].time);
  EXPECT_EQ(0, plans[1].enabled);
}

TEST_F(AudioReaders, LibraryIdsGreeterIdsAndPlans) {
  HvWAudioLibEntry_s entries[1] = {};
  EXPECT_EQ(
      0, ipc->OnGetAudioLibPresets(
             entries, 1,
             R("audio_lib", "audio_lib_dev_pre",
               "{\"audio_lib_dev_pre\":[{\"audio_lib_dev_pre_1\":{\"dir\":\"1\",\"id\":\"42\",\"name\":\"bell\"}}]}")));
  EXPECT_STREQ("42", entries[0].id);
  EXPECT_EQ(1, entries[0].valid);

  HvWGreeterAudio_s audio{};
  EXPECT_EQ(0, ipc->OnGetGreeterAudio(1, &audio,
                                      R("greeter", "chn1_greeter_audio",
                                        "{\"chn1_greeter_audio\":{\"enter_volume\":\"50\",\"leave_volume\":\"60\","
                                        "\"enter_audio_lib_id\":\"2%2c17\",\"leave_audio_lib_id\":\"3%2c4\"}}"),
                                      kCamera));
  // "2%2c17" decodes to "2,17": the type stands before the comma and the library id after it.
  EXPECT_EQ(2, audio.enter_audio_type);
  EXPECT_EQ(17, audio.enter_audio_id);
  EXPECT_EQ(4, audio.leave_audio_id);
  // Here the enter id is a bare "17" with no type before it, and the reader returns -1. Volumes
  // stored before that point stay in the record, so a failed call does not mean an untouched
  // output.
  HvWGreeterAudio_s alone{};
  EXPECT_EQ(
      -1,
      ipc->OnGetGreeterAudio(
          1, &alone,
          R("greeter", "chn1_greeter_audio",
            "{\"chn1_greeter_audio\":{\"enter_volume\":\"50\",\"leave_volume\":\"60\",\"enter_audio_lib_id\":\"17\"}}"),
          kCamera));
  EXPECT_EQ(50, alone.enter_volume);  // read before the id

  // The plan text "0805-1830%2c1" decodes to "0805-1830,1": start 08:05, end 18:30, type 1. The
  // on/off word goes to a separate output, which starts at -1 so that a missing write would be
  // seen.
  HvWGreeterPlan_s plan{};
  int32_t enabled = -1;
  EXPECT_EQ(
      0, ipc->OnGetGreeterPlan(&plan, &enabled,
                               R("greeter", "chn1_greeter_plan",
                                 "{\"chn1_greeter_plan\":{\"enabled\":\"on\",\"greeter_plan_1\":\"0805-1830%2c1\"}}"),
                               kCamera));
  EXPECT_EQ(1, enabled);
  EXPECT_EQ(8, plan.start_hour);
  EXPECT_EQ(5, plan.start_minute);
  EXPECT_EQ(18, plan.end_hour);
  EXPECT_EQ(30, plan.end_minute);
  EXPECT_EQ(1, plan.type);
}

}  // namespace audioread
