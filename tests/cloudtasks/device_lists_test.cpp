#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "cloudtasks_fixture.h"
#include "devicemodel/group_tree.h"
#include "stores/sql_context.h"
#include "util/idgen.h"

namespace cloudtasks_test {
namespace device_lists_test {

constexpr char kUser[] = "owner@example.test";
constexpr char kQr[] = "HV1ABCDEFGHIJKLMNOPQRST";
constexpr char kListSettings[] = "server.cloud2.host = 127.0.0.1\n";

// A context whose device connect answers at once with a scripted result, as the
// device tasks will (-1: nothing started).
class ScriptedConnect : public IPCAppContext {
 public:
  int ConnectDevice(int32_t* request_id, IPCDevice*, int32_t, int32_t, int32_t) override {
    ++connects;
    *request_id = 0;
    if (result == -1) return 0;  // reports success but starts nothing
    *request_id = static_cast<int32_t>(idgen_next(idgen_tasks()));
    HVMESSAGE m{};
    m.id = static_cast<uint32_t>(*request_id);
    m.code = result;
    m.extra = error;
    return msgq_post(&m, GetAppOutQueue(1));
  }
  int result = 0;
  int32_t error = 0;
  std::atomic<int> connects{0};
};

IPCDevice* NewDevice(int64_t id, int32_t kind, int32_t type) {
  auto* d = new IPCDevice();
  d->SetDeviceId(id);
  d->SetListState(1, kind);
  d->SetType(type);
  d->SetQRCode(kQr);
  d->SetUsername("admin");
  // Cloud device ids are 40 characters.
  const std::string cloud_id = "cloud-" + std::to_string(id);
  d->SetCloudDeviceId((cloud_id + std::string(40 - cloud_id.size(), 'x')).c_str());
  return d;
}

// A reply that ends its connection (the stand-in serves one request per connection).
std::string Closing(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

class device_lists : public Rig {
 protected:
  void AddToList(IPCAppContext* ctx, IPCDevice* d) {
    IPCDeviceListContext* list = ctx->GetDeviceListContext();
    list->Lock();
    list->GetDeviceList()->add(list->GetDeviceList()->count(), d);
    list->Unlock();
  }
  // A signed-in context whose cloud answers by the handler.
  void SignIn(const std::function<std::string(const std::string&)>& answer) {
    cloud_.SetHandler([answer](const std::string& request) {
      if (request.find("\"username\"") != std::string::npos) {
        return Closing(R"({"errorCode":0,"result":{"token":"tok-1"}})");
      }
      return answer(request);
    });
    StartContext({}, kListSettings);
    int32_t error = 0;
    ASSERT_EQ(ctx_.HandleLogin(kUser, "pw-12345678", 0, 0, &error, nullptr, nullptr), 0);
  }
  static size_t Count(const std::vector<std::string>& requests, const char* word) {
    size_t n = 0;
    for (const auto& r : requests) n += r.find(word) != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST_F(device_lists, ConnectDeviceAndWaitNeverWaitsForAConnectThatStartedNothing) {
  StartContext({}, kListSettings);
  IPCDevice device;
  device.SetDeviceId(7);
  int32_t error = 5;
  char text[512] = {};
  // The base connect logs in a device that is in no list: it fails, and the
  // wait ends instead of hanging.
  EXPECT_NE(ctx_.ConnectDeviceAndWait(&error, &device, 1, text, 0, 0), 0);
  EXPECT_NE(std::string(text), Text(286));

  ScriptedConnect own;
  testsupport::TempDir data;
  standin::LoopbackServer cloud;
  StartOwnContext(&own, &data, &cloud, {}, kListSettings);
  struct Case {
    int result;
    int32_t error;
    int expect;
    int text;
  } cases[] = {{-1, 0, -1, 287}, {0, 0, 0, 286}, {-2, 0, -2, 288}, {-7, 0, -7, 184}};
  for (const Case& c : cases) {
    own.result = c.result;
    own.error = c.error;
    EXPECT_EQ(own.ConnectDeviceAndWait(&error, &device, 1, text, 0, 0), c.expect) << c.result;
    EXPECT_EQ(std::string(text), Text(c.text)) << c.result;
  }
  own.StopApp(nullptr, 1);
  cloud.Stop();
}

TEST_F(device_lists, LoadLocalDeviceListOnAnEmptyKindStillReloadsTheLocalTree) {
  StartContext({}, kListSettings);
  // A local group stored in dev.db.
  IPCGroupTreeNode* stored = IPCGroupTreeNode::CreateRoot();
  IPCGroupInfo info{};
  std::snprintf(info.GroupID, sizeof info.GroupID, "%s", "g-local-1");
  std::snprintf(info.GroupName, sizeof info.GroupName, "%s", "Garage");
  auto* group = new IPCGroupTreeNode();
  group->SetGroupInfoCopy(info);
  stored->AddChild(group);
  ASSERT_EQ(ctx_.GetDeviceDatabase()->WriteGroupTree(stored, 1, 0), 0);
  delete stored;

  IPCDeviceListContext* list = ctx_.GetDeviceListContext();
  auto has_group = [&] {
    list->LockGroups();
    const bool found = list->GetGroupTree(1)->FindGroup("g-local-1", 1) != nullptr;
    list->UnlockGroups();
    return found;
  };
  ASSERT_FALSE(has_group());
  char text[512] = {};
  EXPECT_EQ(ctx_.LoadLocalDeviceList(0, text, 2, 0), 0);
  EXPECT_TRUE(has_group());
  EXPECT_EQ(std::string(text), Text(138));
  EXPECT_EQ(list->IsListLoaded(2), 1);

  // The local-mode switch reloads it the same way.
  list->LockGroups();
  list->GetGroupTree(1)->ClearChildren();
  list->UnlockGroups();
  int32_t id = 0;
  ASSERT_EQ(ctx_.EnterLocalMode(&id), 0);
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_TRUE(has_group());
}

TEST_F(device_lists, TheThirdListRefusesARecorder) {
  ScriptedConnect own;
  testsupport::TempDir data;
  standin::LoopbackServer cloud;
  StartOwnContext(&own, &data, &cloud, {}, kListSettings);
  IPCDevice recorder;
  recorder.SetDeviceId(9);
  recorder.SetType(DEVICE_TYPE_RECORDER);
  int32_t error = 0;
  int64_t id = 0;
  char text[512] = {};
  EXPECT_EQ(own.AddDeviceToList(&error, &id, &recorder, 2, 0, text), -29);
  IPCDEVICELIST listed;
  EXPECT_EQ(own.GetDeviceListContext()->CopyDevices(&listed, 2, 0), 0);
  own.StopApp(nullptr, 1);
  cloud.Stop();
}

TEST_F(device_lists, ABindGoesThroughTheRegionTheDeviceNames) {
  standin::LoopbackServer euw;
  euw.SetHandler([](const std::string&) { return Closing(R"({"errorCode":0,"result":{"deviceId":"cloud-77"}})"); });
  standin::TestCert cert = ca_->Issue("127.0.0.1", {}, {"127.0.0.1"});
  ASSERT_EQ(euw.StartHttps(standin::LoopbackIdentity{cert.cert_pem, cert.key_pem}), 0);
  SignIn([](const std::string&) {
    return Closing(
        R"({"errorCode":0,"result":{"online":1,"bindStatus":0,"appServerUrl":"https://euw1.example.test","isSameRegion":1}})");
  });
  ctx_.GetComm(kCommCloudEuw1)->SetIPDomain("127.0.0.1", euw.port(), nullptr);
  IPCDevice* d = NewDevice(77, 1, 0);
  d->SetPassword("");  // no local password: the no-check form
  AddToList(&ctx_, d);
  int32_t error = 0;
  ctx_.BindDeviceByQrCode(&error, d, 0, 0);
  const std::vector<std::string> binds = euw.Requests();
  ASSERT_EQ(binds.size(), 1u);
  EXPECT_NE(binds[0].find("bindDeviceByQRCode"), std::string::npos);
  EXPECT_NE(binds[0].find("nopwd"), std::string::npos);
  EXPECT_EQ(Count(cloud_.Requests(), "bindDeviceByQRCode"), 0u);
  EXPECT_STREQ(d->GetCloudDeviceId(), "cloud-77");
  euw.Stop();
}

TEST_F(device_lists, ARefusedBindIsTriedFourTimesThreeSecondsApart) {
  SignIn([](const std::string& request) {
    if (request.find("getDeviceStatusByQRCode") != std::string::npos) {
      return Closing(R"({"errorCode":0,"result":{"online":1,"bindStatus":0,"appServerUrl":"","isSameRegion":1}})");
    }
    return Closing(R"({"errorCode":-20001,"result":{}})");
  });
  std::vector<uint32_t> pauses;
  ctx_.SetBindRetrySleep([&](uint32_t ms) { pauses.push_back(ms); });
  IPCDevice* d = NewDevice(78, 1, 0);
  d->SetPassword("local-pw");
  AddToList(&ctx_, d);
  int32_t error = 0;
  EXPECT_EQ(ctx_.BindDeviceByQrCode(&error, d, 1, 0), -10);
  EXPECT_EQ(error, -20001);
  EXPECT_EQ(Count(cloud_.Requests(), "bindDeviceByQRCode"), 4u);
  EXPECT_EQ(pauses, (std::vector<uint32_t>{3000, 3000, 3000}));
  // Without the retry flag one refusal ends it.
  EXPECT_EQ(ctx_.BindDeviceByQrCode(&error, d, 0, 0), -10);
  EXPECT_EQ(Count(cloud_.Requests(), "bindDeviceByQRCode"), 5u);
}

TEST_F(device_lists, AFullCloudListRefusesABindWithNothingSent) {
  SignIn([](const std::string&) { return Closing(R"({"errorCode":0,"result":{}})"); });
  for (int i = 0; i < 304; ++i) AddToList(&ctx_, NewDevice(1000 + i, 0, 0));
  IPCDevice* d = NewDevice(79, 1, 0);
  AddToList(&ctx_, d);
  const size_t sent = cloud_.Requests().size();
  int32_t error = 0;
  EXPECT_EQ(ctx_.BindDeviceByQrCode(&error, d, 1, 0), -7);
  EXPECT_EQ(cloud_.Requests().size(), sent);
}

TEST_F(device_lists, AnUnbindTheCloudNoLongerKnowsStillRemovesTheDevice) {
  SignIn([](const std::string&) { return Closing(R"({"errorCode":-20507,"result":{}})"); });
  AddToList(&ctx_, NewDevice(80, 0, 0));
  int32_t error = 0;
  EXPECT_EQ(ctx_.RemoveCloudDevice(&error, IpcDeviceKey{80, 0, -1}), 0);
  EXPECT_EQ(error, -20507);
  IPCDEVICELIST cloud;
  EXPECT_EQ(ctx_.GetDeviceListContext()->CopyDevices(&cloud, 0, 0), 0);
  EXPECT_EQ(Count(cloud_.Requests(), "unbindDevice"), 1u);
  EXPECT_EQ(ctx_.RemoveCloudDevice(&error, IpcDeviceKey{81, 0, -1}), -6);
}

}  // namespace device_lists_test
}  // namespace cloudtasks_test
