// The stores as the context's start delivers them: the installation's key pair
// made once and kept, credentials never in clear, data folders of every older
// version (built from the stores' fixture files) brought to the current stores
// in one start, and owner-only files and folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "context/ipc_app_context.h"
#include "devicemodel/hv_kvstore.h"
#include "stores/app_config.h"
#include "stores/devdb_test_support.h"
#include "stores/sql_context.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace sfs = std::filesystem;
using devdbtest::fixture;
using devdbtest::sql_value;

constexpr sfs::perms kOwnerRw = sfs::perms::owner_read | sfs::perms::owner_write;

std::string StoresFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

sfs::perms StoresPerms(const std::string& path) { return sfs::status(path).permissions() & sfs::perms::mask; }

std::string StoresGet(IPCAppConfig* config, const char* key) {
  char out[kAppConfigTextLen] = "<unread>";
  return config->GetString(key, out, sizeof(out)) == 0 ? out : "<failed>";
}

// One context on a data folder, started and stopped the way the program does.
class StoresStart {
 public:
  explicit StoresStart(const std::string& data) { ctx_.SetDataPath(data.c_str()); }
  ~StoresStart() {
    if (ctx_.IsStarted()) ctx_.StopApp(nullptr, 1);
  }
  int Start() { return ctx_.StartApp(nullptr, 1, 0); }
  int Stop() { return ctx_.StopApp(nullptr, 1); }
  IPCAppConfig* Config() { return ctx_.GetAppConfig(); }

 private:
  IPCAppContext ctx_;
};

TEST(sdk_app_stores_KeyPair, FirstStartMakesThePairLaterStartsKeepItAndSecretsRoundTrip) {
  testsupport::TempDir dir;
  const std::string data = dir.Sub("data");
  // A folder made by hand with the usual rights is narrowed by the start.
  sfs::create_directories(data);
  sfs::permissions(data, sfs::perms::owner_all | sfs::perms::group_read | sfs::perms::group_exec |
                             sfs::perms::others_read | sfs::perms::others_exec);
  const std::string key_file = data + "/" + kNvramKeyFileName;
  std::string key_text;
  {
    StoresStart app(data);
    ASSERT_EQ(0, app.Start());
    EXPECT_EQ(sfs::perms::owner_all, StoresPerms(data));
    ASSERT_TRUE(sfs::is_regular_file(key_file));
    EXPECT_EQ(kOwnerRw, StoresPerms(key_file));
    key_text = StoresFileText(key_file);
    EXPECT_NE(std::string::npos, key_text.find("PRIVATE KEY"));

    IPCAppConfig* config = app.Config();
    ASSERT_NE(nullptr, config);
    EXPECT_EQ(0, config->SetString("/login/username", "someone@example.org"));
    EXPECT_EQ(0, config->SetString("/login/password", "login pass 1"));
    EXPECT_EQ(0, config->SetWifiPassword("wifi pass 1", "00:11:22:33:44:55"));
    EXPECT_EQ("login pass 1", StoresGet(config, "/login/password"));
    char wifi[kAppConfigWifiPasswordLen] = {};
    EXPECT_EQ(0, config->GetWifiPassword(wifi, "00:11:22:33:44:55"));
    EXPECT_STREQ("wifi pass 1", wifi);

    // Every store file and its journal files are the owner's alone while in use.
    for (const char* name :
         {"dev.db", "dev.db-wal", "dev.db-shm", "appconfig.db", "appconfig.db-wal", "appconfig.db-shm"}) {
      const std::string path = data + "/" + name;
      ASSERT_TRUE(sfs::exists(path)) << name;
      EXPECT_EQ(kOwnerRw, StoresPerms(path)) << name;
    }
    ASSERT_EQ(0, app.Stop());
  }
  // In the file the secrets are cipher text, never the plain words.
  const std::string appconfig = data + "/appconfig.db";
  for (const char* key : {"login/username", "login/password", "bssid00:11:22:33:44:55/password"}) {
    EXPECT_EQ("172",
              sql_value(appconfig, std::string("SELECT length(StringValue) FROM HVNVRAM WHERE HVKEY = '") + key + "'"))
        << key;
  }
  EXPECT_EQ("0", sql_value(appconfig,
                           "SELECT COUNT(*) FROM HVNVRAM WHERE StringValue LIKE '%pass 1%' OR "
                           "StringValue LIKE '%example.org%'"));

  // A later start reads them with the same pair and leaves the key file as it was.
  StoresStart again(data);
  ASSERT_EQ(0, again.Start());
  EXPECT_EQ(key_text, StoresFileText(key_file));
  EXPECT_EQ("login pass 1", StoresGet(again.Config(), "/login/password"));
  EXPECT_EQ("someone@example.org", StoresGet(again.Config(), "/login/username"));
  char wifi[kAppConfigWifiPasswordLen] = {};
  EXPECT_EQ(0, again.Config()->GetWifiPassword(wifi, "00:11:22:33:44:55"));
  EXPECT_STREQ("wifi pass 1", wifi);
}

