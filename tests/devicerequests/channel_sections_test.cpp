// The builders that address a camera channel's own sections, over the
// program's device dictionary: channel 1 uses the plain section, channels 2 up
// to the dictionary's last copy use "chn<N>_<section>", and the first channel
// without a copy is refused (-1) with nothing sent, because the plain section
// is channel 1's. A recorder's channel keeps the plain names (it is forwarded).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "device_wire_fixture.h"
#include "devicemodel/detection_records.h"
#include "devicemodel/image_records.h"
#include "devicemodel/ptz_records.h"
#include "devicemodel/video_stream_records.h"

namespace channelsections {
namespace {

using TargetCall = std::function<int(HVWCOMMHLIPC*, msgq*, IpcRequestTarget)>;

// One builder with what is known about its section. The same call is run for every channel, so it
// takes the target as an argument and must not fix a channel itself.
struct ChannelCase {
  const char* name;
  TargetCall call;
  const char* section;  // the plain section the channel's copies are named after
  int32_t last_copy;    // the last channel the dictionary has a copy for
};

// Runs one ChannelCase over a camera's channels: a request for each channel that has a copy, then
// one call past the last copy that must not send anything.
class ChannelSections : public devtest::DeviceWire {
 protected:
  // Channels 1 .. last_copy + 1 of a camera, each its own request.
  void ExpectChannels(const ChannelCase& c) {
    SCOPED_TRACE(c.name);
    for (int32_t channel = 1; channel <= c.last_copy; ++channel) {
      SCOPED_TRACE(channel);
      // The quotes are part of the text searched for, so "switch" cannot match inside
      // "chn2_switch". For channel 2 and lens_mask_info the text is "chn2_lens_mask_info".
      const std::string want =
          channel == 1 ? std::string("\"") + c.section + "\"" : "\"chn" + std::to_string(channel) + "_" + c.section + "\"";
      const std::string body =
          BodyOf([&](HVWCOMMHLIPC* o, msgq* q) { return c.call(o, q, IpcRequestTarget(0, channel, 0)); });
      EXPECT_NE(std::string::npos, body.find(want)) << body;
      // Channel 1 is left out because the plain name is just what it should send. On the other
      // channels the plain name would address channel 1's data.
      if (channel != 1) {
        // Inside the module's object (a module may share the section's name).
        const size_t module_object = body.find('{', 1);
        // Without this check a body with no inner object would pass the next line unnoticed, since
        // a search that starts at npos finds nothing. The search above starts at position 1 to
        // step over the outer brace.
        ASSERT_NE(std::string::npos, module_object) << body;
        EXPECT_EQ(std::string::npos, body.find(std::string("\"") + c.section + "\"", module_object)) << body;
      }
    }
    // With four copies the loop covers channels 1 to 4 and this is channel 5.
    const int32_t beyond = c.last_copy + 1;
    SCOPED_TRACE(beyond);
    // Refused must give exactly -1 here; a request for the plain section would change or read the
    // wrong channel without any error.
    EXPECT_EQ(-1, Refused([&](HVWCOMMHLIPC* o, msgq* q) { return c.call(o, q, IpcRequestTarget(0, beyond, 0)); }));
  }
};

TEST_F(ChannelSections, EveryChannelBuilderNamesTheChannelsOwnSection) {
  // These values are static so that the lambdas in the table can use them without a capture.
  static ImageSwitchConfig image{};
  static const HvWMotionDetection_s motion{};
  static const int32_t on = 1;
  static const int32_t advance[2] = {10, 60};
  // The last number of a row follows the dictionary: 64 for the image sections switch, common and
  // cover, 5 for the motor and fish-eye capabilities, 4 for the rest. If the dictionary gains a
  // copy, the call past the end is no longer refused and the number here must grow with it.
  // Several modules have a section called "capability", so the section name alone does not tell
  // which builder failed; the name of the case does.
  const ChannelCase cases[] = {
      {"GetLensMask", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetLensMask(q, t); },
       "lens_mask_info", 4},
      {"SetLensMask", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetLensMask(1, q, t); },
       "lens_mask_info", 4},
      {"SetDetectionEnabled motion",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetDetectionEnabled(0, 1, q, t); }, "motion_det",
       4},
      {"SetDetectionEnabled tamper",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetDetectionEnabled(1, 1, q, t); }, "tamper_det",
       4},
      {"SetDetectionEnabled intrusion",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetDetectionEnabled(2, 1, q, t); }, "detection",
       4},
      {"GetMotionDetection", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetMotionDetection(q, t); },
       "motion_det", 4},
      {"SetMotionDetection",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetMotionDetection(&motion, q, t); }, "motion_det",
       4},
      {"SetTamperDetection",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetTamperDetection(1, 1, -1, q, t); },
       "tamper_det", 4},
      {"SetEventAlarmEnabled intrusion",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetEventAlarmEnabled(1, 0, 2, 1, 0, q, t); },
       "notify_list", 4},
      {"SetSoundAlarmInfo intrusion",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetSoundAlarmInfo(2, 0, 0, 3, q, t); },
       "sound_alarm_info", 4},
      {"GetChannelImageSwitch",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetChannelImageSwitch(q, t); }, "switch", 64},
      {"SetNightVisionMode",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetNightVisionMode(&image, q, t); }, "switch", 64},
      {"SetWideDynamic",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetWideDynamic(1, 1, 50, q, t); }, "common", 64},
      {"SetCoverEnabled", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetCoverEnabled(1, q, t); },
       "cover", 64},
      {"GetRoi", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetRoi(q, t); }, "roi_enable", 4},
      {"SetRoiEnabled", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetRoiEnabled(1, 0, q, t); },
       "roi_enable", 4},
      {"GetOsdCapability", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetOsdCapability(q, t); },
       "capability", 4},
      {"GetPtzCapability", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetPtzCapability(q, t); },
       "capability", 4},
      {"GetPresets", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetPresets(q, t); }, "preset", 4},
      {"SetPresetConfig",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetPresetConfig(1, 2.0, q, t); }, "preset_config",
       4},
      {"GetMotorStatus", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetMotorStatus(q, t); },
       "status", 4},
      {"GetMotorCapability",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetMotorCapability(q, t); }, "capability", 5},
      {"GetFishEyeCapability",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetFishEyeCapability(q, t); }, "capability", 5},
      {"GetTargetTrack", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetTargetTrack(q, t); },
       "target_track_info", 4},
      {"SetTargetTrack",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetTargetTrack(&on, nullptr, nullptr, q, t); },
       "target_track_info", 4},
      {"GetPlanAdvance", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetPlanAdvance(q, t); },
       "plan_advance", 4},
      {"SetPlanAdvance", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetPlanAdvance(advance, q, t); },
       "plan_advance", 4},
      {"GetPtzPlan", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetPtzPlan(1, q, t); }, "sunday", 4},
      {"GetLinkageCapability",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetLinkageCapability(q, t); }, "capability", 4},
  };
  // A case with four copies makes five calls, four that are sent and one that is refused.
  for (const auto& c : cases) ExpectChannels(c);
}

