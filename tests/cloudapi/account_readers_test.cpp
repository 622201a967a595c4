// Readers of the account, device, service-address and message replies: reply
// JSON fed through the engine's reply capture, read into records, including
// over-long texts and over-count lists.
#include <memory>
#include <string>
#include <vector>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi_fixture.h"
#include "reply_fixture.h"
#include "support/log_capture.h"
#include "util/time_util.h"

namespace cloudtest {
namespace {

// Checks what the reply readers write into the caller's records and buffers. A test feeds one
// reply, gets back the comm id it is stored under, and hands that id to a reader along with the
// outputs and their sizes. Many outputs are seeded with values the reply does not hold, such as -9
// or "old.host", so that a field the reader left alone can be told from one it wrote. Over-long
// record texts are cut to leave room for the terminator, and over-long lists stop at the end of
// the table. Several readers return -1 after filling part of their outputs, so the return code has
// to be checked first.
class CloudAccountReaders : public ReaderTest {};

constexpr char kDefaultWeb[] = "https://web.cloud.example";

// Runs one reply through both service-address readers. They agree on the host and differ only in
// the port of an address that names none: OnRequestUrl leaves the record's port, OnGetServiceUrls
// puts in the service's default.
TEST_F(CloudAccountReaders, ServiceEndpointsSplitOrFallBack) {
  struct Case {
    const char* key;
    const char* address;   // null: absent from the reply
    const char* keepHost;  // OnRequestUrl: what is missing or unnamed keeps the record's
    int32_t keepPort;
    const char* wholeHost;  // OnGetServiceUrls: every endpoint read afresh
    int32_t wholePort;
  };
  const Case cases[] = {
      {"msgPush", nullptr, kDefaultWeb, 50553, kDefaultWeb, 50553},
      {"msgPush", "ssl://10.0.0.5:6000", "10.0.0.5", 6000, "10.0.0.5", 6000},
      {"deviceManager", "https://dm.cloud.example:8443/api/v1", "https://dm.cloud.example", 8443,
       "https://dm.cloud.example", 8443},
      {"deviceManager", "https://10.1.2.3/x", "10.1.2.3", 1234, "10.1.2.3", 443},
      {"wifi", "ssl://w.cloud.example", "w.cloud.example", 1234, "w.cloud.example", 8085},
      {"msg", "", kDefaultWeb, 443, kDefaultWeb, 443},
      {"msgAlarm", nullptr, kDefaultWeb, 443, kDefaultWeb, 443},
  };
  for (const Case& c : cases) {
    // For a null address the reply carries an unrelated stun member, so the key under test is
    // absent while the result still has content.
    const std::string members =
        c.address != nullptr ? "\"" + std::string(c.key) + "\":\"" + c.address + "\"" : R"("stun":"stun.example")";
    // The first pass reads with OnRequestUrl and the second with OnGetServiceUrls. Each pass
    // builds its own record and feeds its own reply, so nothing read by one can show up in the
    // other.
    for (int whole = 0; whole < 2; ++whole) {
      CloudServiceUrls_s urls;
      IPCServiceEndpoint* endpoints[] = {&urls.deviceManager, &urls.msg, &urls.msgPush, &urls.wifi, &urls.msgAlarm};
      // All five endpoints get the old host and port, since the kept port 1234 in the table is
      // meaningful only if it was there before the read.
      for (IPCServiceEndpoint* ep : endpoints) {
        std::snprintf(ep->host, sizeof ep->host, "old.host");
        ep->port = 1234;
      }
      std::snprintf(urls.hls, sizeof urls.hls, "old.hls");
      const int32_t id = Feed("requestUrl", Result(members));
      ASSERT_EQ(whole ? cloud_->OnGetServiceUrls(id, &urls, kDefaultWeb) : cloud_->OnRequestUrl(id, &urls, kDefaultWeb),
                0);
      // Picks the endpoint the row is about. A key that is not named here falls through to
      // msgAlarm, so a new row with another key needs its own branch.
      const IPCServiceEndpoint& ep = std::string(c.key) == "msgPush"         ? urls.msgPush
                                     : std::string(c.key) == "deviceManager" ? urls.deviceManager
                                     : std::string(c.key) == "wifi"          ? urls.wifi
                                     : std::string(c.key) == "msg"           ? urls.msg
                                                                             : urls.msgAlarm;
      const std::string at =
          std::string(c.key) + " " + (c.address ? c.address : "(absent)") + (whole ? " whole" : " keep");
      EXPECT_STREQ(ep.host, whole ? c.wholeHost : c.keepHost) << at;
      EXPECT_EQ(ep.port, whole ? c.wholePort : c.keepPort) << at;
      EXPECT_STREQ(urls.hls, "old.hls") << at;  // plain addresses the reply lacks keep their text
    }
  }
  // A null record is refused with -1; the id 1 was not returned by Feed.
  EXPECT_EQ(cloud_->OnRequestUrl(1, nullptr, kDefaultWeb), -1);
}

TEST_F(CloudAccountReaders, ServiceAddressesModelsAndOverLongTexts) {
  // Thirty names, m0 to m29, are more than the record's table can hold.
  const std::string models = Entries(30, [](int i) { return "\"m" + std::to_string(i) + "\""; });
  CloudServiceUrls_s urls;
  ASSERT_EQ(cloud_->OnRequestUrlWithModels(Feed("requestUrl", Result(R"("stun":")" + LongText(5000) +
                                                                     R"(","new-ca-relays":"r2","relayMaster":"rm",)"
                                                                     R"("models":[)" +
                                                                     models + "]")),
                                           &urls, kDefaultWeb),
            0);
  // The 5000-character address is cut to one less than the field, which leaves the last byte for
  // the terminator.
  EXPECT_EQ(std::string(urls.stun), LongText(kServiceUrlLen - 1));
  EXPECT_STREQ(urls.new_ca_relays, "r2");
  EXPECT_STREQ(urls.relayMaster, "rm");
  // The count is the number in the reply and not the number stored: 30 is reported while the table
  // ends with m19. A loop over models therefore has to stop at CLOUD_MODELS_MAX as well as at
  // modelCount.
  EXPECT_EQ(urls.modelCount, 30);
  EXPECT_STREQ(urls.models[0], "m0");
  EXPECT_STREQ(urls.models[CLOUD_MODELS_MAX - 1], "m19");

