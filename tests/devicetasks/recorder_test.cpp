// A recorder's channel management through the context against the device
// stand-in: cameras added with encrypted passwords and the channel table read
// back page by page, channels deleted, the recorder's discovery asked until it
// has finished, the fish-eye capability and camera type behind channels, and
// the arguments refused before a task exists.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "support/wait_for.h"
#include "devicetasks/recorder_tasks.h"
#include "util/bounded_copy.h"
#include "util/rsa_util.h"

namespace {

using devtasks_test::kLocal;

constexpr int64_t kRecorder = 7;

class recorder_channels : public devtasks_test::DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    if (HasFatalFailure()) return;
    device.SetRequireLogin(false);
    AddDevice(kRecorder, kLocal, 1, DEVICE_TYPE_RECORDER);
  }

  // channels: the recorder's count; paged: it reads its table in pages.
  void Shape(int32_t channels, bool paged) {
    WithDevice(kRecorder, kLocal, [&](IPCDevice* d) {
      d->GetModuleSpec(-1)->max_channels = channels;
      d->GetModuleSpec(-1)->support_get_by_page[0] = paged ? 1 : 0;
      d->EnsureChannels();
    });
  }

  // A "chn_info" reply with a row per (id, capability, name); a row is named
  // chn_info_<instance>, by default its position from 1.
  struct Row {
    const char* id;
    const char* capability;
    const char* name;
    int instance = 0;
  };
  static std::string Table(const std::vector<Row>& rows) {
    std::string out = R"({"error_code":0,"chm":{"chn_info":[)";
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      const std::string instance = std::to_string(rows[i].instance != 0 ? rows[i].instance : static_cast<int>(i + 1));
      out += std::string(i > 0 ? "," : "") + R"({"chn_info_)" + instance + R"(":{"id":")" + rows[i].id +
             R"(","online":"1","mac":"00-11-22-33-44-0)" + n + R"(","capability":")" + rows[i].capability +
             R"(","name":")" + rows[i].name + R"(","manufacturers":"Halvern"}})";
    }
    return out + "]}}";
  }
  static std::string AddResult(const char* code, const char* channel) {
    return std::string(R"({"error_code":0,"chm":{"result":[{"result_1":{"error_code":")") + code + R"(","chn_id":")" +
           channel + R"(","ip":"192.168.1.3"}}]}})";
  }
  static std::string Capability(int fish_eye_position) {
    std::string text(40, '0');
    if (fish_eye_position > 0) text[fish_eye_position - 1] = '1';
    return text;
  }

  IPCChannel* ChannelOf(IPCDevice* d, int32_t id) { return d->GetChannelList()->FindById(id); }

  // The bodies naming text.
  std::vector<std::string> BodiesWith(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& b : Bodies())
      if (b.find(text) != std::string::npos) out.push_back(b);
    return out;
  }

  // The values of key in the rows of "device_list" of an add body, decoded.
  static std::vector<std::string> DeviceListValues(const std::string& body, const char* key) {
    std::vector<std::string> out;
    cJSON* root = cJSON_Parse(body.c_str());
    const cJSON* chm = cJSON_GetObjectItemCaseSensitive(root, "chm");
    const cJSON* add = cJSON_GetObjectItemCaseSensitive(chm, "chm_add_dev_list");
    const cJSON* rows = cJSON_GetObjectItemCaseSensitive(add, "device_list");
    const cJSON* row = nullptr;
    cJSON_ArrayForEach(row, rows) {
      const cJSON* v = cJSON_GetObjectItemCaseSensitive(row->child != nullptr ? row->child : row, key);
      out.push_back(cJSON_IsString(v) ? PercentDecoded(v->valuestring) : "<missing>");
    }
    cJSON_Delete(root);
    return out;
  }
  static std::string PercentDecoded(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
      if (in[i] == '%' && i + 2 < in.size()) {
        out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += in[i];
      }
    }
    return out;
  }

  const IPCDeviceKey key_{kRecorder, kLocal, -1};
};

