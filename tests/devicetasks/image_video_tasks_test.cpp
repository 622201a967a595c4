// The image, video and display tasks through the context's request methods,
// against the device stand-in: what each sends, what it reads back or applies
// to the device model, and the arguments the methods refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicemodel/channel.h"
#include "devicemodel/image_records.h"
#include "devicemodel/system_records.h"
#include "devicemodel/video_stream_records.h"
#include "devicetasks/video_display_tasks.h"
#include "util/bounded_copy.h"

namespace devtasks_test {
namespace {

// Posts display, stream, switch and weather requests to a camera or a recorder and compares the
// last body sent with the arguments, then the model with what was sent or read. Run joins posting,
// waiting and fetching that body, while tests that look at the message value or at a refusal call
// the context directly. Devices are not added in SetUp: a test calls AddDevice or AddRecorder
// before its first request, unless the absence of the device is the point. Model checks follow the
// result message, which marks the moment when the task has finished its work on the record.
constexpr int64_t kImageCamera = 501;
constexpr int64_t kImageRecorder = 502;

class image_video_Tasks : public DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    // The base SetUp can fail fatally and still return here, so the rest of the preparation is
    // skipped in that case.
    if (HasFatalFailure()) return;
    device.SetRequireLogin(false);
  }

  // Without a channel the key carries -1 and addresses the device itself. Recorder tests pass a
  // channel id, counted from 0, when the request is about one channel.
  IPCDeviceKey Key(int64_t id, int32_t channel = -1) { return IPCDeviceKey{id, kLocal, channel}; }

  // A recorder with channel 0, in use or not.
  void AddRecorder(int32_t in_use, int64_t id = kImageRecorder) {
    // The id is a parameter so that one test can use several recorders, each with a fresh channel
    // whose name has not been touched by an earlier pass.
    AddDevice(id, kLocal, 1, DEVICE_TYPE_RECORDER);
    WithDevice(id, kLocal, [&](IPCDevice* d) {
      IPCChannel* c = new IPCChannel();
      c->SetChannelId(0);
      c->SetEnabled(in_use);
      d->GetChannelList()->add(c);
    });
  }

  // Posts through the method, waits for the result and gives the last body sent.
  std::string Run(const std::function<int(int32_t*)>& post, int32_t* code = nullptr) {
    // The count is taken before posting so that a body left by an earlier request is not mistaken
    // for a new one. If the count has not grown, the result is an empty string. When a task sends
    // several requests, only the last body is returned.
    const size_t before = device.RequestCount();
    int32_t id = 0;
    // A fatal assertion can't be used here, because it needs a function that returns void. A
    // refused post is recorded as a failure and the function goes on to ask for the result of id
    // 0.
    EXPECT_EQ(0, post(&id));
    const HVMESSAGE m = Result(id);
    if (code != nullptr) *code = m.code;
    std::vector<standin::DeviceRequest> all = device.Requests();
    return all.size() > before ? all.back().body : std::string();
  }
};

