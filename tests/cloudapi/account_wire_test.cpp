// The cloud account requests on the wire: each builder against a loopback HTTPS
// server that records the exact request bytes, the rules of the builders that
// choose what to send, refusals that send nothing, and the push forms as frames
// on the push connection.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloudapi/hvwcommhlcloud.h"
#include "wire_fixture.h"
#include "support/log_capture.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace cloudtest {
namespace {

constexpr char kHw[] = "0123456789abcdef0123456789abcdef";  // 32 characters
// The address and the phone number stand for the two kinds of user name: builders that send
// accountType give "0" for the first and "1" for the second.
constexpr char kEmail[] = "owner@example.com";
constexpr char kPhone[] = "13800138000";

using Build = std::function<int(HVWCOMMHLCLOUD*, msgq*)>;

// Pins down the bytes the builders send, the codes they return when they refuse, and the frames of
// the push forms. SetUp hands over a factory that makes the cloud object for the loopback port. A
// test passes Send a lambda that calls one builder, and compares the recorded request with the
// text made by Post or Envelope, so the order of the keys counts as well as their values. Refused
// runs a builder that must fail and yields its code. The push class near the end keeps its own
// connection and turns the engine itself until a frame or an answer arrives.
class CloudAccountWire : public WireTest<HVWCOMMHLCLOUD> {
 protected:
  void SetUp() override {
    Start([](int32_t port) {
      auto cloud = std::make_unique<HVWCOMMHLCLOUD>(&Schema(), "unused", "127.0.0.1", port);
      // Feedback and service-address requests go to their own services; here the
      // same loopback server stands for all three.
      cloud->GetComm()->SetFeedbackEndpoint("127.0.0.1", port);
      cloud->GetComm()->SetPreReleaseEndpoint("127.0.0.1", port);
      // The token becomes the "token=tok1" of the expected addresses. The user name set next is
      // what unbindDevice and logout put in their bodies, as neither builder takes a name.
      cloud->SetToken("tok1");
      cloud->SetUserName(kEmail);
      return cloud;
    });
  }
};

// Sends one request per row and compares it as a whole: address, headers and body. A key that is
// added, dropped or moved in a builder fails the row of that name.
TEST_F(CloudAccountWire, EveryBuilderSendsItsKeys) {
  const char* const twoDevices[] = {kDev, kDev2};
  const char* const types[] = {"IPC", "NVR"};
  // One address of each family in rows of fixed width, the layout GetIpInfo takes along with a row
  // count.
  const char ips[2][CLOUD_IP_TEXT_LEN] = {"203.0.113.7", "2001:db8::1"};
  MultiVersionConfig_s config;
  str_copy_field(config.type, "deviceCap");
  str_copy_field(config.name, "caps");
  config.version = 3;
  // The two references differ on purpose. The first has sequence number 4 and action 1, which is
  // sent as "accept"; the second keeps the record's defaults, which are sent as 0 and "reject".
  CloudShareRef_s refs[2];
  str_copy_field(refs[0].shareId, "s-1");
  refs[0].seqNum = 4;
  refs[0].action = 1;
  str_copy_field(refs[1].shareId, "s-2");
  // The three services differ by path on the same loopback server: account requests use the root,
  // feedback its own folder, and service-address and platform requests ipcservice. A builder that
  // picks the wrong service shows up as a wrong path.
  const std::string cloud = "/?token=tok1";
  const std::string feedback = "/feedback/?token=tok1";
  const std::string platform = "/ipcservice/?token=tok1";
  const std::string dev = std::string(R"("deviceId":")") + kDev + "\"";
  // A row's url is compared together with its body, so the table also fixes which service a
  // builder talks to.
  struct Case {
    const char* name;
    Build build;
    std::string url;
    std::string body;
  };
  // Some arguments do not go out as they came in. Register's "86" is not in the body for an e-mail
  // name. An empty device token or locale drops its key. CheckPluginUpdate sends property 1 as the
  // text "1", while FetchFeedback turns its flag into true. CancelSocialShareInfo sends plain ids
  // where the two intimate-share deletions wrap each id in an object. SubscribeMsg names its list
  // subscribeMsgType or subscribeDeviceType according to its third argument.
  const Case cases[] = {
      {"register", [](auto* c, auto* q) { return c->Register(kEmail, "Passw0rd!", "86", q); }, cloud,
       Envelope("register", R"("email":"owner@example.com","cloudPassword":"Passw0rd!")")},
      {"resendRegEmail", [](auto* c, auto* q) { return c->ResendRegEmail(kEmail, q); }, cloud,
       Envelope("resendRegEmail", R"("email":"owner@example.com")")},
      {"getCloudAccountStatus", [](auto* c, auto* q) { return c->GetCloudAccountStatus(kEmail, q); }, cloud,
       Envelope("getCloudAccountStatus", R"("cloudUserName":"owner@example.com")")},
      {"getRegVeriCode", [](auto* c, auto* q) { return c->GetRegVeriCode(kPhone, "omnel", "uuid-1", q); }, cloud,
       Envelope("getRegVeriCode",
                R"("cloudUserName":"13800138000","accountType":"1","appType":"omnel","terminalUUID":"uuid-1")")},
      {"getResetPasswordVeriCode",
       [](auto* c, auto* q) { return c->GetResetPasswordVeriCode(kEmail, "omnel", "uuid-1", q); }, cloud,
       Envelope("getResetPasswordVeriCode",
                R"("cloudUserName":"owner@example.com","accountType":"0","appType":"omnel","terminalUUID":"uuid-1")")},
      {"checkRegVeriCode", [](auto* c, auto* q) { return c->CheckRegVeriCode(kEmail, "123456", q); }, cloud,
       Envelope("checkRegVeriCode", R"("cloudUserName":"owner@example.com","veriCode":"123456")")},
      {"checkResetPasswordVeriCode",
       [](auto* c, auto* q) { return c->CheckResetPasswordVeriCode(kEmail, "654321", q); }, cloud,
       Envelope("checkResetPasswordVeriCode", R"("cloudUserName":"owner@example.com","veriCode":"654321")")},
      {"modifyCloudPassword",
       [](auto* c, auto* q) { return c->ModifyCloudPassword(kEmail, "Old-pass1", "New-pass2", q); }, cloud,
       Envelope(
           "modifyCloudPassword",
           R"("cloudUserName":"owner@example.com","oldCloudPassword":"Old-pass1","newCloudPassword":"New-pass2")")},
      {"getResetPasswordEmail", [](auto* c, auto* q) { return c->GetResetPasswordEmail(kEmail, q); }, cloud,
       Envelope("getResetPasswordEmail", R"("email":"owner@example.com")")},
      {"getResetDeviceLocalPwdVC",
       [](auto* c, auto* q) { return c->GetResetDeviceLocalPwdVC("SC-1", "ZW5j", "en_US", q); }, cloud,
       Envelope("getResetDeviceLocalPwdVC", R"("secretCode":"SC-1","encryptedEmail":"ZW5j","locale":"en_US")")},
      {"getDeviceList", [](auto* c, auto* q) { return c->GetDeviceList("cloud", "IPC", q); }, cloud,
       Envelope("getDeviceList", R"("protocol":"cloud","deviceType":"IPC")")},
      {"getDeviceListByPage", [&](auto* c, auto* q) { return c->GetDeviceListByPage("cloud", types, 2, 1, 20, q); },
       cloud,
       Envelope("getDeviceListByPage", R"("protocol":"cloud","deviceTypeList":["IPC","NVR"],"index":1,"limit":20)")},
      {"getDeviceInfo", [](auto* c, auto* q) { return c->GetDeviceInfo(kDev, q); }, cloud,
       Envelope("getDeviceInfo", dev)},
      {"getLastOfflineTimeByDeviceList",
       [&](auto* c, auto* q) { return c->GetLastOfflineTimeByDeviceList(twoDevices, 2, q); }, cloud,
       Envelope("getLastOfflineTimeByDeviceList",
                std::string(R"("deviceIdList":[")") + kDev + R"(",")" + kDev2 + R"("])")},
      {"setAlias", [](auto* c, auto* q) { return c->SetAlias(kDev, "Front door", q); }, cloud,
       Envelope("setAlias", dev + R"(,"alias":"Front door")")},
      {"unbindDevice", [](auto* c, auto* q) { return c->UnbindDevice(kDev, q); }, cloud,
       Envelope("unbindDevice", dev + R"(,"cloudUserName":"owner@example.com")")},
      {"getDeviceStatusByQRCode", [](auto* c, auto* q) { return c->GetDeviceStatus("HV:QR:1", 1, q); }, cloud,
       Envelope("getDeviceStatusByQRCode", R"("qrCode":"HV:QR:1")")},
      {"getDeviceStatusByBarcode", [](auto* c, auto* q) { return c->GetDeviceStatus("BC-77", 0, q); }, cloud,
       Envelope("getDeviceStatusByBarcode", R"("barcode":"BC-77")")},
      {"getFwDownloadProgress", [](auto* c, auto* q) { return c->GetFwDownloadProgress(kDev, q); }, cloud,
       Envelope("getFwDownloadProgress", dev)},
      {"updateFw", [](auto* c, auto* q) { return c->UpdateFw("fw-9", kDev, q); }, cloud,
       Envelope("updateFw", R"("fwId":"fw-9",)" + dev)},
      {"getFwList", [](auto* c, auto* q) { return c->GetFwList(kDev, "fw-9", kHw, q); }, cloud,
       Envelope("getFwList", dev + R"(,"fwId":"fw-9","hwId":")" + kHw + "\"")},
      {"getDevicePluginsNum", [](auto* c, auto* q) { return c->GetDevicePluginsNum(kDev, q); }, cloud,
       Envelope("getDevicePluginsNum", dev)},
      {"getDeviceInstalledPlugins", [](auto* c, auto* q) { return c->GetDeviceInstalledPlugins(kDev, 0, 9, q); }, cloud,
       Envelope("getDeviceInstalledPlugins", dev + R"(,"indexStart":0,"indexEnd":9)")},
      {"getDeviceCanUpdatePlugins", [](auto* c, auto* q) { return c->GetDeviceCanUpdatePlugins(kDev, 10, 19, q); },
       cloud, Envelope("getDeviceCanUpdatePlugins", dev + R"(,"indexStart":10,"indexEnd":19)")},
      {"getDeviceNotInstalledPlugins", [](auto* c, auto* q) { return c->GetDeviceNotInstalledPlugins(kDev, 0, 4, q); },
       cloud, Envelope("getDeviceNotInstalledPlugins", dev + R"(,"indexStart":0,"indexEnd":4)")},
      {"checkPluginUpdate", [](auto* c, auto* q) { return c->CheckPluginUpdate(kDev, "plug-1", "1.2.0", 1, q); }, cloud,
       Envelope("checkPluginUpdate", dev + R"(,"pluginId":"plug-1","version":"1.2.0","property":"1")")},
      {"getPlugins", [](auto* c, auto* q) { return c->GetPlugins(kDev, 0, 9, "ai", q); }, cloud,
       Envelope("getPlugins", dev + R"(,"indexStart":0,"indexEnd":9,"category":"ai")")},
      {"checkStorageSupport", [&](auto* c, auto* q) { return c->CheckStorageSupport(twoDevices, 1, q); }, cloud,
       Envelope("checkStorageSupport", std::string(R"("deviceIdList":[")") + kDev + R"("])")},
      {"getQRCodeByDeviceId", [](auto* c, auto* q) { return c->GetQRCodeByDeviceId(kDev, q); }, cloud,
       Envelope("getQRCodeByDeviceId", dev)},
      {"getSpecDevConfVC", [](auto* c, auto* q) { return c->GetSpecDevConfVC(q); }, cloud,
       Envelope("getSpecDevConfVC", "")},
      {"subscribeMsg", [&](auto* c, auto* q) { return c->SubscribeMsg(types, 2, 0, 0, q); }, cloud,
       Envelope("subscribeMsg", R"("subscribeMsgType":["IPC","NVR"])")},
      {"subscribeMsg device types", [&](auto* c, auto* q) { return c->SubscribeMsg(types, 1, 1, 0, q); }, cloud,
       Envelope("subscribeMsg", R"("subscribeDeviceType":["IPC"])")},
      {"subscribeAppMsg",
       [&](auto* c, auto* q) { return c->SubscribeAppMsg(types, 1, "uuid-1", "pc", "", "omnel", "fcm", 0, q); }, cloud,
       Envelope("subscribeAppMsg",
                R"("msgTypes":["IPC"],"terminalUUID":"uuid-1","mobileType":"pc","appType":"omnel","pushType":"fcm")")},
      {"getNotificationByPage",
       [&](auto* c, auto* q) {
         // The time is past 32 bits and goes out as a bare number. The direction argument 1
         // becomes the text "asc", and the list is sent last under msgTypes.
         return c->GetNotificationByPage(1700000000123, 1, 50, "uuid-1", "pc", "dt-1", "omnel", types, 2, q);
       },
       cloud,
       Envelope("getNotificationByPage",
                R"("indexTime":1700000000123,"direction":"asc","limit":50,"terminalUUID":"uuid-1","mobileType":"pc",)"
                R"("deviceToken":"dt-1","appType":"omnel","msgTypes":["IPC","NVR"])")},
      {"getPushToken",
       [](auto* c, auto* q) { return c->GetPushToken("t", "a", "1.0", "10", "linux", "6.1", "2", "sig", q); }, cloud,
       Envelope("getPushToken", R"("termId":"t","appId":"a","appVer":"1.0","appVersionCode":"10","osType":"linux",)"
                                R"("osVer":"6.1","protocolVersion":"2","signature":"sig")")},
      {"uploadFeedback",
       [](auto* c, auto* q) {
         // The arguments are nine texts in a row, which the compiler cannot tell apart. The
         // expected body gives each a different value, so two that were swapped would show.
         return c->UploadFeedback("omnel", "It works", "HV-1", "A1", "5.0", kPhone, "linux", "6.1", "1.0.0", q);
       },
       feedback,
       Envelope("uploadFeedback", R"("appName":"omnel","msg":"It works","deviceModel":"HV-1","deviceHwVer":"A1",)"
                                  R"("fwVer":"5.0","phoneNumber":"13800138000","platform":"linux","platformVer":"6.1",)"
                                  R"("appVer":"1.0.0")")},
      {"checkUnreadFeedback", [](auto* c, auto* q) { return c->CheckUnreadFeedback("omnel", q); }, feedback,
       Envelope("checkUnreadFeedback", R"("appName":"omnel")")},
      {"fetchFeedback", [](auto* c, auto* q) { return c->FetchFeedback("omnel", 0, 10, 1, q); }, feedback,
       Envelope("fetchFeedback", R"("appName":"omnel","start":0,"limit":10,"backward":true)")},
      {"getNewestAppVersion", [](auto* c, auto* q) { return c->GetNewestAppVersion("com.omnel", "linux", "en", q); },
       cloud, Envelope("getNewestAppVersion", R"("appPackageName":"com.omnel","platform":"linux","locale":"en")")},
      {"getAppVersions", [](auto* c, auto* q) { return c->GetAppVersions("com.omnel", "linux", "en", 12, q); }, cloud,
       Envelope("getAppVersions", R"("appPackageName":"com.omnel","platform":"linux","locale":"en","versionCode":12)")},
      {"getNewestAppVersionWithPlatform",
       [](auto* c, auto* q) { return c->GetNewestAppVersionWithPlatform("com.omnel", 7, "linux", "6.1", "", q); },
       cloud,
       Envelope("getNewestAppVersionWithPlatform",
                R"("appPackageName":"com.omnel","currentVersionCode":7,"platform":"linux","platformVersion":"6.1")")},
      {"requestUrl", [](auto* c, auto* q) { return c->RequestUrl("msg", q); }, platform,
       Envelope("requestUrl", R"("type":"msg")")},
      {"requestPlatformInfo", [](auto* c, auto* q) { return c->RequestPlatformInfo(q); }, platform,
       Envelope("requestPlatformInfo", R"("type":"all")")},
      {"getIpInfo", [&](auto* c, auto* q) { return c->GetIpInfo(ips, 2, q); }, cloud,
       Envelope("getIpInfo", R"("ipList":["203.0.113.7","2001:db8::1"])")},
      {"getTerminalLoginLogs", [](auto* c, auto* q) { return c->GetTerminalLoginLogs(q); }, cloud,
       Envelope("getTerminalLoginLogs", "")},
      {"getMultiVersionConfig",
       [&](auto* c, auto* q) { return c->GetMultiVersionConfig("omnel", "linux", 2, kEmail, &config, 1, q); }, cloud,
       Envelope("getMultiVersionConfig", R"("appType":"omnel","os":"linux","version":2,)"
                                         R"("cloudUserName":"owner@example.com",)"
                                         R"("currentConfigs":[{"type":"deviceCap","name":"caps","version":3}])")},
      {"getShareInfoSocialForApp", [](auto* c, auto* q) { return c->GetShareInfoSocialForApp("s-1", q); }, cloud,
       Envelope("getShareInfoSocialForApp", R"("shareId":"s-1")")},
      {"getShareInfoSocialListByPage",
       [](auto* c, auto* q) { return c->GetShareInfoSocialListByPage("0", 20, "ipc", q); }, cloud,
       Envelope("getShareInfoSocialListByPage", R"("seqId":"0","limit":20,"category":"ipc")")},
      {"cancelSocialShareInfo", [&](auto* c, auto* q) { return c->CancelSocialShareInfo(refs, 2, q); }, cloud,
       Envelope("cancelSocialShareInfo", R"("shareIdList":["s-1","s-2"])")},
      {"handleShareInvitation", [&](auto* c, auto* q) { return c->HandleShareInvitation(refs, 2, q); }, cloud,
       Envelope("handleShareInvitation", R"("shareList":[{"shareId":"s-1","seqNum":4,"action":"accept"},)"
                                         R"({"shareId":"s-2","seqNum":0,"action":"reject"}])")},
      {"getIntimateShareInfo", [](auto* c, auto* q) { return c->GetIntimateShareInfo("s-1", q); }, cloud,
       Envelope("getIntimateShareInfo", R"("shareId":"s-1")")},
      {"getIntimateShareListForOwner",
       [](auto* c, auto* q) { return c->GetIntimateShareListForOwner("0", 20, "ipc", q); }, cloud,
       Envelope("getIntimateShareListForOwner", R"("seqId":"0","limit":20,"category":"ipc")")},
      {"getIntimateShareListByDeviceForOwner",
       [](auto* c, auto* q) { return c->GetIntimateShareListByDeviceForOwner("0", 20, kDev, "ch1", q); }, cloud,
       Envelope("getIntimateShareListByDeviceForOwner", R"("seqId":"0","limit":20,)" + dev + R"(,"subDevice":"ch1")")},
      {"getIntimateShareListBySharerForOwner",
       [](auto* c, auto* q) {
         // The fourth argument is the sharer's name and follows category in the body. The
         // by-device form above has the device id in third place and sends no category.
         return c->GetIntimateShareListBySharerForOwner("0", 20, "ipc", "friend@example.com", q);
       },
       cloud,
       Envelope("getIntimateShareListBySharerForOwner",
                R"("seqId":"0","limit":20,"category":"ipc","sharerUserName":"friend@example.com")")},
      {"getIntimateShareListForSharer",
       [](auto* c, auto* q) { return c->GetIntimateShareListForSharer("5", 10, "nvr", q); }, cloud,
       Envelope("getIntimateShareListForSharer", R"("seqId":"5","limit":10,"category":"nvr")")},
      {"deleteIntimateShareListForOwner",
       [&](auto* c, auto* q) { return c->DeleteIntimateShareListForOwner(refs, 2, q); }, cloud,
       Envelope("deleteIntimateShareListForOwner", R"("shareList":[{"shareId":"s-1"},{"shareId":"s-2"}])")},
      {"cancelIntimateShareListForSharer",
       [&](auto* c, auto* q) { return c->CancelIntimateShareListForSharer(refs, 1, q); }, cloud,
       Envelope("cancelIntimateShareListForSharer", R"("shareList":[{"shareId":"s-1"}])")},
  };
  // Opened before the loop so that the check after it covers the builds of all the rows.
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, 2);
  for (const Case& c : cases) {
    EXPECT_EQ(Send(c.build), Post(c.url, c.body)) << c.name;
  }
  // A builder that asks for a key its request does not declare would leave this text in the log,
  // even if the bytes sent happened to look right.
  EXPECT_EQ(log.Text().find("Gen tag failed"), std::string::npos);
}

// These builders take nothing but the queue and differ only in the type they ask for, so the table
// can hold pointers to them.
TEST_F(CloudAccountWire, ServiceAddressFormsAskForTheirType) {
  struct Case {
    int (HVWCOMMHLCLOUD::*build)(msgq*);
    const char* type;
  };
  // Several names differ by a letter or two, such as GetRelayUrl and GetRelaysUrl, and two of the
  // types are spelled with hyphens. Each pairing is stated here because a mix-up would still
  // produce a well-formed request.
  const Case cases[] = {{&HVWCOMMHLCLOUD::GetServiceUrls, "all"},
                        {&HVWCOMMHLCLOUD::GetHlsUrl, "hls"},
                        {&HVWCOMMHLCLOUD::GetNewCloudUrl, "newCloud"},
                        {&HVWCOMMHLCLOUD::GetRelayMasterUrl, "relayMaster"},
                        {&HVWCOMMHLCLOUD::GetRelaysUrl, "relays"},
                        {&HVWCOMMHLCLOUD::GetRelayUrl, "relay"},
                        {&HVWCOMMHLCLOUD::GetStatUrl, "stat"},
                        {&HVWCOMMHLCLOUD::GetStorageUrl, "storage"},
                        {&HVWCOMMHLCLOUD::GetStunUrl, "stun"},
                        {&HVWCOMMHLCLOUD::GetNewCaRelaysUrl, "new-ca-relays"},
                        {&HVWCOMMHLCLOUD::GetNewCaRelayUrl, "new-ca-relay"}};
  for (const Case& c : cases) {
    // The captured row supplies the member function, which is called on the cloud object that Send
    // passes in.
    const std::string r = Send([&](HVWCOMMHLCLOUD* cloud, msgq* q) { return (cloud->*c.build)(q); });
    EXPECT_EQ(r, Post("/ipcservice/?token=tok1", Envelope("requestUrl", std::string(R"("type":")") + c.type + "\"")))
        << c.type;
  }
}

TEST_F(CloudAccountWire, BadgeIsCappedAndTheTokenOptional) {
  struct Case {
    int32_t badge;
    const char* deviceToken;
    std::string params;
  };
  // The cap is tested on both sides: 25000 and 10000 are sent as 9999, 9999 stays as it is, and 12
  // passes through. A null token and an empty one both drop the deviceToken key instead of sending
  // it empty. A negative badge is not raised to zero but refused, as RefusedBuildsSendNothing
  // checks.
  const Case cases[] = {
      {25000, nullptr, R"("terminalUUID":"uuid-1","mobileType":"pc","appType":"omnel","badge":9999)"},
      {10000, "", R"("terminalUUID":"uuid-1","mobileType":"pc","appType":"omnel","badge":9999)"},
      {9999, "dt-1",
       R"("terminalUUID":"uuid-1","mobileType":"pc","appType":"omnel","deviceToken":"dt-1","badge":9999)"},
      {12, nullptr, R"("terminalUUID":"uuid-1","mobileType":"pc","appType":"omnel","badge":12)"},
  };
  for (const Case& c : cases) {
    const std::string r = Send([&](HVWCOMMHLCLOUD* cloud, msgq* q) {
      return cloud->SetBadge("uuid-1", "pc", "omnel", c.deviceToken, c.badge, q);
    });
    EXPECT_EQ(BodyOf(r), Envelope("setBadge", c.params)) << c.badge;
  }
}

TEST_F(CloudAccountWire, PushInfoSendsAVersionCodeOfZeroOrMore) {
  struct Case {
    int32_t versionCode;
    std::string params;
  };
  // The value -1 means that there is no version code and the key is left out. Zero is a real code
  // and must be sent, so a builder that tested for a value above zero would fail the middle row.
  // When present, the key sits between mobileType and appPackageName.
  const Case cases[] = {
      {-1, R"("mobileType":"pc","appPackageName":"com.omnel","pushType":"fcm","deviceToken":"dt-1",)"
           R"("terminalUUID":"uuid-1","appType":"omnel","needBadge":false)"},
      {0, R"("mobileType":"pc","versionCode":0,"appPackageName":"com.omnel","pushType":"fcm","deviceToken":"dt-1",)"
          R"("terminalUUID":"uuid-1","appType":"omnel","needBadge":false)"},
      {42, R"("mobileType":"pc","versionCode":42,"appPackageName":"com.omnel","pushType":"fcm","deviceToken":"dt-1",)"
           R"("terminalUUID":"uuid-1","appType":"omnel","needBadge":false)"},
  };
  for (const Case& c : cases) {
    const std::string r = Send([&](HVWCOMMHLCLOUD* cloud, msgq* q) {
      return cloud->PostPushInfo("pc", c.versionCode, "com.omnel", "fcm", "dt-1", "uuid-1", "omnel", 0, q);
    });
    EXPECT_EQ(BodyOf(r), Envelope("postPushInfo", c.params)) << c.versionCode;
  }
}

TEST_F(CloudAccountWire, DeviceListByPageSendsOnlyWhatIsGiven) {
  const char* const types[] = {"IPC"};
  struct Case {
    const char* protocol;
    const char* const* types;
    int32_t count;
    std::string params;
  };
  // The type list is sent only when there are both a pointer and a count: a pointer with 0 and a
  // null with 3 both leave the key out, and neither is an error. A null or empty protocol is
  // dropped in the same way. Index and limit are in the body in all five rows, even with index 0.
  const Case cases[] = {
      {nullptr, nullptr, 0, R"("index":0,"limit":20)"},
      {"", types, 0, R"("index":0,"limit":20)"},
      {"", nullptr, 3, R"("index":0,"limit":20)"},
      {"cloud", nullptr, 0, R"("protocol":"cloud","index":0,"limit":20)"},
      {nullptr, types, 1, R"("deviceTypeList":["IPC"],"index":0,"limit":20)"},
  };
  for (const Case& c : cases) {
    const std::string r = Send([&](HVWCOMMHLCLOUD* cloud, msgq* q) {
      return cloud->GetDeviceListByPage(c.protocol, c.types, c.count, 0, 20, q);
    });
    EXPECT_EQ(BodyOf(r), Envelope("getDeviceListByPage", c.params)) << c.params;
  }
}

// The caller does not state the account type; the builder works it out from the form of the user
// name, "0" for an e-mail address and "1" for a phone number.
TEST_F(CloudAccountWire, AccountTypeFollowsTheUserName) {
  struct Case {
    const char* name;
    const char* accountType;
  };
  const Case sent[] = {{kEmail, "0"}, {kPhone, "1"}};
  for (const Case& c : sent) {
    const std::string r = Send(
        [&](HVWCOMMHLCLOUD* cloud, msgq* q) { return cloud->ResetCloudPassword(c.name, "Passw0rd!", "123456", q); });
    EXPECT_EQ(BodyOf(r), Envelope("resetCloudPassword", std::string(R"("cloudUserName":")") + c.name +
                                                            R"(","cloudPassword":"Passw0rd!","veriCode":"123456",)"
                                                            R"("accountType":")" +
                                                            c.accountType + "\""));
  }
  // A name that is neither: the name check's -6, for each builder that sends the kind.
  const Build refused[] = {
      [](auto* c, auto* q) { return c->ResetCloudPassword("abc", "Passw0rd!", "123456", q); },
      [](auto* c, auto* q) { return c->GetRegVeriCode("abc", "omnel", "uuid-1", q); },
      [](auto* c, auto* q) { return c->GetResetPasswordVeriCode("abc", "omnel", "uuid-1", q); },
  };
  for (const Build& b : refused) EXPECT_EQ(Refused(b), -6);
}