  char url[16] = "";
  char ip[8] = "";
  const int32_t id = Feed("requestUrl", Result(R"("url":"https://a.cloud.example/x","ip":"203.0.113.77")"));
  EXPECT_EQ(cloud_->OnRequestUrlGetUrl(id, url, sizeof url), 0);
  EXPECT_EQ(cloud_->OnRequestUrlGetIp(id, ip, sizeof ip), 0);
  EXPECT_STREQ(url, "https://a.cloud");
  EXPECT_STREQ(ip, "203.0.1");
}

// Raises both the engine's log level and the capture to 4, reads keys, tokens and session values,
// and then searches the captured text for them. The values must reach the caller in full while the
// log shows none of those searched for.
TEST_F(CloudAccountReaders, SecretsReadAtDetailLevelAreMasked) {
  cloud_->GetComm()->SetLogLevel(4);
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, 4);
  PlatformAppKeys_s keys;
  ASSERT_EQ(
      cloud_->OnRequestPlatformInfo(
          Feed("requestPlatformInfo",
               Result(R"("umeng":{"appKey":"UMK-1"},"weChat":{"appKey":"WCK-2","appSecret":"WCS-3"},)"
                      R"("qq":{"appKey":"QQK-4","appSecret":"QQS-5"},"weibo":{"appKey":"WBK-6","appSecret":"WBS-7"})")),
          &keys),
      0);
  EXPECT_STREQ(keys.umengAppKey, "UMK-1");
  EXPECT_STREQ(keys.weChatAppSecret, "WCS-3");
  EXPECT_STREQ(keys.qqAppKey, "QQK-4");
  EXPECT_STREQ(keys.weiboAppSecret, "WBS-7");
  std::string token, server;
  EXPECT_EQ(
      cloud_->OnGetPushToken(Feed("getPushToken", Result(R"("pushToken":"PT-8","pushServerUrl":"")")), &token, &server),
      0);
  // An empty pushServerUrl counts as present: the reader returns 0 and hands back an empty server.
  EXPECT_EQ(token, "PT-8");
  EXPECT_EQ(server, "");
  char cookie[64] = "", csrf[64] = "";
  int32_t kind = -1;
  ASSERT_EQ(cloud_->OnTempkeyLogin(Feed("tempkeylogin", Result(R"("sessionId":"SID-9","csrfToken":"CSRF-10")")), cookie,
                                   sizeof cookie, csrf, sizeof csrf, &kind),
            0);
  const std::string text = log.Text();
  // This has to hold before the search below means anything. With an empty log the secrets would
  // be absent too, and the test would pass without a single read having been logged.
  EXPECT_NE(text.find("[Get]"), std::string::npos) << text;
  for (const char* secret : {"UMK-1", "WCK-2", "WCS-3", "QQK-4", "WBS-7", "PT-8", "SID-9", "CSRF-10"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
  }
}

TEST_F(CloudAccountReaders, DevicePageIsClampedAndFieldsCut) {
  // The last byte of the address is a zero followed by i % 10, which keeps it at two hex digits
  // for two-digit indexes; entry 19 ends in 09. Entry 0 alone gets the over-long name.
  const std::string devices = Entries(25, [](int i) {
    return R"({"deviceId":"dev-)" + std::to_string(i) + R"(","status":1,"deviceName":")" +
           (i == 0 ? LongText(5000) : "cam") + R"(","deviceType":"IPC","alias":"a","deviceMac":"AA-BB-CC-DD-EE-0)" +
           std::to_string(i % 10) +
           R"(","hwId":"h","deviceModel":"M1","deviceHwVer":"v","fwId":"f","fwVer":"1",)"
           R"("appServerUrl":"https://aps1.cloud.example","isSameRegion":true})";
  });
  std::vector<CloudDeviceInfo_s> page(CLOUD_DEVICE_PAGE_MAX);
  int32_t count = -1, total = -1, index = -1;
  ASSERT_EQ(cloud_->OnGetDeviceListByPage(
                Feed("getDeviceListByPage", Result(R"("totalNum":25,"currentIndex":0,"deviceList":[)" + devices + "]")),
                page.data(), CLOUD_DEVICE_PAGE_MAX, &count, &total, &index),
            0);
  // Twenty-five entries arrive and the count stops at the page size passed in, while the total
  // still gives the 25 the reply states.
  EXPECT_EQ(count, CLOUD_DEVICE_PAGE_MAX);
  EXPECT_EQ(total, 25);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(std::string(page[0].deviceName), LongText(sizeof page[0].deviceName - 1));
  EXPECT_STREQ(page[19].deviceId, "dev-19");
  // The dashed text becomes one number with the first pair as the highest byte: AA-BB-CC-DD-EE-09
  // gives 0xAABBCCDDEE09, which needs more than 32 bits.
  EXPECT_EQ(page[19].deviceMac, 0xAABBCCDDEE09LL);
  EXPECT_EQ(page[19].status, 1);
  EXPECT_EQ(page[19].isSameRegion, 1);
  EXPECT_STREQ(page[19].appServerUrl, "https://aps1.cloud.example");

