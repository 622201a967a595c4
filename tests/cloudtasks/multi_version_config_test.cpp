/*
 * Runs the multi-version config task against two loopback servers: the cloud server answers with a
 * list of offered configs, and a second server hands out the files those offers point to. The
 * tests put an index into the data folder, script an offer, start the task through the context and
 * wait for its result message. Broadcasts, files on disk and recorded requests are looked at after
 * that message. The refusal tests take request or connection counts beforehand and compare them
 * afterwards. A plain table test at the end covers which type strings are accepted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cloudtasks/multi_version_config_task.h"
#include "cloudtasks_fixture.h"
#include "platform/clock.h"
#include "platform/private_file.h"
#include "support/wait_for.h"
#include "util/md5.h"

namespace cloudtasks_test {
namespace {

constexpr char kUser[] = "owner@example.test";
// Two entries, so a test can tell an updated entry from one that must be carried over. The router
// config is held at version 3, which makes offers of 4, 5 and 9 newer. Refusal tests compare the
// file with this exact text, so even a rewrite with equal content but other spacing would fail
// them.
constexpr char kHeldIndex[] = R"({"routerConfig":{"name":"a","version":3},"other":{"name":"keep","version":1}})";

// Malformed text gives an empty object instead of an error, so a later version lookup reads 0 and
// fails its expectation.
QJsonObject ReadJson(const std::string& path) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(ReadAll(path))).object();
}

class MultiVersion : public Rig {
 protected:
  // The files come from a server of their own: the cloud server keeps serving
  // the request objects' kept-alive connection.
  void StartSignedIn() {
    files_.KeepRequests();
    ASSERT_EQ(files_.StartHttps(ServerIdentity()), 0);
    StartContext({});
    ctx_.GetCloudComm()->SetUserName(kUser);
    // The temporary stream closes at the end of this statement, so the index is on disk before a
    // test posts its task.
    std::ofstream(data_.Sub("multiVersionConfig.json")) << kHeldIndex;
  }
  // Call it after StartSignedIn, which starts files_ and so settles the port the address carries.
  std::string FileUrl(const char* scheme = "https") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(files_.port()) + "/files/router.json";
  }
  void TearDown() override {
    // Reverses StartSignedIn, which starts the file server before the context: the server stays up
    // while the rig is being taken down.
    Rig::TearDown();
    files_.Stop();
  }
  // Takes the array's elements already joined by commas; an empty string gives an empty configs
  // array.
  static std::string ConfigsReply(const std::string& configs) {
    return R"({"errorCode":0,"result":{"configs":[)" + configs + "]}}";
  }
  // The values are pasted in without JSON escaping, so a quote or backslash in one would break the
  // reply. An empty url makes an entry that has nothing to download.
  static std::string Entry(const std::string& type, int version, const std::string& name, const std::string& url,
                           const std::string& md5) {
    return R"({"type":")" + type + R"(","version":)" + std::to_string(version) + R"(,"name":")" + name +
           R"(","url":")" + url + R"(","md5":")" + md5 + "\"}";
  }
  static standin::LoopbackCase File(const std::string& body) {
    standin::LoopbackCase c;
    c.reply = {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body};
    return c;
  }
  standin::LoopbackServer files_;
  // The broadcasts of the type left on appout after the task's result.
  int Broadcasts(int32_t type) {
    // Taking empties the queue: messages of other types are dropped and a second call starts from
    // nothing. The refusal table relies on this to get a count for each case alone.
    int n = 0;
    HVMESSAGE m{};
    while (msgq_take(&m, ctx_.GetAppOutQueue(0)) == 0) n += m.code == type ? 1 : 0;
    return n;
  }
};

TEST_F(MultiVersion, NewerRouterConfigIsFetchedCheckedAndIndexed) {
  StartSignedIn();
  const std::string file = R"({"routers":["HV-R1","HV-R2"]})";
  char md5[33] = {};
  md5_hex(file.data(), file.size(), md5);
  // Turns a digest letter such as 'c' into 'C'. Digits and the closing NUL, which the loop also
  // visits, lie outside a to f and stay as they are.
  for (char& c : md5) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);  // any case passes
  // The offer leaves the name empty on purpose, so that the check for the held name "a" further
  // down means something.
  cloud_.AddCase(Reply(ConfigsReply(Entry("routerConfig", 4, "", FileUrl(), md5))));
  files_.AddCase(File(file));
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudGetMultiVersionConfig(&id), 0);
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(TextOf(m), Text(537));
  EXPECT_EQ(Broadcasts(kBroadcastMultiVersionConfig), 1);

  // What it held went out with the program's identity.
  const QJsonObject params = CloudBody(cloud_.Requests().at(0)).value("params").toObject();
  EXPECT_EQ(params.value("appType").toString(), "Wardline");
  EXPECT_EQ(params.value("os").toString().toStdString(), ctx_.GetPlatform());
  EXPECT_EQ(params.value("cloudUserName").toString(), kUser);
  const QJsonObject held = params.value("currentConfigs").toArray().at(0).toObject();
  EXPECT_EQ(held.value("type").toString(), "routerConfig");
  EXPECT_EQ(held.value("name").toString(), "a");
  EXPECT_EQ(held.value("version").toInt(), 3);

  EXPECT_EQ(ReadAll(data_.Sub("routerConfig.json")), file);
  // The download's temporary name must be gone once the config stands under its final one.
  EXPECT_FALSE(std::filesystem::exists(data_.Sub("routerConfig_temp")));
  const QJsonObject index = ReadJson(data_.Sub("multiVersionConfig.json"));
  EXPECT_EQ(index.value("routerConfig").toObject().value("version").toInt(), 4);
  EXPECT_EQ(index.value("routerConfig").toObject().value("name").toString(), "a");  // kept: the reply had none
  EXPECT_EQ(index.value("other").toObject().value("name").toString(), "keep");
}

TEST_F(MultiVersion, ReplyWithoutFilesRewritesTheIndexOnly) {
  StartSignedIn();
  // With no address in the entry there is nothing to download, so the index alone moves, from
  // version 3 named "a" to version 5 named "b".
  cloud_.AddCase(Reply(ConfigsReply(Entry("routerConfig", 5, "b", "", ""))));
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetMultiVersionConfig(&id), 0);
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_EQ(Broadcasts(kBroadcastMultiVersionConfig), 1);
  const QJsonObject index = ReadJson(data_.Sub("multiVersionConfig.json"));
  EXPECT_EQ(index.value("routerConfig").toObject().value("name").toString(), "b");
  EXPECT_EQ(index.value("routerConfig").toObject().value("version").toInt(), 5);
  EXPECT_EQ(cloud_.Requests().size(), 1u);
}

// The index is written through the private publish call: while its text is
// written, no copy of it stands in the data folder under a name of its own, so
// a writer killed there leaves nothing beside the index.
TEST_F(MultiVersion, TheIndexIsWrittenWithoutACopyBesideIt) {
  StartSignedIn();
  // Looks into the data folder from inside the publish call, at the one moment a stray copy could
  // be seen. The counters are atomic so that the test may read them whichever thread the publish
  // runs on.
  struct Watch : plat::PublishHooks {
    void Reached(plat::PublishStep step) override {
      if (step != plat::kPublishSynced) return;
      ++synced;
      for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // The prefix match catches names such as multiVersionConfig.json.part. The index itself is
        // left out because the held one already stands in the folder.
        if (name != index && name.compare(0, index.size(), index) == 0) ++copies;
      }
    }
    const std::string index = "multiVersionConfig.json";
    std::string dir;
    std::atomic<int> synced{0};
    std::atomic<int> copies{0};
  } watch;
  // Set before the hooks are installed, since Reached lists this folder and an empty path would
  // make the iterator throw.
  watch.dir = data_.path();
  plat::ScopedPublishHooks hooks(&watch);
  cloud_.AddCase(Reply(ConfigsReply(Entry("routerConfig", 5, "b", "", ""))));
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetMultiVersionConfig(&id), 0);
  EXPECT_EQ(Result(id).code, 0);
  // Shows that the hook really ran; without it, zero copies would prove nothing.
  EXPECT_EQ(watch.synced.load(), 1);
  EXPECT_EQ(watch.copies.load(), 0);
  EXPECT_EQ(ReadJson(data_.Sub("multiVersionConfig.json")).value("routerConfig").toObject().value("version").toInt(),
            5);
  EXPECT_FALSE(std::filesystem::exists(data_.Sub("multiVersionConfig.json.part")));
}

TEST_F(MultiVersion, UnsafeOrBrokenOffersLeaveEverythingAsItWas) {
  StartSignedIn();
  // Gives each case an existing config to lose, so an overwrite or a removal would show.
  std::ofstream(data_.Sub("routerConfig.json")) << "held";
  const std::string file = R"({"routers":[]})";
  struct Case {
    const char* name;
    std::string type;
    std::string scheme;
    std::string md5;
    bool serves_file;  // the cloud is asked for the file
    int32_t result;
  } cases[] = {
      {"digest mismatch", "routerConfig", "https", std::string(32, '0'), true, HV_RESULT_FAILED},
      {"plain http", "routerConfig", "http", "", false, HV_RESULT_FAILED},
      {"type leaving the folder", "../escape", "https", "", false, HV_RESULT_FAILED},
      {"type with a slash", "sub/routerConfig", "https", "", false, HV_RESULT_FAILED},
      {"hidden type", ".routerConfig", "https", "", false, HV_RESULT_FAILED},
      {"type of the index itself", "multiVersionConfig", "https", "", false, HV_RESULT_FAILED},
  };
  for (const Case& c : cases) {
    // Both servers keep running across the cases, so each case is judged by the difference from
    // these counts.
    const size_t before = cloud_.Requests().size();
    const size_t fetched = files_.Requests().size();
    const int connections = files_.Connections();
    cloud_.AddCase(Reply(ConfigsReply(Entry(c.type, 9, "n", FileUrl(c.scheme.c_str()), c.md5))));
    // A digest can be compared only after the download, so that case needs a file to fetch. The
    // others must be refused before any fetch.
    if (c.serves_file) files_.AddCase(File(file));
    int32_t id = 0;
    ASSERT_EQ(ctx_.GetMultiVersionConfig(&id), 0) << c.name;
    HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, c.result) << c.name;
    EXPECT_EQ(TextOf(m), Text(538)) << c.name;
    EXPECT_EQ(cloud_.Requests().size(), before + 1) << c.name;
    EXPECT_EQ(files_.Requests().size(), fetched + (c.serves_file ? 1u : 0u)) << c.name;
    // Requests alone would not be enough here: a plain http attempt on the TLS port could open a
    // connection without leaving a readable request.
    if (!c.serves_file) {
      EXPECT_EQ(files_.Connections(), connections) << c.name;
    }
    EXPECT_EQ(Broadcasts(kBroadcastMultiVersionConfig), 0) << c.name;
    EXPECT_EQ(ReadAll(data_.Sub("routerConfig.json")), "held") << c.name;
    EXPECT_EQ(ReadAll(data_.Sub("multiVersionConfig.json")), kHeldIndex) << c.name;
    EXPECT_FALSE(std::filesystem::exists(data_.Sub("routerConfig_temp"))) << c.name;
    // This is where the type "../escape" would land with .json appended to it inside the data
    // folder.
    EXPECT_FALSE(std::filesystem::exists(data_.path() + "/../escape.json")) << c.name;
  }
}

// A type climbing out of the data folder names the files of a sibling: a
// left-over download there is not removed, nothing is fetched and nothing is
// written beside it, although the offer's digest is right.
TEST_F(MultiVersion, ATypeClimbingOutOfTheDataFolderTouchesNothingThere) {
  StartSignedIn();
  // For a data folder /tmp/x the type becomes "../x-probe", which taken from inside the folder
  // names /tmp/x-probe, the same path as outside. The two files made below are therefore exactly
  // the ones such a type would reach.
  const std::string sibling = std::filesystem::path(data_.path()).filename().string() + "-probe";
  const std::string outside = data_.path() + "-probe";
  std::ofstream(outside + "_temp") << "left over";
  std::ofstream(outside + ".json") << "theirs";
  const std::string file = R"({"routers":[]})";
  char md5[33] = {};
  md5_hex(file.data(), file.size(), md5);
  // The digest matches the file, so a refusal can only come from the type.
  cloud_.AddCase(Reply(ConfigsReply(Entry("../" + sibling, 9, "n", FileUrl(), md5))));
  const int connections = files_.Connections();
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetMultiVersionConfig(&id), 0);
  EXPECT_EQ(Result(id).code, HV_RESULT_FAILED);
  EXPECT_EQ(files_.Connections(), connections);
  EXPECT_EQ(ReadAll(outside + "_temp"), "left over");
  EXPECT_EQ(ReadAll(outside + ".json"), "theirs");
  EXPECT_EQ(ReadAll(data_.Sub("multiVersionConfig.json")), kHeldIndex);
  // These lie beside the data folder, not in it, so the test removes them itself.
  std::filesystem::remove(outside + "_temp");
  std::filesystem::remove(outside + ".json");
}

TEST_F(MultiVersion, EntryWithACutAddressOrDigestIsRefusedWhole) {
  StartSignedIn();
  std::ofstream(data_.Sub("routerConfig.json")) << "held";
  // Longer than the fields they go into: cut, they would fetch or check something else.
  const std::string long_url = FileUrl() + "?pad=" + std::string(300, 'p');
  // Twice the 32 characters of an MD5 digest in hex; its first 32 would look like a complete one.
  const std::string long_md5(64, 'a');
  // Refusal works per entry: both router entries are skipped, while the third still takes "other"
  // from version 1 to 7 and the task reports success.
  cloud_.AddCase(
      Reply(ConfigsReply(Entry("routerConfig", 9, "n", long_url, "") + "," +
                         Entry("routerConfig", 9, "n", FileUrl(), long_md5) + "," + Entry("other", 7, "n2", "", ""))));
  const int connections = files_.Connections();
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetMultiVersionConfig(&id), 0);
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_EQ(files_.Connections(), connections);  // nothing fetched
  EXPECT_EQ(ReadAll(data_.Sub("routerConfig.json")), "held");
  const QJsonObject index = ReadJson(data_.Sub("multiVersionConfig.json"));
  EXPECT_EQ(index.value("routerConfig").toObject().value("version").toInt(), 3);  // as held
  EXPECT_EQ(index.value("other").toObject().value("version").toInt(), 7);
  EXPECT_EQ(index.value("other").toObject().value("name").toString(), "n2");
}

TEST_F(MultiVersion, CloudCodeAndSignedOutAccountEndTheTask) {
  StartSignedIn();
  cloud_.AddCase(Reply(R"({"errorCode":-20651})"));
  int32_t id = 0;
  ASSERT_EQ(ctx_.GetMultiVersionConfig(&id), 0);
  HVMESSAGE m = Result(id);
  // The message code only says that the cloud answered with an error; the cloud's own number
  // travels in extra.
  EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE);
  EXPECT_EQ(m.extra, -20651);
  EXPECT_EQ(ReadAll(data_.Sub("multiVersionConfig.json")), kHeldIndex);
  // Without a signed-in user the request cannot be built: nothing goes out.
  ctx_.GetCloudComm()->SetUserName("");
  const size_t before = cloud_.Requests().size();
  ASSERT_EQ(ctx_.GetMultiVersionConfig(&id), 0);
  m = Result(id);
  EXPECT_EQ(m.code, HV_RESULT_FAILED);
  EXPECT_EQ(TextOf(m), Text(538));
  EXPECT_EQ(cloud_.Requests().size(), before);
}

TEST_F(MultiVersion, NoReplyTimesOut) {
  standin::LoopbackCase held = Reply(ConfigsReply(""));
  held.stall_ms = 600000;  // ended by the fixture's Stop
  // StartSignedIn is not used, so the folder holds no index and the last check can show that a
  // timed-out task creates none.
  StartContext({held});
  ctx_.GetCloudComm()->SetUserName(kUser);
  int32_t id = 0;
  // Starts at the present readings, so installing it does not make time jump. It is declared
  // before scoped, so the source is put back before the clock is destroyed.
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource scoped(&clock);
  auto* task = new IPCCloudGetMultiVersionConfigTask(&id, &ctx_);
  // The limit has to be set before PostTask, after which the task may already be running.
  task->SetCommandTimeout(1);
  ASSERT_EQ(ctx_.PostTask(task, 1), 0);
  // Time moves only once the request has arrived, so it is the wait for the reply that runs out.
  ASSERT_TRUE(testsupport::WaitFor([&] { return cloud_.Requests().size() == 1; }));
  clock.AdvanceMs(3000);  // past the one-second reply limit
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, HV_RESULT_TIMEOUT);
  EXPECT_EQ(TextOf(m), Text(540));
  EXPECT_FALSE(std::filesystem::exists(data_.Sub("multiVersionConfig.json")));
}

// The type becomes a file name in the data folder, so separators, a leading dot, blanks and
// non-ASCII letters are refused, as are null and empty strings. Inner dots, dashes and underscores
// pass.
TEST(cloud_simple_tasks_MultiVersionType, OnlyPlainFileNamesAreTypes) {
  struct Case {
    const char* type;
    int plain;
  } cases[] = {{"routerConfig", 1},
               {"router-config_2.v1", 1},
               {"", 0},
               {".hidden", 0},
               {"..", 0},
               {"a/b", 0},
               {"a\\b", 0},
               {"a b", 0},
               {"é", 0},
               {nullptr, 0},
               {"multiVersionConfig", 0}};  // its file is the index itself
  for (const Case& c : cases) {
    EXPECT_EQ(IPCCloudGetMultiVersionConfigTask::IsPlainType(c.type), c.plain) << (c.type ? c.type : "null");
  }
  // The length limit lies between these two: 64 characters pass, 65 do not.
  EXPECT_EQ(IPCCloudGetMultiVersionConfigTask::IsPlainType(std::string(64, 'a').c_str()), 1);
  EXPECT_EQ(IPCCloudGetMultiVersionConfigTask::IsPlainType(std::string(65, 'a').c_str()), 0);
}

}  // namespace
}  // namespace cloudtasks_test