TEST_F(recorder_channels, AnAddedCameraIsReadBackOverTwoPages) {
  Shape(64, true);
  WithDevice(kRecorder, kLocal, [](IPCDevice* d) {
    IPCChannel* stale = d->GetChannelList()->FindById(4);
    stale->SetEnabled(1);
    stale->SetCapabilityFlags("1111");
  });
  device.Channel(3)->SetValue("device_info", "basic_info", "device_type", "VOROZ.IPCAM");
  device.ScriptReply("chm", AddResult("0", "3"));
  device.ScriptReply("chm", Table({{"1", "0", "Gate"}, {"3", "0101", "Yard"}}));
  device.ScriptReply("chm", Table({{"33", "1", "Dock"}, {"40", "0", "Roof"}}));
  HvWChmDeviceEntry_s cameras[2] = {};
  str_copy_field(cameras[0].password, "Yard-pass1");
  str_copy_field(cameras[0].port, "80");
  str_copy_field(cameras[0].ip, "192.168.1.3");
  str_copy_field(cameras[1].ip, "192.168.1.4");  // no password: "null" travels

  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevChmAddDevice(id, 2, cameras, &key_, 0); });
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(2u, m.value);  // the 0-based added channel
  EXPECT_STREQ("192.168.1.3", m.payload);

  const std::vector<std::string> adds = BodiesWith("chm_add_dev_list");
  ASSERT_EQ(1u, adds.size());
  EXPECT_EQ(std::string::npos, adds[0].find("Yard-pass1"));  // never in the clear
  const std::vector<std::string> ciphertexts = DeviceListValues(adds[0], "ciphertext");
  ASSERT_EQ(2u, ciphertexts.size());
  unsigned char plain[kRsaBlockSize] = {};
  const int n = rsa_private_decrypt_b64(device_keys[1].c_str(), ciphertexts[0].c_str(),
                                        static_cast<int>(ciphertexts[0].size()), plain);
  ASSERT_EQ(11, n);  // the text and its terminator, under the second key
  EXPECT_STREQ("Yard-pass1", reinterpret_cast<const char*>(plain));
  EXPECT_EQ("null", ciphertexts[1]);

  const std::vector<std::string> pages = BodiesWith("get_chn_info_by_page");
  ASSERT_EQ(2u, pages.size());
  EXPECT_NE(std::string::npos, pages[0].find(R"("index":"1")")) << pages[0];
  EXPECT_NE(std::string::npos, pages[1].find(R"("index":"33")")) << pages[1];
  EXPECT_NE(std::string::npos, pages[1].find(R"("count":"32")")) << pages[1];
  EXPECT_TRUE(device.Channel(3)->WaitForBody("basic_info", std::chrono::milliseconds(0)));
  EXPECT_TRUE(BodiesWith("fish_eye").empty());  // channel 3 is no fish-eye camera

  WithDevice(kRecorder, kLocal, [&](IPCDevice* d) {
    IPCChannel* yard = ChannelOf(d, 2);
    EXPECT_EQ(1, yard->IsEnabled());
    EXPECT_STREQ("Yard", yard->GetAlias());
    EXPECT_STREQ("Halvern", yard->GetManufacturer());
    EXPECT_EQ(0x001122334402LL, yard->GetMac());
    EXPECT_STREQ("Yard-pass1", yard->GetPassword());  // kept for adding its camera later
    EXPECT_EQ(0, yard->GetDeviceType());              // a camera, from its basic information
    EXPECT_EQ(1, yard->HasCapabilityFlag(2));
    EXPECT_EQ(1, ChannelOf(d, 39)->IsEnabled());  // from the second page
    EXPECT_EQ(0, ChannelOf(d, 4)->IsEnabled());   // cleared before the first page
    EXPECT_EQ(0, ChannelOf(d, 4)->HasCapabilityFlag(1));
    EXPECT_STREQ("", ChannelOf(d, 0)->GetPassword());
    // Display names are rebuilt after the last page, for every channel.
    EXPECT_NE(std::string::npos, std::string(ChannelOf(d, 39)->GetDisplayName()).find("40"));
    EXPECT_NE(std::string::npos, std::string(ChannelOf(d, 63)->GetDisplayName()).find("64"));
  });
}

TEST_F(recorder_channels, RefreshOnlyReadsTheWholeTableAndAddsNothing) {
  Shape(8, false);
  device.ScriptReply("chm", Table({{"1", "0", "Gate"}, {"2", "0", "Hall"}}));
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevChmAddDevice(id, 0, nullptr, &key_, 1); });
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(static_cast<uint32_t>(-2), m.value);
  EXPECT_TRUE(BodiesWith("chm_add_dev_list").empty());
  EXPECT_TRUE(BodiesWith("get_chn_info_by_page").empty());
  EXPECT_EQ(1u, BodiesWith("chn_info").size());
  WithDevice(kRecorder, kLocal, [&](IPCDevice* d) { EXPECT_STREQ("Hall", ChannelOf(d, 1)->GetAlias()); });
}

