// The share readers: reply JSON fed through the engine's reply capture and read
// into share records, with bar lists, relay spellings, over-count pages and
// over-long texts.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi_fixture.h"
#include "reply_fixture.h"
#include "support/log_capture.h"

namespace cloudtest {
namespace {

// Adds nothing to ReaderTest; it only gives the tests below a suite name of their own.
class CloudShareReaders : public ReaderTest {};

// Joins n pieces with bars, with none at either end: Pieces(3) is "p0|p1|p2" and Pieces(0) is
// empty.
std::string Pieces(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i > 0 ? "|" : "") + std::string("p") + std::to_string(i);
  return out;
}

TEST_F(CloudShareReaders, IntimateShareBarLists) {
  struct Case {
    std::string permission;
    std::string period;
    int32_t permissionCount;
    // May hold fewer texts than permissionCount, because only the pieces listed here are compared.
    // The row with twenty pieces checks just the first two.
    std::vector<std::string> permissions;
    int32_t periodCount;
  };
  // Empty pieces do not count, so "live||playback|talk" gives 3 and an empty text gives 0. Twenty
  // pieces are cut to SHARE_BAR_ITEMS_MAX, and a single over-long piece between two bars still
  // counts as 1.
  const Case cases[] = {
      {"live||playback|talk", "mon|tue", 3, {"live", "playback", "talk"}, 2},
      {"", "", 0, {}, 0},
      {Pieces(20), "|" + LongText(5000) + "|", SHARE_BAR_ITEMS_MAX, {"p0", "p1"}, 1},
  };
  for (const Case& c : cases) {
    CloudShareInfo_s share;
    // Set to -1 so that the 0 expected for an empty list has to come from the reader.
    share.permissionCount = -1;
    ASSERT_EQ(
        cloud_->OnGetIntimateShareInfo(
            Feed("getIntimateShareInfo",
                 Result(
                     R"("shareId":"s1","deviceId":"d1","subDevice":"ch1","ownerUserName":"o@x","sharerUserName":"s@x",)"
                     R"("shareCreatedTime":"2024","shareType":"barcode","seqNum":4,"category":"cam","enable":true,)"
                     R"("shareData":{"version":"1","name":"Front","type":"device","groupId":"g1",)"
                     R"("permission":")" +
                     c.permission + R"(","period":")" + c.period + R"("})")),
            &share),
        0);
    // The label is cut to 30 characters to keep failure messages short for the row with twenty
    // pieces.
    const std::string at = c.permission.substr(0, 30);
    EXPECT_EQ(share.permissionCount, c.permissionCount) << at;
    for (size_t i = 0; i < c.permissions.size(); ++i) EXPECT_EQ(share.permissions[i], c.permissions[i]) << at;
    EXPECT_EQ(share.periodCount, c.periodCount) << at;
    EXPECT_STREQ(share.shareId, "s1");
    EXPECT_STREQ(share.sharerUserName, "s@x");
    // The reader turns texts into numbers here: the share type "barcode" becomes 1, and below it
    // the type "device" becomes 0.
    EXPECT_EQ(share.shareType, 1);
    EXPECT_EQ(share.seqNum, 4);
    EXPECT_EQ(share.enable, 1);
    EXPECT_STREQ(share.name, "Front");
    EXPECT_EQ(share.type, 0);
    EXPECT_STREQ(share.groupId, "g1");
  }
  CloudShareInfo_s last;
  const int32_t id = Feed("getIntimateShareInfo", Result(R"("shareId":"s9","shareData":{"permission":"a|b"})"));
  ASSERT_EQ(cloud_->OnGetIntimateShareInfo(id, &last), 0);
  // The reply holds two permissions, so the last of the sixteen places must read as an empty text.
  EXPECT_EQ(std::string(last.permissions[15]), std::string());
  EXPECT_EQ(last.permissionCount, 2);
  // A second read of the same reply finds nothing left.
  CloudShareInfo_s again;
  // The first read used up the reply, yet a second one still returns 0. The count therefore has to
  // go from -1 to 0 for a caller to see that nothing was read.
  again.permissionCount = -1;
  ASSERT_EQ(cloud_->OnGetIntimateShareInfo(id, &again), 0);
  EXPECT_STREQ(again.shareId, "");
  EXPECT_EQ(again.permissionCount, 0);
  EXPECT_EQ(cloud_->OnGetIntimateShareInfo(id, nullptr), -1);
}

