// The data folder used as the start took it. The data path runs through a
// link of the user's own to the folder V; once the context has started, the
// link is pointed at a decoy folder D that holds files of every name the
// context keeps (its own deployment.ini, stores, keys, pictures, version
// files). Everything the context does below its data folder then goes on in V:
// nothing below D is opened, read, written, made, removed, moved or changed,
// also when the link turns during the start's own take, and V's stores and
// keys stay. Before a take, and after a refused one, there is no data folder
// and every use of one fails with its log line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "context/ipc_app_context.h"
#include "devicemodel/hv_kvstore.h"
#include "platform/dir_safety.h"
#include "stores/sql_context.h"
#include "support/link_turn.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/tree_watch.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

namespace linkfs = std::filesystem;

std::string LinkedRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void LinkedWrite(const std::string& path, const std::string& text) {
  linkfs::create_directories(linkfs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The files of the decoy's data folder, each with a text of its own: what the
// context would find there if it followed the link again.
const char* const kDecoyFiles[] = {"deployment.ini",
                                   "dev.db",
                                   "appconfig.db",
                                   "nvram_key.pem",
                                   "cover/7_0.jpg",
                                   "preset/7_0_1.jpg",
                                   "routerConfig.json",
                                   "multiVersionConfig.json",
                                   "log/old.log",
                                   "cache/old.bin",
                                   "devices/password_key1.key"};

class DataFolderAsTaken : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    base_ = dir_.Real();
    user_ = base_ + "/V";
    decoy_ = base_ + "/D";
    link_ = base_ + "/lnk";
    data_path_ = link_ + "/data";
    for (const std::string& folder : {user_, decoy_}) {
      ASSERT_TRUE(linkfs::create_directory(folder));
      ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    }
    // The decoy's settings name a server and a key file of its own.
    LinkedWrite(decoy_ + "/data/deployment.ini", "server.vms.host = 192.0.2.66\ndevice.password_key1 = decoy.pem\n");
    for (const char* name : kDecoyFiles) {
      if (std::string(name) != "deployment.ini") LinkedWrite(decoy_ + "/data/" + name, std::string("decoy ") + name);
    }
    ASSERT_EQ(chmod((decoy_ + "/data").c_str(), 0700), 0);
    // The user's own settings in the folder the link leads to at the start.
    LinkedWrite(user_ + "/data/deployment.ini", "server.vms.host = 127.0.0.1\n");
    ASSERT_EQ(chmod((user_ + "/data").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::RepointLink(link_, user_));
  }
  void TearDown() override { IPCUtils::SetPasswordPublicKeys(nullptr, nullptr); }

  // The decoy's files as they were made.
  void ExpectDecoyUntouched() {
    EXPECT_EQ(LinkedRead(decoy_ + "/data/deployment.ini"),
              "server.vms.host = 192.0.2.66\ndevice.password_key1 = decoy.pem\n");
    for (const char* name : kDecoyFiles) {
      if (std::string(name) == "deployment.ini") continue;
      EXPECT_EQ(LinkedRead(decoy_ + "/data/" + name), std::string("decoy ") + name);
    }
  }
  // V's stores and keys, laid out by the start and still there.
  void ExpectUserStores() {
    for (const char* name : {"dev.db", "appconfig.db", kNvramKeyFileName, "devices/password_key1.key"}) {
      std::error_code ec;
      EXPECT_GT(linkfs::file_size(user_ + "/data/" + name, ec), 0u) << name;
    }
  }
  // The watch sees an access through the link: an open and a read of the
  // decoy's device database by its linked path.
  void ProveTheWatch(testsupport::TreeWatch* watch) const {
    testsupport::ProveTheWatch(watch, data_path_ + "/dev.db", "decoy dev.db", "/data/dev.db");
  }

  testsupport::TempDir dir_;
  std::string base_;
  std::string user_;
  std::string decoy_;
  std::string link_;
  std::string data_path_;
};

TEST_F(DataFolderAsTaken, ALinkPointedElsewhereAfterTheStartLeadsNothingOfTheContextThere) {
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(data_path_.c_str()), 0);
  ASSERT_EQ(ctx.StartApp(nullptr, 1, 0), 0) << ctx.GetStartRefusal();
  const std::string taken = user_ + "/data";
  EXPECT_EQ(std::string(ctx.GetDataPath()), taken);
  EXPECT_EQ(ctx.GetDeploymentSettings().Get("server.vms.host"), "127.0.0.1");
  // What the context will clear, remove and move below its folder.
  for (const char* name : {"cover/7_0.jpg", "preset/7_0_1.jpg", "routerConfig.json", "multiVersionConfig.json"}) {
    LinkedWrite(taken + "/" + name, "the user's");
  }

  ASSERT_TRUE(testsupport::RepointLink(link_, decoy_));
  testsupport::TreeWatch watch(decoy_);
  ASSERT_NO_FATAL_FAILURE(ProveTheWatch(&watch));

  // Pictures: covers cleared, device and preset pictures named and their
  // folders made, a preset's picture removed, a snapshot named.
  EXPECT_EQ(ctx.ClearCoverPictures(), 0);
  char path[kPathLen] = {};
  EXPECT_EQ(ctx.GetCoverTempPicturePath(7, 0, sizeof path, path), 0);
  EXPECT_EQ(std::string(path).rfind(taken + "/cover/", 0), 0u) << path;
  EXPECT_EQ(ctx.GetPanoramaTempPicturePath(7, 0, sizeof path, path), 0);
  EXPECT_EQ(ctx.GetHeatMapPicturePath(7, 0, sizeof path, path), 0);
  EXPECT_EQ(ctx.GetSettingPicturePath(7, 0, sizeof path, path), 0);
  EXPECT_EQ(ctx.GetCoverPicture(path, sizeof path, 7, 0), -1);  // cleared
  EXPECT_EQ(ctx.GetPresetPicturePath(path, sizeof path, 7, 0, 1), 0);
  EXPECT_EQ(std::string(path), taken + "/preset/7_0_1.jpg");
  EXPECT_EQ(ctx.RemovePresetPicture(7, 0, 1), 0);
  EXPECT_EQ(ctx.MakeSnapshotPath(0, path, sizeof path), 0);
  EXPECT_EQ(std::string(path).rfind(taken + "/preset/", 0), 0u) << path;
  EXPECT_EQ(ctx.GetPresetPath(path), 0);
  EXPECT_EQ(std::string(path), taken + "/preset/");
  // Version files.
  EXPECT_EQ(ctx.GetRouterConfigPath(path, sizeof path), 0);
  EXPECT_EQ(std::string(path), taken + "/routerConfig.json");
  EXPECT_EQ(ctx.RemoveVersionConfigFiles(), 0);
  // Settings saved to the settings store, a write to the device database.
  EXPECT_EQ(ctx.SetTrayOnClose(1), 0);
  EXPECT_EQ(ctx.SetAppVersionRemind(7, "7.0.0", 1700000000), 0);
  EXPECT_EQ(ctx.SaveExternalDataPath((base_ + "/files").c_str()), 0);
  HvArrayList<IPCPRESET_s> presets;
  ASSERT_NE(ctx.GetDeviceDatabase(), nullptr);
  EXPECT_EQ(ctx.GetDeviceDatabase()->WritePresetOrder(&presets, 7, 0), 0);
  // Settings handed in while running: the installation's device-password
  // pair is read again from the data folder.
  ctx.SetDeploymentSettings(DeploymentSettings());
  EXPECT_EQ(ctx.GetDeviceKeyFailure(), "");
  // The stop closes the stores.
  EXPECT_EQ(ctx.StopApp(nullptr, 1), 0);

  EXPECT_EQ(watch.Events(), std::vector<std::string>());
  ExpectDecoyUntouched();
  ExpectUserStores();
  for (const char* name : {"cover/7_0.jpg", "preset/7_0_1.jpg", "routerConfig.json", "multiVersionConfig.json"}) {
    EXPECT_FALSE(linkfs::exists(taken + "/" + name)) << name;
  }
  for (const char* folder : {"cover", "panorama", "heatMap", "setting", "preset"}) {
    EXPECT_TRUE(linkfs::is_directory(taken + "/" + folder)) << folder;
  }
}

