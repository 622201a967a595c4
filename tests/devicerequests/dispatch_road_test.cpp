// The dispatcher against the device and cloud stand-ins: which route a target
// takes, the exact bodies on the wire, the cloud relay, and requests that must
// fail with nothing sent.
#include <gtest/gtest.h>

#include <string>

#include "device_road_fixture.h"
#include "devicerequests/schema/device_schema.h"

namespace {

using devtest::DeviceRoad;

constexpr char kGetMotion[] = "{\"method\":\"get\",\"motion_detection\":{\"name\":[\"motion_det\"]}}";

// The sensitivity that a reply placed under id in the device object's engine.
int32_t ReadSensitivity(HVWCOMMHLIPC* ipc, int32_t id, const char* section) {
  int32_t v = -1;
  ipc->GetComm()->GetValueIntInGroup(&v, "sensitivity", section, id, "motion_detection");
  return v;
}

TEST_F(DeviceRoad, RouteTable) {
  // Each stand-in knows a different sensitivity, so the value read back tells
  // who answered.
  device.SetValue("motion_detection", "motion_det", "sensitivity", "11");
  device.SetValue("motion_detection", "chn2_motion_det", "sensitivity", "22");
  device.Channel(0)->SetValue("motion_detection", "motion_det", "sensitivity", "30");
  device.BridgePeer()->SetValue("motion_detection", "motion_det", "sensitivity", "40");
  enum Where { kDevice, kChannel0, kBridge, kCloud, kNowhere };
  enum Cloud { kNoCloud, kLoggedOut, kLoggedIn };
  const struct {
    const char* name;
    int32_t route;
    int32_t channel;
    int32_t device_type;
    int32_t bridge;
    Cloud cloud;
    Where where;
    const char* device_body;  // what the device stand-in receives
    const char* section;      // where the reply value is read
    int32_t sensitivity;
  } cases[] = {
      {"camera channel 2 local", 0, 2, 0, 0, kNoCloud, kDevice,
       "{\"method\":\"get\",\"motion_detection\":{\"name\":[\"chn2_motion_det\"]}}", "chn2_motion_det", 22},
      {"recorder channel 0 forwarded", 0, 0, 1, 0, kNoCloud, kChannel0,
       "{\"method\":\"forward\",\"destination\":\"ipc\",\"channel\":\"0\",\"content\":{\"method\":\"get\","
       "\"motion_detection\":{\"name\":[\"motion_det\"]}}}",
       "motion_det", 30},
      {"recorder itself", 0, -1, 1, 0, kNoCloud, kDevice, kGetMotion, "motion_det", 11},
      {"wireless bridge", 0, -1, 0, 1, kNoCloud, kBridge,
       "{\"method\":\"forward\",\"destination\":\"cpe\",\"content\":{\"method\":\"get\","
       "\"motion_detection\":{\"name\":[\"motion_det\"]}}}",
       "motion_det", 40},
      {"automatic, no cloud engine", -1, -1, 0, 0, kNoCloud, kDevice, kGetMotion, "motion_det", 11},
      {"automatic, cloud logged out", -1, -1, 0, 0, kLoggedOut, kDevice, kGetMotion, "motion_det", 11},
      {"automatic, cloud logged in", -1, -1, 0, 0, kLoggedIn, kCloud, kGetMotion, "motion_det", 11},
      {"cloud route without a cloud engine", 1, -1, 0, 0, kNoCloud, kNowhere, nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ipc->SetPassthroughComm(c.cloud == kNoCloud ? nullptr : StartCloud(c.cloud == kLoggedIn ? 1 : 0));
    device.ClearRequests();
    size_t cloud_before = cloud.Requests().size();
    IpcSendOptions options;
    options.bridge = c.bridge;
    int32_t id = ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                  IpcRequestTarget(c.route, c.channel, c.device_type), options);
    if (c.where == kNowhere) {
      EXPECT_EQ(-1, id);
      for (int i = 0; i < 50; ++i) executor.RunOnce();  // anything queued would go out now
      EXPECT_EQ(0u, device.RequestCount());
      EXPECT_EQ(cloud_before, cloud.Requests().size());
      continue;
    }
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(id, &code, &device_code);
    EXPECT_EQ(0, code);
    EXPECT_EQ(0, device_code);
    EXPECT_EQ(c.sensitivity, ReadSensitivity(ipc, id, c.section));
    std::vector<standin::DeviceRequest> got = device.Requests();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(c.device_body, got[0].body);
    if (c.where == kCloud) {
      EXPECT_EQ(cloud_before + 1, cloud.Requests().size());
      EXPECT_EQ("", got[0].path);  // relayed by the cloud, not sent by us
    } else {
      EXPECT_EQ(cloud_before, cloud.Requests().size());
      EXPECT_EQ("/stok=" + device.Session() + "/ds", got[0].path);
      EXPECT_EQ(c.where == kDevice ? "GET" : "POST", got[0].method);
    }
  }
}

TEST_F(DeviceRoad, LoginProbeAndForwardBodiesAreExact) {
  int32_t id =
      ipc->SendRequest(kIpcKindDo, "null", kIpcShortTimeoutMs, "login", &queue, -1, IpcRequestTarget(0, -1, 0));
  int32_t code = 0;
  int32_t device_code = 0;
  SendAndWait(id, &code, &device_code);
  EXPECT_EQ(standin::kDeviceVerifyFailed, device_code);  // the probe's normal answer
  ASSERT_EQ(1u, device.RequestCount());
  EXPECT_EQ("{\"method\":\"do\",\"login\":{}}", device.Requests()[0].body);
  EXPECT_EQ("POST", device.Requests()[0].method);

  device.Channel(3);
  device.ClearRequests();
  id = ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                        IpcRequestTarget(0, 3, 1));
  SendAndWait(id, &code, &device_code);
  EXPECT_EQ(0, device_code);
  ASSERT_EQ(1u, device.RequestCount());
  EXPECT_EQ(
      "{\"method\":\"forward\",\"destination\":\"ipc\",\"channel\":\"3\",\"content\":{\"method\":\"get\","
      "\"motion_detection\":{\"name\":[\"motion_det\"]}}}",
      device.Requests()[0].body);
  ASSERT_EQ(1u, device.Channel(3)->RequestCount());
  EXPECT_EQ(kGetMotion, device.Channel(3)->Requests()[0].body);
}