TEST_F(CloudShareReaders, IntimateListsReadTheirOwnMembers) {
  using Reader = std::function<int(HVWCOMMHLCLOUD*, int32_t, CloudShareInfo_s*, int32_t, int32_t*)>;
  // One row for each list comm: entry holds the JSON members that differ between the comms, and
  // check looks at the fields those members fill. The members that all four share are added in the
  // loop.
  struct Case {
    const char* comm;
    // Wraps the member function, so that four readers with the same parameters can run through one
    // loop.
    Reader read;
    // Ends with a comma, because the shared members are appended directly after it.
    std::string entry;
    std::function<void(const CloudShareInfo_s&)> check;
  };
  const std::string data = R"("shareData":{"name":"Yard","permission":"live|talk","period":"all"})";
  const Case cases[] = {
      {"getIntimateShareListByDeviceForOwner",
       [](HVWCOMMHLCLOUD* c, int32_t id, CloudShareInfo_s* s, int32_t cap, int32_t* n) {
         return c->OnGetIntimateShareListByDeviceForOwner(id, s, cap, n);
       },
       R"("sharerUserName":"friend@x",)",
       [](const CloudShareInfo_s& s) { EXPECT_STREQ(s.sharerUserName, "friend@x"); }},
      {"getIntimateShareListBySharerForOwner",
       [](HVWCOMMHLCLOUD* c, int32_t id, CloudShareInfo_s* s, int32_t cap, int32_t* n) {
         return c->OnGetIntimateShareListBySharerForOwner(id, s, cap, n);
       },
       R"("deviceId":"dev-7","subDevice":"ch2",)",
       [](const CloudShareInfo_s& s) {
         EXPECT_STREQ(s.deviceId, "dev-7");
         EXPECT_STREQ(s.subDevice, "ch2");
       }},
      {"getIntimateShareListForOwner",
       [](HVWCOMMHLCLOUD* c, int32_t id, CloudShareInfo_s* s, int32_t cap, int32_t* n) {
         return c->OnGetIntimateShareListForOwner(id, s, cap, n);
       },
       R"("deviceId":"dev-7","sharerUserName":"friend@x",)",
       [](const CloudShareInfo_s& s) {
         EXPECT_STREQ(s.deviceId, "dev-7");
         EXPECT_STREQ(s.sharerUserName, "friend@x");
       }},
      {"getIntimateShareListForSharer",
       [](HVWCOMMHLCLOUD* c, int32_t id, CloudShareInfo_s* s, int32_t cap, int32_t* n) {
         return c->OnGetIntimateShareListForSharer(id, s, cap, n);
       },
       R"("deviceId":"dev-7","ownerUserName":"owner@x","alias":"Gate","isOnline":true,"deviceMac":"00-11-22-33-44-55",)"
       R"("deviceType":"NVR",)",
       [](const CloudShareInfo_s& s) {
         EXPECT_STREQ(s.ownerUserName, "owner@x");
         EXPECT_STREQ(s.alias, "Gate");
         EXPECT_EQ(s.isOnline, 1);
         // The dashes are dropped and the twelve hex digits are read as one number, the first pair
         // being the highest byte.
         EXPECT_EQ(s.deviceMac, 0x001122334455LL);
         EXPECT_STREQ(s.deviceType, "NVR");
       }},
  };
  for (const Case& c : cases) {
    // Created before the replies are fed, so the log check at the end of the loop body covers the
    // full page, the reply without a list and the refused calls.
    testsupport::LogCapture log(6, 3);
    // Sixty entries for fifty places: the count and the reads stop at fifty.
    const std::string list = Entries(60, [&](int i) {
      // The index goes into shareId, seqNum and seqId, so a record shows which entry it was read
      // from.
      return "{" + c.entry + R"("shareId":"s)" + std::to_string(i) + R"(","seqNum":)" + std::to_string(i) +
             R"(,"seqId":"q)" + std::to_string(i) + R"(","shareType":"halvernId","enable":false,"category":"c",)" +
             data + "}";
    });
    // Has exactly as many records as the capacity passed to the reader; a write for the
    // fifty-first entry would land outside the vector.
    std::vector<CloudShareInfo_s> page(SHARE_PAGE_MAX);
    int32_t count = -1;
    ASSERT_EQ(c.read(cloud_.get(), Feed(c.comm, Result(R"("shareInfoList":[)" + list + "]")), page.data(),
                     SHARE_PAGE_MAX, &count),
              0)
        << c.comm;
    EXPECT_EQ(count, SHARE_PAGE_MAX) << c.comm;
    // Index 49 must hold the entry numbered 49. This shows that the first fifty entries are kept
    // in their order and the last ten are dropped.
    const CloudShareInfo_s& last = page[SHARE_PAGE_MAX - 1];
    EXPECT_STREQ(last.shareId, "s49") << c.comm;
    EXPECT_STREQ(last.seqId, "q49") << c.comm;
    EXPECT_EQ(last.seqNum, 49) << c.comm;
    EXPECT_STREQ(last.name, "Yard") << c.comm;
    EXPECT_EQ(last.permissionCount, 2) << c.comm;
    EXPECT_STREQ(last.periods[0], "all") << c.comm;
    c.check(last);
    // No list: count 0 and success.
    count = -1;
    // The page still holds the records of the read before, so the count is what tells a caller
    // that this reply had none.
    EXPECT_EQ(c.read(cloud_.get(), Feed(c.comm, Result(R"("other":1)")), page.data(), SHARE_PAGE_MAX, &count), 0);
    EXPECT_EQ(count, 0) << c.comm;
    // A null record array and, below, a null count are each refused with -1. No reply is fed for
    // these calls.
    EXPECT_EQ(c.read(cloud_.get(), 1, nullptr, SHARE_PAGE_MAX, &count), -1) << c.comm;
    EXPECT_EQ(c.read(cloud_.get(), 1, page.data(), SHARE_PAGE_MAX, nullptr), -1) << c.comm;
    EXPECT_EQ(log.Text().find("Gen tag failed"), std::string::npos) << c.comm;
  }
}

