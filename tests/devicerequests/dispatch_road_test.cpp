// The dispatcher against the device and cloud stand-ins: which route a target
// takes, the exact bodies on the wire, the cloud relay, and requests that must
// fail with nothing sent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device_road_fixture.h"
#include "devicerequests/schema/device_schema.h"
#include "util/bounded_copy.h"

namespace {

using devtest::DeviceRoad;

// Sends requests through the dispatcher and compares the JSON that arrives, and the values read
// back, with what each case expects. A target is a route, a channel and a device type; SendRequest
// returns an id, SendAndWait brings the exchange to its end, and the reply's values are then read
// under that id. The fixture's `device` and `cloud` record what reaches them, so a test clears the
// device's list or notes the cloud's size before it sends. Where a request must fail, the executor
// is stepped afterwards so that anything still queued would show up in those records.
constexpr char kGetMotion[] = "{\"method\":\"get\",\"motion_detection\":{\"name\":[\"motion_det\"]}}";

// The sensitivity that a reply placed under id in the device object's engine.
int32_t ReadSensitivity(HVWCOMMHLIPC* ipc, int32_t id, const char* section) {
  // The getter's result is not checked, so a reply without the value reads as -1; the
  // refused-share test relies on this.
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
    // Route 0 is local and 1 is the cloud. With -1 the cloud is taken only when an engine is
    // attached and logged in; otherwise the request goes out locally.
    int32_t route;
    int32_t channel;
    // Decides what a channel means. Channel 2 with type 0 turns motion_det into chn2_motion_det,
    // while channel 0 with type 1 wraps the request in a forward to "ipc". Channel -1 leaves the
    // request plain for either type.
    int32_t device_type;
    // Copied into the send options; 1 wraps the request in a forward to "cpe", which carries no
    // channel key.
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
    // Set anew for each case, so an engine attached by an earlier one cannot affect the route. A
    // logged-out engine is attached too, which differs from having none.
    ipc->SetPassthroughComm(c.cloud == kNoCloud ? nullptr : StartCloud(c.cloud == kLoggedIn ? 1 : 0));
    device.ClearRequests();
    // The cloud's record is never cleared here, so the cases compare against its size beforehand.
    size_t cloud_before = cloud.Requests().size();
    IpcSendOptions options;
    options.bridge = c.bridge;
    int32_t id = ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                  IpcRequestTarget(c.route, c.channel, c.device_type), options);
    if (c.where == kNowhere) {
      // A refused request yields -1 rather than an id, so there is nothing to wait for and the
      // case ends after the checks that nothing was sent.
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
    // The checks below index got[0], so the test must stop if nothing arrived.
    ASSERT_EQ(1u, got.size());
    // For the channel and bridge cases this is the forward wrapper, because the device receives it
    // first and passes the content on.
    EXPECT_EQ(c.device_body, got[0].body);
    if (c.where == kCloud) {
      EXPECT_EQ(cloud_before + 1, cloud.Requests().size());
      EXPECT_EQ("", got[0].path);  // relayed by the cloud, not sent by us
    } else {
      EXPECT_EQ(cloud_before, cloud.Requests().size());
      EXPECT_EQ("/stok=" + device.Session() + "/ds", got[0].path);
      // A plain get travels as HTTP GET even though it has a body; wrapped in a forward it goes as
      // POST.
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
  // The "null" template adds no keys, so the module is present as an empty object.
  EXPECT_EQ("{\"method\":\"do\",\"login\":{}}", device.Requests()[0].body);
  EXPECT_EQ("POST", device.Requests()[0].method);

  // Creates channel 3 before the forward; a channel the recorder lacks would be answered with a
  // system error.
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
  // The channel sees the bare inner request, without method forward, destination or channel.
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
    // Asks for the parent's number in the path. The recorder channel case leaves it 0 and still
    // expects the parent's.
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
    // A starting value no real id has, so the checks can tell whether SendRequest wrote to it.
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
    // The two ids name different exchanges: `id` is where the device's values are stored in this
    // object's engine, `cloud_id` belongs to the relay request.
    EXPECT_NE(id, cloud_id);
    EXPECT_EQ(c.sensitivity, ReadSensitivity(ipc, id, "motion_det"));
    std::vector<standin::CloudRequest> got = cloud.Requests();
    ASSERT_EQ(before + 1, got.size());
    const standin::CloudRequest& r = got.back();
    EXPECT_EQ("POST", r.method);
    EXPECT_EQ("/api/v1/app/vms/" + std::string(devtest::kSite) + "/devices/" + std::to_string(c.number), r.path);
    EXPECT_EQ("token=" + std::string(devtest::kCloudToken), r.query);
    // The device request is embedded as a JSON object under "param", not as quoted text. The
    // no-share test expects the same 15000 although it passes kIpcTimeoutMs instead of the short
    // timeout.
    EXPECT_EQ("{\"param\":" + std::string(c.param) + ",\"timeout\":15000}", r.body);
  }
  // The local route leaves the out comm id alone.
  ipc->SetPassthroughComm(nullptr);
  // With no cloud engine attached, route -1 goes local, so there is no cloud id to hand out and -7
  // must survive.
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

// A device another account shared: its cloud id and the share it came with.
constexpr char kSharedId[] = "0123456789abcdef0123456789abcdef01234567";

// Prepares a device that is reached through a share: the base fixture comes up first, then the
// cloud engine is attached, the object gets its 40-character cloud id, and the cloud learns that
// this id with share-1 and sub-device 2 leads to `device`.
class SharedDeviceRoad : public DeviceRoad {
 protected:
  void SetUp() override {
    DeviceRoad::SetUp();
    device.SetValue("motion_detection", "motion_det", "sensitivity", "71");
    ipc->SetPassthroughComm(StartCloud(1));
    ASSERT_EQ(0, ipc->SetDeviceID(kSharedId));
    cloud.AddSharedDevice(kSharedId, "share-1", "2", &device);
  }

  // The defaults stand for "nothing received", so a test can tell an absent reply from a code or
  // value of 0.
  struct Outcome {
    int32_t code = -99;         // the result
    int32_t device_code = -99;  // the device's (or the relay's) code
    int32_t sensitivity = -1;   // read back; -1 when none
  };
  // Sends the motion get through the cloud with options.
  Outcome GetThroughCloud(const IpcSendOptions& options) {
    Outcome out;
    // Route 1 asks for the cloud outright, so a cloud failure cannot be hidden by a local answer.
    const int32_t id = ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                        IpcRequestTarget(1, -1, 0), options);
    SendAndWait(id, &out.code, &out.device_code);
    out.sensitivity = ReadSensitivity(ipc, id, "motion_det");
    return out;
  }
};

TEST_F(SharedDeviceRoad, RequestsReachTheDeviceThroughTheShareRelayAndItsReplyIsRead) {
  IpcShareRecord listed[2] = {};
  str_copy_field(listed[0].share_id, "share-0");
  str_copy_field(listed[0].sub_device, "1");
  str_copy_field(listed[1].share_id, "share-1");
  str_copy_field(listed[1].sub_device, "2");
  // This prefix stops right after the shareList key; each `rows` text supplies the array and
  // closes both params and the outer object.
  const std::string relay = "{\"method\":\"passthroughForShare\",\"params\":{\"deviceId\":\"" +
                            std::string(kSharedId) + "\",\"requestData\":" + kGetMotion + ",\"shareList\":";
  const struct {
    const char* name;
    bool own_share;  // the object's own share info set
    int32_t count;   // share records given
    const char* rows;
  } cases[] = {
      {"the object's own share", true, 0, "[{\"shareId\":\"share-1\",\"subDevice\":\"2\"}]}}"},
      {"a share list given: one row each, the list wins",
       true, 2,
       "[{\"shareId\":\"share-0\",\"subDevice\":\"1\"},{\"shareId\":\"share-1\",\"subDevice\":\"2\"}]}}"},
      {"a share list without share info", false, 2,
       "[{\"shareId\":\"share-0\",\"subDevice\":\"1\"},{\"shareId\":\"share-1\",\"subDevice\":\"2\"}]}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Share info stays on the object between cases, so it is cleared before a case that must run
    // without it.
    ipc->ClearShareInfo();
    if (c.own_share) {
      // The sub-device is given here as the number 2 but appears as the text "2" in the body.
      ASSERT_EQ(0, ipc->SetShareInfo("share-1", 2));
    }
    IpcSendOptions options;
    // With a count of 0 no list is passed, and the relay's single row comes from the object's own
    // share info.
    options.share_list = c.count > 0 ? listed : nullptr;
    options.share_count = c.count;
    int32_t cloud_id = -7;
    options.out_comm_id = &cloud_id;
    device.ClearRequests();
    const size_t before = cloud.Requests().size();
    const Outcome got_back = GetThroughCloud(options);
    EXPECT_EQ(0, got_back.code);
    EXPECT_EQ(0, got_back.device_code);
    EXPECT_EQ(71, got_back.sensitivity);
    EXPECT_GT(cloud_id, 0);
    const std::vector<standin::CloudRequest> got = cloud.Requests();
    ASSERT_EQ(before + 1, got.size());
    EXPECT_EQ("/api/v1/app/vms/" + std::string(devtest::kSite) + "/devices/" + std::to_string(devtest::kDeviceNumber),
              got.back().path);
    EXPECT_EQ(relay + c.rows, got.back().body);
    ASSERT_EQ(1u, device.RequestCount());
    // The relay strips its wrapper, so the device gets the same text as it would from a direct
    // get.
    EXPECT_EQ(kGetMotion, device.Requests()[0].body);
    // The relay's own answer per share row stays readable under the cloud id.
    int32_t row_code = -99;
    // The index picks the row of share-1: second, so 1, in the two-row list, and 0 when it stands
    // alone. SetUp registers just share-1, so an exchange succeeds even with share-0 listed ahead
    // of it.
    EXPECT_EQ(0, cloud_api->OnPassthroughForShare(cloud_id, c.count > 0 ? 1 : 0, nullptr, 0, nullptr, 0, &row_code));
    EXPECT_EQ(0, row_code);
  }
  // No case above was turned down by the cloud's own request check.
  EXPECT_TRUE(cloud.Refusals().empty());
}

TEST_F(SharedDeviceRoad, TheNoShareFlagTakesThePlainRelay) {
  ASSERT_EQ(0, ipc->SetShareInfo("share-1", 2));
  IpcSendOptions plain;
  // Overrides the share info set above: the body is the plain param and timeout form, with no
  // shareList.
  plain.no_share = 1;
  const Outcome got = GetThroughCloud(plain);
  EXPECT_EQ(0, got.code);
  EXPECT_EQ(71, got.sensitivity);
  EXPECT_EQ("{\"param\":" + std::string(kGetMotion) + ",\"timeout\":15000}", cloud.Requests().back().body);
}

TEST_F(SharedDeviceRoad, AShareTheCloudDoesNotKnowNeverReachesTheDevice) {
  // Nothing on the sending side rejects share-9, so the request goes out and the relay refuses it.
  // The refusal arrives as the device code, although the device saw nothing.
  ASSERT_EQ(0, ipc->SetShareInfo("share-9", 2));
  const Outcome got = GetThroughCloud(IpcSendOptions());
  EXPECT_EQ(standin::kCloudShareRefused, got.device_code);
  EXPECT_EQ(-1, got.sensitivity);
  EXPECT_EQ(0u, device.RequestCount());
}

TEST_F(SharedDeviceRoad, ValuesTheCloudSchemaRefusesSendNothing) {
  ASSERT_EQ(0, ipc->SetShareInfo("share-1", 2));
  IpcShareRecord too_long{};
  // A share id of 129 characters is refused while the request is being built, so SendRequest
  // returns -1 and no relay message exists.
  memset(too_long.share_id, 'x', 129);
  str_copy_field(too_long.sub_device, "2");
  IpcSendOptions listed;
  listed.share_list = &too_long;
  listed.share_count = 1;
  const size_t before = cloud.Requests().size();
  EXPECT_EQ(-1, ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                 IpcRequestTarget(1, -1, 0), listed));
  // A cloud id of another length than 40 characters.
  ASSERT_EQ(0, ipc->SetDeviceID("short-id"));
  // No list is passed this time and the object's own share is valid, which leaves the
  // eight-character cloud id as the cause of the refusal.
  EXPECT_EQ(-1, ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                 IpcRequestTarget(1, -1, 0)));
  for (int i = 0; i < 50; ++i) executor.RunOnce();
  EXPECT_EQ(before, cloud.Requests().size());
  EXPECT_EQ(0u, device.RequestCount());
}

