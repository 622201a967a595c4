// Device information read into the record through the context's request
// methods, against the device stand-in (and a loopback cloud for the client
// addresses): connected clients page by page with their places, a wireless
// bridge's state in rounds, the capabilities for sharing, a recorder channel's
// audio words.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicetasks/cpe_info_task.h"
#include "loopback/loopback_server.h"

namespace {

using devtasks_test::kLocal;

// The camera of the open rig, and a loopback HTTPS cloud that places every
// address it is asked about at "place of <address>".
class device_info_Clients : public devtasks_test::OpenCameraRig {
 protected:
  void PrepareDataFolder() override {
    const auto answer = [this](const std::string& request) {
      std::lock_guard<std::mutex> lock(mu_);
      if (request.find("\"ipList\"") != std::string::npos) cloud_requests_.push_back(request);
      const std::string body = request.substr(request.find("\r\n\r\n") + 4);
      std::string rows;
      const std::regex ip("\"([0-9a-f.:]+)\"");
      const size_t list = body.find("\"ipList\"");
      if (list != std::string::npos) {
        const std::string ips = body.substr(list, body.find(']', list) - list);
        for (std::sregex_iterator it(ips.begin(), ips.end(), ip), end; it != end; ++it) {
          if (!rows.empty()) rows += ",";
          rows += R"({"ip":")" + (*it)[1].str() + R"(","location":"place of )" + (*it)[1].str() + "\"}";
        }
      }
      return devtasks_test::ClosingJson(R"({"errorCode":0,"result":{"ipInfoList":[)" + rows + "]}}");
    };
    ASSERT_EQ(0, devtasks_test::StartLoopbackCloud(&cloud_, answer));
    std::ofstream(data.Sub("deployment.ini")) << "device.password_key1 = devices/password_key1.pem\n"
                                                 "device.password_key2 = devices/password_key2.pem\n"
                                                 "server.cloud.host = 127.0.0.1\nserver.cloud.port = "
                                              << cloud_.port() << "\n";
  }
  void TearDown() override {
    OpenCameraRig::TearDown();
    cloud_.Stop();
  }
  // The device's reply to one page: clients first..first+n-1; every fifth
  // client has an IPv6 address.
  static std::string Page(int first, int n) {
    std::string rows;
    for (int i = first; i < first + n; ++i) {
      if (!rows.empty()) rows += ",";
      rows += "{\"client_" + std::to_string(i - first + 1) + "\":{\"connect_type\":\"" + std::to_string(i % 4) +
              "\",\"ip\":\"" + IpOf(i) + "\",\"model\":\"model " + std::to_string(i) + "\"}}";
    }
    return R"({"error_code":0,"client_info":{"client":[)" + rows + "]}}";
  }
  static std::string IpOf(int i) {
    return i % 5 == 4 ? "fe80::" + std::to_string(i) : "198.51.100." + std::to_string(i + 1);
  }
  // The address look-ups the cloud was sent.
  std::vector<std::string> CloudRequests() {
    std::lock_guard<std::mutex> lock(mu_);
    return cloud_requests_;
  }

  standin::LoopbackServer cloud_;
  std::mutex mu_;
  std::vector<std::string> cloud_requests_;
};

