// The cloud reply reader pattern: replies fed through the engine's reply capture
// and read back into records (bounds, the one-take rule, list clamps), the plain
// result readers, the app-version and firmware readers, and the JSON helpers.
#include <cinttypes>
#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/hvwcommhlvms.h"
#include "cloudapi/reply_reader.h"
#include "cloudapi_fixture.h"
#include "comm/hv_json.h"
#include "reply_fixture.h"
#include "support/log_capture.h"

namespace cloudtest {
namespace {

// Adds nothing to ReaderTest; it only gives these tests their own suite name.
class CloudReplyReader : public ReaderTest {};

TEST_F(CloudReplyReader, TextsAreCutToTheirFieldAndTakenOnce) {
  testsupport::LogCapture log(6, 3);
  // The code and the message stand at the top level of this reply, not inside "result" as in the
  // list replies further down.
  const int32_t id = Feed("addFavorites", R"({"errorCode":-20003,"message":")" + LongText(5000) + R"("})");
  VmsResultMessage_s result;
  // An ASSERT, because the record checks that follow have no meaning when the read failed.
  ASSERT_EQ(cloud_->OnAddFavorites(id, &result, "north"), 0);
  EXPECT_EQ(std::string(result.message), LongText(VMS_RESULT_MESSAGE_LEN - 1));
  EXPECT_EQ(result.errorCode, -20003);
  // A second call finds nothing: the first took every value, and the record keeps them.
  EXPECT_EQ(cloud_->OnAddFavorites(id, &result, "north"), -1);
  EXPECT_EQ(result.errorCode, -20003);
  EXPECT_EQ(cloud_->OnAddFavorites(id, nullptr, "north"), -1);
  const std::string text = log.Text();
  // The line comes from the second call, which found its values already taken, and it names the
  // organization passed in. The check after it makes sure the failure was not the separate one
  // logged as "Gen tag failed".
  EXPECT_NE(text.find("******** Failed to get result of adding favorites for organization north ********\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Gen tag failed"), std::string::npos) << text;
}

TEST_F(CloudReplyReader, ListsAreClampedToTheCallersCapacity) {
  std::string logs;
  for (int i = 0; i < 12; ++i) logs += std::string(i > 0 ? "," : "") + R"({"ip":"10.0.0.)" + std::to_string(i) + "\"}";
  const int32_t id = Feed("getTerminalLoginLogs", Result(R"("loginLogs":[)" + logs + "]"));
  const cloudapi::ReplyReader r(cloud_->GetComm(), id);
  // The list is counted by the "ip" member of its entries. inReply keeps the true number, 12,
  // while toRead is what fits the caller's array, so a loop that fills records has to run to
  // toRead.
  const cloudapi::ReplyList list = r.List("loginLogs", "ip", TERMINAL_LOGIN_LOG_MAX);
  EXPECT_EQ(list.inReply, 12);
  EXPECT_EQ(list.toRead, TERMINAL_LOGIN_LOG_MAX);
  char ip[4] = "";
  // Index 11 is the last of the twelve entries. Its text is cut to three characters and is gone
  // after this read, so the same call fails next. Index 12 fails because there is no such entry.
  EXPECT_EQ(r.At("loginLogs", 11).Text("ip", ip), 0);
  EXPECT_STREQ(ip, "10.");
  EXPECT_EQ(r.At("loginLogs", 11).Text("ip", ip), -1);
  EXPECT_EQ(r.At("loginLogs", 12).Text("ip", ip), -1);
  struct Clamp {
    int32_t inReply, capacity, read;
  };
  // A negative count or capacity gives 0, so a bad number in a reply can never become a loop bound
  // or an array size. Otherwise the smaller one wins: 7 entries with room for 5 read 5, and 4 with
  // room for 5 read 4.
  for (const Clamp& c :
       {Clamp{-3, 5, 0}, Clamp{0, 5, 0}, Clamp{3, 0, 0}, Clamp{3, -1, 0}, Clamp{7, 5, 5}, Clamp{4, 5, 4}}) {
    EXPECT_EQ(cloudapi::ClampCount(c.inReply, c.capacity), c.read) << c.inReply << " " << c.capacity;
  }
}

TEST_F(CloudReplyReader, PlainResultReaders) {
  using Reader = std::function<int(HVWCOMMHLCLOUD*, int32_t, VmsResultMessage_s*)>;
  // The readers differ in their extra arguments, some taking an id besides the organization.
  // Wrapping each in a Reader with fixed values ("org", 42) lets one loop check them all.
  struct Case {
    const char* comm;
    Reader read;
    const char* logged;
  };
  // The logged texts are matched character for character, including the final line break and the
  // two spaces after "password" in the last row. A change of wording in a reader has to be
  // repeated here.
  const Case cases[] = {
      {"addFavorites",
       [](HVWCOMMHLCLOUD* c, int32_t id, VmsResultMessage_s* r) { return c->OnAddFavorites(id, r, "org"); },
       "******** Failed to get result of adding favorites for organization org ********\n"},
      {"addView", [](HVWCOMMHLCLOUD* c, int32_t id, VmsResultMessage_s* r) { return c->OnAddView(id, r, "org"); },
       "******** Failed to add view for organization org ********\n"},
      {"batch-delete",
       [](HVWCOMMHLCLOUD* c, int32_t id, VmsResultMessage_s* r) { return c->OnBatchDeleteAlarms(id, r, "org"); },
       "******** Failed to get batch delete alarm result for organization org ********\n"},
      {"read-mark",
       [](HVWCOMMHLCLOUD* c, int32_t id, VmsResultMessage_s* r) { return c->OnBatchMarkAlarmsRead(id, r, "org"); },
       "******** Failed to get batch mark alarm status as read result for organization org ********\n"},
      {"deleteFavorites",
       [](HVWCOMMHLCLOUD* c, int32_t id, VmsResultMessage_s* r) { return c->OnDeleteFavorites(id, r, "org", 42); },
       "******** Failed to get result of deleting favorites 42 for organization org ********\n"},
      {"deleteFavoritesDevice",
       [](HVWCOMMHLCLOUD* c, int32_t id, VmsResultMessage_s* r) {
         // The organization is passed in, but the expected log line names only the favorites id.
         return c->OnDeleteFavoritesDevice(id, r, "org", 42);
       },
       "******** Failed to get result of deleting devices from favorites 42 ********\n"},
      {"deleteView",
       [](HVWCOMMHLCLOUD* c, int32_t id, VmsResultMessage_s* r) { return c->OnDeleteView(id, r, "org", 42); },
       "******** Failed to delete view 42 for organization org ********\n"},
      {"editFavorites",
       [](HVWCOMMHLCLOUD* c, int32_t id, VmsResultMessage_s* r) { return c->OnEditFavorites(id, r, "org"); },
       "******** Failed to get result of editing favorites for organization org ********\n"},
      {"editEvidence",
       [](HVWCOMMHLCLOUD* c, int32_t id, VmsResultMessage_s* r) { return c->OnEditEvidence(id, r, "org"); },
       "******** Failed to get result of modifying evidence record for organization org ********\n"},
      {"modifyView",
       [](HVWCOMMHLCLOUD* c, int32_t id, VmsResultMessage_s* r) { return c->OnModifyView(id, r, "org", 42); },
       "******** Failed to modify view 42 for organization org ********\n"},
      {"updateDevicePassword",
       [](HVWCOMMHLCLOUD* c, int32_t id, VmsResultMessage_s* r) { return c->OnUpdateDevicePassword(id, r, "org", 42); },
       "******** Failed to update device 42 password  for organization org ********\n"},
  };
  for (const Case& c : cases) {
    // A new capture for each row, so a line logged by an earlier reader cannot satisfy the search
    // for this one.
    testsupport::LogCapture log(6, 3);
    VmsResultMessage_s result;
    ASSERT_EQ(c.read(cloud_.get(), Feed(c.comm, R"({"errorCode":-6003,"message":"Vms is offline."})"), &result), 0)
        << c.comm;
    EXPECT_STREQ(result.message, "Vms is offline.") << c.comm;
    EXPECT_EQ(result.errorCode, -6003) << c.comm;
    // No message: the error code is still read, the failure logged and returned.
    VmsResultMessage_s partial;
    // Set to 7 so that the 0 read from the reply can be told from a value left alone. It shows
    // that the code is stored even though the call as a whole returns -1.
    partial.errorCode = 7;
    // Each reader needs a fresh reply here, because the first one was used up by the successful
    // read.
    EXPECT_EQ(c.read(cloud_.get(), Feed(c.comm, R"({"errorCode":0})"), &partial), -1) << c.comm;
    EXPECT_EQ(partial.errorCode, 0) << c.comm;
    EXPECT_STREQ(partial.message, "") << c.comm;
    const std::string text = log.Text();
    EXPECT_NE(text.find(c.logged), std::string::npos) << c.comm << "\n" << text;
    EXPECT_EQ(text.find("Gen tag failed"), std::string::npos) << text;
  }
}

TEST_F(CloudReplyReader, ResetAndLaunchResults) {
  // Sixteen bytes keep 15 characters of the message, which ends in the middle of "password" as
  // "Username or pas".
  char message[16] = "unset";
  int32_t code = 5;
  EXPECT_EQ(
      cloud_->OnResetDevicePassword(Feed("reset", R"({"errorCode":-4205,"message":"Username or password is wrong."})"),
                                    message, sizeof message, &code),
      0);
  EXPECT_STREQ(message, "Username or pas");
  EXPECT_EQ(code, -4205);
  // Only the outputs given are read; a missing one counts.
  code = 5;
  // With a null message the missing text does not matter and the call succeeds. The next call asks
  // for the message and not the code, so the same reply gives -1.
  EXPECT_EQ(cloud_->OnResetDevicePassword(Feed("reset", R"({"errorCode":0})"), nullptr, 0, &code), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(cloud_->OnResetDevicePassword(Feed("reset", R"({"errorCode":0})"), message, sizeof message, nullptr), -1);
  // The return value and the code are separate: 0 says that a code was read, and the code itself
  // is the service's -1. Without an errorCode in the reply the return value is -1.
  EXPECT_EQ(cloud_->OnStartLaunch(Feed("startLaunch", R"({"errorCode":-1})"), &code), 0);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(cloud_->OnStartLaunch(Feed("startLaunch", R"({"message":"x"})"), &code), -1);
  // A null output is accepted by this reader when the reply does hold a code.
  EXPECT_EQ(cloud_->OnStartLaunch(Feed("startLaunch", R"({"errorCode":3})"), nullptr), 0);
}

std::string Versions(const std::string& entries) { return Result(R"("appVersions":[)" + entries + "]"); }

TEST_F(CloudReplyReader, AppVersionsTakeTheFirstHighestEvenCode) {
  AppVersionInfo_s info;
  // Only even codes count, so 7 and 9 are passed over. Of the two entries with 12 the first wins,
  // which is why the name is "b". The size arrives as the text "4096" and is stored as a number.
  ASSERT_EQ(
      cloud_->OnGetAppVersions(Feed("getAppVersions", Versions(R"({"versionCode":7,"versionName":"a"},)"
                                                               R"({"versionCode":12,"versionName":"b","size":"4096"},)"
                                                               R"({"versionCode":9,"versionName":"c"},)"
                                                               R"({"versionCode":12,"versionName":"d"})")),
                               &info),
      0);
  EXPECT_EQ(info.versionCode, 12);
  EXPECT_STREQ(info.versionName, "b");
  EXPECT_EQ(info.size, 4096);
  EXPECT_EQ(info.updateLevel, APP_UPGRADE_LEVEL_OPTIONAL);  // no appUpdateType counts as 1

  // Replies that offer no usable version. They must leave the caller's record as it was, and rc
  // tells the harmless cases from the failed one: an absent "result" gives 0, a null one gives -1.
  struct Untouched {
    const char* name;
    std::string reply;
    int rc;
  };
  const Untouched untouched[] = {
      {"only odd codes", Versions(R"({"versionCode":7},{"versionCode":9})"), 0},
      {"empty list", Versions(""), 0},
      {"no list", Result(R"("other":1)"), 0},
      {"no result", R"({"errorCode":0})", 0},
      {"result null", R"({"errorCode":0,"result":null})", -1},
  };
  for (const Untouched& c : untouched) {
    testsupport::LogCapture log(1, 3);
    AppVersionInfo_s kept;
    // The record starts with known values, so any write by the reader would show.
    kept.versionCode = 4;
    std::snprintf(kept.versionName, sizeof kept.versionName, "old");
    EXPECT_EQ(cloud_->OnGetAppVersions(Feed("getAppVersions", c.reply), &kept), c.rc) << c.name;
    EXPECT_EQ(kept.versionCode, 4) << c.name;
    EXPECT_STREQ(kept.versionName, "old") << c.name;
    // Only this row checks the log: the list has entries but none is even, so the search for an
    // index ends at -1.
    if (std::string(c.name) == "only odd codes") {
      EXPECT_NE(log.Text().find("no Newer versions , index = -1\n"), std::string::npos);
    }
  }
  EXPECT_EQ(cloud_->OnGetAppVersions(1, nullptr), -1);
}

TEST_F(CloudReplyReader, UpdateTypeMapsToTheUpgradeLevel) {
  struct Case {
    const char* type;  // the member's JSON value, null when absent
    int32_t level;
  };
  // 1 and 2 give 1000, and any other number in the table gives 2000, the negative one too. A
  // missing type gives 1000 because it counts as 1.
  const Case cases[] = {{"1", 1000}, {"2", 1000}, {"0", 2000}, {"3", 2000}, {"-1", 2000}, {nullptr, 1000}};
  for (const Case& c : cases) {
    // The fragment starts with its own comma and may be empty, so the entry stays valid JSON with
    // or without the type. Its versionCode is 2 because an odd code would not be picked at all.
    const std::string type = c.type != nullptr ? std::string(R"(,"appUpdateType":)") + c.type : "";
    AppVersionInfo_s listed;
    ASSERT_EQ(cloud_->OnGetAppVersions(Feed("getAppVersions", Versions(R"({"versionCode":2)" + type + "}")), &listed),
              0);
    EXPECT_EQ(listed.updateLevel, c.level) << (c.type ? c.type : "absent");
    // The flat reply treats a missing type differently, from the value already in the record, so
    // it has its own table below.
    if (c.type == nullptr) continue;
    AppVersionInfo_s newest;
    ASSERT_EQ(cloud_->OnGetNewestAppVersion(
                  Feed("getNewestAppVersion", Result(std::string(R"("appUpdateType":)") + c.type)), &newest),
              0);
    EXPECT_EQ(newest.updateLevel, c.level) << c.type;
  }
  // The flat reply without a type maps what the caller left; a level stays a level.
  const std::pair<int32_t, int32_t> left[] = {{2, 1000}, {0, 2000}, {1000, 1000}, {2000, 2000}};
  for (const auto& l : left) {
    AppVersionInfo_s info;
    info.updateLevel = l.first;
    ASSERT_EQ(cloud_->OnGetNewestAppVersion(Feed("getNewestAppVersion", Result(R"("versionCode":8)")), &info), 0);
    EXPECT_EQ(info.updateLevel, l.second) << l.first;
    EXPECT_EQ(info.versionCode, 8);
  }
}

TEST_F(CloudReplyReader, NewestVersionReplies) {
  AppVersionInfo_s info;
  // Filled beforehand to show that a member absent from the reply does not clear its field.
  std::snprintf(info.appUrl, sizeof info.appUrl, "kept");
  ASSERT_EQ(cloud_->OnGetNewestAppVersion(
                Feed("getNewestAppVersion", Result(R"("size":"1048576","versionCode":40,"versionName":"4.0",)"
                                                   R"("versionLog":")" +
                                                   LongText(5000) + R"(","appUpdateType":2)")),
                &info),
            0);
  EXPECT_EQ(info.size, 1048576);
  EXPECT_EQ(info.versionCode, 40);
  EXPECT_STREQ(info.versionName, "4.0");
  // The log text of 5000 characters is longer than its field, so it is cut to the field size less
  // the terminator, and the read still succeeds.
  EXPECT_EQ(std::string(info.versionLog), LongText(sizeof info.versionLog - 1));
  EXPECT_STREQ(info.appUrl, "kept");  // not in the reply
  EXPECT_EQ(cloud_->OnGetNewestAppVersion(1, nullptr), -1);

  // The record's md5 holds an MD5 text only; the digest the download checks
  // holds whatever the reply gave, a SHA-256 too.
  const std::string md5 = "0123456789abcdef0123456789abcdef";
  const std::string sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  struct Case {
    const char* upgradeLevel;
    int32_t level;
    std::string digest;
    std::string md5;
  };
  // This reply carries the level itself: 2000 and even 7 are stored unchanged, and only -1 becomes
  // 1000. That differs from appUpdateType, where -1 gives 2000. The 64 digits of the last row do
  // not fit an MD5, so md5 stays empty instead of holding a cut digest.
  for (const Case& c : {Case{"-1", 1000, md5, md5}, Case{"2000", 2000, md5, md5}, Case{"7", 7, sha256, ""}}) {
    AppVersionInfo_s p;
    ASSERT_EQ(cloud_->OnGetNewestAppVersionWithPlatform(
                  Feed("getNewestAppVersionWithPlatform",
                       Result(R"("versionCode":42,"md5":")" + c.digest + R"(","upgradeLevel":)" + c.upgradeLevel)),
                  &p),
              0);
    EXPECT_EQ(p.updateLevel, c.level) << c.upgradeLevel;
    EXPECT_EQ(p.versionCode, 42);
    EXPECT_EQ(p.digest, c.digest);
    EXPECT_EQ(p.md5, c.md5);
  }
}

TEST_F(CloudReplyReader, FirmwareListFirstEntry) {
  CloudFirmwareInfo_s fw;
  // Only the first entry is used; "second" must not show up anywhere. The type arrives as the text
  // "0" and becomes a number, and the release log is longer than its field.
  ASSERT_EQ(cloud_->OnGetFwList(
                Feed("getFwList", Result(R"("fwList":[{"fwType":"0","fwVer":"V5.2","fwReleaseDate":"2024-01-02",)"
                                         R"("fwReleaseLog":")" +
                                         LongText(5000) +
                                         R"(","fwReleaseLogUrl":"https://l",)"
                                         R"("fwLocation":3,"fwId":"F1","spec":{"cloudStorage":true}},)"
                                         R"({"fwType":"0","fwVer":"second"}])")),
                &fw),
            0);
  EXPECT_EQ(fw.fwType, 0);
  EXPECT_STREQ(fw.fwVer, "V5.2");
  EXPECT_STREQ(fw.fwReleaseDate, "2024-01-02");
  EXPECT_EQ(std::string(fw.fwReleaseLog), LongText(sizeof fw.fwReleaseLog - 1));
  EXPECT_STREQ(fw.fwReleaseLogUrl, "https://l");
  EXPECT_EQ(fw.fwLocation, 3);
  EXPECT_STREQ(fw.fwId, "F1");
  // The spec member is an object, and the record keeps it as its JSON text without added spaces.
  EXPECT_STREQ(fw.spec, R"({"cloudStorage":true})");