// The relay checks its request as the cloud schema declares it, before the
// device sees anything.
TEST_F(SharedDeviceRoad, TheShareRelayRefusesWhatTheCloudSchemaDoesNotDeclare) {
  const std::string path =
      "/api/v1/app/vms/" + std::string(devtest::kSite) + "/devices/" + std::to_string(devtest::kDeviceNumber);
  const std::string query = "token=" + std::string(devtest::kCloudToken);
  const std::string id = std::string("\"deviceId\":\"") + kSharedId + "\"";
  const std::string data = std::string("\"requestData\":") + kGetMotion;
  // A valid row list, reused by the cases that spoil some other part, so each of those has one
  // reason to be refused.
  const std::string rows = "\"shareList\":[{\"shareId\":\"share-1\",\"subDevice\":\"2\"}]";
  const struct {
    const char* name;
    std::string params;
    // kCloudParamsRefused covers badly formed values as well as a well-formed id that is not
    // registered, such as forty f's.
    int want;
  } cases[] = {
      {"taken", id + "," + data + "," + rows, standin::kCloudOk},
      {"request data as JSON text", id + ",\"requestData\":\"{\\\"method\\\":\\\"get\\\"}\"," + rows,
       standin::kCloudOk},
      {"a device id of 39 characters", "\"deviceId\":\"" + std::string(kSharedId).substr(1) + "\"," + data + "," + rows,
       standin::kCloudParamsRefused},
      {"a device id that is a number", "\"deviceId\":7," + data + "," + rows, standin::kCloudParamsRefused},
      {"an unknown device", "\"deviceId\":\"" + std::string(40, 'f') + "\"," + data + "," + rows,
       standin::kCloudParamsRefused},
      {"request data that is not a request", id + ",\"requestData\":5," + rows, standin::kCloudParamsRefused},
      {"no share list", id + "," + data, standin::kCloudParamsRefused},
      {"a share row with an undeclared key", id + "," + data + ",\"shareList\":[{\"shareId\":\"share-1\",\"x\":\"2\"}]",
       standin::kCloudParamsRefused},
      {"a sub-device as a number", id + "," + data + ",\"shareList\":[{\"shareId\":\"share-1\",\"subDevice\":2}]",
       standin::kCloudParamsRefused},
      {"the plain relay's keys", id + "," + data + "," + rows + ",\"timeout\":15000", standin::kCloudParamsRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.ClearRequests();
    const std::string reply =
        cloud.Answer("POST", path, query, "{\"method\":\"passthroughForShare\",\"params\":{" + c.params + "}}");
    EXPECT_NE(std::string::npos, reply.find("\"errorCode\":" + std::to_string(c.want))) << reply;
    // The count shows that a refusal comes before forwarding: the device gets one request for a
    // taken case and none for the others.
    EXPECT_EQ(c.want == standin::kCloudOk ? 1u : 0u, device.RequestCount());
  }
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
    // The template "motion_det nosuch" pairs a known section with an unknown one; a single unknown
    // name fails the whole request.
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
    // The good request has to finish before the records are cleared, or its traffic could be
    // counted against the bad one. Its own result is not checked.
    SendAndWait(good, &code, &device_code);
    device.ClearRequests();
    device.Channel(3)->ClearRequests();
    size_t cloud_before = cloud.Requests().size();

    // The id is made in advance because the names must be stored under it before SendRequest is
    // called with that same id.
    int32_t id = HVWCOMMUNICATION::NewCommID();
    const char* module = c.oversized ? "preset" : "motion_detection";
    if (c.oversized) {
      // 600 names of 60 characters add up to 36000 characters before quotes and commas. Each is
      // within the schema's limit of 64 for a name, so storing them works and only the assembled
      // JSON is too long.
      for (int i = 0; i < 600; ++i)
        ASSERT_EQ(0, ipc->GetComm()->SetValueCharByIndex(id, long_name.substr(0, 60).c_str(), i, "name", "preset"));
    }
    EXPECT_EQ(-1, ipc->SendRequest(c.oversized ? kIpcKindDelete : kIpcKindGet, c.tmpl, kIpcTimeoutMs, module, &queue,
                                   id, IpcRequestTarget(c.route, c.channel, c.device_type)));
    // Anything queued would be sent by these steps.
    for (int i = 0; i < 50; ++i) executor.RunOnce();
    // Three places are checked because a stray request could surface at the recorder, at its
    // channel or at the cloud.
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
  // Confirms the request was accepted, since a refused one would leave nothing for the object's
  // destruction to affect.
  ASSERT_GT(id, 0);
  DropDeviceObject();  // before the cloud request was even sent
  HVMESSAGE msg{};
  // The message is still posted under the old id, because the cloud engine and the queue outlive
  // the device object.
  ASSERT_TRUE(Drive(id, &msg));
  EXPECT_EQ(0, msg.code);  // the cloud answered; the reply was not parsed into the freed engine
  // Destroying the object does not cancel the request: the cloud still gets it once and relays it
  // to the device.
  EXPECT_EQ(1u, cloud.Requests().size());
  EXPECT_EQ(1u, device.RequestCount());
}

TEST_F(DeviceRoad, HttpsDevice) {
  standin::DeviceStandin secure;
  // The engine is built on this same schema, so both ends agree on the modules.
  secure.SetDictionary(&schema.schema);
  ASSERT_EQ(0, secure.StartHttps());
  HVWCOMMHLIPC* over_tls =
      new HVWCOMMHLIPC(nullptr, &schema.schema, "127.0.0.1", secure.port(), HVWCOMMHLIPC_PROTOCOL_HTTPS);
  // The session comes straight from the device, which spares this test a login.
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
  // Must come before the delete, or the executor would be left holding a pointer to a freed
  // engine.
  executor.UnregisterComm(over_tls->GetComm());
  delete over_tls;
}

}  // namespace

