// A recorder's channel management and the video stream requests over the
// delivered dictionary against the device stand-in: the bodies on the wire,
// which requests the recorder answers itself and which a camera does, and the
// camera's password that never travels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/bounded_copy.h"
#include "device_wire_fixture.h"
#include "devicemodel/recorder_channel_records.h"
#include "devicemodel/video_stream_records.h"

namespace {

// Channel 2 of a camera: with 0 as the last argument the request goes to the device itself and the
// channel shows in section names such as chn2_main.
const IpcRequestTarget kCameraChannel2(0, 2, 0);

class RecorderVideoRequests : public devtest::DeviceWire {};

// Builds a stream with fixed settings apart from the three arguments; fields not set here stay
// zero. smart_codec is on in each stream built, so whether it reaches the wire depends on the
// request and not on this record.
HvWVideoStream_s VideoStreamOf(int32_t encode_type, const char* resolution, int64_t bitrate) {
  HvWVideoStream_s s{};
  s.encode_type = encode_type;
  str_copy_field(s.resolution, resolution);
  str_copy_field(s.bitrate_type, "cbr");
  s.quality = 3;
  // Gives 65561, which does not fit in 16 bits. The bodies expect "65561", so the value must
  // travel whole; cut to 16 bits it would come out as 25.
  s.frame_rate = 65536 + 25;
  s.bitrate = bitrate;
  s.smart_codec = 1;
  return s;
}

// Checks that each camera is sent with the ciphertext at its own index while the password in its
// record stays out of the body. A list with one bad camera is refused as a whole.
TEST_F(RecorderVideoRequests, AddedCamerasCarryTheirCiphertextsNeverTheirPasswords) {
  HvWChmNewDevice_s cams[2] = {};
  // The columns are password, port, protocol, uuid and address, copied in that order by the loop
  // below. The user name, password strength and rtsp_prot are not filled in here, yet the body
  // carries "admin", "low" and "auto" for them.
  const char* const fields[2][5] = {{"CamPass#1", "80", "onvif", "uuid-a", "192.168.1.64"},
                                    {"", "8000", "private", "uuid-b", "192.168.1.65"}};
  for (int i = 0; i < 2; ++i) {
    str_copy_field(cams[i].password, fields[i][0]);
    str_copy_field(cams[i].port, fields[i][1]);
    str_copy_field(cams[i].connect_prot, fields[i][2]);
    str_copy_field(cams[i].uuid, fields[i][3]);
    str_copy_field(cams[i].ip, fields[i][4]);
  }
  // Matched to cams by index. The first ends in two equal signs, which must appear as %3d%3d in
  // the body; the second is the plain word null and goes out as that string.
  const char* const ciphertexts[2] = {"Q2lwaGVyMQ==", "null"};
  // Channel -1 with 1 as the last argument means the recorder itself, so nothing is forwarded.
  const IpcRequestTarget recorder(0, -1, 1);
  const std::string body =
      BodyOf([&](HVWCOMMHLIPC* o, msgq* q) { return o->AddChmDevices(2, cams, ciphertexts, q, recorder); });
  EXPECT_EQ(R"({"method":"do","chm":{"chm_add_dev_list":{"device_list":[)"
            R"({"device_list_0":{"ciphertext":"Q2lwaGVyMQ%3d%3d","connect_prot":"onvif","ip":"192.168.1.64",)"
            R"("passwd_strength":"low","port":"80","username":"admin","uuid":"uuid-a","rtsp_prot":"auto"}},)"
            R"({"device_list_1":{"ciphertext":"null","connect_prot":"private","ip":"192.168.1.65",)"
            R"("passwd_strength":"low","port":"8000","username":"admin","uuid":"uuid-b","rtsp_prot":"auto"}}]}}})",
            body);
  // Looks for the start of the password only, leaving out the # that escaping could change, so an
  // escaped copy would be found as well.
  EXPECT_EQ(std::string::npos, body.find("CamPass"));

  // A refused value sends nothing; a missing ciphertext list is refused.
  str_copy_field(cams[1].ip, "192.168.100.200.1");  // over the 16 characters allowed
  // Drops the request recorded above, so that the count of 0 at the end covers the refused calls
  // alone.
  device.ClearRequests();
  // The first camera is still valid; the 17-character address of the second is enough to refuse
  // the call, and no shorter list is sent in its place.
  EXPECT_LT(ipc->AddChmDevices(2, cams, ciphertexts, &queue, recorder), 0);
  EXPECT_EQ(-1, ipc->AddChmDevices(2, cams, nullptr, &queue, recorder));
  EXPECT_EQ(-1, ipc->AddChmDevices(1, nullptr, ciphertexts, &queue, recorder));
  // Run before counting, so that a request still waiting to go out would be seen.
  Flush();
  EXPECT_EQ(0u, device.RequestCount());
}

TEST_F(RecorderVideoRequests, ChannelManagementBodies) {
  const IpcRequestTarget recorder(0, -1, 1);
  // A plain local is enough here: the lambdas capture it by reference and run inside this test,
  // while it is still alive.
  const int32_t ids[] = {3, 7};
  const struct {
    const char* name;
    Call call;
    const char* body;
  } cases[] = {
      {"DeleteChmDevices", [&](HVWCOMMHLIPC* o, msgq* q) { return o->DeleteChmDevices(ids, 2, q, recorder); },
       R"({"method":"do","chm":{"chm_del_dev":{"ids":["3","7"]}}})"},
      {"GetChmChannelInfo", [&](HVWCOMMHLIPC* o, msgq* q) { return o->GetChmChannelInfo(q, recorder); },
       R"({"method":"get","chm":{"table":["chn_info"]}})"},
      {"GetChmChannelInfoByPage",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->GetChmChannelInfoByPage(32, 32, q, recorder); },
       R"({"method":"do","chm":{"get_chn_info_by_page":{"index":"32","count":"32"}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // BodyOf gives a std::string, so this compares the text and not the pointers.
    EXPECT_EQ(c.body, BodyOf(c.call));
  }
}

TEST_F(RecorderVideoRequests, ChannelRenameGoesWhereTheTargetSays) {
  // The target goes to the dispatcher as given: a recorder target with a
  // channel is forwarded to that channel, carrying the channel's section.
  device.Channel(4)->ClearRequests();
  // BodyOf shows what the recorder gets: an envelope naming channel 4, with the real request under
  // content. The check below expects channel 4 to receive that inner request alone.
  EXPECT_EQ(R"({"method":"forward","destination":"ipc","channel":"4","content":{"method":"set","chm":{"chn_info_4":{"name":"Gate"}}}})",
            BodyOf([](HVWCOMMHLIPC* o, msgq* q) {
              return o->SetChmChannelName("Gate", q, IpcRequestTarget(0, 4, 1));
            }));
  // An ASSERT, because the next line reads the first request and needs one to be there.
  ASSERT_EQ(1u, device.Channel(4)->RequestCount());
  EXPECT_EQ(R"({"method":"set","chm":{"chn_info_4":{"name":"Gate"}}})", device.Channel(4)->Requests()[0].body);
  // The dictionary knows channels 1 to 4 only.
  device.ClearRequests();
  // Channel 5 would need a chn_info_5 section, so the call fails before anything is sent, even
  // though the target could be forwarded.
  EXPECT_EQ(-1, ipc->SetChmChannelName("Yard", &queue, IpcRequestTarget(0, 5, 1)));
  Flush();
  EXPECT_EQ(0u, device.RequestCount());
}

TEST_F(RecorderVideoRequests, StreamSettingsOnTheWire) {
  const HvWVideoStream_s main = VideoStreamOf(0, "2560*1440", 4096);  // encode type 0 goes out as H265
  // Type 1 goes out as H264. The star in a resolution is escaped, so 640*360 becomes 640%2a360 in
  // the body.
  const HvWVideoStream_s minor = VideoStreamOf(1, "640*360", 512);
  const struct {
    const char* name;
    Call call;
    const char* body;
  } cases[] = {
      {"SetVideoStreamConfig without smart codec: named, not sent",
       [&](HVWCOMMHLIPC* o, msgq* q) {
         // The third argument is the smart codec switch. With 0 the key is missing although both
         // records have smart_codec set; with 1, in the next row, it appears in the main stream
         // and not in the minor one.
         return o->SetVideoStreamConfig(&main, &minor, 0, q, IpcRequestTarget(0, -1, 0));
       },
       R"({"method":"set","video":{"main":{"encode_type":"H265","frame_rate":"65561","bitrate":"4096","bitrate_type":"cbr",)"
       R"("resolution":"2560%2a1440","quality":"3"},"minor":{"encode_type":"H264","frame_rate":"65561","bitrate":"512",)"
       R"("bitrate_type":"cbr","resolution":"640%2a360","quality":"3"}}})"},
      {"SetVideoStreamConfig on camera channel 2 with smart codec",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetVideoStreamConfig(&main, &minor, 1, q, kCameraChannel2); },
       R"({"method":"set","video":{"chn2_main":{"encode_type":"H265","frame_rate":"65561","bitrate":"4096",)"
       R"("bitrate_type":"cbr","resolution":"2560%2a1440","quality":"3","smart_codec":"on"},"chn2_minor":{)"
       R"("encode_type":"H264","frame_rate":"65561","bitrate":"512","bitrate_type":"cbr","resolution":"640%2a360",)"
       R"("quality":"3"}}})"},
      {"GetVideoStreamConfig on camera channel 2",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetVideoStreamConfig(q, kCameraChannel2, nullptr); },
       R"({"method":"get","video":{"name":["chn2_main","chn2_minor"]}})"},
      {"SetSensorFrameRate",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // This record is gone once the lambda returns, so the call has to read it before
         // returning.
         HvWHzInfo_s hz{};
         hz.sensor_framerate = 50;
         return o->SetSensorFrameRate(&hz, q, IpcRequestTarget(0, -1, 0));
       },
       R"({"method":"set","video":{"common":{"sensor_framerate":"50"}}})"},
      {"ForceIFrame", [](HVWCOMMHLIPC* o, msgq* q) { return o->ForceIFrame("main", q, IpcRequestTarget(0, -1, 0)); },
       R"({"method":"do","video":{"force_iframe":{"stream_type":"main"}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.body, BodyOf(c.call));
  }
}