  CloudFirmwareInfo_s kept;
  std::snprintf(kept.fwVer, sizeof kept.fwVer, "old");
  // An empty list is no failure: the call returns 0 and the old version text stays.
  EXPECT_EQ(cloud_->OnGetFwList(Feed("getFwList", Result(R"("fwList":[])")), &kept), 0);
  EXPECT_STREQ(kept.fwVer, "old");
  // A counted member missing fails the read; the others are still taken.
  EXPECT_EQ(cloud_->OnGetFwList(Feed("getFwList", Result(R"("fwList":[{"fwType":"0","fwVer":"V1"}])")), &kept), -1);
  // The failed read has already replaced "old", so after -1 the record may hold a mix of new and
  // earlier values. A caller has to check the return value before using it.
  EXPECT_STREQ(kept.fwVer, "V1");
  EXPECT_EQ(cloud_->OnGetFwList(1, nullptr), -1);
}

TEST(CloudReplyReaderVms, TheVmsClassCarriesTheCloudReaders) {
  HVWCOMMHLVMS vms(&Schema(), "127.0.0.1", "", 8100);
  EXPECT_EQ(vms.GetComm()->GetProtocol(), kVmsProtocolWord);
  // Reinit is given another port, and the protocol word has to be the same afterwards as it was
  // after construction.
  vms.Reinit(&Schema(), "127.0.0.1", 8101);
  EXPECT_EQ(vms.GetComm()->GetProtocol(), kVmsProtocolWord);
  VmsResultMessage_s result;
  // Uses FeedReply directly because there is no fixture here: the reply has to go into the engine
  // of this object. The check on the id stops the test when the reply was not captured.
  const int32_t id = FeedReply(vms.GetComm(), "deleteView", R"({"errorCode":-3000,"message":"gone"})");
  ASSERT_GT(id, 0);
  EXPECT_EQ(vms.OnDeleteView(id, &result, "org", 9), 0);
  EXPECT_EQ(result.errorCode, -3000);
  EXPECT_STREQ(result.message, "gone");
}