TEST(sdk_app_stores_KeyPair, UnusableKeyFileRefusesSecretsUntilMendedAndIsNeverReplaced) {
  testsupport::TempDir dir;
  const std::string data = dir.Sub("data");
  sfs::create_directories(data);
  sfs::copy_file(fixture("appconfig_vnone.db"), data + "/appconfig.db");
  const std::string key_file = data + "/" + kNvramKeyFileName;
  const std::string damaged = "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
  std::ofstream(key_file) << damaged;
  const std::string appconfig = data + "/appconfig.db";
  {
    testsupport::LogCapture log(6, 3);
    StoresStart app(data);
    ASSERT_EQ(0, app.Start());
    IPCAppConfig* config = app.Config();
    ASSERT_NE(nullptr, config);
    EXPECT_EQ(-1, config->SetString("/login/password", "never in clear"));
    EXPECT_EQ(-1, config->SetWifiPassword("never in clear", "AA:BB"));
    EXPECT_EQ(-1, config->SetString("/Offline/Dev9/Password", "never in clear"));
    EXPECT_EQ("<failed>", StoresGet(config, "/login/password"));
    // Settings that are no secret still work.
    EXPECT_EQ(0, config->SetTrayOnClose(0));
    ASSERT_EQ(0, app.Stop());
    const std::string text = log.Text();
    size_t said = 0;
    for (size_t at = text.find("No usable key pair"); at != std::string::npos;
         at = text.find("No usable key pair", at + 1)) {
      ++said;
    }
    EXPECT_EQ(1u, said) << text;
  }
  EXPECT_EQ(damaged, StoresFileText(key_file));
  EXPECT_EQ("0", sql_value(appconfig, "SELECT COUNT(*) FROM HVNVRAM WHERE StringValue LIKE '%never in clear%'"));
  EXPECT_EQ("<none>", sql_value(appconfig, "SELECT HVKEY FROM HVNVRAM WHERE HVKEY LIKE 'bssidAA%'"));
  // The upgrade waited: the old store is as it was, its version still absent.
  EXPECT_EQ("<none>", sql_value(appconfig, "SELECT IntValue FROM HVNVRAM WHERE HVKEY = 'APPNVRAMVersion'"));
  EXPECT_EQ("login-secret", sql_value(appconfig, "SELECT StringValue FROM HVNVRAM WHERE HVKEY = 'login/password'"));

  // Once the damaged file is taken away, the next start makes a pair and
  // finishes the upgrade.
  sfs::remove(key_file);
  StoresStart mended(data);
  ASSERT_EQ(0, mended.Start());
  EXPECT_EQ("login-secret", StoresGet(mended.Config(), "/login/password"));
  EXPECT_EQ(0, mended.Config()->SetString("/login/password", "now stored"));
  ASSERT_EQ(0, mended.Stop());
  EXPECT_EQ("4", sql_value(appconfig, "SELECT IntValue FROM HVNVRAM WHERE HVKEY = 'APPNVRAMVersion'"));
  EXPECT_EQ("172", sql_value(appconfig, "SELECT length(StringValue) FROM HVNVRAM WHERE HVKEY = 'login/password'"));
}