// The port, the server and the local URL each appear in two spellings with different values, so a
// test can tell which one was used. The text closes only the requestRelay object; whoever embeds
// it has to close the shareData around it.
const char kRelay[] =
    R"("requestRelay":{"uploaderKey":"UK-relay","tokenType":"tt","streamType":1,"protocol":2,"relayServer":"r.example",)"
    R"("relayPort":7000,"relaysPort":7443,"relayRequestUrl":"/rq","localRequestUrl":"/lq","version":"3",)"
    R"("relay_port":8000,"relay_server":"r2.example","local_req_url":"/lq2"})";

TEST_F(CloudShareReaders, SocialShareWithRelay) {
  CloudShareInfo_s share;
  // Both fields are filled beforehand to show what a read does with old content: the password is
  // missing from the reply and must be emptied, while relayRequestUrl is present and must be
  // replaced by "/rq".
  std::snprintf(share.password, sizeof share.password, "stale");
  std::snprintf(share.relayRequestUrl, sizeof share.relayRequestUrl, "kept");
  ASSERT_EQ(cloud_->OnGetShareInfoSocialForApp(
                Feed("getShareInfoSocialForApp",
                     Result(R"("shareId":"ss1","deviceId":"d1","ownerUserName":"o","shareCreatedTime":"t",)"
                            R"("shareExpiresIn":3600,"subDevice":"ch1","seqNum":2,"category":"c","seqId":"q",)"
                            R"("shareData":{"version":"1","name":"Porch","uploaderKey":"UK-data","datetime":"dt",)"
                            R"("type":"social","platform":"wechat||qq",)" +
                            std::string(kRelay) + "}")),
                &share),
            0);
  EXPECT_STREQ(share.password, "");  // none in the reply: none kept
  EXPECT_EQ(share.shareExpiresIn, 3600);
  EXPECT_EQ(share.type, 1);
  // The empty piece in "wechat||qq" is skipped, so "qq" moves up to index 1.
  EXPECT_EQ(share.platformCount, 2);
  EXPECT_STREQ(share.platforms[1], "qq");
  EXPECT_STREQ(share.uploaderKey, "UK-relay");  // the relay's replaces the share data's
  EXPECT_EQ(share.relayPort, 8000);             // the underscore spellings win
  EXPECT_STREQ(share.relayServer, "r2.example");
  EXPECT_STREQ(share.localRequestUrl, "/lq2");
  // This port has a single spelling in the reply, so its value stands although relayPort is
  // overridden.
  EXPECT_EQ(share.relaysPort, 7443);
  EXPECT_STREQ(share.relayRequestUrl, "/rq");
  // The share data and the relay each have a "version" member. They go to separate fields: "3"
  // from the relay here, "1" from the share data below.
  EXPECT_STREQ(share.relayVersion, "3");
  EXPECT_STREQ(share.version, "1");

  CloudShareInfo_s withPassword;
  ASSERT_EQ(cloud_->OnGetShareInfoSocialForApp(
                Feed("getShareInfoSocialForApp", Result(R"("shareData":{"password":"123456"})")), &withPassword),
            0);
  EXPECT_STREQ(withPassword.password, "123456");
  EXPECT_EQ(cloud_->OnGetShareInfoSocialForApp(1, nullptr), -1);
}