TEST(CloudReplyJson, NumberTextAndLookupHelpers) {
  // One member for each kind of value the helpers may meet: numbers as text, text that is only
  // partly a number, values out of range, fractions, a boolean, null and an array.
  cJSON* doc = hv_json_parse(R"({"a":"42","b":"-7","c":"12abc","d":"99999999999","e":3.9,"f":true,"g":null,)"
                             R"("h":"9007199254740993","i":9007199254740993,"j":"1.5","k":2.25,"l":"x","m":[1]})");
  ASSERT_NE(doc, nullptr);
  auto item = [&](const char* name) { return cJSON_GetObjectItemCaseSensitive(doc, name); };
  // "12abc" gives 0 and not 12, so a text counts only when all of it is a number. "99999999999" is
  // held at INT32_MAX instead of wrapping, 3.9 loses its fraction, true is 1, and null or an array
  // is 0.
  const std::pair<const char*, int32_t> ints[] = {{"a", 42}, {"b", -7}, {"c", 0}, {"d", INT32_MAX},
                                                  {"e", 3},  {"f", 1},  {"g", 0}, {"m", 0}};
  for (const auto& c : ints) EXPECT_EQ(HVWCOMMHLCLOUD::JsonToInt(item(c.first)), c.second) << c.first;
  EXPECT_EQ(HVWCOMMHLCLOUD::JsonToInt(nullptr), 0);
  // The value is 2 to the power 53 plus 1, which a double cannot hold: it would come back ending
  // in 992. Both the text and the plain number must keep the last digit.
  EXPECT_EQ(HVWCOMMHLCLOUD::JsonToInt64(item("h")), 9007199254740993LL);
  EXPECT_EQ(HVWCOMMHLCLOUD::JsonToInt64(item("i")), 9007199254740993LL);
  EXPECT_EQ(HVWCOMMHLCLOUD::JsonToInt64(item("c")), 0);
  EXPECT_DOUBLE_EQ(HVWCOMMHLCLOUD::JsonToDouble(item("j")), 1.5);
  EXPECT_DOUBLE_EQ(HVWCOMMHLCLOUD::JsonToDouble(item("k")), 2.25);
  EXPECT_DOUBLE_EQ(HVWCOMMHLCLOUD::JsonToDouble(item("l")), 0.0);
  // Members: null counts as missing; a text member that is no string reads empty.
  EXPECT_EQ(cloudapi::JsonInt(doc, "g", -1), -1);
  EXPECT_EQ(cloudapi::JsonInt(doc, "none", -1), -1);
  char small[4] = "zz";
  // Returns 1 for a text member even when it is cut to the buffer. For the number read next it
  // returns 0 and empties the buffer, so the "900" from this call does not remain.
  EXPECT_EQ(cloudapi::JsonText(doc, "h", small), 1);
  EXPECT_STREQ(small, "900");
  EXPECT_EQ(cloudapi::JsonText(doc, "e", small), 0);
  EXPECT_STREQ(small, "");
  cJSON_Delete(doc);

  // The table ends with a null pointer, which is how the search knows where to stop. A null text
  // must not match that end mark, so it gives -1, and the comparison is case sensitive.
  const char* const states[] = {"off", "on", nullptr};
  EXPECT_EQ(HVWCOMMHLCLOUD::IndexOfString(states, "on"), 1);
  EXPECT_EQ(HVWCOMMHLCLOUD::IndexOfString(states, "ON"), -1);
  EXPECT_EQ(HVWCOMMHLCLOUD::IndexOfString(states, nullptr), -1);

  struct Pick {
    const char* array;
    int even;
    int index;
  };
  // With even set to 1 the highest even code wins, the first 12 at index 1; with 0 it is the
  // highest odd one, 9 at index 2. An entry without a code counts as 0 and so as even, which makes
  // {} the pick. An object in place of an array gives -1.
  const Pick picks[] = {{R"([{"versionCode":7},{"versionCode":12},{"versionCode":9},{"versionCode":12}])", 1, 1},
                        {R"([{"versionCode":7},{"versionCode":12},{"versionCode":9},{"versionCode":12}])", 0, 2},
                        {R"([{"versionCode":3},{}])", 1, 1},
                        {R"([{"versionCode":3}])", 1, -1},
                        {R"([])", 1, -1},
                        {R"({"versionCode":2})", 1, -1}};
  for (const Pick& p : picks) {
    cJSON* array = hv_json_parse(p.array);
    EXPECT_EQ(HVWCOMMHLCLOUD::FindAppVersionIndex(array, p.even), p.index) << p.array << " even " << p.even;
    cJSON_Delete(array);
  }
  EXPECT_EQ(HVWCOMMHLCLOUD::FindAppVersionIndex(nullptr, 1), -1);
}