TEST_F(CloudAccountWire, BindCarriesLocalPasswordEitherWay) {
  const std::string head = R"("barcode":"BC-77","localUserName":"admin",)";
  struct Case {
    const char* password;
    int withPassword;
    std::string params;
  };
  // The flag decides, not the pointer. With flag 0 the key is still sent and carries the fixed
  // text "nopwd", even when a password is given, as the third row shows with "ignored".
  const Case cases[] = {
      {"Local-pass1", 1, head + R"("localPassword":"Local-pass1")"},
      {nullptr, 0, head + R"("localPassword":"nopwd")"},
      {"ignored", 0, head + R"("localPassword":"nopwd")"},
  };
  for (const Case& c : cases) {
    const std::string r = Send(
        [&](HVWCOMMHLCLOUD* cloud, msgq* q) { return cloud->Bind("BC-77", "admin", c.password, c.withPassword, q); });
    EXPECT_EQ(BodyOf(r), Envelope("bind", c.params));
  }
  // The password form without a password, and a password the 1..32 check
  // refuses, which the no-check form lets through as "nopwd".
  EXPECT_EQ(Refused([](auto* c, auto* q) { return c->Bind("BC-77", "admin", nullptr, 1, q); }), -1);
  // The two binding builders share the rule: a null password with the flag set gives -1.
  EXPECT_EQ(Refused([](auto* c, auto* q) { return c->BindDeviceByQRCode("HV:QR:1", "admin", nullptr, 1, q); }), -1);
  // An empty text is a password that was given but is too short, so it gives -7 and not the -1 of
  // a null one.
  EXPECT_EQ(Refused([](auto* c, auto* q) { return c->Bind("BC-77", "admin", "", 1, q); }), -7);
}