TEST_F(DeviceRoad, CloudRelayPathBodyAndIds) {
  device.SetValue("motion_detection", "motion_det", "sensitivity", "64");
  device.Channel(3)->SetValue("motion_detection", "motion_det", "sensitivity", "65");
  ipc->SetPassthroughComm(StartCloud(1));
  const struct {
    const char* name;
    int32_t channel;
    int32_t device_type;
    int32_t use_parent;
    int64_t number;
    const char* param;
    int32_t sensitivity;
  } cases[] = {
      {"own number", -1, 0, 0, devtest::kDeviceNumber, kGetMotion, 64},
      {"parent's number asked for", -1, 0, 1, devtest::kParentNumber, kGetMotion, 64},
      {"a recorder channel through the cloud: always the parent's number", 3, 1, 0, devtest::kParentNumber,
       "{\"method\":\"forward\",\"destination\":\"ipc\",\"channel\":\"3\",\"content\":{\"method\":\"get\","
       "\"motion_detection\":{\"name\":[\"motion_det\"]}}}",
       65},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = cloud.Requests().size();
    int32_t cloud_id = -7;
    IpcSendOptions options;
    options.out_comm_id = &cloud_id;
    options.use_parent = c.use_parent;
    int32_t id = ipc->SendRequest(kIpcKindGet, "motion_det", kIpcShortTimeoutMs, "motion_detection", &queue, -1,
                                  IpcRequestTarget(1, c.channel, c.device_type), options);
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(id, &code, &device_code);
    EXPECT_EQ(0, code);
    EXPECT_GT(cloud_id, 0);
    EXPECT_NE(id, cloud_id);
    EXPECT_EQ(c.sensitivity, ReadSensitivity(ipc, id, "motion_det"));
    std::vector<standin::CloudRequest> got = cloud.Requests();
    ASSERT_EQ(before + 1, got.size());
    const standin::CloudRequest& r = got.back();
    EXPECT_EQ("POST", r.method);
    EXPECT_EQ("/api/v1/app/vms/" + std::string(devtest::kSite) + "/devices/" + std::to_string(c.number), r.path);
    EXPECT_EQ("token=" + std::string(devtest::kCloudToken), r.query);
    EXPECT_EQ("{\"param\":" + std::string(c.param) + ",\"timeout\":15000}", r.body);
  }
  // The local route leaves the out comm id alone.
  ipc->SetPassthroughComm(nullptr);
  int32_t untouched = -7;
  IpcSendOptions options;
  options.out_comm_id = &untouched;
  int32_t id = ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                IpcRequestTarget(-1, -1, 0), options);
  int32_t code = 0;
  int32_t device_code = 0;
  SendAndWait(id, &code, &device_code);
  EXPECT_EQ(-7, untouched);
}