TEST_F(device_info_Clients, FortyFiveClientsComeInPagesOfTwentyWithTheirPlaces) {
  device.ScriptReply("client_info", Page(0, 20));
  device.ScriptReply("client_info", Page(20, 20));
  device.ScriptReply("client_info", Page(40, 5));
  WithDevice(1, kLocal, [](IPCDevice* d) {
    ClientConnection stale{};
    d->GetClientConnectionInfoList()->addCopy(stale);  // an earlier read's entry goes
  });
  std::vector<std::string> bodies;
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DeviceGetClienConnectiontInfo(id, &key_); }, &bodies);
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(Text(406), TextOf(m));

  std::vector<std::string> pages;
  for (const std::string& b : bodies)
    if (b.find("get_client") != std::string::npos) pages.push_back(b);
  ASSERT_EQ(3u, pages.size());
  EXPECT_NE(std::string::npos, pages[1].find("\"start_index\":\"20\"")) << pages[1];
  EXPECT_NE(std::string::npos, pages[2].find("\"start_index\":\"40\"")) << pages[2];

  const std::vector<std::string> looked_up = CloudRequests();
  ASSERT_EQ(3u, looked_up.size());
  for (const std::string& r : looked_up) EXPECT_EQ(std::string::npos, r.find("fe80")) << r;
  EXPECT_NE(std::string::npos, looked_up[2].find("198.51.100.44"));

  WithDevice(1, kLocal, [](IPCDevice* d) {
    HvArrayList<ClientConnection>* list = d->GetClientConnectionInfoList();
    ASSERT_EQ(45, list->count());
    for (int i = 0; i < 45; ++i) {
      const ClientConnection* c = list->get(i);
      SCOPED_TRACE(i);
      EXPECT_EQ(IpOf(i), c->ip);
      EXPECT_EQ(i % 4, c->connect_type);
      EXPECT_EQ("model " + std::to_string(i), c->model);
      EXPECT_EQ(i % 5 == 4 ? std::string() : "place of " + IpOf(i), c->location);
    }
  });
}

TEST_F(device_info_Clients, AFailedPageKeepsWhatWasReadBefore) {
  device.ScriptReply("client_info", Page(0, 20));
  device.ScriptError("client_info", -40101);
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DeviceGetClienConnectiontInfo(id, &key_); });
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);  // reported with the device's own text
  EXPECT_NE(Text(406), TextOf(m));
  WithDevice(1, kLocal, [](IPCDevice* d) {
    ASSERT_EQ(20, d->GetClientConnectionInfoList()->count());
    EXPECT_STREQ("place of 198.51.100.19", d->GetClientConnectionInfoList()->get(18)->location);
  });
  const IPCDeviceKey unknown{99, kLocal, -1};
  int32_t none = -77;
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DeviceGetClienConnectiontInfo(&none, &unknown));
  EXPECT_EQ(-77, none);
}

using device_info_Reads = devtasks_test::OpenCameraRig;

// The bridge's peer carries the wireless side and the LAN, the bridge itself
// its WAN and "sys"; each round is marked until the time-out ends the task.
TEST_F(device_info_Reads, ABridgeIsReadInRoundsUntilTheTimeOut) {
  // The task looks at its clock again a second after each look: a test clock
  // that moves wakes it at once.
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource use(&clock);
  AddDevice(2, IPCAPPDEVGETCPEINFOTASK::kCpeListKind, 1);
  standin::DeviceStandin* peer = device.BridgePeer();
  peer->SetValue("wireless", "wlan_wds_5g", "ssid", "uplink-5g");
  peer->SetValue("wireless", "wlan_wds_5g_status", "signal", "-41");
  peer->SetValue("network", "lan", "ip_mode", "dynamic");
  device.SetValue("system", "sys", "dev_alias", "roof bridge");
  const IPCDeviceKey bridge{2, IPCAPPDEVGETCPEINFOTASK::kCpeListKind, -1};
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevGetCpeInfo(&task, &bridge));
  int rounds = 0;
  HVMESSAGE last{};
  last.code = -999;
  for (int look = 0; look < 600; ++look) {
    HVMESSAGE m{};
    // A second of the task's clock passes at each look that finds nothing:
    // rounds are five seconds apart, the task ends 15 s after its start.
    if (IPCUtils::WaitForResult(static_cast<uint32_t>(task), 50, &m, ctx.GetAppOutQueue(0)) != 0) {
      clock.AdvanceMs(1000);
      continue;
    }
    if (m.code != 0) {
      last = m;
      break;
    }
    ++rounds;
  }
  EXPECT_EQ(HV_RESULT_TIMEOUT, last.code);
  EXPECT_EQ(Text(540), TextOf(last));
  EXPECT_GE(rounds, 2);
  EXPECT_LE(rounds, 3);
  WithDevice(2, IPCAPPDEVGETCPEINFOTASK::kCpeListKind, [](IPCDevice* d) {
    EXPECT_STREQ("uplink-5g", d->GetCpeInfo()->wds_link.ssid);
    EXPECT_EQ(-41, d->GetCpeInfo()->wds_status.signal);
    EXPECT_EQ(1, d->GetCpeInfo()->lan.ip_mode);
    EXPECT_STREQ("roof bridge", d->GetCpeInfo()->sys.dev_alias);
  });
}