  // One entry by index: its id too, and only the members that comm declares.
  testsupport::LogCapture log(6, 3);
  CloudDeviceInfo_s one;
  // Index 1 selects the second entry. Its status is the text "1" and reads as the number 1, where
  // the page above sent a bare number; the members the entry lacks do not make the read fail.
  ASSERT_EQ(
      cloud_->OnGetDeviceList(Feed("getDeviceList", Result(R"("deviceList":[{"deviceId":"d0"},)"
                                                           R"({"deviceId":"d1","deviceModel":"N9","status":"1"}])")),
                              1, &one),
      0);
  EXPECT_STREQ(one.deviceId, "d1");
  EXPECT_STREQ(one.deviceModel, "N9");
  EXPECT_EQ(one.status, 1);
  // The device's own reply: its id stays what the caller set.
  CloudDeviceInfo_s info;
  // The id is set before the call because the reader does not take it from the reply: "other"
  // arrives and "asked" must remain.
  std::snprintf(info.deviceId, sizeof info.deviceId, "asked");
  ASSERT_EQ(cloud_->OnGetDeviceInfo(
                Feed("getDeviceInfo", Result(R"("deviceId":"other","alias":"door","isSameRegion":false)")), &info),
            0);
  EXPECT_STREQ(info.deviceId, "asked");
  EXPECT_STREQ(info.alias, "door");
  // The capture was opened after the page read, so this covers the two single-device reads:
  // neither may ask for a member its request does not declare.
  EXPECT_EQ(log.Text().find("Gen tag failed"), std::string::npos);
}