TEST_F(CloudAccountWire, FeedbackAddsTheOptionalKeysInOrder) {
  // The five leading keys are required and the same in all rows; the rows differ only in the tail
  // that follows them.
  const std::string head = R"("appName":"omnel","msg":"hi","deviceModel":"HV-1","deviceHwVer":"A1","fwVer":"5.0")";
  struct Case {
    const char* phone;
    const char* platform;
    const char* platformVer;
    const char* appVer;
    std::string tail;
  };
  // An optional text that is null or empty drops its key, and those left keep their order:
  // phoneNumber, platform, platformVer, appVer. The second row skips two in the middle and must
  // still produce a valid list, ending in phoneNumber and then appVer.
  const Case cases[] = {
      {"", "linux", nullptr, nullptr, R"(,"platform":"linux")"},
      {kPhone, nullptr, "", "1.0.0", R"(,"phoneNumber":"13800138000","appVer":"1.0.0")"},
      {nullptr, nullptr, "6.1", nullptr, R"(,"platformVer":"6.1")"},
      {nullptr, nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    const std::string r = Send([&](HVWCOMMHLCLOUD* cloud, msgq* q) {
      return cloud->UploadFeedback("omnel", "hi", "HV-1", "A1", "5.0", c.phone, c.platform, c.platformVer, c.appVer, q);
    });
    // The whole request is compared, so the feedback path is checked along with the tail.
    EXPECT_EQ(r, Post("/feedback/?token=tok1", Envelope("uploadFeedback", head + c.tail)));
  }
}

// A social share record with the relay description set.
CloudShareInfo_s SocialShare(const char* relayVersion, const char* password) {
  // The two parameters are what the tests vary: the relay version selects the spelling of the
  // relay description, and an empty password leaves the password key out. The other fields are
  // fixed and come back word for word in the expected bodies.
  CloudShareInfo_s s;
  str_copy_field(s.deviceId, kDev);
  s.shareExpiresIn = 3600;
  str_copy_field(s.subDevice, "ch1");
  str_copy_field(s.category, "ipc");
  str_copy_field(s.version, "2");
  str_copy_field(s.name, "Porch");
  str_copy_field(s.uploaderKey, "up-1");
  str_copy_field(s.datetime, "202401011200");
  s.type = 1;
  str_copy_field(s.password, password);
  // The platforms are separate entries here and one text on the wire, "wechat|qq". The count has
  // to match the filled entries.
  str_copy_field(s.platforms[0], "wechat");
  str_copy_field(s.platforms[1], "qq");
  s.platformCount = 2;
  str_copy_field(s.tokenType, "relay");
  s.streamType = 1;
  s.protocol = 2;
  str_copy_field(s.relayServer, "relay.example.com");
  // Two ports with similar names and different values, so that swapping relay_port and relays_port
  // would show.
  s.relayPort = 8000;
  s.relaysPort = 8443;
  str_copy_field(s.relayRequestUrl, "/r");
  str_copy_field(s.localRequestUrl, "/l");
  str_copy_field(s.relayVersion, relayVersion);
  // Id and sequence number do not go out at the top level. They make up the one entry of the share
  // list inside the relay description.
  str_copy_field(s.shareId, "s-9");
  s.seqNum = 7;
  return s;
}

// The relay description has two spellings, picked by the record's relayVersion, and receivers tell
// them apart by key names, so both are compared to the last character.
TEST_F(CloudAccountWire, SocialShareSpellsTheRelayByItsVersion) {
  const std::string head = std::string(R"("deviceId":")") + kDev +
                           R"(","shareExpiresIn":3600,"subDevice":"ch1","category":"ipc","shareData":{"version":"2",)"
                           R"("name":"Porch",)";
  // This part of shareData is the same in both spellings. When there is a password, it goes
  // between the name and this part.
  const std::string shareData = R"("uploaderKey":"up-1","datetime":"202401011200","platform":"wechat|qq",)"
                                R"("type":"social",)";
  struct Case {
    const char* name;
    CloudShareInfo_s share;
    std::string params;
  };
  // With version "1.1" the relay keys are in snake_case, the version is sent, shareInfo is empty
  // and the entry s-9 with seq_num 7 sits under extra_data. With an empty version the keys are in
  // camelCase, uploaderKey and tokenType are added, the entry sits in shareInfo with shareSeqNum
  // 7, and the list under extra_data is empty. Both lists are present in both forms.
  const Case cases[] = {
      {"snake_case", SocialShare("1.1", ""),
       head + shareData +
           R"("requestRelay":{"protocol":2,"shareInfo":[],"version":"1.1","stream_type":1,)"
           R"("relay_server":"relay.example.com","relay_port":8000,"relays_port":8443,"relay_req_url":"/r",)"
           R"("local_req_url":"/l","extra_data":{"share_info":[{"share_id":"s-9","seq_num":7}]}}})"},
      {"camelCase with a password", SocialShare("", "Share-pw1"),
       head + R"("password":"Share-pw1",)" + shareData +
           R"("requestRelay":{"uploaderKey":"up-1","tokenType":"relay","streamType":1,"protocol":2,)"
           R"("relayServer":"relay.example.com","relayPort":8000,"relaysPort":8443,"relayRequestUrl":"/r",)"
           R"("localRequestUrl":"/l","shareInfo":[{"shareId":"s-9","shareSeqNum":7}],"extra_data":{"share_info":[]}}})"},
  };
  for (const Case& c : cases) {
    const std::string r = Send([&](HVWCOMMHLCLOUD* cloud, msgq* q) { return cloud->ShareDeviceSocial(&c.share, q); });
    EXPECT_EQ(BodyOf(r), Envelope("shareDeviceSocial", c.params)) << c.name;
  }
  // A null record is refused with -1 before any field is read.
  EXPECT_EQ(Refused([](auto* c, auto* q) { return c->ShareDeviceSocial(nullptr, q); }), -1);
  // The share password's own check (6 to 12 characters).
  const CloudShareInfo_s shortPassword = SocialShare("", "abc");
  EXPECT_EQ(Refused([&](auto* c, auto* q) { return c->ShareDeviceSocial(&shortPassword, q); }), -3);
}

TEST_F(CloudAccountWire, ShareListJoinsEachRecordsLists) {
  CloudShareInfo_s shares[2];
  // The two records differ in device and lifetime, 60 and 120 seconds, so an entry built from the
  // wrong record would show.
  for (int i = 0; i < 2; ++i) {
    CloudShareInfo_s& s = shares[i];
    str_copy_field(s.deviceId, i == 0 ? kDev : kDev2);
    str_copy_field(s.sharerUserName, "friend@example.com");
    s.shareExpiresIn = 60 * (i + 1);
    str_copy_field(s.category, "ipc");
    str_copy_field(s.version, "1");
    str_copy_field(s.name, "Home");
    str_copy_field(s.groupId, "g1");
  }
  // Two periods become "mon|tue", while a single permission becomes "live" with no bar.
  str_copy_field(shares[0].periods[0], "mon");
  str_copy_field(shares[0].periods[1], "tue");
  shares[0].periodCount = 2;
  str_copy_field(shares[0].permissions[0], "live");
  shares[0].permissionCount = 1;
  shares[1].permissionCount = 99;  // more than the record holds: its table is read, no further
  // Filling the whole table makes the number of items in the joined text equal to the number of
  // slots read.
  for (auto& p : shares[1].permissions) str_copy_field(p, "x");
  const std::string r = Send([&](HVWCOMMHLCLOUD* cloud, msgq* q) { return cloud->ShareDeviceList(shares, 2, q); });
  std::string sixteen = "x";
  // Starts at 1 because the text already holds the first item. The result has one bar fewer than
  // items; a limit of 3 would give "x|x|x".
  for (int i = 1; i < SHARE_BAR_ITEMS_MAX; ++i) sixteen += "|x";
  // Unlike the builders that drop empty texts, this one sends subDevice and an empty period list
  // as "". The type is "device" here, where the social form sends "social".
  EXPECT_EQ(
      BodyOf(r),
      Envelope("shareDeviceList",
               std::string(R"("shareList":[{"deviceId":")") + kDev +
                   R"(","sharerUserName":"friend@example.com","shareData":{"version":"1","name":"Home",)"
                   R"("period":"mon|tue","permission":"live","type":"device","groupId":"g1"},)"
                   R"("shareExpiresIn":60,"subDevice":"","category":"ipc"},{"deviceId":")" +
                   kDev2 +
                   R"(","sharerUserName":"friend@example.com","shareData":{"version":"1","name":"Home",)"
                   R"("period":"","permission":")" +
                   sixteen +
                   R"(","type":"device","groupId":"g1"},"shareExpiresIn":120,"subDevice":"","category":"ipc"}])"));
}