TEST(sdk_app_stores_Legacy, DataFoldersOfEveryVersionReachTheCurrentStoresInOneStart) {
  struct Case {
    const char* dev_db;
    const char* appconfig;
    std::string dev_version;
    const char* hidden_lengths;
    bool recorder_known;  // the device table names the recorder of the windows
  } cases[] = {
      {"devdb_v0.db", "appconfig_vnone.db", std::to_string(kDevDbVersion), "4,512,512,512", true},
      {"devdb_v2.db", "appconfig_vneg1.db", std::to_string(kDevDbVersion), "4,512,512,512", true},
      {"devdb_v6.db", "appconfig_v2.db", std::to_string(kDevDbVersion), "4,512,512,512", true},
      {"devdb_v11.db", "appconfig_vnone.db", std::to_string(kDevDbVersion), "4,512,512,512", true},
      {"devdb_v20.db", "appconfig_v2.db", "20", "<null>", false},
  };
  const struct {
    const char* key;
    const char* plain;
  } secrets[] = {
      {"Offline/Dev0/Username", "admin"},
      {"Offline/Dev0/Password", "offline-secret"},
      {"Online/Dev3/Password", "online-secret"},
      {"login/username", "user@example.org"},
      {"login/password", "login-secret"},
      {"bssid00:11:22:33:44:55/password", "wifi-secret"},
      {"halvernIDuser@example.org/bizToken", "token-secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dev_db) + " + " + c.appconfig);
    testsupport::TempDir dir;
    const std::string data = dir.Sub("data");
    sfs::create_directories(data);
    const std::string dev_db = data + "/dev.db";
    const std::string appconfig = data + "/appconfig.db";
    sfs::copy_file(fixture(c.dev_db), dev_db);
    sfs::copy_file(fixture(c.appconfig), appconfig);
    sfs::permissions(appconfig, sfs::perms::owner_read | sfs::perms::owner_write | sfs::perms::others_read);

    StoresStart app(data);
    ASSERT_EQ(0, app.Start());
    EXPECT_EQ(kOwnerRw, StoresPerms(dev_db));
    EXPECT_EQ(kOwnerRw, StoresPerms(appconfig));
    IPCAppConfig* config = app.Config();
    ASSERT_NE(nullptr, config);
    int32_t version = 0;
    EXPECT_EQ(0, config->GetInt("/APPNVRAMVersion", &version));
    EXPECT_EQ(kNvramVersion, version);
    for (const auto& s : secrets) {
      EXPECT_EQ(s.plain, StoresGet(config, (std::string("/") + s.key).c_str())) << s.key;
    }
    int32_t tray = 0;
    EXPECT_EQ(0, config->GetTrayOnClose(&tray));
    EXPECT_EQ(1, tray);
    EXPECT_EQ("1.2.3", StoresGet(config, "/appVersionRemind/versionName"));
    // A recorder's window without a usable channel is stale; a camera's, one
    // with a channel and one of an unknown device stay.
    const struct {
      const char* window;
      int32_t keys;
    } stale[] = {{"/online/previewwindow0/", 2}, {"/offline/previewwindow5/", 1}, {"/direct/previewwindow63/", 2}};
    for (const auto& w : stale) {
      EXPECT_EQ(c.recorder_known ? 0 : w.keys, config->Store().Exists(w.window)) << w.window;
    }
    for (const char* window : {"/online/previewwindow1/", "/online/previewwindow2/", "/offline/previewwindow7/"}) {
      EXPECT_EQ(2, config->Store().Exists(window)) << window;
    }
    ASSERT_EQ(0, app.Stop());

    for (const auto& s : secrets) {
      EXPECT_EQ("172", sql_value(appconfig,
                                 std::string("SELECT length(StringValue) FROM HVNVRAM WHERE HVKEY = '") + s.key + "'"))
          << s.key;
      EXPECT_EQ("0",
                sql_value(appconfig, std::string("SELECT COUNT(*) FROM HVNVRAM WHERE StringValue = '") + s.plain + "'"))
          << s.key;
    }
    EXPECT_EQ(c.dev_version, sql_value(dev_db, "PRAGMA user_version"));
    EXPECT_EQ(c.hidden_lengths, sql_value(dev_db,
                                          "SELECT group_concat(length(ChannelsHidden), ',') FROM "
                                          "(SELECT ChannelsHidden FROM IPCDEVICE ORDER BY DeviceID)"));
  }
}

}  // namespace