TEST_F(CloudAccountReaders, DeviceStatusOfflineTimesAndStorageSupport) {
  // The bind status is seeded with -9 because -1 is a real value here, and the first reply sends
  // exactly that.
  int32_t online = -1, bind = -9, region = -1;
  char url[64] = "";
  EXPECT_EQ(
      cloud_->OnGetDeviceStatus(
          Feed("getDeviceStatusByQRCode",
               Result(R"("online":1,"bindStatus":-1,"appServerUrl":"https://euw1.cloud.example","isSameRegion":true)")),
          &online, &bind, url, sizeof url, &region),
      0);
  EXPECT_EQ(online, 1);
  EXPECT_EQ(bind, -1);
  EXPECT_STREQ(url, "https://euw1.cloud.example");
  EXPECT_EQ(region, 1);
  // This reply has no bindStatus, and the address and region outputs are null. The call returns
  // -1, yet online has already gone from 1 to 0, so a failed read does not restore what it wrote.
  EXPECT_EQ(cloud_->OnGetDeviceStatus(Feed("getDeviceStatusByBarcode", Result(R"("online":0)")), &online, &bind,
                                      nullptr, 0, nullptr),
            -1);
  EXPECT_EQ(online, 0);

  // Eight entries go into tables of four. Entry 1 carries an error code, so its time stays empty,
  // while entry 3 fills the last row.
  const std::string entries = Entries(8, [](int i) {
    return R"({"deviceId":"d)" + std::to_string(i) + R"(","error_code":)" + (i == 1 ? "-20571" : "0") +
           R"(,"offlineTime":"2024-05-0)" + std::to_string(i) + "\"}";
  });
  int32_t codes[4] = {};
  char times[4][CLOUD_OFFLINE_TIME_LEN] = {};
  int32_t count = -1;
  EXPECT_EQ(cloud_->OnGetLastOfflineTimeByDeviceList(
                Feed("getLastOfflineTimeByDeviceList", Result(R"("offlineTimeList":[)" + entries + "]")), codes, times,
                4, &count),
            0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(codes[1], -20571);
  EXPECT_STREQ(times[1], "");  // only read for entries without an error
  EXPECT_STREQ(times[3], "2024-05-03");

  struct Storage {
    const char* entry;
    int rc;
    int32_t errorCode, isSupport;
    const char* version;
    int64_t reportTime;
  };
  // Shows how far the reader gets with each entry. Support true fills version and time, and
  // 1700000000123 needs the 64-bit output. Support false leaves the version at "pre" and gives
  // time 0. An entry with an error code still returns 0 but fills nothing beyond that code.
  // Without a deviceId the result is -1 although the code and the support flag were already
  // written.
  const Storage storage[] = {
      {R"({"deviceId":"s1","errorCode":0,"isSupport":true,"storageVersion":"2","reportTime":"1700000000123"})", 0, 0, 1,
       "2", 1700000000123LL},
      {R"({"deviceId":"s2","errorCode":0,"isSupport":false,"storageVersion":"9","reportTime":"soon"})", 0, 0, 0, "pre",
       0},
      {R"({"deviceId":"s3","errorCode":-20580,"isSupport":true})", 0, -20580, -5, "pre", -5},
      {R"({"errorCode":0,"isSupport":true})", -1, 0, 1, "pre", -5},
  };
  for (const Storage& s : storage) {
    // The seeds "pre" and -5 appear in the expected columns wherever the reader must leave an
    // output alone.
    char device[8] = "", version[8] = "pre";
    int32_t code = -5, supported = -5;
    int64_t reported = -5;
    EXPECT_EQ(cloud_->OnCheckStorageSupport(
                  device, sizeof device, &supported, version, sizeof version, &reported, &code, 0,
                  Feed("checkStorageSupport", Result(R"("statusList":[)" + std::string(s.entry) + "]"))),
              s.rc)
        << s.entry;
    EXPECT_EQ(code, s.errorCode) << s.entry;
    EXPECT_EQ(supported, s.isSupport) << s.entry;
    EXPECT_STREQ(version, s.version) << s.entry;
    EXPECT_EQ(reported, s.reportTime) << s.entry;
  }
}

TEST_F(CloudAccountReaders, PluginsQrCodeAndAccountStatus) {
  // One entry carries the members of all three plugin readers, so the checks below show which of
  // them each reader takes.
  const std::string plugin = R"({"pluginId":"p1","name":"Face","version":"1.2","size":"3M","author":"h","tag":"t",)"
                             R"("updateLog":")" +
                             LongText(5000) +
                             R"(","webZipForAppUrl":"w","descForAppUrl":"d",)"
                             R"("icoForAppUrl":"i","releaseTime":"r","components":"c","property":1,"canUpdate":1,)"
                             R"("goodIcoUrl":"g","excellentImgUrl":"e"})";
  CloudPluginInfo_s installed, entry, store;
  EXPECT_EQ(cloud_->OnGetInstalledPlugin(Feed("getDeviceInstalledPlugins", Result(R"("list":[)" + plugin + "]")), 0,
                                         &installed),
            0);
  EXPECT_EQ(std::string(installed.updateLog), LongText(sizeof installed.updateLog - 1));
  EXPECT_EQ(installed.property, 1);
  EXPECT_EQ(installed.canUpdate, 1);
  EXPECT_STREQ(installed.components, "c");
  EXPECT_EQ(
      cloud_->OnGetPluginEntry(Feed("getDeviceCanUpdatePlugins", Result(R"("list":[)" + plugin + "]")), 0, &entry), 0);
  EXPECT_STREQ(entry.name, "Face");
  // The entry says property 1, but this reader does not fill the field and it stays 0;
  // OnGetInstalledPlugin read the 1 from the same text.
  EXPECT_EQ(entry.property, 0);
  EXPECT_EQ(cloud_->OnGetStorePlugin(Feed("getPlugins", Result(R"("list":[)" + plugin + "]")), 0, &store), 0);
  EXPECT_STREQ(store.goodIcoUrl, "g");
  EXPECT_STREQ(store.excellentImgUrl, "e");
  EXPECT_EQ(cloud_->OnGetStorePlugin(1, 0, nullptr), -1);
  CloudPluginCounts_s counts;
  EXPECT_EQ(cloud_->OnGetDevicePluginsNum(
                Feed("getDevicePluginsNum", Result(R"("installedNum":3,"canUpdateNum":1,"notInstalledNum":9,)"
                                                   R"("goodNum":2,"excellentNum":5)")),
                &counts),
            0);
  EXPECT_EQ(counts.notInstalledNum, 9);
  EXPECT_EQ(counts.excellentNum, 5);

  // Eight bytes hold "HV:QR:0" and the terminator. A cut code still returns 0, while a reply
  // without qrCode or a null buffer gives -1.
  char qr[8] = "";
  EXPECT_EQ(cloud_->OnGetQRCodeByDeviceId(Feed("getQRCodeByDeviceId", Result(R"("qrCode":"HV:QR:0123456789")")), qr,
                                          sizeof qr),
            0);
  EXPECT_STREQ(qr, "HV:QR:0");
  EXPECT_EQ(cloud_->OnGetQRCodeByDeviceId(Feed("getQRCodeByDeviceId", Result(R"("x":1)")), qr, sizeof qr), -1);
  EXPECT_EQ(cloud_->OnGetQRCodeByDeviceId(1, nullptr, 0), -1);
  int32_t status = -1;
  // The status arrives as the text "2" and is read as a number.
  EXPECT_EQ(cloud_->OnGetCloudAccountStatus(Feed("getCloudAccountStatus", Result(R"("status":"2")")), &status), 0);
  EXPECT_EQ(status, 2);
}

