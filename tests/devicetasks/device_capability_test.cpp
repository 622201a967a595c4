// The software-version and video-stream tasks of the device-connection road
// against the device stand-in (the stream capability chain of a camera, a
// recorder channel's streams), and the device schema's value check that sends
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicemodel/channel.h"
#include "util/bounded_copy.h"

namespace {

using devtasks_test::DeviceTaskRig;
using devtasks_test::kLocal;

// The two streams differ in quality and bitrate (main 3 and 4096, minor 2 and 512), so a swap of
// main and minor shows in the checks below. Quality is a number here and bitrate a quoted string;
// the record must end up with both as integers.
constexpr char kStreams[] = R"({"video":{
  "main":{"encode_type":"H264","resolution":"1920*1080","frame_rate":65561,"quality":3,"bitrate":"4096",
          "bitrate_type":"vbr"},
  "minor":{"encode_type":"H265","resolution":"640*360","frame_rate":65551,"quality":2,"bitrate":"512",
           "bitrate_type":"cbr"},
  "main_conf":{"res_num":1,"res_1_w":"1920","res_1_h":"1080","min_fr":1,"max_fr":25,"min_br":64,"max_br":8192},
  "minor_conf":{"res_num":1,"res_1_w":"640","res_1_h":"360","min_fr":1,"max_fr":25,"min_br":64,"max_br":1024}},
 "video_capability":{
  "main":{"encode_types":["H264","H265"],"resolutions":["1920*1080","1280*720"],"bitrate_types":["vbr"],
          "qualitys":[1,2,3],"frame_rates":[65561],"bitrates":["4096"]},
  "minor":{"encode_types":["H264"],"resolutions":["640*360"],"bitrate_types":["cbr"],"qualitys":[1],
           "frame_rates":[65551],"bitrates":["512"]}}})";

class login_road_DeviceInfo : public DeviceTaskRig {
 protected:
  // The modules the stand-in was asked for, in order (the login excluded).
  std::vector<std::string> AskedModules() {
    // A request is filed under the first name found in its body, so the order of the names
    // matters: a body holding both "video_capability" and "main" counts as the former. The quotes
    // around "main" keep it from matching "main_conf". A request that matches no name, such as a
    // login, leaves no entry.
    std::vector<std::string> out;
    for (const standin::DeviceRequest& r : device.Requests()) {
      for (const char* m : {"video_capability", "main_conf", "\"main\"", "device_info"}) {
        if (r.body.find(m) != std::string::npos) {
          out.push_back(m);
          break;
        }
      }
    }
    return out;
  }
  StreamInfo MainStream(int64_t id) {
    StreamInfo s{};
    // The struct is copied inside the callback, so the caller compares values without holding a
    // pointer into the device record.
    WithDevice(id, kLocal, [&](IPCDevice* d) { s = *d->GetMainStreamInfo(); });
    return s;
  }
};

TEST_F(login_road_DeviceInfo, CameraStreamsComeThroughTheCapabilityFallbackChain) {
  struct Case {
    const char* name;
    void (*script)(standin::DeviceStandin*);
    int32_t code;
    std::vector<std::string> asked;
    int text;
  };
  // Read as a chain: a refused capability leads to main_conf, and either answer leads on to the
  // streams in "main". If main_conf is refused too, "main" is not asked for and the task fails.
  const Case cases[] = {
      {"capability answered", [](standin::DeviceStandin*) {}, 0, {"video_capability", "\"main\""}, 651},
      {"capability refused: the configuration instead",
       [](standin::DeviceStandin* d) { d->ScriptError("video_capability", -40210); },
       0,
       {"video_capability", "main_conf", "\"main\""},
       651},
      {"capability and configuration refused",
       [](standin::DeviceStandin* d) {
         d->ScriptError("video_capability", -40210);
         // main_conf lives under "video" in the state, so this second error meets the
         // configuration request that follows the refused capability.
         d->ScriptError("video", -40210);
       },
       HV_RESULT_FAILED,
       {"video_capability", "main_conf"},
       652},
      {"streams refused",
       [](standin::DeviceStandin* d) { d->ScriptError("video", -40210); },
       HV_RESULT_FAILED,
       {"video_capability", "\"main\""},
       652},
  };
  device.SetRequireLogin(false);
  ASSERT_EQ(0, device.LoadState(kStreams));
  int64_t id = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new id per case (301, 302 and so on) gives a record with no stream values yet; a reused
    // one could still hold 4096 from a case that succeeded.
    AddDevice(++id, kLocal, 1);
    device.ClearRequests();
    c.script(&device);
    int32_t task = 0;
    const IPCDeviceKey key{id, kLocal, -1};
    ASSERT_EQ(0, ctx.DeviceGetCapability(&task, &key, 0));
    const HVMESSAGE m = Result(task);
    // Compares success with failure, not the exact code: HV_RESULT_FAILED in the table stands for
    // a nonzero result.
    EXPECT_EQ(c.code != 0, m.code != 0) << m.code;
    EXPECT_EQ(TextOf(m), Text(c.text));
    EXPECT_EQ(AskedModules(), c.asked);
    if (c.code == 0) {
      const StreamInfo s = MainStream(id);
      EXPECT_EQ(s.bitrate, 4096);
      EXPECT_EQ(s.quality, 3);
    } else {
      EXPECT_EQ(MainStream(id).bitrate, 0);
    }
  }
  const IPCDeviceKey unknown{999, kLocal, -1};
  int32_t task = -5;
  // An unlisted device is refused in the call itself, so the task number stays at -5 and there is
  // no result to wait for.
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DeviceGetCapability(&task, &unknown, 0));
  EXPECT_EQ(-5, task);
}

