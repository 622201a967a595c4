// Readers that name a channel's section by its number (the 0-based index plus
// one) for the last 32-bit channel index: the number is counted past the
// 32-bit range, as the requests count it, and the section the dictionary
// lacks reads nothing (the caller's records stay as they were).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "comm/comm_config.h"
#include "devicemodel/audio_records.h"
#include "devicemodel/hvwcommhlipc.h"
#include "devicemodel/image_records.h"
#include "devicemodel/notification_records.h"
#include "devicemodel/settings_records.h"
#include "devicemodel/video_stream_records.h"
#include "devicerequests/schema/device_schema.h"

namespace {

// Runs readers with the highest 32-bit channel index, whose section number is 2147483648 and no
// longer fits in int32_t. Each case puts a marker value where its reader would write, calls the
// reader with a comm id that has no reply, and copies that place into probe. The loop then checks
// both the result and that the marker survived.
constexpr int32_t kLast = INT32_MAX;
// Not zero, so a reader that cleared the caller's record would be noticed too.
constexpr int32_t kUnread = 77;

TEST(ChannelNumbers, TheLastChannelIndexNamesASectionWithoutOverflow) {
  CommConfig dictionary;
  // Fatal, because the readers look up section names in this dictionary and the cases mean nothing
  // without it.
  ASSERT_EQ(0, devicerequests::LoadDeviceSchema(&dictionary));
  HVWCOMMHLIPC ipc(nullptr, &dictionary, "127.0.0.1", 80, HVWCOMMHLIPC_PROTOCOL_HTTP);
  // No reply was ever stored under this comm id: every read misses.
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  // For the readers that take a list of channels, passed with a count of 1.
  const int32_t channels[] = {kLast};
  const struct {
    const char* name;
    // Push plans, microphone, speaker and record plan return 0 even though nothing was read, so
    // for them the probe is the real check.
    int result;
    std::function<int(int32_t* probe)> read;
  } cases[] = {
      {"video stream", -1,
       [&](int32_t* probe) {
         HvWVideoStream_s s{};
         s.frame_rate = kUnread;
         const int rc = ipc.OnGetVideoStream(id, &s, 0, kLast);
         *probe = s.frame_rate;
         return rc;
       }},
      {"stream limits", -1,
       [&](int32_t* probe) {
         HvWVideoCapability_s c{};
         // This case works the other way round: the record starts at zero, and the marker is
         // reported if the first frame rate is still 0.
         const int rc = ipc.OnGetVideoStreamLimits(id, &c, 1, kLast);
         *probe = c.frame_rates[0] == 0 ? kUnread : 0;
         return rc;
       }},
      {"push switches", -1,
       [&](int32_t* probe) {
         *probe = kUnread;
         return ipc.OnGetMsgPushInfo(probe, id, 0, channels, 1);
       }},
      {"push plans", 0,
       [&](int32_t* probe) {
         // Room for the full set of entries of the one channel asked for.
         std::vector<HvWPlan_s> plans(kPlanEntriesPerChannel);
         int32_t count = 0;
         *probe = kUnread;
         return ipc.OnGetMsgPushPlan(plans.data(), &count, probe, 1, id, channels, 1);
       }},
      {"OSD", -1,
       [&](int32_t* probe) {
         HvWOsdInfo_s osd{};
         osd.color = kUnread;
         const int rc = ipc.OnGetOsd(id, &osd, 0, kLast, 1);
         *probe = osd.color;
         return rc;
       }},
      {"heat map", -1,
       [&](int32_t* probe) {
         *probe = kUnread;
         return ipc.OnGetHeatmapConfig(probe, channels, 1, id);
       }},
      {"passenger flow", -1,
       [&](int32_t* probe) {
         HvWPassengerFlowConfig_s e{};
         e.enabled = kUnread;
         const int rc = ipc.OnGetPassengerFlowConfig(&e, channels, 1, id);
         *probe = e.enabled;
         return rc;
       }},
      {"microphone", 0,
       [&](int32_t* probe) {
         HvWAudioConfig_s c{};
         c.volume = kUnread;
         const int rc = ipc.OnGetChannelMicrophoneCapability(id, &c, kLast);
         *probe = c.volume;
         return rc;
       }},
      {"speaker", 0,
       [&](int32_t* probe) {
         HvWAudioConfig_s c{};
         c.volume = kUnread;
         const int rc = ipc.OnGetChannelSpeakerCapability(id, &c, kLast);
         *probe = c.volume;
         return rc;
       }},
      {"record plan", 0,
       [&](int32_t* probe) {
         HvWRecordPlan_s plan{};
         plan.enabled = kUnread;
         const int rc = ipc.OnGetRecordPlan(id, channels, 1, &plan);
         *probe = plan.enabled;
         return rc;
       }},
  };
  for (const auto& c : cases) {
    // Starts at 0, so a case that forgets to set its probe fails instead of passing unnoticed.
    int32_t probe = 0;
    EXPECT_EQ(c.result, c.read(&probe)) << c.name;
    EXPECT_EQ(kUnread, probe) << c.name;
  }
}

}  // namespace
