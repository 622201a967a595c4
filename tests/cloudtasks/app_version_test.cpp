/*
 * Drives the version checks, the newest-version download, the cloud-storage query and two path
 * helpers of the application context. Most tests put a reply into a loopback cloud server, call
 * the context, wait for the message that carries the returned task id, and then look at the stored
 * version record or at the requests the server saw. A reply has to be queued before the call that
 * uses it. Refusals come in two forms: the call itself fails and leaves the id alone, or it
 * returns 0 and the failure arrives as the task's message. The privacy and path tests need no
 * started context.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cloudtasks/app_version_tasks.h"
#include "cloudtasks_fixture.h"
#include "context/internal/newest_version_download.h"
#include "support/folder_taking_context.h"
#include "support/out_queues.h"
#include "util/md5.h"

namespace cloudtasks_test {
namespace {

constexpr char kPackage[] = "com.halvern.omnel_configuration_tools";

class AppVersion : public Rig {
 protected:
  // A record the checks must leave alone unless they choose an entry.
  AppVersionInfo_s Seed() {
    // The seed values cannot come from a reply in these tests: 99 is odd, so it is never chosen as
    // a version, and 7 is neither of the two levels 1000 and 2000. Finding them afterwards proves
    // that the record was not written.
    AppVersionInfo_s seed;
    seed.versionCode = 99;
    seed.updateLevel = 7;
    ctx_.StoreNewestAppVersionInfo(seed);
    return seed;
  }
};

TEST_F(AppVersion, HighestEvenCodeWinsAndTheUpdateTypeMapsToALevel) {
  StartContext({});
  // In the first row 5 is skipped as odd and 4 beats 2. In the "no code" row 1 and 3 are odd, so
  // the entry counted as 0 wins and replaces the seeded 99, which means that 0 must count as a
  // real candidate. Equal codes keep the earlier entry. Update types 0 and 3 give level 2000,
  // while 1, 2 and a missing type give 1000.
  struct Case {
    const char* name;
    const char* versions;  // the appVersions array
    int32_t code;          // 99: the record stayed as it was
    const char* version_name;
    int32_t level;
  } cases[] = {
      {"2 5 4",
       R"([{"versionCode":2,"versionName":"a"},{"versionCode":5,"versionName":"b"},{"versionCode":4,"versionName":"c"}])",
       4, "c", 1000},
      {"odd only", R"([{"versionCode":3},{"versionCode":7}])", 99, "", 7},
      {"equal codes: the first",
       R"([{"versionCode":4,"versionName":"first"},{"versionCode":4,"versionName":"second"}])", 4, "first", 1000},
      {"no code counts as 0", R"([{"versionCode":1},{"versionName":"nocode"},{"versionCode":3}])", 0, "nocode", 1000},
      {"type 0", R"([{"versionCode":2,"appUpdateType":0}])", 2, "", 2000},
      {"type 1", R"([{"versionCode":2,"appUpdateType":1}])", 2, "", 1000},
      {"type 2", R"([{"versionCode":2,"appUpdateType":2}])", 2, "", 1000},
      {"type 3", R"([{"versionCode":2,"appUpdateType":3}])", 2, "", 2000},
      {"size and texts",
       R"([{"versionCode":6,"size":"123456","versionName":"2.1.0","appUrl":"https://h/x.exe","versionLog":"fixes"}])",
       6, "2.1.0", 1000},
  };
  for (const Case& c : cases) {
    // Seeding again in each round wipes the record of the round before, so a case that chooses
    // nothing cannot pass on old values.
    Seed();
    cloud_.AddCase(Reply(std::string(R"({"errorCode":0,"result":{"appVersions":)") + c.versions + "}}"));
    int32_t id = 0;
    ASSERT_EQ(ctx_.CheckAppVersion(&id, kPackage, 10), 0) << c.name;
    HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, 0) << c.name;
    EXPECT_EQ(TextOf(m), Text(kMsgCheckUpdateOk)) << c.name;
    AppVersionInfo_s got = ctx_.GetNewestAppVersionInfo();
    EXPECT_EQ(got.versionCode, c.code) << c.name;
    EXPECT_STREQ(got.versionName, c.version_name) << c.name;
    EXPECT_EQ(got.updateLevel, c.level) << c.name;
    if (std::string(c.name) == "size and texts") {
      // The reply holds the size as the text "123456", and the record must hold it as a number.
      EXPECT_EQ(got.size, 123456);
      EXPECT_STREQ(got.appUrl, "https://h/x.exe");
      EXPECT_STREQ(got.versionLog, "fixes");
    }
  }
}

TEST_F(AppVersion, RequestCarriesTheLocaleAndTheConfiguredPlatformWord) {
  struct Case {
    const char* setting;
    const char* word;
  } cases[] = {{"", "LINUX"}, {"app_platform = windows\n", "WINDOWS"}};
  // Each platform setting needs a context of its own, because the settings file has to be complete
  // before the context takes its data folder and starts.
  for (const Case& c : cases) {
    IPCAppContext ctx;
    testsupport::TempDir data;
    standin::LoopbackServer server;
    server.AddCase(Reply(R"({"errorCode":0,"result":{"appVersions":[]}})"));
    // The replies are served in the order queued: the empty list answers the first check and
    // leaves the record alone, and this one answers the second. Its code 8 and type 3 explain the
    // 8 and 2000 expected at the end.
    server.AddCase(Reply(R"({"errorCode":0,"result":{"versionCode":8,"appUpdateType":3}})"));
    server.KeepRequests();
    ASSERT_EQ(server.StartHttps(ServerIdentity()), 0);
    // The server is started first because its port is only known then. The unnamed stream is
    // closed at the end of this statement, so the whole file is on disk when the context reads it.
    std::ofstream(data.Sub("deployment.ini"))
        << "server.cloud.host = 127.0.0.1\nserver.cloud.port = " << server.port() << "\n"
        << c.setting;
    ASSERT_EQ(ctx.SetDataPath(data.path().c_str()), 0);
    testsupport::KeepOutQueues(&ctx);
    ASSERT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
    int32_t id = 0;
    HVMESSAGE m{};
    ASSERT_EQ(ctx.CheckAppVersion(&id, kPackage, 10), 0);
    // Waiting here before the second call fixes the order of the requests, on which the index
    // checks below depend.
    ASSERT_EQ(IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, ctx.GetAppOutQueue(0)), 0);
    ASSERT_EQ(ctx.CheckNewestAppVersion(&id, kPackage, 1234), 0);
    ASSERT_EQ(IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, ctx.GetAppOutQueue(0)), 0);
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << c.word;
    for (size_t i = 0; i < requests.size(); ++i) {
      const QJsonObject whole = QJsonDocument::fromJson(QByteArray::fromStdString(BodyOf(requests[i]))).object();
      EXPECT_EQ(whole.value("method").toString().toStdString(), i == 0 ? "getAppVersions" : "getNewestAppVersion");
      const QJsonObject body = whole.value("params").toObject();
      EXPECT_EQ(body.value("locale").toString().toStdString(), "en_US") << c.word << i;
      EXPECT_EQ(body.value("platform").toString().toStdString(), c.word) << c.word << i;
      EXPECT_EQ(body.value("appPackageName").toString().toStdString(), kPackage) << c.word << i;
      // Only the version list carries the caller's code.
      EXPECT_EQ(body.contains("versionCode"), i == 0) << requests[i];
    }
    EXPECT_EQ(ctx.GetNewestAppVersionInfo().versionCode, 8);
    EXPECT_EQ(ctx.GetNewestAppVersionInfo().updateLevel, 2000);
    // The context is declared before the folder and the server and would therefore be destroyed
    // after them. Stopping it here ends its work while both still exist.
    ctx.StopApp(nullptr, 1);
    server.Stop();
  }
}

TEST_F(AppVersion, CloudSaysCurrentOrFailsWithTheVersionTexts) {
  StartContext({});
  struct Case {
    const char* name;
    const char* reply;
    int32_t result;
    int text;
  } cases[] = {
      {"up to date", R"({"errorCode":-23001})", HV_RESULT_SERVER_CODE, kMsgUpToDate},
      {"null result", R"({"errorCode":0,"result":null})", HV_RESULT_FAILED, kMsgCheckUpdateFailed},
  };
  for (const Case& c : cases) {
    const AppVersionInfo_s seed = Seed();
    cloud_.AddCase(Reply(c.reply));
    int32_t id = 0;
    ASSERT_EQ(ctx_.CheckAppVersion(&id, kPackage, 10), 0) << c.name;
    HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, c.result) << c.name;
    EXPECT_EQ(TextOf(m), Text(c.text)) << c.name;
    EXPECT_EQ(ctx_.GetNewestAppVersionInfo().versionCode, seed.versionCode) << c.name;
  }
}

TEST_F(AppVersion, CodesOutsideTheSchemaAreRefusedBeforeSending) {
  StartContext({Reply(R"({"errorCode":0,"result":{"appVersions":[]}})")});
  // A code inside the range goes out.
  int32_t id = 0;
  ASSERT_EQ(ctx_.CheckAppVersion(&id, kPackage, 6400), 0);
  EXPECT_EQ(Result(id).code, 0);
  ASSERT_EQ(cloud_.Requests().size(), 1u);
  // 0 and 6401 lie just outside the accepted range, whose upper end 6400 went out above. The call
  // still returns 0, because the task finds the bad code when it runs and reports it in its
  // message. The request count staying at 1 shows that nothing was sent.
  for (int32_t code : {0, 6401}) {
    ASSERT_EQ(ctx_.CheckAppVersion(&id, kPackage, code), 0) << code;
    HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, HV_RESULT_FAILED) << code;
    EXPECT_EQ(TextOf(m), Text(kMsgCheckUpdateFailed)) << code;
  }
  EXPECT_EQ(cloud_.Requests().size(), 1u);
  // A package name that does not fit its field makes no task at all.
  const std::string long_name(128, 'p');
  // The id starts at -5 so that any write to it would show. Unlike a bad code, a name of 128
  // characters fails in the call itself, and the caller must not wait for a message.
  id = -5;
  EXPECT_EQ(ctx_.CheckAppVersion(&id, long_name.c_str(), 10), HV_RESULT_FAILED);
  EXPECT_EQ(ctx_.CheckNewestAppVersion(&id, long_name.c_str()), HV_RESULT_FAILED);
  EXPECT_EQ(id, -5);
}

TEST_F(AppVersion, TheShippedProgramsOwnCodeGoesOut) {
  // The version file the program folder carries gives a code the request takes
  // (a code outside the range would refuse every check of the program).
  IPCAppContext shipped;
  ASSERT_EQ(shipped.ReadGlobalConfig(SHIPPED_RESOURCES_DIR), 0);
  const int32_t code = shipped.GetGlobalConfigValue();
  // The version check chooses among even codes only, so the program's own code has to be even as
  // well.
  EXPECT_EQ(code % 2, 0);
  StartContext({Reply(R"({"errorCode":0,"result":{"appVersions":[]}})")});
  int32_t id = 0;
  ASSERT_EQ(ctx_.CheckAppVersion(&id, kPackage, code), 0);
  EXPECT_EQ(Result(id).code, 0) << code;
  EXPECT_EQ(cloud_.Requests().size(), 1u) << code;
}

TEST_F(AppVersion, NewestVersionDownloadPutsTheCheckedFileInPlace) {
  std::string body(20000, 'x');
  // The repeating alphabet makes shifted or swapped parts visible in the comparison below, which a
  // body of a single letter would hide.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  standin::LoopbackCase file;
  file.reply = {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body};
  StartContext({file});
  testsupport::TempDir dest;
  // An MD5 digest is 32 hex digits, and the last byte is for the terminator.
  char digest[33] = {};
  md5_hex(body.data(), body.size(), digest);
  const std::string url = "https://127.0.0.1:" + std::to_string(cloud_.port()) + "/files/Omnel_Setup_2.1.0.run";
  int32_t id = 0;
  ASSERT_EQ(ctx_.AppNewestVersionDownload(&id, url.c_str(), dest.path().c_str(), data_.path().c_str(), digest), 0);
  std::vector<HVMESSAGE> got;
  // One download sends several messages under the same id. The loop collects them until the first
  // that is not progress, so it ends on failure as well as on success, and the checks after it
  // tell the two apart.
  for (;;) {
    HVMESSAGE m = Result(id);
    got.push_back(m);
    if (m.code != kUpdateMsgProgress) break;
  }
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.front().code, kUpdateMsgProgress);
  EXPECT_EQ(got.back().code, kUpdateMsgFinished);
  EXPECT_EQ(ReadAll(dest.Sub("Omnel_Setup_2.1.0.run")), body);
  char name[256] = {};
  EXPECT_EQ(ctx_.GetNewestVersionFileName(name, sizeof name), 0);
  EXPECT_STREQ(name, "Omnel_Setup_2.1.0.run");

  // A plain-http address is refused before any connection.
  const int connections = cloud_.Connections();
  const std::string plain = "http://127.0.0.1:" + std::to_string(cloud_.port()) + "/files/Other.run";
  // The call returns 0 even for this address. The refusal arrives as the task's failure message,
  // and the unchanged connection count proves that it came before any network use.
  ASSERT_EQ(ctx_.AppNewestVersionDownload(&id, plain.c_str(), dest.path().c_str(), data_.path().c_str(), nullptr), 0);
  EXPECT_EQ(Result(id).code, kUpdateMsgFailed);
  EXPECT_EQ(cloud_.Connections(), connections);
  EXPECT_FALSE(std::filesystem::exists(dest.Sub("Other.run")));
}

TEST_F(AppVersion, CloudStorageSupportOfAListedDeviceAndNoTaskForAnUnknownOne) {
  StartContext({});
  IPCDeviceListContext* list = ctx_.GetDeviceListContext();
  // The device list is changed only while its lock is held, as the started context may use the
  // same list from its own threads.
  list->Lock();
  IPCDevice* d = new IPCDevice();
  d->SetDeviceId(42);
  d->SetListState(1, 0);
  d->SetCloudDeviceId(std::string(40, 'c').c_str());
  d->SetHwId(std::string(32, 'h').c_str());
  d->SetFwId("fw-1");
  list->GetDeviceList()->add(list->GetDeviceList()->count(), d);
  list->Unlock();
  // The features travel as JSON text inside a JSON string, so their quotes carry backslashes here.
  // Features that do not parse count as "not supported" and are no error: the message code is
  // still 0 and only its extra value tells the cases apart.
  struct Case {
    const char* features;
    int64_t supported;
  } cases[] = {{R"({\"cloudStorage\":true})", 1}, {R"({\"cloudStorage\":false})", 0}, {R"(not json)", 0}};
  const IPCDeviceKey key{42, 0, -1};
  for (const Case& c : cases) {
    cloud_.AddCase(Reply(std::string(R"({"errorCode":0,"result":{"fwList":[{"fwType":"0","fwId":"fw-1","spec":")") +
                         c.features + "\"}]}}"));
    int32_t id = 0;
    ASSERT_EQ(ctx_.CheckFutureSupportCloudStorage(&id, &key), 0) << c.features;
    HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, 0) << c.features;
    EXPECT_EQ(m.extra, c.supported) << c.features;
    EXPECT_EQ(TextOf(m), Text(537)) << c.features;
  }
  // The caller's key holds no hardware id. The 32 letters in the request come from the listed
  // device that the key led to.
  const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromStdString(BodyOf(cloud_.Requests().at(0)))).object();
  EXPECT_EQ(sent.value("params").toObject().value("hwId").toString().toStdString(), std::string(32, 'h'));
  // The same id in the other list, and an unknown id: no task.
  const size_t sent_before = cloud_.Requests().size();
  // The second member of the key is the list kind. Device 42 was added under kind 0, so asking for
  // it under kind 1 must fail just like the unknown id 43.
  for (const IPCDeviceKey& other : {IPCDeviceKey{42, 1, -1}, IPCDeviceKey{43, 0, -1}}) {
    int32_t id = -5;
    EXPECT_EQ(ctx_.CheckFutureSupportCloudStorage(&id, &other), HV_RESULT_NO_DEVICE);
    EXPECT_EQ(id, -5);
  }
  EXPECT_EQ(cloud_.Requests().size(), sent_before);
}

TEST_F(AppVersion, CancelOfAnUnknownTaskChangesNothing) {
  StartContext({});
  EXPECT_EQ(ctx_.CancelExecutorTask(987654), HV_RESULT_FAILED);
}

TEST(cloud_simple_tasks_Privacy, CountrySegmentByLanguageAndEnglishForTheRest) {
  testsupport::FolderTakingContext ctx;
  // The buffer is left unset on purpose: the empty text checked after the failed call can only be
  // there because the call wrote it.
  char out[256];
  // No web host configured: no address.
  EXPECT_EQ(ctx.GetPrivacyPolicyUrl(out, sizeof out), HV_RESULT_FAILED);
  EXPECT_STREQ(out, "");
  testsupport::TempDir data;
  std::ofstream(data.Sub("deployment.ini")) << "web.host = www.example.test\n";
  // As the start does: the data folder taken, then its settings read.
  ASSERT_EQ(ctx.TakeDataFolderOf(data.path()), 0);
  ctx.LoadDeploymentSettings();
  // The position in this table is the language index. Indexes 1 to 14 have segments of their own,
  // while 0 and 15 to 22 use the English one.
  const char* const segments[] = {"en", "br", "fr", "de", "it", "jp", "kr", "mx", "pt", "ru", "es", "th",
                                  "hk", "tr", "vn", "en", "en", "en", "en", "en", "en", "en", "en"};
  for (int32_t language = 0; language <= 22; ++language) {
    ctx.SetLanguageIndex(language);
    ASSERT_EQ(ctx.GetPrivacyPolicyUrl(out, sizeof out), 0) << language;
    EXPECT_EQ(std::string(out), std::string("https://www.example.test/") + segments[language] + "/about-us/privacy/")
        << language;
  }
  // A buffer too small for the whole address gets nothing.
  char small[20];
  // The scheme and host with their slash already take 25 characters, so 20 bytes cannot hold the
  // address. The result must be empty, since a cut address would still look usable.
  EXPECT_EQ(ctx.GetPrivacyPolicyUrl(small, sizeof small), HV_RESULT_FAILED);
  EXPECT_STREQ(small, "");
}

TEST(cloud_simple_tasks_ConfigFiles, PathsInTheDataFolderAndRemovalTwice) {
  testsupport::TempDir data;
  testsupport::FolderTakingContext ctx;
  ASSERT_EQ(ctx.TakeDataFolderOf(data.path()), 0);
  const std::string folder = data.Real();
  char router[256], multi[256];
  ASSERT_EQ(ctx.GetRouterConfigPath(router, sizeof router), 0);
  ASSERT_EQ(ctx.GetMultiVersionConfigPath(multi, sizeof multi), 0);
  EXPECT_EQ(std::string(router), folder + "/routerConfig.json");
  EXPECT_EQ(std::string(multi), folder + "/multiVersionConfig.json");
  std::ofstream(router) << "{}";
  std::ofstream(multi) << "{}";
  EXPECT_EQ(ctx.RemoveVersionConfigFiles(), 0);
  EXPECT_FALSE(std::filesystem::exists(router));
  EXPECT_FALSE(std::filesystem::exists(multi));
  // The files are already gone by now, and removal still reports success, so callers need not
  // check first whether they exist.
  EXPECT_EQ(ctx.RemoveVersionConfigFiles(), 0);
  // A data folder too long for the path buffer is refused, not cut.
  const std::string deep = data.Sub(std::string(120, 'd') + "/" + std::string(120, 'd'));
  ASSERT_EQ(ctx.TakeDataFolderOf(deep), 0);
  EXPECT_EQ(ctx.GetRouterConfigPath(router, sizeof router), HV_RESULT_FAILED);
  // The buffer held a valid path from the earlier call, so the failing call must clear it, or the
  // caller could go on using the old path.
  EXPECT_STREQ(router, "");
}

}  // namespace
}  // namespace cloudtasks_test