// One row of the table of requests: texts in present have to occur in the last body and texts in
// absent must not. The absent list catches a task that sends a field its arguments did not ask
// for.
struct BodyCase {
  const char* name;
  std::function<int(IPCAppContext*, int32_t*, const IPCDeviceKey*)> post;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

HvWVideoStream_s Stream(int32_t encode_type) {
  HvWVideoStream_s s{};
  s.encode_type = encode_type;
  str_copy_field(s.resolution, "1920*1080");
  str_copy_field(s.bitrate_type, "cbr");
  s.quality = 4;
  s.frame_rate = 65536 + 25;
  s.bitrate = 2048;
  return s;
}

// The cases run in order against one camera, so the model check at the end sees the latest write
// to each field. Adding or moving a case can change those expected values, for example
// encode_type, which is 2 because the H265 case comes after the H264 one.
TEST_F(image_video_Tasks, EachRequestSendsWhatItsArgumentsSay) {
  AddDevice(kImageCamera, kLocal, 1);
  // A camera whose image list offers the smart white light.
  WithDevice(kImageCamera, kLocal, [](IPCDevice* d) {
    // These two fields make DevSetWhiteLampLevel take the smart light path. With the module spec
    // left alone it sends wtl_intensity_level instead, as the next test shows.
    d->GetDeviceModuleSpec()->image_capability = 1;
    d->GetDeviceModuleSpec()->image_list = MS_IMAGE_SMART_WHITE_LAMP;
  });
  // The table's lambdas hold references to both streams, so the streams must be declared before it
  // and live until the loop has run.
  const HvWVideoStream_s h264 = Stream(1);
  const HvWVideoStream_s h265 = Stream(2);
  const BodyCase cases[] = {
      {"encode type 1",
       [&](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) {
         return c->SetVideoStreamInfo(id, k, 0, &h264, &h264);
       },
       {"\"H264\""},
       {"\"H265\""}},
      {"encode type 2",
       [&](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) {
         return c->SetVideoStreamInfo(id, k, 0, &h265, &h265);
       },
       {"\"H265\""},
       {"\"H264\""}},
      {"mask 2 rotates only",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevSetImageSwitch(id, k, 2, 0, 1); },
       {"\"rotate_type\""},
       {"\"flip_type\""}},
      {"smart white light, mode 1",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevSetWhiteLampLevel(id, k, 1, 3); },
       {"\"smartwtl\""},
       {"smartwtl_level", "wtl_intensity_level"}},
      {"smart white light, manual mode 2",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevSetWhiteLampLevel(id, k, 2, 3); },
       {"\"smartwtl\"", "\"smartwtl_level\""},
       {"wtl_intensity_level"}},
      {"screensaver",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevSetScreenSaver(id, k, 1); },
       {"\"screensaver\"", "\"mode\""},
       {}},
      {"weather city",
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) {
         return c->DevSetWeatherForecastInfo(id, k, 1, "101010100");
       },
       {"\"city_id\"", "101010100"},
       {}},
  };
  const IPCDeviceKey key = Key(kImageCamera);
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The start value is one that the check below rejects, so a code that was not filled in can't
    // pass for success.
    int32_t code = -999;
    const std::string body = Run([&](int32_t* id) { return c.post(&ctx, id, &key); }, &code);
    EXPECT_EQ(0, code) << body;
    for (const std::string& p : c.present) EXPECT_NE(std::string::npos, body.find(p)) << p << " in " << body;
    for (const std::string& a : c.absent) EXPECT_EQ(std::string::npos, body.find(a)) << a << " in " << body;
  }
  // What the sets left in the model.
  WithDevice(kImageCamera, kLocal, [](IPCDevice* d) {
    // The switch call passed 0 and 1 with mask 2, so only the rotation is taken over and the flip
    // keeps its 0.
    EXPECT_EQ(1, d->GetImageSwitchConfig(-1)->rotate_type);
    EXPECT_EQ(0, d->GetImageSwitchConfig(-1)->flip_type);
    // Mode 1 was sent first and mode 2 after it, so 2 remains. Level 3 was passed in both calls,
    // but only mode 2 puts it into the request.
    EXPECT_EQ(2, d->GetSwitchStatusInfo()->smart_white_light_mode);
    EXPECT_EQ(3, d->GetSwitchStatusInfo()->smart_white_light_level);
    // A single call with the argument 1 sets both the saver's mode and its switch in the model.
    EXPECT_EQ(1, d->GetRingtoneConfig()->settings[kDisplaySaverMode]);
    EXPECT_EQ(1, d->GetRingtoneConfig()->settings[kDisplaySaverSwitch]);
    EXPECT_EQ(2, d->GetMainStreamInfo()->encode_type);
    EXPECT_STREQ("101010100", d->GetSwitchStatusInfo()->location);
  });
}

// Uses the same mode 2 as the manual case above, on a camera that does not list the smart light.
// The level 4 then goes out as the intensity and is stored in the image switch record, not among
// the smart light fields.
TEST_F(image_video_Tasks, WhiteLampWithoutSmartLightSetsTheIntensity) {
  AddDevice(kImageCamera, kLocal, 1);
  const IPCDeviceKey key = Key(kImageCamera);
  const std::string body = Run([&](int32_t* id) { return ctx.DevSetWhiteLampLevel(id, &key, 2, 4); });
  EXPECT_NE(std::string::npos, body.find("\"wtl_intensity_level\"")) << body;
  EXPECT_EQ(std::string::npos, body.find("smartwtl")) << body;
  WithDevice(kImageCamera, kLocal,
             [](IPCDevice* d) { EXPECT_EQ(4, d->GetImageSwitchConfig(-1)->wtl_intensity_level); });
}