TEST_F(RecorderVideoRequests, RecorderChannelStreamsGoToTheRecorderItself) {
  // Types 2 and 3, used for the minor stream below, both go out as H265, as type 0 does in the
  // test above.
  const HvWVideoStream_s main = VideoStreamOf(2, "1920*1080", 2048);
  const HvWVideoStream_s minor = VideoStreamOf(3, "640*360", 256);
  const IpcRequestTarget recorder_channel(0, 2, 1);  // would be forwarded to channel 2
  device.Channel(2)->ClearRequests();
  // The channel comes from the zero-based index argument and not from the target: index 0 names
  // chn1 and index 3 names chn4, while the target's channel 2 appears in neither body.
  const struct {
    const char* name;
    Call call;
    const char* body;
  } cases[] = {
      {"GetVideoStreamLimits channel index 0",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->GetVideoStreamLimits(0, q, recorder_channel); },
       R"({"method":"get","video":{"name":["chn1_main","chn1_minor"],"table":["main_res","minor_res"]}})"},
      {"SetChannelVideoStreams channel index 3",
       [&](HVWCOMMHLIPC* o, msgq* q) { return o->SetChannelVideoStreams(&main, &minor, 3, 0, q, recorder_channel); },
       R"({"method":"set","video":{"chn4_main":{"frame_rate":"65561","bitrate":"2048","bitrate_type":"cbr",)"
       R"("resolution":"1920%2a1080","quality":"3","encode_type":"H265"},"chn4_minor":{"frame_rate":"65561",)"
       R"("bitrate":"256","bitrate_type":"cbr","resolution":"640%2a360","quality":"3","encode_type":"H265"}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.body, BodyOf(c.call));
  }
  // Shows that the target's channel was set aside: had either request been forwarded, channel 2
  // would have recorded it.
  EXPECT_EQ(0u, device.Channel(2)->RequestCount());
}

}  // namespace