TEST_F(DeviceRoad, SharedDevicesThroughTheCloudAreRefusedUnlessThePlainRelayIsAsked) {
  ipc->SetPassthroughComm(StartCloud(1));
  ASSERT_EQ(0, ipc->SetShareInfo("share-1", 2));
  size_t before = cloud.Requests().size();
  EXPECT_EQ(-1, ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                 IpcRequestTarget(1, -1, 0)));
  IpcShareRecord share{};
  IpcSendOptions listed;
  listed.share_list = &share;
  listed.share_count = 1;
  ipc->ClearShareInfo();
  EXPECT_EQ(-1, ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                 IpcRequestTarget(1, -1, 0), listed));
  ASSERT_EQ(0, ipc->SetShareInfo("share-1", 2));
  IpcSendOptions plain;
  plain.no_share = 1;
  int32_t id = ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                IpcRequestTarget(1, -1, 0), plain);
  int32_t code = -99;
  int32_t device_code = -99;
  SendAndWait(id, &code, &device_code);
  EXPECT_EQ(0, code);
  EXPECT_EQ(before + 1, cloud.Requests().size());
}

TEST_F(DeviceRoad, BadRequestsFailWithNothingSent) {
  ipc->SetPassthroughComm(StartCloud(0));
  device.Channel(3);
  // A long value makes the inner JSON reach the request size limit; it is stored
  // first so that its failure is the wrapper's, not the setter's.
  const std::string long_name(33000, 'n');
  const struct {
    const char* name;
    int32_t route;
    int32_t channel;
    int32_t device_type;
    const char* tmpl;
    bool oversized;
  } cases[] = {
      {"unknown section, local", 0, -1, 0, "motion_det nosuch", false},
      {"unknown section, forwarded", 0, 3, 1, "motion_det nosuch", false},
      {"unknown section, cloud", 1, -1, 0, "motion_det nosuch", false},
      {"inner JSON too long, forwarded", 0, 3, 1, "name", true},
      {"inner JSON too long, cloud", 1, -1, 0, "name", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A good wrapped request first, so a failing one would have stale text to send.
    int32_t good = ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                    IpcRequestTarget(c.route, c.channel, c.device_type));
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(good, &code, &device_code);
    device.ClearRequests();
    device.Channel(3)->ClearRequests();
    size_t cloud_before = cloud.Requests().size();

    int32_t id = HVWCOMMUNICATION::NewCommID();
    const char* module = c.oversized ? "preset" : "motion_detection";
    if (c.oversized) {
      for (int i = 0; i < 600; ++i)
        ASSERT_EQ(0, ipc->GetComm()->SetValueCharByIndex(id, long_name.substr(0, 60).c_str(), i, "name", "preset"));
    }
    EXPECT_EQ(-1, ipc->SendRequest(c.oversized ? kIpcKindDelete : kIpcKindGet, c.tmpl, kIpcTimeoutMs, module, &queue,
                                   id, IpcRequestTarget(c.route, c.channel, c.device_type)));
    // Anything queued would be sent by these steps.
    for (int i = 0; i < 50; ++i) executor.RunOnce();
    EXPECT_EQ(0u, device.RequestCount());
    EXPECT_EQ(0u, device.Channel(3)->RequestCount());
    EXPECT_EQ(cloud_before, cloud.Requests().size());
  }
}

