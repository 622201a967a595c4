// The readers of a camera channel's own sections, over the program's device
// dictionary: one reply holds the plain section and every copy, each with its
// own value; channel 1 reads the plain section, channels 2 up to the last copy
// read "chn<N>_<section>", and the first channel without a copy reads nothing
// (the plain section is channel 1's), leaving the caller's value.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "delivered_device_fixture.h"
#include "devicemodel/ptz_records.h"

namespace channelreaders {
namespace {

// Reads the case's value for target into *value; the reader's result.
using ChannelRead = std::function<int(HVWCOMMHLIPC*, int32_t, IpcRequestTarget, int32_t*)>;

struct ReaderCase {
  const char* name;
  const char* module;
  const char* section;
  int32_t last_copy;  // 1: the dictionary keeps the section once
  // The keys of one section holding the number n (n is 0 or 1 where the key
  // is a switch).
  std::function<std::string(int32_t)> keys;
  ChannelRead read;
  bool counted;  // the reader's result says whether the value was found
};

constexpr int32_t kUntouched = 77;

std::string SectionName(const char* section, int32_t channel) {
  return channel == 1 ? section : "chn" + std::to_string(channel) + "_" + section;
}

std::string Switch(const char* key, int32_t n) { return std::string("\"") + key + "\":\"" + (n ? "on" : "off") + "\""; }

// The alarm sound's repeat count (1..5 in the dictionary): 2 stands for n 1, 1 for n 0.
std::string SoundAlarmTimes(int32_t n) { return "\"sound_alarm_times\":\"" + std::to_string(n ? 2 : 1) + "\""; }

ChannelRead SoundAlarmTimesOf(int32_t type) {
  return [type](HVWCOMMHLIPC* o, int32_t id, IpcRequestTarget t, int32_t* v) {
    int32_t times = 0;
    const int rc = o->OnGetSoundAlarmInfo(id, type, nullptr, &times, t);
    if (times != 0) *v = times == 2 ? 1 : 0;
    return rc;
  };
}

class ChannelReaders : public readtest::DeliveredDevice {
 protected:
  // A reply holding every section of the case, the one of `lit` set to 1 and
  // the others to 0 (all set to 1 when lit is 0).
  int32_t ReplyLit(const ReaderCase& c, int32_t lit) {
    std::string body = "{";
    std::string tmpl;
    for (int32_t n = 1; n <= c.last_copy; ++n) {
      if (n > 1) body += ",";
      body += "\"" + SectionName(c.section, n) + "\":{" + c.keys(lit == 0 || lit == n ? 1 : 0) + "}";
      tmpl += SectionName(c.section, n) + " ";
    }
    body += "}";
    return ModuleReply(c.module, tmpl.c_str(), body);
  }

  void ExpectChannels(const ReaderCase& c) {
    SCOPED_TRACE(c.name);
    for (int32_t channel = 1; channel <= c.last_copy; ++channel) {
      SCOPED_TRACE(channel);
      const int32_t id = ReplyLit(c, channel);
      int32_t value = kUntouched;
      const int rc = c.read(ipc, id, IpcRequestTarget(0, channel, 0), &value);
      if (c.counted) {
        EXPECT_EQ(0, rc);
      }
      EXPECT_EQ(1, value);
    }
    const int32_t beyond = c.last_copy + 1;
    SCOPED_TRACE(beyond);
    const int32_t id = ReplyLit(c, 0);
    int32_t value = kUntouched;
    const int rc = c.read(ipc, id, IpcRequestTarget(0, beyond, 0), &value);
    if (c.counted) {
      EXPECT_EQ(-1, rc);
    }
    EXPECT_EQ(kUntouched, value);
  }
};

TEST_F(ChannelReaders, EveryChannelReaderReadsTheChannelsOwnSection) {
  const ReaderCase cases[] = {
      {"OnGetLensMask", "lens_mask", "lens_mask_info", 4, [](int32_t n) { return Switch("enabled", n); },
       [](HVWCOMMHLIPC* o, int32_t id, IpcRequestTarget t, int32_t* v) { return o->OnGetLensMask(id, v, t); }, true},
      {"OnGetIntrusionDetection", "intrusion_detection", "detection", 4,
       [](int32_t n) { return Switch("enabled", n); },
       [](HVWCOMMHLIPC* o, int32_t id, IpcRequestTarget t, int32_t* v) { return o->OnGetIntrusionDetection(id, v, t); },
       true},
      {"OnGetTargetTrack", "target_track", "target_track_info", 4,
       [](int32_t n) { return Switch("enabled", n) + "," + Switch("people_enabled", n) + "," + Switch("vehicle_enabled", n); },
       [](HVWCOMMHLIPC* o, int32_t id, IpcRequestTarget t, int32_t* v) {
         return o->OnGetTargetTrack(v, nullptr, nullptr, id, t);
       },
       true},
      {"OnGetPlanAdvance", "plan_advance", "plan_advance", 4,
       [](int32_t n) { return "\"pre_record\":\"" + std::to_string(n ? 20 : 10) + "\",\"delay_record\":\"0\""; },
       [](HVWCOMMHLIPC* o, int32_t id, IpcRequestTarget t, int32_t* v) {
         int32_t values[2] = {*v == kUntouched ? 0 : *v, 0};
         const int rc = o->OnGetPlanAdvance(id, values, t);
         if (rc == 0) *v = values[0] == 20 ? 1 : 0;
         return rc;
       },
       true},
      {"OnGetSoundAlarmInfo intrusion", "intrusion_detection", "sound_alarm_info", 4,
       SoundAlarmTimes, SoundAlarmTimesOf(2),
       false},
      // Sections the dictionary keeps once, which the requests treat as the
      // channel's own: channel 1 only.
      {"OnGetParkConfig", "ptz", "park_config", 1,
       [](int32_t n) {
         return "\"enabled\":\"" + std::to_string(n) + "\",\"park_time\":\"30\",\"action_mode\":\"preset\",\"action_id\":\"2\"";
       },
       [](HVWCOMMHLIPC* o, int32_t id, IpcRequestTarget t, int32_t* v) {
         HvWParkConfig_s park{};
         park.enabled = *v;
         const int rc = o->OnGetParkConfig(id, &park, t);
         *v = park.enabled;
         return rc;
       },
       true},
      {"OnGetSoundAlarmInfo tamper", "tamper_detection", "sound_alarm_info", 1,
       SoundAlarmTimes, SoundAlarmTimesOf(1),
       false},
  };
  for (const auto& c : cases) ExpectChannels(c);
}

}  // namespace
}  // namespace channelreaders