TEST_F(CloudAccountReaders, PushMessagesByKind) {
  struct Case {
    const char* name;
    std::string members;
    int rc;
    int32_t msgType, subTypeCount, firstSubType, shareStatus, isNeedPopup;
    const char* deviceId;
    const char* snapshotUrl;
  };
  // The numbers 1 to 20, four more than the record's sub-type table takes; the first is 1 and the
  // last one kept is 16.
  const std::string twenty = Entries(20, [](int i) { return std::to_string(i + 1); });
  const std::string head = R"("msgId":"m1","time":"1700000000","title":"T","content":"C","badge":4,)";
  // The message's name selects the numeric type: newDeviceMsg gives 0, DeviceOffline 1,
  // ShareStatusChangedEvent 2, serviceMsg 3, basicMsg 4 and ringMsg 5. A single subType of 5 gives
  // a count of 1, but a subType of 0 gives a count of 0. The basic row has no actionType and the
  // last row has neither badge nor title; both return -1 with the type already set.
  const Case cases[] = {
      {"new device, 20 sub-types",
       head +
           R"("msgType":"newDeviceMsg","deviceId":"dev-new",)"
           R"("attachments":{"msgType":7,"msgSubType":[)" +
           twenty + "]}",
       0, 0, PUSH_SUB_TYPES_MAX, 1, 0, 0, "dev-new", ""},
      {"share status", head + R"("msgType":"ShareStatusChangedEvent","shareStatus":"rejected")", 0, 2, 0, 0, 2, 0, "",
       ""},
      {"service",
       head + R"("msgType":"serviceMsg","attachments":{"subType":5,"actionType":"open","isNeedPopup":true,)"
              R"("deviceId":"dev-a","channelId":2,"webPageUrl":"https://p"})",
       0, 3, 1, 5, 0, 1, "dev-a", ""},
      {"ring",
       head + R"("msgType":"ringMsg","attachments":{"subType":0,"actionType":"a","isNeedPopup":false,)"
              R"("snapshotUrl":"https://snap"})",
       0, 5, 0, 0, 0, 0, "", "https://snap"},
      {"basic without action", head + R"("msgType":"basicMsg","attachments":{"subType":1,"isNeedPopup":false})", -1, 4,
       1, 1, 0, 0, "", ""},
      {"no badge", R"("msgId":"m1","msgType":"DeviceOffline","time":"1","content":"c")", -1, 1, 0, 0, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    IPCAppPushMessage_s msg;
    int32_t badge = -1;
    // The receive time comes from the local clock and not from the reply, so it is checked against
    // readings taken just before and after the call.
    const int64_t before = time_now();
    const int32_t id = Feed("push", Result(c.members));
    EXPECT_EQ(cloud_->OnGetPushMsg(id, &msg, &badge), c.rc) << c.name;
    EXPECT_EQ(msg.commId, static_cast<uint32_t>(id)) << c.name;
    EXPECT_GE(msg.receivedAt, before) << c.name;
    EXPECT_LE(msg.receivedAt, time_now()) << c.name;
    EXPECT_EQ(msg.msgType, c.msgType) << c.name;
    EXPECT_EQ(msg.subTypeCount, c.subTypeCount) << c.name;
    EXPECT_EQ(msg.subTypes[0], c.firstSubType) << c.name;
    EXPECT_EQ(msg.shareStatus, c.shareStatus) << c.name;
    EXPECT_EQ(msg.isNeedPopup, c.isNeedPopup) << c.name;
    EXPECT_STREQ(msg.deviceId, c.deviceId) << c.name;
    EXPECT_STREQ(msg.snapshotUrl, c.snapshotUrl) << c.name;
    // Time and badge are compared only for complete messages, since the rows that fail do not
    // promise them.
    if (c.rc == 0) {
      EXPECT_EQ(msg.time, 1700000000) << c.name;
      EXPECT_EQ(badge, 4) << c.name;
    }
  }
  IPCAppPushMessage_s msg;
  ASSERT_EQ(cloud_->OnGetPushMsg(Feed("push", Result(head +
                                                     R"("msgType":"newDeviceMsg","deviceId":"d",)"
                                                     R"("attachments":{"msgType":7,"msgSubType":[)" +
                                                     twenty + "]}")),
                                 &msg, nullptr),
            -1);  // no badge output
  EXPECT_EQ(msg.subTypes[PUSH_SUB_TYPES_MAX - 1], 16);
  // The attachment has its own msgType, 7, kept apart from the message's type, which is 0 for
  // newDeviceMsg. Both this and the sub-types are filled although the null badge made the call
  // return -1.
  EXPECT_EQ(msg.attachMsgType, 7);
  EXPECT_EQ(cloud_->OnGetPushMsg(1, nullptr, nullptr), -1);
}

TEST_F(CloudAccountReaders, NotificationsAndFeedbackPages) {
  // Twelve notifications for a page of ten. The sub-type equals the index, so row 0 shows a count
  // of 0 and row 9 a count of 1.
  const std::string notes = Entries(12, [](int i) {
    return R"({"msgId":"n)" + std::to_string(i) +
           R"(","msgType":"serviceMsg","title":"t","content":"c","time":"17",)"
           R"("attachments":{"subType":)" +
           std::to_string(i) +
           R"(,"actionType":"a","iconUrl":"i","deviceId":"d",)"
           R"("channelId":1,"webPageUrl":"w"}})";
  });
  std::vector<IPCAppPushMessage_s> page(10);
  int32_t count = -1;
  EXPECT_EQ(cloud_->OnGetNotificationByPage(Feed("getNotificationByPage", Result(R"("notifications":[)" + notes + "]")),
                                            page.data(), static_cast<int32_t>(page.size()), &count),
            0);
  EXPECT_EQ(count, 10);
  EXPECT_STREQ(page[9].msgId, "n9");
  EXPECT_EQ(page[9].subTypes[0], 9);
  EXPECT_EQ(page[9].subTypeCount, 1);
  EXPECT_EQ(page[0].subTypeCount, 0);  // sub-type 0 counts none
  EXPECT_EQ(page[9].time, 17);
  EXPECT_EQ(cloud_->OnGetNotificationByPage(1, nullptr, 10, &count), -1);

  std::vector<FeedbackMessage_s> feedback(3);
  // Four messages for three rows. The third has neither from nor time and is still counted. The
  // text time "0x10" is read as hexadecimal and gives 16, while "123" is read as decimal.
  EXPECT_EQ(cloud_->OnFetchFeedback(
                Feed("fetchFeedback", Result(R"("fbMsgs":[{"msg":")" + LongText(5000) +
                                             R"(","from":1,"time":"0x10"},{"msg":"b","from":0,"time":"123"},)"
                                             R"({"msg":"c"},{"msg":"d"}])")),
                feedback.data(), 3, &count),
            0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::string(feedback[0].msg), LongText(sizeof feedback[0].msg - 1));
  EXPECT_EQ(feedback[0].time, 16);
  EXPECT_EQ(feedback[0].from, 1);
  EXPECT_EQ(feedback[1].time, 123);
  // An empty list is a success that resets the count from 3 to 0.
  EXPECT_EQ(cloud_->OnFetchFeedback(Feed("fetchFeedback", Result(R"("fbMsgs":[])")), feedback.data(), 3, &count), 0);
  EXPECT_EQ(count, 0);
  int32_t unread = -1;
  EXPECT_EQ(cloud_->OnCheckUnreadFeedback(Feed("checkUnreadFeedback", Result(R"("unread":true)")), &unread), 0);
  EXPECT_EQ(unread, 1);
  // Unlike the other readers tested here with a null output, this one returns 0.
  EXPECT_EQ(cloud_->OnCheckUnreadFeedback(1, nullptr), 0);
}