TEST_F(image_video_Tasks, SetOsdNamesTheRecorderChannelByItsFirstLabel) {
  for (int32_t in_use : {1, 0}) {
    SCOPED_TRACE(in_use);
    // Gives each pass its own recorder: 502 + 10 + 1 is 513 for the channel in use and 512 for the
    // one that is not. A display name from the first pass can't leak into the second.
    const int64_t recorder = kImageRecorder + 10 + in_use;
    AddRecorder(in_use, recorder);
    HvWOsdInfo_s osd{};
    str_copy_field(osd.label_texts[0], "Gate");
    osd.labels[0].enabled = true;
    const IPCDeviceKey key = Key(recorder);
    int32_t code = -999;
    Run([&](int32_t* id) { return ctx.SetVideoOSDInfo(id, &key, 0, &osd, 1); }, &code);
    EXPECT_EQ(0, code);
    const std::string channel_text = IPCUtils::MessageText(528);
    // Builds the expected name by replacing the two characters of %d in message 528 with the
    // channel number, which is the id 0 plus 1. This relies on the message holding %d. A pattern
    // such as "Ch %d" would give "Ch 1", and "Ch 1-Gate" for a channel in use.
    std::string want =
        channel_text.substr(0, channel_text.find("%d")) + "1" + channel_text.substr(channel_text.find("%d") + 2);
    if (in_use) want += "-Gate";
    WithDevice(recorder, kLocal, [&](IPCDevice* d) {
      IPCChannel* c = d->GetChannelList()->FindById(0);
      ASSERT_NE(nullptr, c);
      // The plain name takes the first label whether or not the channel is in use; only the
      // display name depends on that.
      EXPECT_STREQ("Gate", c->GetName());
      EXPECT_EQ(want, c->GetDisplayName());
      EXPECT_STREQ("Gate", c->GetOSDInfo()->label_texts[0]);
    });
  }
}

TEST_F(image_video_Tasks, RecorderImageSwitchIsAskedOfTheRecorderItself) {
  AddRecorder(1);
  // Section names count channels from 1, so chn1_switch holds the settings of channel id 0, the
  // one in the key.
  device.SetValue("image", "chn1_switch", "flip_type", "up_and_down");
  device.SetValue("image", "chn1_switch", "rotate_type", "off");
  device.SetValue("image", "chn1_switch", "switch_mode", "auto_switch");
  device.SetValue("image", "chn1_switch", "schedule_start_time", "3600");
  device.SetValue("image", "chn1_switch", "schedule_end_time", "7200");
  const IPCDeviceKey key = Key(kImageRecorder, 0);
  int32_t code = -999;
  const std::string body = Run([&](int32_t* id) { return ctx.DevGetImageSwitch(id, &key); }, &code);
  EXPECT_EQ(0, code) << body;
  EXPECT_NE(std::string::npos, body.find("chn1_switch")) << body;
  for (const standin::DeviceRequest& r : device.Requests()) EXPECT_NE("FORWARD", r.method);
  EXPECT_EQ(0u, device.Channel(1)->RequestCount());
  WithDevice(kImageRecorder, kLocal, [](IPCDevice* d) {
    const ImageSwitchConfig* c = d->GetChannelList()->FindById(0)->GetImageSwitchConfig();
    // The device's words become numbers in the model: "up_and_down" is stored as 1, a rotation of
    // "off" as 3 and "auto_switch" as 1. An off rotation is therefore not 0.
    EXPECT_EQ(1, c->flip_type);
    EXPECT_EQ(3, c->rotate_type);
    EXPECT_EQ(1, c->switch_mode);
    EXPECT_EQ(7200, c->schedule_end_time);
  });
}

TEST_F(image_video_Tasks, VideoInfoReadsBothStreamsAndRepliesWhereAsked) {
  AddDevice(kImageCamera, kLocal, 1);
  for (const char* section : {"main", "minor"}) {
    // The two sections differ in encoding and bitrate, so a task that stored one stream in the
    // other's record would fail the checks at the end.
    device.SetValue("video", section, "encode_type", std::string(section) == "main" ? "H265" : "H264");
    device.SetValue("video", section, "resolution", "1280*720");
    device.SetValue("video", section, "bitrate_type", "vbr");
    device.SetValue("video", section, "frame_rate", "65561");
    device.SetValue("video", section, "quality", "3");
    device.SetValue("video", section, "bitrate", std::string(section) == "main" ? "4096" : "512");
  }
  const IPCDeviceKey key = Key(kImageCamera);
  for (int32_t internal : {1, 0}) {
    SCOPED_TRACE(internal);
    int32_t id = 0;
    ASSERT_EQ(0, ctx.GetVideoInfo(&id, &key, internal, 77));
    // The flag given to the request also tells Result where to wait. If the two differed, the wait
    // would look for the message in the wrong place.
    EXPECT_EQ(0, Result(id, internal).code);
  }
  WithDevice(kImageCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(2, d->GetMainStreamInfo()->encode_type);
    EXPECT_EQ(4096, d->GetMainStreamInfo()->bitrate);
    EXPECT_EQ(1, d->GetSubStreamInfo()->encode_type);
    EXPECT_EQ(512, d->GetSubStreamInfo()->bitrate);
    EXPECT_STREQ("1280*720", d->GetSubStreamInfo()->resolution);
  });
}