TEST_F(CloudShareReaders, SocialSharePage) {
  // Two entries differ from the rest: entry 0 has an alias of 5000 characters and entry 1 has a
  // password. Each platform text has twenty pieces, more than a record can hold.
  const std::string list = Entries(60, [](int i) {
    return R"({"shareId":"s)" + std::to_string(i) + R"(","seqNum":)" + std::to_string(i) + R"(,"alias":")" +
           (i == 0 ? LongText(5000) : "a") +
           R"(","deviceStatus":"online","deviceType":"IPC",)"
           R"("shareExpiresIn":60,"shareData":{"name":"n","type":"social","platform":")" +
           Pieces(20) + R"(",)" + (i == 1 ? std::string(R"("password":"pw",)") : std::string()) + kRelay + "}}";
  });
  std::vector<CloudShareInfo_s> page(SHARE_PAGE_MAX);
  // Entry 0 brings no password, so the old text in its record must be gone after the read, just as
  // for a single share.
  std::snprintf(page[0].password, sizeof page[0].password, "stale");
  int32_t count = -1;
  ASSERT_EQ(cloud_->OnGetShareInfoSocialListByPage(
                Feed("getShareInfoSocialListByPage", Result(R"("shareInfoList":[)" + list + "]")), page.data(),
                SHARE_PAGE_MAX, &count),
            0);
  EXPECT_EQ(count, SHARE_PAGE_MAX);
  // The alias is cut to one character less than SHARE_TEXT_LEN, which leaves room for the closing
  // NUL.
  EXPECT_EQ(std::string(page[0].alias), LongText(SHARE_TEXT_LEN - 1));
  EXPECT_STREQ(page[0].password, "");
  EXPECT_STREQ(page[1].password, "pw");
  const CloudShareInfo_s& last = page[SHARE_PAGE_MAX - 1];
  EXPECT_STREQ(last.shareId, "s49");
  // Here the value comes from the text "online" in deviceStatus, whereas the sharer's list above
  // gives a boolean isOnline.
  EXPECT_EQ(last.isOnline, 1);
  // Of the pieces p0 to p19 the first sixteen are kept, so the last place holds p15.
  EXPECT_EQ(last.platformCount, SHARE_BAR_ITEMS_MAX);
  EXPECT_STREQ(last.platforms[SHARE_BAR_ITEMS_MAX - 1], "p15");
  EXPECT_EQ(last.relayPort, 8000);
  EXPECT_STREQ(last.uploaderKey, "UK-relay");
  EXPECT_EQ(cloud_->OnGetShareInfoSocialListByPage(1, page.data(), SHARE_PAGE_MAX, nullptr), -1);
}

TEST_F(CloudShareReaders, ShareResults) {
  // Eight bytes hold seven characters and the NUL, so "social-share-1" is cut to "social-" and the
  // call still returns 0.
  char shareId[8] = "";
  EXPECT_EQ(cloud_->OnShareDeviceSocial(Feed("shareDeviceSocial", Result(R"("shareId":"social-share-1")")), shareId,
                                        sizeof shareId),
            0);
  EXPECT_STREQ(shareId, "social-");
  EXPECT_EQ(cloud_->OnShareDeviceSocial(1, nullptr, 0), -1);

  const int32_t check =
      Feed("passthroughForShare", Result(R"("shareIdCheckResult":[{"shareId":"a","subDevice":"1","error_code":0},)"
                                         R"({"shareId":"b","error_code":-20580}])"));
  char id[8] = "", sub[8] = "";
  // Starts at a value the reply does not contain, so -20580 can only come from the entry.
  int32_t code = 5;
  // The index picks the second entry. The missing subDevice makes the call return -1, but the
  // shareId and the error code that were found are still written.
  EXPECT_EQ(cloud_->OnPassthroughForShare(check, 1, id, sizeof id, sub, sizeof sub, &code), -1);  // no subDevice
  EXPECT_STREQ(id, "b");
  EXPECT_EQ(code, -20580);
  // Reading entry 1 has not used up entry 0. A null shareId buffer and a null code pointer are
  // accepted here: those values are left out and the subDevice is still read.
  EXPECT_EQ(cloud_->OnPassthroughForShare(check, 0, nullptr, 0, sub, sizeof sub, nullptr), 0);
  EXPECT_STREQ(sub, "1");

  const std::string list = Entries(60, [](int i) {
    // The error code is the negated index, so entry 49 has -49 and a record can be matched to its
    // entry by the code as well as by the shareId.
    return R"({"error_code":)" + std::to_string(-i) + R"(,"shareId":"s)" + std::to_string(i) + R"(","subDevice":"c"})";
  });
  std::vector<ShareListResult_s> results(SHARE_PAGE_MAX);
  int32_t count = -1;
  EXPECT_EQ(cloud_->OnShareDeviceList(Feed("shareDeviceList", Result(R"("shareList":[)" + list + "]")), results.data(),
                                      SHARE_PAGE_MAX, &count),
            0);
  // Sixty results are fed and fifty are kept, so index 49 below is the last record written.
  EXPECT_EQ(count, SHARE_PAGE_MAX);
  EXPECT_EQ(results[49].errorCode, -49);
  EXPECT_STREQ(results[49].shareId, "s49");
  EXPECT_STREQ(results[49].subDevice, "c");
  EXPECT_EQ(cloud_->OnShareDeviceList(1, nullptr, SHARE_PAGE_MAX, &count), -1);
}

}  // namespace
}  // namespace cloudtest