TEST_F(CloudAccountWire, RefusedBuildsSendNothing) {
  // Five characters, which is not the length of a device id; the check has to look inside the list
  // and not just at its count.
  const char* const oneDevice[] = {"short"};
  struct Case {
    const char* name;
    Build build;
    int code;
  };
  // The code tells the caller what was wrong. In these rows -1 stands for a null table or a
  // request the schema does not have, -2 for a value out of range or form, and -3 for a device id
  // of the wrong length. The page row asks for 21, one more than the 20 that
  // DeviceListByPageSendsOnlyWhatIsGiven sends with success.
  const Case cases[] = {
      {"helloCloud is not in the schema", [](auto* c, auto* q) { return c->HelloCloud("uuid-1", q); }, -1},
      {"a device id of the wrong length", [](auto* c, auto* q) { return c->GetDeviceInfo("abc", q); }, -3},
      {"a list element of the wrong length",
       [&](auto* c, auto* q) { return c->GetLastOfflineTimeByDeviceList(oneDevice, 1, q); }, -3},
      {"a null list with a count", [](auto* c, auto* q) { return c->CheckStorageSupport(nullptr, 2, q); }, -1},
      {"a negative badge", [](auto* c, auto* q) { return c->SetBadge("u", "pc", "omnel", nullptr, -1, q); }, -2},
      {"a page past the schema's limit",
       [](auto* c, auto* q) { return c->GetDeviceListByPage(nullptr, nullptr, 0, 0, 21, q); }, -2},
      {"a null share list with a count", [](auto* c, auto* q) { return c->ShareDeviceList(nullptr, 1, q); }, -1},
      {"null share references", [](auto* c, auto* q) { return c->HandleShareInvitation(nullptr, 1, q); }, -1},
      {"a null address table", [](auto* c, auto* q) { return c->GetIpInfo(nullptr, 1, q); }, -1},
      {"a veriCode that is not six digits", [](auto* c, auto* q) { return c->CheckRegVeriCode(kEmail, "12a456", q); },
       -2},
  };
  for (const Case& c : cases) EXPECT_EQ(Refused(c.build), c.code) << c.name;

  // A build whose later value is refused leaves no value of its comm id behind.
  const int32_t next = HVWCOMMUNICATION::NewCommID() + 1;
  // The device id is valid and comes first in the request, so it is accepted before the
  // 64-character alias is refused.
  EXPECT_EQ(api_->SetAlias(kDev, std::string(64, 'a').c_str(), &rig_.queue), -4);
  // If the refused build left its device id stored, the count would be 1.
  EXPECT_EQ(api_->GetValueCount("deviceId", next, "setAlias"), 0);
}