namespace {

// The dispatcher over the program's own device dictionary.
TEST_F(DeviceRoad, DeliveredDictionaryLoginProbeChannelSectionsAndForward) {
  // Declared ahead of `delivered`, which uses it by pointer, so it is destroyed after that object.
  CommConfig dictionary;
  ASSERT_EQ(0, devicerequests::LoadDeviceSchema(&dictionary));
  device.SetDictionary(&dictionary);
  HVWCOMMHLIPC delivered(nullptr, &dictionary, "127.0.0.1", device.port(), HVWCOMMHLIPC_PROTOCOL_HTTP);
  delivered.SetToken(device.Session().c_str());
  executor.RegisterComm(delivered.GetComm());
  const struct {
    int32_t kind;
    const char* module;
    const char* tmpl;
    // Channel 3 appears with both device types: type 0 renames the two sections to chn3_ copies,
    // type 1 forwards the plain name to the recorder's channel 3.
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
  // The forward case needs this channel to exist; the camera case, also for channel 3, is answered
  // by the device itself.
  device.Channel(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    device.ClearRequests();
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(delivered.SendRequest(c.kind, c.tmpl, kIpcTimeoutMs, c.module, &queue, -1, c.target), &code,
                &device_code);
    // The codes are not compared, since the login probe ends in a verify failure by design; what
    // counts is the one body received.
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
  // `delivered` is a local object, so its engine has to leave the executor before the scope ends.
  executor.UnregisterComm(delivered.GetComm());
}

}  // namespace