TEST_F(device_info_Reads, ADeviceOutsideTheBridgesListEndsTheCpeTaskAtOnce) {
  std::vector<std::string> bodies;
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevGetCpeInfo(id, &key_); }, &bodies);
  EXPECT_EQ(HV_RESULT_CANCELLED, m.code);
  EXPECT_TRUE(bodies.empty());
}

TEST_F(device_info_Reads, ShareCapabilityAsksOnlyForWhatTheChannelHas) {
  // Nothing to ask for: the task ends on its first reply step, to appout.
  int32_t task = 0;
  device.ClearRequests();
  WithDevice(1, kLocal, [&](IPCDevice* d) { ASSERT_EQ(0, ctx.DevGetShareCapability(&task, d, kLocal, -1, 0)); });
  HVMESSAGE m = Result(task);
  EXPECT_EQ(0, m.code) << TextOf(m);
  EXPECT_TRUE(Bodies().empty());

  // Speaker and microphone: the audio capability is asked for and stored; the
  // result goes to internal-appout only.
  device.SetValue("audio_capability", "device_speaker", "volume", "1");
  device.SetValue("audio_capability", "device_microphone", "volume", "1");
  WithDevice(1, kLocal, [&](IPCDevice* d) {
    d->GetDeviceModuleSpec()->audio = MS_AUDIO_SPEAKER | MS_AUDIO_MICROPHONE;
    ASSERT_EQ(0, ctx.DevGetShareCapability(&task, d, kLocal, -1, 1));
  });
  m = Result(task, 1);
  EXPECT_EQ(0, m.code) << TextOf(m);
  HVMESSAGE none{};
  EXPECT_NE(0, IPCUtils::WaitForResult(static_cast<uint32_t>(task), 0, &none, ctx.GetAppOutQueue(0)));
  EXPECT_TRUE(AnyBodyHas("device_microphone")) << Bodies().back();
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetCapabilityPresence()->audio);
    EXPECT_EQ(1, d->GetAudioCapability()->device_flag1);
    EXPECT_EQ(1, d->GetAudioCapability()->device_flag2);
  });
}

TEST_F(device_info_Reads, ARecorderChannelsAudioWordsAreRead) {
  constexpr int64_t kRecorder = 5;
  AddDevice(kRecorder, kLocal, 1, DEVICE_TYPE_RECORDER);
  WithDevice(kRecorder, kLocal, [](IPCDevice* d) {
    auto* c = new IPCChannel();
    c->SetChannelId(1);
    d->GetChannelList()->add(c);
  });
  device.SetValue("audio_capability", "chn2_device_microphone", "mute", "1");
  device.SetValue("audio_capability", "chn2_device_microphone", "aec", "1");
  device.SetValue("audio_capability", "chn2_device_speaker", "volume", "1");
  const IPCDeviceKey recorder{kRecorder, kLocal, -1};
  std::vector<std::string> bodies;
  HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DeviceGetAudioInfo(id, &recorder, 1); }, &bodies);
  ASSERT_EQ(0, m.code) << TextOf(m);
  ASSERT_EQ(2u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("chn2_device_microphone")) << bodies[0];
  EXPECT_NE(std::string::npos, bodies[1].find("chn2_device_speaker")) << bodies[1];
  WithDevice(kRecorder, kLocal, [](IPCDevice* d) {
    IPCChannel* c = d->GetChannelList()->FindById(1);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(1, c->GetMicrophoneInfo()->words[2]);  // mute
    EXPECT_EQ(1, c->GetMicrophoneInfo()->words[6]);  // echo cancelling
    EXPECT_EQ(1, c->GetSpeakerInfo()->words[1]);     // volume
  });

  // A camera has no recorder channels: success at once, nothing sent.
  m = PostAndWait([&](int32_t* id) { return ctx.DeviceGetAudioInfo(id, &key_, 0); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_TRUE(bodies.empty());
  int32_t none = -77;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceGetAudioInfo(&none, &recorder, -1));
  EXPECT_EQ(-77, none);
}

}  // namespace