TEST_F(CloudAccountWire, LogoutSendsTheUserAndDropsTheToken) {
  // The address still carries tok1, so the token is dropped only after the request has been given
  // it. Clearing it earlier would send a logout the server could not match to a session.
  const std::string r = Send([](HVWCOMMHLCLOUD* cloud, msgq* q) { return cloud->Logout(q); });
  EXPECT_EQ(r, Post("/?token=tok1", Envelope("logout", R"("cloudUserName":"owner@example.com")")));
  // Seeded with "x", so that an empty result shows the token was read back as empty and not that
  // the buffer was left alone.
  char token[COMM_TOKEN_LEN] = "x";
  api_->GetToken(token, sizeof token);
  EXPECT_STREQ(token, "");
}

// The push forms: frames on the engine's push connection (a loopback TLS peer
// that holds the connection and records each frame).
class CloudAccountPush : public ::testing::Test {
 protected:
  // Brings the push connection up before a test starts. The comm is registered and both queues are
  // set up before EnablePush, which is handed their addresses. The opening goes on while the
  // engine is turned, and its outcome arrives on initQueue_; code 0 is required before the tests
  // build requests.
  void SetUp() override {
    ASSERT_EQ(server_.StartFramedHttps(ServerIdentity()), 0);
    cloud_ = std::make_unique<HVWCOMMHLCLOUD>(&Schema(), "unused", "127.0.0.1", server_.port());
    ASSERT_GE(rig_.executor.RegisterComm(cloud_->GetComm()), 0);
    msgq_init(1, 0, 64, 0, &pushQueue_);
    msgq_init(1, 0, 64, 0, &initQueue_);
    ASSERT_GT(cloud_->EnablePush("127.0.0.1", server_.port(), &pushQueue_, &initQueue_), 0);
    HVMESSAGE msg{};
    ASSERT_TRUE(DriveUntil([&] { return msgq_take(&msg, &initQueue_) == 0; }));
    ASSERT_EQ(msg.code, 0);
  }
  // The queues go last. The push engine was given their addresses, so push has to be off and the
  // comm off the executor before they are destroyed.
  void TearDown() override {
    rig_.executor.UnregisterComm(cloud_->GetComm());
    cloud_->DisablePush();
    server_.Stop();
    msgq_destroy(&initQueue_);
    msgq_destroy(&pushQueue_);
  }
  // Turns the request executor and the push connection in this thread until the condition holds or
  // eight seconds have passed. Nothing moves on the connection unless this runs. The condition is
  // tested after at least one round and not again once it was true, so it may take a message out
  // of a queue.
  template <class Done>
  bool DriveUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < end) {
      rig_.executor.RunOnce();
      cloud_->GetComm()->ExecutePush();
      if (done()) return true;
      rig_.executor.Pause();  // a socket the engines wait for, at most the period
    }
    return false;
  }
  // A frame is the text with its length in front, as two bytes with the high one first. A text of
  // 300 characters begins with 0x01 0x2C. Two bytes reach to 65535, so longer texts do not fit
  // this form.
  static std::string Frame(const std::string& text) {
    return std::string(1, static_cast<char>(text.size() >> 8)) + static_cast<char>(text.size() & 0xFF) + text;
  }

  // Members are destroyed in reverse order, so the cloud object goes before the rig and the server
  // that its connection used.
  standin::LoopbackServer server_;
  Rig rig_;
  std::unique_ptr<HVWCOMMHLCLOUD> cloud_;
  msgq pushQueue_{};
  msgq initQueue_{};
};