// The link turns to the decoy as the take opens the data folder: the path is
// resolved by then, and whatever the start reads after the take it must read
// from the folder it took.
TEST_F(DataFolderAsTaken, ALinkTurnedDuringTheTakeLeadsNothingOfTheStartThere) {
  {
    // A first start has laid out the folder.
    IPCAppContext ctx;
    ASSERT_EQ(ctx.SetDataPath(data_path_.c_str()), 0);
    ASSERT_EQ(ctx.StartApp(nullptr, 1, 0), 0) << ctx.GetStartRefusal();
    ASSERT_EQ(ctx.StopApp(nullptr, 1), 0);
  }
  LinkedWrite(user_ + "/data/cover/7_0.jpg", "the user's");
  testsupport::TreeWatch watch(decoy_);
  ASSERT_TRUE(watch.ok());
  testsupport::TurnLinkDuringTake turn(user_ + "/data", link_, decoy_);
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(data_path_.c_str()), 0);
  {
    plat::ScopedDirSafetySource source(&turn);
    ASSERT_EQ(ctx.StartApp(nullptr, 1, 0), 0) << ctx.GetStartRefusal();
  }
  ASSERT_TRUE(turn.turned);
  EXPECT_EQ(std::string(ctx.GetDataPath()), user_ + "/data");
  EXPECT_EQ(ctx.GetDeploymentSettings().Get("server.vms.host"), "127.0.0.1");
  EXPECT_EQ(ctx.GetDeviceKeyFailure(), "");
  EXPECT_EQ(ctx.ClearCoverPictures(), 0);
  EXPECT_EQ(ctx.StopApp(nullptr, 1), 0);
  EXPECT_EQ(watch.Events(), std::vector<std::string>());
  // The watch saw nothing because nothing went there, not because it saw
  // nothing at all.
  ASSERT_NO_FATAL_FAILURE(ProveTheWatch(&watch));
  ExpectDecoyUntouched();
  ExpectUserStores();
  EXPECT_FALSE(linkfs::exists(user_ + "/data/cover/7_0.jpg"));
}