TEST_F(recorder_channels, ATableRowOutsideTheRecorderFailsTheRead) {
  Shape(8, false);
  // A row without a positive id is numbered by its name: each is out of range.
  const struct {
    const char* id;
    int instance;
  } cases[] = {{"0", 9}, {"9", 2}, {"-1", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    device.ScriptReply("chm", Table({{"1", "0", "Gate"}, {c.id, "0", "Stray", c.instance}, {"3", "0", "Late"}}));
    const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevChmAddDevice(id, 0, nullptr, &key_, 1); });
    EXPECT_EQ(HV_RESULT_FAILED, m.code);
    WithDevice(kRecorder, kLocal, [&](IPCDevice* d) {
      EXPECT_EQ(1, ChannelOf(d, 0)->IsEnabled());  // written before the faulty row
      EXPECT_EQ(0, ChannelOf(d, 2)->IsEnabled());  // never reached
    });
  }
}

TEST_F(recorder_channels, TheRecordersRefusalCarriesItsCode) {
  Shape(8, false);
  device.ScriptReply("chm", AddResult("-3", "0"));
  HvWChmDeviceEntry_s camera{};
  str_copy_field(camera.ip, "192.168.1.9");
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevChmAddDevice(id, 1, &camera, &key_, 0); });
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);
  EXPECT_EQ(-3, m.extra);
  EXPECT_TRUE(BodiesWith("chn_info").empty());  // nothing read after a refusal
}

TEST_F(recorder_channels, DeletingChannelsZeroAndTwoDisablesExactlyThose) {
  Shape(4, false);
  WithDevice(kRecorder, kLocal, [](IPCDevice* d) {
    for (int32_t i = 0; i < 4; ++i) {
      d->GetChannelList()->FindById(i)->SetEnabled(1);
      d->GetChannelList()->FindById(i)->SetCapabilityFlags("1");
    }
  });
  const int32_t ids[] = {0, 2};
  // A refused delete changes nothing.
  device.ScriptError("chm", -40101);
  HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevChmDeleteDevice(id, 2, ids, &key_); });
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);
  WithDevice(kRecorder, kLocal, [&](IPCDevice* d) { EXPECT_EQ(1, ChannelOf(d, 0)->IsEnabled()); });

  std::vector<std::string> bodies;
  m = PostAndWait([&](int32_t* id) { return ctx.DevChmDeleteDevice(id, 2, ids, &key_); }, &bodies);
  ASSERT_EQ(0, m.code) << TextOf(m);
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find(R"("ids":["1","3"])")) << bodies[0];
  WithDevice(kRecorder, kLocal, [&](IPCDevice* d) {
    const int32_t enabled[] = {0, 1, 0, 1};
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(enabled[i], ChannelOf(d, i)->IsEnabled()) << i;
      EXPECT_EQ(enabled[i], ChannelOf(d, i)->HasCapabilityFlag(1)) << i;
    }
  });
}

TEST_F(recorder_channels, DiscoveryAsksUntilTheRecorderHasFinished) {
  WithDevice(kRecorder, kLocal, [](IPCDevice* d) {
    auto* old = new HvWChmAddedDevice_s();
    old->id = 99;
    d->GetChmAddedList()->add(0, old);
  });
  device.ScriptReply("chm", R"({"error_code":0})");
  for (int i = 0; i < 3; ++i) device.ScriptReply("chm", R"({"error_code":0,"chm":{"discover_finished":"0"}})");
  device.ScriptReply(
      "chm", R"({"error_code":0,"chm":{"discover_finished":"1","bandwidth":"80",)"
             R"("added_list":[{"added_list_1":{"id":"2","ip":"192.168.1.20","mac":"00-11-22-33-44-20"}},)"
             R"({"added_list_2":{"id":"5","ip":"192.168.1.50","mac":"00-11-22-33-44-50"}}],)"
             R"("probe_list":[{"probe_list_1":{"new_device":"1","ip":"192.168.1.9","mac":"00-11-22-33-44-09"}}]}})");
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.DevChmDiscoverDevice(id, &key_); });
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(1u, BodiesWith("chm_device_discovery").size());
  EXPECT_EQ(4u, BodiesWith("chm_auto_refresh").size());
  WithDevice(kRecorder, kLocal, [](IPCDevice* d) {
    HvArrayList<HvWChmAddedDevice_s>* added = d->GetChmAddedList();
    ASSERT_EQ(2, added->count());
    EXPECT_EQ(2, added->get(0)->id);
    EXPECT_EQ(5, added->get(1)->id);
    EXPECT_STREQ("00-11-22-33-44-50", added->get(1)->mac_text);
    HvArrayList<HvWChmProbeDevice_s>* found = d->GetChmProbeList();
    ASSERT_EQ(1, found->count());
    EXPECT_STREQ("192.168.1.9", found->get(0)->ip);
  });
}