TEST_F(image_video_Tasks, WeatherPlansAtMostFourAndNoneEmptiesTheModel) {
  AddDevice(kImageCamera, kLocal, 1);
  const IPCDeviceKey key = Key(kImageCamera);
  HvWWeatherPlan_s plans[5] = {};
  for (HvWWeatherPlan_s& p : plans) {
    p.enabled = 1;
    str_copy_field(p.time, "08:00");
    p.type = 2;
  }
  // The odd start value makes it visible that a refused call leaves the caller's id alone; 0 would
  // not tell an untouched id from a cleared one.
  int32_t id = -7;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetWeatherForecastPlan(&id, &key, plans, 5));
  EXPECT_EQ(-7, id);  // no task was made
  EXPECT_EQ(0u, device.RequestCount());

  int32_t code = -999;
  Run([&](int32_t* out) { return ctx.DevSetWeatherForecastPlan(out, &key, plans, 4); }, &code);
  EXPECT_EQ(0, code);
  WithDevice(kImageCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(4, d->GetSwitchStatusInfo()->weather_plan_count); });
  // A null list is accepted when the count is 0 and acts as a clear: the model goes from four
  // plans to none.
  Run([&](int32_t* out) { return ctx.DevSetWeatherForecastPlan(out, &key, nullptr, 0); }, &code);
  EXPECT_EQ(0, code);
  WithDevice(kImageCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(0, d->GetSwitchStatusInfo()->weather_plan_count); });
  // The city is bounded by the protocol's 64 characters.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetWeatherForecastInfo(&id, &key, 1, std::string(65, 'c').c_str()));
}

TEST_F(image_video_Tasks, WeatherCapabilityCarriesThePlanCount) {
  AddDevice(kImageCamera, kLocal, 1);
  device.SetValue("weather_forecast_capability", "capability", "plan_num", "3");
  const IPCDeviceKey key = Key(kImageCamera);
  int32_t id = 0;
  ASSERT_EQ(0, ctx.DevGetWeatherForecastCapability(&id, &key));
  const HVMESSAGE m = Result(id);
  EXPECT_EQ(0, m.code);
  // The device's text "3" comes back as a number in the message value, so the caller learns the
  // plan count without reading the model.
  EXPECT_EQ(3u, m.value);
}

TEST_F(image_video_Tasks, CondensedVideoIntervalsAreStored) {
  AddDevice(kImageCamera, kLocal, 1);
  // The interval is a list of texts, given here as a whole JSON state. Its three entries become
  // numbers in the same order, so values[2] is 8.
  ASSERT_EQ(0, device.LoadState(R"({"download_capability":{"condense_video":{"interval":["2","4","8"]}}})"));
  const IPCDeviceKey key = Key(kImageCamera);
  int32_t code = -999;
  Run([&](int32_t* id) { return ctx.DevGetCondenseVideoInterval(id, &key); }, &code);
  EXPECT_EQ(0, code);
  WithDevice(kImageCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(3, d->GetCondenseVideoInterval()->count);
    EXPECT_EQ(8, d->GetCondenseVideoInterval()->values[2]);
  });
}

TEST_F(image_video_Tasks, UnknownDeviceIsReportedWithoutARequest) {
  const IPCDeviceKey key = Key(9999);
  int32_t id = 0;
  // Here the call itself succeeds and the missing device is reported by the result message, unlike
  // the cover write, which refuses an unknown device at once. Callers of this request have to wait
  // for the message to learn of it.
  ASSERT_EQ(0, ctx.DevSetNightVisionType(&id, &key, 1));
  const HVMESSAGE m = Result(id);
  EXPECT_EQ(HV_RESULT_NO_DEVICE, m.code);
  EXPECT_EQ(Text(544), TextOf(m));
  EXPECT_EQ(0u, device.RequestCount());
  // A null key, in contrast, is refused by the call, so there is no result to wait for.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevGetImageSwitch(&id, nullptr));
}

}  // namespace
}  // namespace devtasks_test