TEST_F(CloudAccountReaders, IpInfoAndLoginLogsStayInTheirTables) {
  const std::string ips =
      Entries(25, [](int i) { return R"({"ip":"198.51.100.)" + std::to_string(i) + R"(","location":"x"})"; });
  std::vector<CloudIpInfo_s> table(CLOUD_IP_INFO_MAX);
  int32_t count = -1;
  EXPECT_EQ(cloud_->OnGetIpInfo(Feed("getIpInfo", Result(R"("ipInfoList":[)" + ips + "]")), table.data(),
                                CLOUD_IP_INFO_MAX, &count),
            0);
  EXPECT_EQ(count, CLOUD_IP_INFO_MAX);
  EXPECT_STREQ(table[19].ip, "198.51.100.19");

  const std::string logs =
      Entries(12, [](int i) { return R"({"ip":"10.0.0.)" + std::to_string(i) + R"(","model":"PC"})"; });
  // The reader gets no row count for this table, so the caller's array must have
  // TERMINAL_LOGIN_LOG_MAX rows; the twelve entries check that it stops there.
  TerminalLoginLog_s rows[TERMINAL_LOGIN_LOG_MAX];
  ASSERT_EQ(cloud_->OnGetTerminalLoginLogs(rows, &count,
                                           Feed("getTerminalLoginLogs", Result(R"("loginLogs":[)" + logs + "]"))),
            0);
  EXPECT_EQ(count, TERMINAL_LOGIN_LOG_MAX);
  EXPECT_STREQ(rows[9].ip, "10.0.0.9");
  EXPECT_STREQ(rows[9].model, "PC");
}