TEST_F(DeviceRoad, DestroyingTheObjectLeavesItsQueuedCloudRequestUnlinked) {
  HVWCOMMUNICATION* cloud_engine = StartCloud(1);
  ipc->SetPassthroughComm(cloud_engine);
  int32_t id = ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                IpcRequestTarget(1, -1, 0));
  ASSERT_GT(id, 0);
  DropDeviceObject();  // before the cloud request was even sent
  HVMESSAGE msg{};
  ASSERT_TRUE(Drive(id, &msg));
  EXPECT_EQ(0, msg.code);  // the cloud answered; the reply was not parsed into the freed engine
  EXPECT_EQ(1u, cloud.Requests().size());
  EXPECT_EQ(1u, device.RequestCount());
}

TEST_F(DeviceRoad, HttpsDevice) {
  standin::DeviceStandin secure;
  ASSERT_EQ(0, secure.StartHttps());
  HVWCOMMHLIPC* over_tls =
      new HVWCOMMHLIPC(nullptr, &schema.schema, "127.0.0.1", secure.port(), HVWCOMMHLIPC_PROTOCOL_HTTPS);
  over_tls->SetToken(secure.IssueSession().c_str());
  executor.RegisterComm(over_tls->GetComm());
  secure.SetValue("motion_detection", "motion_det", "sensitivity", "9");
  int32_t id = over_tls->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                     IpcRequestTarget(0, -1, 0));
  int32_t code = -99;
  int32_t device_code = -99;
  SendAndWait(id, &code, &device_code);
  EXPECT_EQ(0, code);
  EXPECT_EQ(9, ReadSensitivity(over_tls, id, "motion_det"));
  executor.UnregisterComm(over_tls->GetComm());
  delete over_tls;
}

}  // namespace

namespace {

// The dispatcher over the program's own device dictionary.
TEST_F(DeviceRoad, DeliveredDictionaryLoginProbeChannelSectionsAndForward) {
  CommConfig dictionary;
  ASSERT_EQ(0, devicerequests::LoadDeviceSchema(&dictionary));
  HVWCOMMHLIPC delivered(nullptr, &dictionary, "127.0.0.1", device.port(), HVWCOMMHLIPC_PROTOCOL_HTTP);
  delivered.SetToken(device.Session().c_str());
  executor.RegisterComm(delivered.GetComm());
  const struct {
    int32_t kind;
    const char* module;
    const char* tmpl;
    IpcRequestTarget target;
    const char* body;
  } cases[] = {
      {kIpcKindDo, "login", "null", IpcRequestTarget(0, -1, 0), "{\"method\":\"do\",\"login\":{}}"},
      {kIpcKindGet, "motion_detection", "motion_det motion_notif_list", IpcRequestTarget(0, 3, 0),
       "{\"method\":\"get\",\"motion_detection\":{\"name\":[\"chn3_motion_det\",\"chn3_motion_notif_list\"]}}"},
      {kIpcKindGet, "motion_detection", "motion_det", IpcRequestTarget(0, 3, 1),
       "{\"method\":\"forward\",\"destination\":\"ipc\",\"channel\":\"3\",\"content\":{\"method\":\"get\","
       "\"motion_detection\":{\"name\":[\"motion_det\"]}}}"},
  };
  device.Channel(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    device.ClearRequests();
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(delivered.SendRequest(c.kind, c.tmpl, kIpcTimeoutMs, c.module, &queue, -1, c.target), &code,
                &device_code);
    ASSERT_EQ(1u, device.RequestCount());
    EXPECT_EQ(c.body, device.Requests()[0].body);
  }
  // Channel 5 of a camera has no copy of "motion_det": its plain name is
  // channel 1's, so the request is refused with nothing sent.
  device.ClearRequests();
  EXPECT_EQ(-1, delivered.SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                      IpcRequestTarget(0, 5, 0)));
  for (int i = 0; i < 20; ++i) executor.RunOnce();
  EXPECT_EQ(0u, device.RequestCount());
  executor.UnregisterComm(delivered.GetComm());
}

}  // namespace