TEST_F(login_road_DeviceInfo, ARecorderChannelsStreamsGoToThatChannel) {
  device.SetRequireLogin(false);
  // Channel names on the wire count from one while ids count from zero: channel id 1 is read from
  // chn2_main and chn2_minor. The limits sit inside the stream here, not in a separate main_conf.
  ASSERT_EQ(0, device.LoadState(R"({"video":{
    "chn2_main":{"encode_type":"H264","resolution":"1280*720","frame_rate":65561,"quality":4,"bitrate":"2048",
                 "bitrate_type":"vbr","fr_llimit":1,"fr_ulimit":25,"bitrate_llimit":64,"bitrate_ulimit":4096,
                 "support_h265":0},
    "chn2_minor":{"encode_type":"H264","resolution":"640*360","frame_rate":65551,"quality":2,"bitrate":"512",
                  "bitrate_type":"cbr"}}})"));
  AddDevice(500, kLocal, 1, DEVICE_TYPE_RECORDER);
  WithDevice(500, kLocal, [](IPCDevice* d) {
    // Ids are added in order, so get(1) below is the channel with id 1.
    for (int32_t id : {0, 1}) {
      auto* c = new IPCChannel();
      c->SetChannelId(id);
      d->GetChannelList()->add(c);
    }
  });
  int32_t task = 0;
  const IPCDeviceKey key{500, kLocal, -1};
  ASSERT_EQ(0, ctx.DeviceGetCapability(&task, &key, 1));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(TextOf(m), Text(651));
  // Both start at -1, a value neither check expects, so the 0 for the device must really have been
  // read from its record.
  int64_t bitrate = -1;
  int64_t device_bitrate = -1;
  WithDevice(500, kLocal, [&](IPCDevice* d) {
    bitrate = d->GetChannelList()->get(1)->GetMainStreamInfo()->bitrate;
    device_bitrate = d->GetMainStreamInfo()->bitrate;
  });
  EXPECT_EQ(2048, bitrate);
  EXPECT_EQ(0, device_bitrate);
}

TEST_F(login_road_DeviceInfo, SoftwareVersionGoesToTheDeviceOrAnExistingChannel) {
  struct Case {
    const char* name;
    const char* state;
    int32_t channel;
    int32_t code;
  };
  // An all-zero MAC makes the reply count as failed although it carries a version. In the last
  // case the reply is good, but the record has no channel 4 to take it.
  const Case cases[] = {
      {"the device's own", R"({"device_info":{"basic_info":{"mac":"00-11-22-33-44-55","sw_version":"2.4.1"}}})", -1, 0},
      {"no MAC in the reply", R"({"device_info":{"basic_info":{"mac":"00-00-00-00-00-00","sw_version":"9.9"}}})", -1,
       HV_RESULT_FAILED},
      {"a channel the record lacks", R"({"device_info":{"basic_info":{"mac":"00-11-22-33-44-55","sw_version":"3"}}})",
       4, HV_RESULT_FAILED},
  };
  device.SetRequireLogin(false);
  int64_t id = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddDevice(++id, kLocal, 1);
    ASSERT_EQ(0, device.LoadState(c.state));
    int32_t task = 0;
    const IPCDeviceKey key{id, kLocal, -1};
    ASSERT_EQ(0, ctx.DeviceGetCurrentSwVersion(&task, c.channel, &key, 1));
    // The 1 picks the second out queue, matching the final 1 of the request above.
    const int32_t code = Result(task, 1).code;
    if (c.code == 0) {
      EXPECT_EQ(0, code);
    } else {
      EXPECT_NE(0, code);
    }
    std::string version;
    WithDevice(id, kLocal, [&](IPCDevice* d) { version = d->GetFirmwareVersion(); });
    // After a failure the version must stay empty: neither "9.9" nor the "3" meant for channel 4
    // may land on the device.
    EXPECT_EQ(version, c.code == 0 ? "2.4.1" : "");
  }
}

TEST_F(login_road_DeviceInfo, SanityCheckUsesTheDeviceSchemaAndSendsNothing) {
  device.ClearRequests();
  char text[64] = "untouched";
  EXPECT_EQ(0, ctx.SanityCheck("Front door", "dev_alias", "sys", "system", text, sizeof text));
  EXPECT_NE(0, ctx.SanityCheck(std::string(40, 'a').c_str(), "dev_alias", "sys", "system", text, sizeof text));
  EXPECT_STRNE(text, "untouched");
  // The failed length check has overwritten the buffer, so the marker is put back to show that an
  // unknown key leaves the text alone.
  str_copy_field(text, "untouched");
  EXPECT_EQ(HV_RESULT_FAILED, ctx.SanityCheck("x", "no_such_key", "sys", "system", text, sizeof text));
  EXPECT_STREQ(text, "untouched");
  // A passing value needs no text buffer: null with size 0 is accepted.
  EXPECT_EQ(0, ctx.SanityCheckInt(50, "sensor_framerate", "common", "video", nullptr, 0));
  EXPECT_NE(0, ctx.SanityCheckInt(150, "sensor_framerate", "common", "video", text, sizeof text));
  EXPECT_EQ(0u, device.RequestCount());
}

}  // namespace