TEST_F(recorder_channels, FishEyeAndTypeOfTheMarkedChannels) {
  Shape(4, false);
  WithDevice(kRecorder, kLocal, [&](IPCDevice* d) {
    ChannelOf(d, 1)->SetCapabilityFlags(Capability(kChmFishEyeBit).c_str());
    ChannelOf(d, 3)->SetDeviceType(-7);
  });
  device.Channel(2)->ScriptReply(
      "fish_eye", R"({"error_code":0,"fish_eye":{"capability":{"set_mode":["top"],"top_display_mode":["360D"],)"
                  R"("invalid_pixel":"100","osd_in_video":"1","video_type":"circle"}}})");
  device.Channel(2)->SetValue("device_info", "basic_info", "device_type", "VOROZ.IPCAM");
  const IPCDeviceKey all{kRecorder, kLocal, -1};
  HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.GetNVRChannelConnectInfo(id, &all); });
  ASSERT_EQ(0, m.code) << TextOf(m);
  WithDevice(kRecorder, kLocal, [&](IPCDevice* d) {
    EXPECT_EQ(1, ChannelOf(d, 1)->GetFishEyeCapability()->set_mode0);
    EXPECT_EQ(0, ChannelOf(d, 1)->GetDeviceType());
    EXPECT_EQ(-7, ChannelOf(d, 3)->GetDeviceType());  // not marked: not asked
  });

  // Without a marked channel nothing is sent and the task succeeds.
  WithDevice(kRecorder, kLocal, [&](IPCDevice* d) { ChannelOf(d, 1)->ClearCapabilityFlags(); });
  device.Channel(2)->ClearRequests();
  m = PostAndWait([&](int32_t* id) { return ctx.GetNVRChannelConnectInfo(id, &all); });
  EXPECT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(0u, device.RequestCount());
  EXPECT_EQ(0u, device.Channel(2)->RequestCount());
}