TEST_F(CloudAccountReaders, VmsSessionReplies) {
  struct Login {
    const char* members;
    int rc;
    int32_t kind;
    const char* cookie;
  };
  // Only the exact type "HEMS" gives kind 1 and the HEMS_SID cookie. "HEMSX", "VMS" and no type at
  // all give kind 0 and VMS_SID, so a prefix match would break the second row. Without a sessionId
  // the call fails and leaves kind and cookie as they were.
  const Login logins[] = {
      {R"("sessionId":"s1","csrfToken":"c1","type":"HEMS")", 0, 1, "HEMS_SID=s1"},
      {R"("sessionId":"s1","csrfToken":"c1","type":"HEMSX")", 0, 0, "VMS_SID=s1"},
      {R"("sessionId":"s1","csrfToken":"c1","type":"VMS")", 0, 0, "VMS_SID=s1"},
      {R"("sessionId":"s1","csrfToken":"c1")", 0, 0, "VMS_SID=s1"},
      {R"("csrfToken":"c1","type":"HEMS")", -1, -7, "untouched"},
  };
  for (const Login& l : logins) {
    char cookie[32] = "untouched", csrf[32] = "";
    int32_t kind = -7;
    EXPECT_EQ(cloud_->OnTempkeyLogin(Feed("tempkeylogin", Result(l.members)), cookie, sizeof cookie, csrf, sizeof csrf,
                                     &kind),
              l.rc)
        << l.members;
    EXPECT_EQ(kind, l.kind) << l.members;
    EXPECT_STREQ(cookie, l.cookie) << l.members;
  }
  // The cookie would be "VMS_SID=long-session", 20 characters for 8 bytes. Unlike the address and
  // QR readers, this one refuses with -1 and leaves the buffer empty instead of handing over a cut
  // session.
  char tiny[8] = "";
  char csrf[8] = "";
  int32_t kind = 0;
  EXPECT_EQ(cloud_->OnTempkeyLogin(Feed("tempkeylogin", Result(R"("sessionId":"long-session","csrfToken":"c")")), tiny,
                                   sizeof tiny, csrf, sizeof csrf, &kind),
            -1);
  EXPECT_STREQ(tiny, "");

  char message[32] = "";
  char secLeft[8] = "";
  int32_t code = -9, remain = -9, remainRead = -9, leftRead = -9;
  // The server's error is data here: the reader returns 0 and passes on -120661 with its message.
  // The last two outputs tell whether the optional members were read, 0 for remainTime and -1 for
  // the one this reply lacks.
  EXPECT_EQ(
      cloud_->OnCheckUserInfo(Feed("checkUserInfo", R"({"errorCode":-120661,"message":"locked",)"
                                                    R"("result":{"remainTime":600}})"),
                              message, sizeof message, &code, &remain, secLeft, sizeof secLeft, &remainRead, &leftRead),
      0);
  EXPECT_STREQ(message, "locked");
  EXPECT_EQ(code, -120661);
  EXPECT_EQ(remain, 600);
  EXPECT_EQ(remainRead, 0);
  EXPECT_EQ(leftRead, -1);
  // Without a message in the reply, and with the optional outputs null, the result is -1.
  EXPECT_EQ(cloud_->OnCheckUserInfo(Feed("checkUserInfo", R"({"errorCode":0})"), message, sizeof message, &code,
                                    nullptr, nullptr, 0, nullptr, nullptr),
            -1);
}

}  // namespace
}  // namespace cloudtest