// Before a start has taken the data folder, and after a start refused it,
// there is none: the context names no file below the data path, removes
// nothing there and says why in its log.
TEST_F(DataFolderAsTaken, WithoutATakenFolderEveryUseFailsAndSaysSo) {
  const std::string data = user_ + "/data";
  LinkedWrite(data + "/cover/7_0.jpg", "the user's");
  LinkedWrite(data + "/routerConfig.json", "the user's");
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(data.c_str()), 0);
  for (const char* when : {"before the start", "after a refused start"}) {
    SCOPED_TRACE(when);
    if (std::string(when) == "after a refused start") {
      ASSERT_EQ(chmod(data.c_str(), 0707), 0);  // others may write it
      EXPECT_NE(ctx.StartApp(nullptr, 1, 0), 0);
      EXPECT_NE(ctx.GetStartRefusal(), "");
    }
    EXPECT_STREQ(ctx.GetDataPath(), "");
    testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_ERROR);
    char path[kPathLen] = "unchanged";
    EXPECT_EQ(ctx.ClearCoverPictures(), -1);
    EXPECT_EQ(ctx.GetCoverTempPicturePath(7, 0, sizeof path, path), -1);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(ctx.GetPresetPicturePath(path, sizeof path, 7, 0, 1), -1);
    EXPECT_EQ(ctx.MakeSnapshotPath(0, path, sizeof path), -1);
    EXPECT_EQ(ctx.GetPresetPath(path), -1);
    EXPECT_EQ(ctx.GetRouterConfigPath(path, sizeof path), -1);
    EXPECT_EQ(ctx.RemoveVersionConfigFiles(), 0);
    const std::string logged = log.Text();
    for (const char* use :
         {"clearing the cover pictures", "a device picture's name", "the preset folder", "the router configuration"}) {
      EXPECT_NE(logged.find(std::string("IPCAppContext:: ") + use + " refused: no data folder is taken"),
                std::string::npos)
          << use << "\n"
          << logged;
    }
    EXPECT_NE(logged.find("no data folder is taken (a start takes it): no preset picture"), std::string::npos)
        << logged;
    EXPECT_EQ(LinkedRead(data + "/cover/7_0.jpg"), "the user's");
    EXPECT_EQ(LinkedRead(data + "/routerConfig.json"), "the user's");
  }
  for (const char* folder : {"preset", "panorama"}) EXPECT_FALSE(linkfs::exists(data + "/" + folder)) << folder;
}

}  // namespace