TEST_F(recorder_channels, ArgumentsThatDoNotFitAreRefusedBeforeATask) {
  std::vector<int32_t> ids(kChmDeleteIdsMax + 1, 0);
  HvWChmDeviceEntry_s camera{};
  const IPCDeviceKey unknown{kRecorder + 1, kLocal, -1};
  char long_password[80];
  memset(long_password, 'p', sizeof long_password - 1);
  long_password[sizeof long_password - 1] = '\0';
  const struct {
    const char* what;
    int expected;
    std::function<int(int32_t*)> call;
  } cases[] = {
      {"306 ids", HV_RESULT_FAILED, [&](int32_t* id) { return ctx.DevChmDeleteDevice(id, 306, ids.data(), &key_); }},
      {"no ids", HV_RESULT_FAILED, [&](int32_t* id) { return ctx.DevChmDeleteDevice(id, 0, ids.data(), &key_); }},
      {"add without camera", HV_RESULT_FAILED,
       [&](int32_t* id) { return ctx.DevChmAddDevice(id, 0, &camera, &key_, 0); }},
      {"long password", HV_RESULT_FAILED, [&](int32_t* id) { return ctx.AddChannelDev(id, &key_, 0, long_password); }},
      {"unknown add", HV_RESULT_NO_DEVICE,
       [&](int32_t* id) { return ctx.DevChmAddDevice(id, 1, &camera, &unknown, 0); }},
      {"unknown delete", HV_RESULT_NO_DEVICE,
       [&](int32_t* id) { return ctx.DevChmDeleteDevice(id, 2, ids.data(), &unknown); }},
      {"unknown discovery", HV_RESULT_NO_DEVICE, [&](int32_t* id) { return ctx.DevChmDiscoverDevice(id, &unknown); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t id = -77;
    EXPECT_EQ(c.expected, c.call(&id));
    EXPECT_EQ(-77, id);  // no task was made
  }
  // The device-list lock is free again.
  int32_t error = 1;
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.PeekChmDeviceLists(&error, &unknown, 1));
  EXPECT_EQ(0u, device.RequestCount());
}

// ---------------------------------------------------------------- a channel's camera into the cloud list

// The recorder above with a loopback HTTPS cloud that answers the add by QR
// code: the code's status, then the bind (refused with bind_code_ when set, or
// held until Release() while hold_bind_); the camera's requests it relays to
// the camera behind channel 2, as the cloud relays to a bound device. Every
// request it got is kept.
class recorder_channels_Cloud : public recorder_channels {
 protected:
  void PrepareDataFolder() override {
    ASSERT_EQ(0, devtasks_test::StartLoopbackCloud(&cloud_, [this](const std::string& r) { return Answer(r); }));
    std::ofstream(data.Sub("deployment.ini")) << "device.password_key1 = devices/password_key1.pem\n"
                                                 "device.password_key2 = devices/password_key2.pem\n"
                                                 "server.cloud.host = 127.0.0.1\nserver.cloud.port = "
                                              << cloud_.port() << "\nserver.cloud2.host = 127.0.0.1\n";
  }
  void TearDown() override {
    Release();
    recorder_channels::TearDown();
    cloud_.Stop();
  }

  std::string Answer(const std::string& request) {
    std::unique_lock<std::mutex> lock(mu_);
    requests_.push_back(request);
    const std::string relayed = Relayed(request);
    if (!relayed.empty()) {
      lock.unlock();
      cJSON* reply = cJSON_CreateObject();
      cJSON_AddNumberToObject(reply, "errorCode", 0);
      cJSON_AddStringToObject(reply, "result", device.Channel(2)->Answer("POST", "", relayed, true).c_str());
      char* text = cJSON_PrintUnformatted(reply);
      const std::string body = text != nullptr ? text : "";
      cJSON_free(text);
      cJSON_Delete(reply);
      return devtasks_test::ClosingJson(body);
    }
    if (request.find("getDeviceStatusByQRCode") != std::string::npos) {
      return devtasks_test::ClosingJson(
          R"({"errorCode":0,"result":{"online":1,"bindStatus":0,"appServerUrl":"","isSameRegion":1}})");
    }
    if (request.find("bindDeviceByQRCode") == std::string::npos)
      return devtasks_test::ClosingJson(R"({"errorCode":0,"result":{}})");
    ++binds_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !hold_bind_; });
    if (bind_code_ != 0) {
      return devtasks_test::ClosingJson(R"({"errorCode":)" + std::to_string(bind_code_) + R"(,"result":{}})");
    }
    return devtasks_test::ClosingJson(R"({"errorCode":0,"result":{"deviceId":"cloud-channel-camera","state":0}})");
  }
  // The device request a relay request carries ("" for any other request).
  static std::string Relayed(const std::string& request) {
    const size_t at = request.find("\r\n\r\n");
    cJSON* body = at != std::string::npos ? cJSON_Parse(request.c_str() + at + 4) : nullptr;
    const cJSON* param = cJSON_GetObjectItemCaseSensitive(body, "param");
    char* text = cJSON_IsObject(param) ? cJSON_PrintUnformatted(param) : nullptr;
    const std::string out = text != nullptr ? text : "";
    cJSON_free(text);
    cJSON_Delete(body);
    return out;
  }
  void Hold() {
    std::lock_guard<std::mutex> lock(mu_);
    hold_bind_ = true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mu_);
    hold_bind_ = false;
    changed_.notify_all();
  }
  bool WaitForBinds(int n) {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return binds_ >= n; });
  }
  // The cloud requests naming method.
  std::vector<std::string> CloudRequests(const char* method) {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    for (const std::string& r : requests_)
      if (r.find(method) != std::string::npos) out.push_back(r);
    return out;
  }
  // The id of the cloud-list device with the QR code, -2 when none is listed.
  int64_t CloudListed(const char* qr_code) {
    IPCDeviceListContext* list = ctx.GetDeviceListContext();
    list->Lock();
    IPCDevice* d = list->FindDeviceByKey(nullptr, 0, 2, qr_code);
    const int64_t id = d != nullptr ? d->GetDeviceId() : -2;
    list->Unlock();
    return id;
  }

  standin::LoopbackServer cloud_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::string> requests_;
  int binds_ = 0;
  int bind_code_ = 0;
  bool hold_bind_ = false;
};