// Sections the dictionary keeps once although they hold one channel's data:
// channel 1 (and the single camera) only; every other camera channel is refused.
TEST_F(ChannelSections, ChannelDataWithoutCopiesServesChannelOneOnly) {
  static const HvWParkConfig_s park{1, 30, "preset", 4};
  // A last copy of 1 makes the loop run for channel 1 alone and has channel 2 refused. The sound
  // alarm of kind 1 is in this table, while kind 2 is in the one above with four copies, although
  // both sections are called sound_alarm_info. The number of copies therefore depends on the kind
  // and not on the section's name.
  const ChannelCase cases[] = {
      {"GetParkConfig", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->GetParkConfig(q, t); },
       "park_config", 1},
      {"SetParkConfig", [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetParkConfig(&park, q, t); },
       "park_config", 1},
      {"SetSoundAlarmInfo tamper",
       [](HVWCOMMHLIPC* o, msgq* q, IpcRequestTarget t) { return o->SetSoundAlarmInfo(1, 0, 0, 3, q, t); },
       "sound_alarm_info", 1},
  };
  for (const auto& c : cases) ExpectChannels(c);
}

// A recorder's channel is forwarded to the camera behind it, which names its
// own plain sections.
TEST_F(ChannelSections, RecorderChannelsKeepThePlainNames) {
  device.Channel(7);
  // Empties the channel's request list, so that the count of 1 below can only come from the call
  // under test.
  device.Channel(7)->ClearRequests();
  // The third value of the target is 1 here and 0 for the cameras above; it makes the request go
  // out as a forward. Channel 7 is past the four copies of lens_mask_info, yet it is not refused,
  // because no copy is looked up for a recorder's channel.
  const std::string outer = BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->SetLensMask(1, q, IpcRequestTarget(0, 7, 1)); });
  EXPECT_NE(std::string::npos, outer.find("\"method\":\"forward\"")) << outer;
  // Stops the test when the count is wrong, since the next line reads the first element of the
  // list.
  ASSERT_EQ(1u, device.Channel(7)->RequestCount());
  // The camera behind the recorder gets a complete request of its own with the plain section name
  // and no trace of the number 7.
  EXPECT_EQ(R"({"method":"set","lens_mask":{"lens_mask_info":{"enabled":"on"}}})",
            device.Channel(7)->Requests()[0].body);
}

}  // namespace
}  // namespace channelsections