TEST(CloudReplyJson, BarListsStayInTheirTable) {
  struct Case {
    std::string text;
    int32_t count;
    const char* last;
  };
  // Twenty items against a table of sixteen: those from p16 on are dropped, so the count is 16 and
  // the last item p15.
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "p" + std::to_string(i) + "|";
  // Bars in a row give no empty items, so "read|||write|share" has three. last is null for the
  // empty text, where there is no item to look at, and for the long one, whose cut text is checked
  // after the loop.
  const Case cases[] = {
      {"read|||write|share", 3, "share"}, {"", 0, nullptr}, {twenty, 16, "p15"}, {LongText(5000), 1, nullptr}};
  for (const Case& c : cases) {
    char items[16][COMMHL_JOIN_TEXT_LEN] = {};
    // Starts at -1 so that the 0 expected for an empty text must have been written by the call.
    int32_t count = -1;
    ASSERT_EQ(cloudapi::SplitBarList(c.text.c_str(), items, &count), 0);
    EXPECT_EQ(count, c.count) << c.text.substr(0, 40);
    // Also guards the index: with a count of 0, count - 1 would point before the table.
    if (c.last != nullptr) {
      EXPECT_STREQ(items[count - 1], c.last);
    }
  }
  char items[16][COMMHL_JOIN_TEXT_LEN] = {};
  int32_t count = 0;
  cloudapi::SplitBarList(LongText(5000).c_str(), items, &count);
  // An item longer than its slot is cut to the slot size less the terminator, so it cannot run
  // into the next one.
  EXPECT_EQ(std::string(items[0]), LongText(COMMHL_JOIN_TEXT_LEN - 1));
  EXPECT_EQ(cloudapi::SplitBarList(nullptr, items, &count), -1);
}

}  // namespace
}  // namespace cloudtest