TEST_F(recorder_channels_Cloud, AChannelsCameraJoinsTheCloudListByItsCode) {
  Shape(4, false);
  WithDevice(kRecorder, kLocal, [&](IPCDevice* d) { ChannelOf(d, 1)->SetPassword("Yard-pass1"); });
  const struct {
    const char* name;
    const char* given;  // the password handed to the request
    const char* sent;   // the one the bind carries
    const char* code;   // the camera's code
    const char* mac;
  } cases[] = {
      {"given password", "Cam-pass7", "Cam-pass7", "HV10000000000000001AB", "00-11-22-33-44-A1"},
      {"stored password", "", "Yard-pass1", "HV10000000000000002AB", "00-11-22-33-44-A2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.Channel(2)->SetAccount("admin", c.sent);
    device.Channel(2)->SetValue("device_info", "basic_info", "mac", c.mac);
    device.Channel(2)->SetValue("device_info", "basic_info", "barcode", c.code);
    device.Channel(2)->SetValue("device_info", "basic_info", "device_type", "VOROZ.IPCAM");
    const size_t binds_before = CloudRequests("bindDeviceByQRCode").size();
    const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.AddChannelDev(id, &key_, 1, c.given); });
    ASSERT_EQ(0, m.code) << TextOf(m);
    EXPECT_EQ(Text(537), TextOf(m));
    EXPECT_TRUE(device.Channel(2)->WaitForBody("basic_info", std::chrono::milliseconds(0)));
    const std::vector<std::string> binds = CloudRequests("bindDeviceByQRCode");
    ASSERT_EQ(binds_before + 1, binds.size());
    const std::string& bind = binds.back();
    EXPECT_NE(std::string::npos, bind.find(c.code)) << bind;
    EXPECT_NE(std::string::npos, bind.find(R"("localUserName":"admin")")) << bind;
    EXPECT_NE(std::string::npos, bind.find(std::string(R"("localPassword":")") + c.sent + "\"")) << bind;
    // Listed in the cloud list and connected there through the cloud.
    const int64_t listed = CloudListed(c.code);
    ASSERT_NE(-2, listed);
    EXPECT_EQ(1, ListState(listed, 0));
    EXPECT_TRUE(device.Channel(2)->WaitForBody("\"login\"", std::chrono::milliseconds(0)));
    device.Channel(2)->ClearRequests();
    WithDevice(kRecorder, kLocal, [&](IPCDevice* d) { EXPECT_EQ(0, ChannelOf(d, 1)->GetDeviceType()); });
  }
  EXPECT_EQ(2u, CloudRequests("getDeviceStatusByQRCode").size());
}

TEST_F(recorder_channels_Cloud, ARefusedBindEndsTheTaskAndIsNotTriedAgain) {
  Shape(4, false);
  bind_code_ = -20001;
  device.Channel(2)->SetValue("device_info", "basic_info", "barcode", "HV10000000000000003AB");
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.AddChannelDev(id, &key_, 1, "Cam-pass7"); });
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);
  EXPECT_EQ(-20001, m.extra);
  EXPECT_NE(Text(537), TextOf(m));
  EXPECT_EQ(1u, CloudRequests("bindDeviceByQRCode").size());  // no bind retry
  EXPECT_EQ(-2, CloudListed("HV10000000000000003AB"));
}

TEST_F(recorder_channels_Cloud, ACameraThatTellsNoCodeIsNotAdded) {
  Shape(4, false);
  device.Channel(2)->SetValue("device_info", "basic_info", "device_type", "VOROZ.IPCAM");
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.AddChannelDev(id, &key_, 1, "Cam-pass7"); });
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  EXPECT_TRUE(CloudRequests("QRCode").empty());
}