TEST_F(CloudAccountPush, PushFormsAreFramesCarryingTheCommId) {
  const char* const types[] = {"alarm", "share"};
  struct Case {
    const char* name;
    Build build;
    std::string text;  // the frame's text up to its "id"
  };
  // The same builders as over HTTPS, now with the push flag set. SubscribeMsgByPush has no method
  // of its own and sends subscribeMsg. SubscribeAppMsg leaves pushType out on this path although
  // "fcm" is given, while the HTTPS row in EveryBuilderSendsItsKeys does send it.
  const Case cases[] = {
      {"postAppInfo", [](auto* c, auto* q) { return c->PostAppInfo("com.omnel", 12, 1, q); },
       Envelope("postAppInfo", R"("packageName":"com.omnel","versionCode":12,"needBadge":true)")},
      {"subscribeMsg", [&](auto* c, auto* q) { return c->SubscribeMsg(types, 2, 0, 1, q); },
       Envelope("subscribeMsg", R"("subscribeMsgType":["alarm","share"])")},
      {"subscribeMsgByPush", [&](auto* c, auto* q) { return c->SubscribeMsgByPush(types, 1, 1, q); },
       Envelope("subscribeMsg", R"("subscribeDeviceType":["alarm"])")},
      {"subscribeAppMsg without pushType",
       [&](auto* c, auto* q) { return c->SubscribeAppMsg(types, 1, "uuid-1", "pc", "dt-1", "omnel", "fcm", 1, q); },
       Envelope(
           "subscribeAppMsg",
           R"("msgTypes":["alarm"],"terminalUUID":"uuid-1","mobileType":"pc","deviceToken":"dt-1","appType":"omnel")")},
  };
  for (const Case& c : cases) {
    // The builder returns the comm id, which the frame must repeat. The expected text can
    // therefore be finished only after this call.
    const int32_t id = c.build(cloud_.get(), &rig_.queue);
    ASSERT_GT(id, 0) << c.name;
    std::string frame;
    ASSERT_TRUE(DriveUntil([&] { return server_.WaitFrame(0, &frame); })) << c.name;
    std::string text = c.text;
    // Puts the id in front of the closing brace, as the last member of the outer object: {"a":1}
    // with id 5 becomes {"a":1,"id":5}.
    text.insert(text.size() - 1, R"(,"id":)" + std::to_string(id));
    EXPECT_EQ(frame, Frame(text)) << c.name;
    // The peer's answer ends the request (the connection carries one at a time).
    server_.PushBytes(Frame(R"({"id":)" + std::to_string(id) + R"(,"error_code":0,"result":{}})"));
    HVMESSAGE msg{};
    // The answer is matched by its id, so the message must turn up in the queue under the comm id
    // of this request. Waiting for it also frees the connection for the next row.
    ASSERT_TRUE(DriveUntil([&] { return msgq_fetch_by_id(static_cast<uint32_t>(id), &msg, 1, &rig_.queue) == 0; }))
        << c.name;
    EXPECT_EQ(msg.code, 0) << c.name;
  }
}

}  // namespace
}  // namespace cloudtest