// The add by code waits on the cloud and the camera: while it runs, the task
// reports no time-out after its usual 15 s, only once the add's own bound is past.
TEST_F(recorder_channels_Cloud, TheAddByCodeMayTakeLongerThanTheTasksUsualTimeOut) {
  Shape(4, false);
  devtasks_test::MovableWallClock clock;
  plat::ScopedClockSource use(&clock);
  const IPCDeviceKey all{kRecorder, kLocal, -1};
  const struct {
    const char* code;
    int64_t advance_s;
    int32_t result;
  } cases[] = {
      {"HV10000000000000004AB", 20, 0},
      {"HV10000000000000005AB", IPCAppAddChannelDevTask::kAddByCodeTimeoutS + 2, HV_RESULT_TIMEOUT},
  };
  int binds = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.advance_s);
    device.Channel(2)->SetValue("device_info", "basic_info", "barcode", c.code);
    Hold();
    int32_t task = 0;
    ASSERT_EQ(0, ctx.AddChannelDev(&task, &key_, 1, "Cam-pass7"));
    ASSERT_TRUE(WaitForBinds(++binds));
    clock.AdvanceS(c.advance_s);
    // A task that ends at once proves the executor has stepped the add's task
    // since the clock moved.
    int32_t probe = 0;
    ASSERT_EQ(0, ctx.GetNVRChannelConnectInfo(&probe, &all));
    ASSERT_EQ(0, Result(probe).code);
    Release();
    const HVMESSAGE m = Result(task);
    EXPECT_EQ(c.result, m.code) << TextOf(m);
  }
  // The add that outlived its task: a handler task posted now runs after it
  // (the handler runs one task at a time), so once that one has answered, the
  // add's result ("Add device successfully.") has been posted. It is taken off
  // internal-appout, not left there unread.
  int32_t after = 0;
  ASSERT_EQ(0, ctx.OnboardStopScan(&after));
  Result(after);
  msgq* internal = ctx.GetAppOutQueue(1);
  uint32_t add_result = 0;
  for (int32_t i = 0; add_result == 0; ++i) {
    HVMESSAGE r{};
    if (msgq_fetch_at(&r, i, 0, internal) != 0) break;
    if (TextOf(r) == Text(180)) add_result = r.id;
  }
  if (add_result != 0) {
    EXPECT_TRUE(testsupport::WaitFor([&] { return msgq_fetch_by_id(add_result, nullptr, 0, internal) != 0; }));
  }
}

// ---------------------------------------------------------------- the recorder freed while a task runs

using recorder_channels_Removal = recorder_channels;

// The discovery keeps the recorder's key: once removal and purge, or a project
// merge, have freed the record, the task ends (-13) without touching it.
TEST_F(recorder_channels_Removal, ADiscoveryWhoseRecorderIsFreedEndsWithoutTouchingTheRecord) {
  constexpr int64_t kProject = 4242;
  const struct {
    const char* name;
    std::function<void()> free_recorder;
  } cases[] = {
      {"removal and purge",
       [&] {
         int32_t removal = 0;
         ASSERT_EQ(0, ctx.RemoveDevice(&removal, &key_));
         ASSERT_EQ(0, Result(removal).code);
         ctx.GetDeviceListContext()->PurgeRemovedDevices();
       }},
      {"project merge",
       [&] {
         IPCDeviceListContext* list = ctx.GetDeviceListContext();
         list->Lock();
         const int32_t removed = list->RemoveSiteDevices(kProject);
         list->Unlock();
         ASSERT_EQ(1, removed);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IPCDeviceListContext* list = ctx.GetDeviceListContext();
    list->Lock();
    const bool listed = list->FindDeviceById(nullptr, key_, 0) != nullptr;
    list->Unlock();
    if (!listed) AddDevice(kRecorder, kLocal, 1, DEVICE_TYPE_RECORDER);
    WithDevice(kRecorder, kLocal, [&](IPCDevice* d) { d->SetVmsSiteId(kProject); });
    device.ClearRequests();
    // The recorder never finishes: the task asks again and again.
    int32_t task = 0;
    ASSERT_EQ(0, ctx.DevChmDiscoverDevice(&task, &key_));
    ASSERT_TRUE(device.WaitForBody("chm_auto_refresh", std::chrono::seconds(20)));
    c.free_recorder();
    list->Lock();
    EXPECT_EQ(0, list->GetDeviceList()->count());  // the record is gone
    list->Unlock();
    const HVMESSAGE m = Result(task);
    EXPECT_EQ(HV_RESULT_CANCELLED, m.code) << TextOf(m);
  }
}

}  // namespace
