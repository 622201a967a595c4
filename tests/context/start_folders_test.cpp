// The start and the folders it keeps stores and keys in: a data folder that
// another user owns or may write refuses the start before anything is made,
// read or migrated there, with a reason that names the folder and what to
// change; a key folder devices/ that is not private fails the device-password
// key step with its reason, and the start's summary (the headless start
// program as delivered) says so with its exit code.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "context/internal/app_tasks.h"
#include "context/ipc_app_context.h"
#include "support/log_capture.h"
#include "support/probe_process.h"
#include "support/temp_dir.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"
#include "util/rsa_util.h"
#include "devicemodel/hv_kvstore.h"

namespace {

namespace folderfs = std::filesystem;

constexpr uid_t kForeignUid = 4321;

// Whose a folder is: another user's or group's needs the superuser to make.
enum FolderOwner { kOwnFolder, kOthersFolder, kOthersGroup };

// How the case leaves a folder before the start.
struct FolderState {
  const char* name;
  mode_t mode;
  FolderOwner owner;
  // The folder's group is the user's own: a data folder is then judged by the
  // rule for the user's private group (whether this machine's accounts leave
  // the user alone in it; the platform's tests hold those cases), a key folder
  // is refused all the same.
  bool key_folder_only;
};

const FolderState kOpenFolders[] = {
    {"group may write", 0770, kOwnFolder, true},
    {"others may write", 0707, kOwnFolder, false},
    {"shared with the sticky bit", 01777, kOwnFolder, false},
};

// Another user's folder, readable by all, and one another group may write:
// made only by the superuser (chown).
const FolderState kForeignFolders[] = {
    {"another user's", 0755, kOthersFolder, false},
    {"another group may write", 0770, kOthersGroup, false},
};

constexpr char kForeignSkip[] = "giving a folder to another user or group (chown) needs the superuser";

// Makes path (when absent) and gives it the case's owner and mode.
bool FolderPrepare(const std::string& path, const FolderState& state) {
  folderfs::create_directories(path);
  if (state.owner != kOwnFolder &&
      chown(path.c_str(), state.owner == kOthersFolder ? kForeignUid : static_cast<uid_t>(-1), kForeignUid) != 0) {
    return false;
  }
  return chmod(path.c_str(), state.mode) == 0;
}

// Everything below path: relative name, size and mode, sorted.
std::vector<std::string> FolderListing(const std::string& path) {
  std::vector<std::string> entries;
  for (const auto& e : folderfs::recursive_directory_iterator(path)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    entries.push_back(folderfs::relative(e.path(), path).string() + " " + std::to_string(st.st_size) + " " +
                      std::to_string(st.st_mode & 07777) + " " + std::to_string(st.st_uid));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string FolderLook(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return std::to_string(st.st_mode & 07777) + " " + std::to_string(st.st_uid);
}

// What the reason says must change, by the folder's state.
std::string FolderFix(const FolderState& state) { return state.owner == kOthersFolder ? "chown" : "chmod go-w"; }

// A data folder of an earlier version: an empty dev.db (a store the start
// would lay out and migrate) and a deployment.ini that names a key file.
void PlantEarlierData(const std::string& data) {
  std::ofstream(data + "/dev.db");
  std::ofstream(data + "/deployment.ini") << "device.password_key1 = planted.pem\n";
}

template <size_t N>
void DataFolderRefusesTheStart(const FolderState (&states)[N]) {
  for (const FolderState& state : states) {
    if (state.key_folder_only) continue;
    SCOPED_TRACE(state.name);
    testsupport::TempDir dir;
    const std::string data = dir.Sub("data");
    folderfs::create_directory(data);
    PlantEarlierData(data);
    ASSERT_TRUE(FolderPrepare(data, state));
    const std::vector<std::string> before = FolderListing(data);
    const std::string look = FolderLook(data);
    IPCAppContext ctx;
    ASSERT_EQ(ctx.SetDataPath(data.c_str()), 0);
    testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_ERROR);
    // The start task reports the refusal as a failed start.
    IPCAPPSTARTTASK* task = new IPCAPPSTARTTASK(nullptr, &ctx, 0);
    const uint32_t id = task->GetId();
    task->SetResultQueue(ctx.GetAppOutQueue(1));
    ASSERT_EQ(ctx.PostTask(task, 0), 0);
    HVMESSAGE m{};
    ASSERT_EQ(IPCUtils::WaitForResult(id, 15000, &m, ctx.GetAppOutQueue(1)), 0);
    EXPECT_EQ(m.code, -1);
    char text[512] = {};
    ctx.GetStashedMessage(text, sizeof(text), nullptr, nullptr, static_cast<int32_t>(m.value));
    EXPECT_EQ(std::string(text), IPCUtils::MessageText(1));
    EXPECT_FALSE(ctx.IsStarted());
    const std::string why = ctx.GetStartRefusal();
    EXPECT_EQ(why.rfind("the data folder " + data + " ", 0), 0u) << why;
    EXPECT_NE(why.find(FolderFix(state)), std::string::npos) << why;
    const std::string logged = log.Text();
    EXPECT_NE(logged.find("IPCAppContext:: App start refused, nothing is made in it: " + why), std::string::npos);
    // Nothing made, migrated or narrowed, and its settings were not read
    // (they name a key file that is not there).
    EXPECT_EQ(FolderListing(data), before);
    EXPECT_EQ(FolderLook(data), look);
    EXPECT_EQ(logged.find("cannot be read"), std::string::npos) << logged;
    // The folder made the user's alone again: the same context starts, reads
    // the folder's settings and lays out its store, and the refusal is gone.
    ASSERT_EQ(chown(data.c_str(), geteuid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(data.c_str(), 0700), 0);
    EXPECT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
    EXPECT_EQ(ctx.GetStartRefusal(), "");
    EXPECT_EQ(ctx.GetDeviceKeyFailure(), "device.password_key1 cannot be read");
    EXPECT_GT(folderfs::file_size(data + "/dev.db"), 0u);
    EXPECT_EQ(ctx.StopApp(nullptr, 1), 0);
  }
  IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
}

template <size_t N>
void KeyFolderFailsTheKeyStep(const FolderState (&states)[N]) {
  for (const FolderState& state : states) {
    SCOPED_TRACE(state.name);
    testsupport::TempDir dir;
    const std::string data = dir.Sub("data");
    const std::string keys = data + "/devices";
    folderfs::create_directory(data);
    ASSERT_TRUE(FolderPrepare(keys, state));
    const std::string look = FolderLook(keys);
    IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
    IPCAppContext ctx;
    ASSERT_EQ(ctx.SetDataPath(data.c_str()), 0);
    testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_ERROR);
    // The start goes on (the stores are the data folder's); the step failed.
    ASSERT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
    const std::string why = ctx.GetDeviceKeyFailure();
    EXPECT_EQ(why.rfind("no device-password key 1: the key folder " + keys + " ", 0), 0u) << why;
    EXPECT_NE(why.find(FolderFix(state)), std::string::npos) << why;
    EXPECT_NE(log.Text().find("IPCAppContext:: " + why), std::string::npos);
    // The folder as it was, no key in it, and nothing is encrypted.
    EXPECT_EQ(FolderLook(keys), look);
    EXPECT_TRUE(folderfs::is_empty(keys));
    char cipher[kRsaB64Size] = "";
    EXPECT_EQ(IPCUtils::EncryptPasswordKey1("pass", 4, cipher), -1);
    EXPECT_EQ(IPCUtils::EncryptPasswordKey2("pass", 4, cipher), -1);
    EXPECT_EQ(ctx.StopApp(nullptr, 1), 0);
  }
}

TEST(sdk_app_setup_StartFolders, DataFolderOthersMayWriteRefusesTheStartAndMakesNothing) {
  DataFolderRefusesTheStart(kOpenFolders);
}

TEST(sdk_app_setup_StartFolders, DataFolderOfAnotherUserOrGroupRefusesTheStartAndMakesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << kForeignSkip;
  DataFolderRefusesTheStart(kForeignFolders);
}

TEST(sdk_app_setup_StartFolders, KeyFolderOthersMayWriteFailsTheKeyStepWithItsReason) {
  KeyFolderFailsTheKeyStep(kOpenFolders);
}

TEST(sdk_app_setup_StartFolders, KeyFolderOfAnotherUserOrGroupFailsTheKeyStepWithItsReason) {
  if (geteuid() != 0) GTEST_SKIP() << kForeignSkip;
  KeyFolderFailsTheKeyStep(kForeignFolders);
}

// The headless start program as it is built: its summary and exit code.
struct CliRun {
  int code = -1;
  std::string out;
};

CliRun StartCli(const std::string& data) {
  testsupport::ProbeProcess cli({HV_SDK_START_STOP, "--data", data});
  CliRun run;
  run.out = cli.ReadAll();
  run.code = cli.ExitCode();
  return run;
}

// The folder a path leads to, every link followed.
std::string FolderReal(const std::string& path) { return folderfs::canonical(path).string(); }

// A data folder reached through links starts as one reached by its own path:
// a home reached through a link (as where /home links to /var/home), a data
// home reached through a link, the folder itself a link to a private folder
// of the user. The stores and keys are laid out where the links lead.
TEST(sdk_app_setup_StartFolders, AFolderReachedThroughLinksStartsAndKeepsItsStoresWhereTheyLead) {
  const struct {
    const char* name;
    const char* link;    // made below the case's folder, to the target
    const char* target;  // a folder below the case's folder
    const char* data;    // the data path, below the case's folder
  } cases[] = {
      {"home through a link", "home", "var/home", "home/u/.local/share/omnel"},
      {"data home through a link", "u/.local/share", "var/share", "u/.local/share/omnel"},
      {"the folder a link to a private one", "omnel", "var/private", "omnel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    folderfs::create_directories(dir.Sub(c.target));
    folderfs::create_directories(folderfs::path(dir.Sub(c.link)).parent_path());
    folderfs::create_directory_symlink(dir.Sub(c.target), dir.Sub(c.link));
    folderfs::create_directories(folderfs::path(dir.Sub(c.data)).parent_path());
    const std::string data = dir.Sub(c.data);
    {
      IPCAppContext ctx;
      ASSERT_EQ(ctx.SetDataPath(data.c_str()), 0);
      EXPECT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
      EXPECT_EQ(ctx.GetStartRefusal(), "");
      EXPECT_TRUE(ctx.IsStarted());
      EXPECT_EQ(ctx.StopApp(nullptr, 1), 0);
    }
    const std::string real = FolderReal(data);
    EXPECT_NE(real, data);
    for (const char* name : {"dev.db", "appconfig.db", kNvramKeyFileName, "devices/password_key1.key"}) {
      EXPECT_GT(folderfs::file_size(real + "/" + name), 0u) << name;
    }
    // The start program as delivered says the same of the same folder.
    const CliRun run = StartCli(data);
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("start and stop: all steps ok"), std::string::npos) << run.out;
  }
  IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
}

// A link at a store's own name is never opened or written through: the start
// ends with a reason that names the store, and the link's target is as it
// was.
TEST(sdk_app_setup_StartFolders, ALinkAtAStoresNameRefusesTheStartNamingTheStore) {
  const struct {
    const char* store;
    const char* why;  // how the reason begins, before the store's path
  } cases[] = {
      {"dev.db", "the device database "},
      {"appconfig.db", "the settings store "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.store);
    testsupport::TempDir dir;
    const std::string data = dir.Sub("data");
    folderfs::create_directory(data);
    const std::string victim = dir.Sub("victim");
    std::ofstream(victim) << "not a store";
    folderfs::create_symlink(victim, data + "/" + c.store);
    IPCAppContext ctx;
    ASSERT_EQ(ctx.SetDataPath(data.c_str()), 0);
    testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_ERROR);
    EXPECT_NE(ctx.StartApp(nullptr, 1, 0), 0);
    EXPECT_FALSE(ctx.IsStarted());
    const std::string store = FolderReal(data) + "/" + c.store;
    const std::string why = ctx.GetStartRefusal();
    EXPECT_EQ(why.rfind(c.why + store + " cannot be ", 0), 0u) << why;
    EXPECT_EQ(ctx.GetStartRefusedStore(), store);
    EXPECT_NE(log.Text().find("IPCAppContext:: App start refused: " + why), std::string::npos) << log.Text();
    EXPECT_TRUE(folderfs::is_symlink(data + "/" + c.store));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "not a store");
    // The start program's summary names the store too.
    const CliRun run = StartCli(data);
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("FAILED: StartApp returned 0: " + std::string(c.why) + store), std::string::npos) << run.out;
  }
  IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
}

// A data folder below a folder that another user may rename (others may write
// it and it is not sticky, or another user owns it) refuses the start before
// the data folder is made: that user could put a folder of their own in its
// place. A sticky shared folder above (as /tmp) is fine.
TEST(sdk_app_setup_StartFolders, AFolderBelowOneAnotherUserMayRenameRefusesTheStart) {
  const struct {
    const char* name;
    mode_t mode;
    uid_t owner;      // -1: the user's
    gid_t group;      // -1: as made
    const char* fix;  // what the reason says to change; null: the start goes on
  } cases[] = {
      {"others may write", 0777, static_cast<uid_t>(-1), static_cast<gid_t>(-1), "chmod +t"},
      {"another group may write", 0770, static_cast<uid_t>(-1), kForeignUid, "chmod go-w"},
      {"shared with the sticky bit", 01777, static_cast<uid_t>(-1), static_cast<gid_t>(-1), nullptr},
      {"another user's", 0755, kForeignUid, kForeignUid, "or the superuser"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool chown_needed = c.owner != static_cast<uid_t>(-1) || c.group != static_cast<gid_t>(-1);
    if (chown_needed && geteuid() != 0) continue;  // chown needs the superuser
    testsupport::TempDir dir;
    const std::string shared = FolderReal(dir.path()) + "/shared";
    folderfs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), c.mode), 0);
    if (chown_needed) {
      ASSERT_EQ(chown(shared.c_str(), c.owner, c.group), 0);
    }
    const std::string data = shared + "/data";
    {
      IPCAppContext ctx;
      ASSERT_EQ(ctx.SetDataPath(data.c_str()), 0);
      const int started = ctx.StartApp(nullptr, 1, 0);
      const std::string why = ctx.GetStartRefusal();
      if (c.fix == nullptr) {
        EXPECT_EQ(started, 0);
        EXPECT_EQ(why, "");
        EXPECT_EQ(ctx.StopApp(nullptr, 1), 0);
        continue;
      }
      EXPECT_NE(started, 0);
      EXPECT_EQ(why.rfind("the data folder " + data + " lies below " + shared + ", ", 0), 0u) << why;
      EXPECT_NE(why.find(c.fix), std::string::npos) << why;
      EXPECT_EQ(ctx.GetStartRefusedStore(), "");
      EXPECT_FALSE(folderfs::exists(data));
    }
    const CliRun run = StartCli(data);
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("FAILED: StartApp returned 0: the data folder " + data + " lies below " + shared),
              std::string::npos)
        << run.out;
  }
  IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
}

template <size_t N>
void CliTellsTheFailedStep(const FolderState (&states)[N]) {
  struct Case {
    const FolderState* state;
    bool key_folder;  // the key folder devices/ is the case's; else the data folder
  };
  std::vector<Case> cases;
  for (const FolderState& state : states) {
    if (state.mode == 01777) continue;  // the platform's tests look at the sticky bit
    if (!state.key_folder_only) cases.push_back({&state, false});
    cases.push_back({&state, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state->name) + (c.key_folder ? ", key folder" : ", data folder"));
    testsupport::TempDir dir;
    const std::string data = dir.Sub("data");
    folderfs::create_directory(data);
    if (!c.key_folder) PlantEarlierData(data);
    ASSERT_TRUE(FolderPrepare(c.key_folder ? data + "/devices" : data, *c.state));
    const std::vector<std::string> before = FolderListing(data);
    const CliRun run = StartCli(data);
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("start and stop: failed\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("all steps ok"), std::string::npos) << run.out;
    if (c.key_folder) {
      EXPECT_NE(run.out.find("ok: StartApp returned 0\n"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("FAILED: device-password keys made: no device-password key 1: the key folder " + data +
                             "/devices "),
                std::string::npos)
          << run.out;
      EXPECT_TRUE(folderfs::is_empty(data + "/devices"));
    } else {
      EXPECT_NE(run.out.find("FAILED: StartApp returned 0: the data folder " + data + " "), std::string::npos)
          << run.out;
      EXPECT_EQ(FolderListing(data), before);
    }
    const size_t failed = run.out.find("FAILED: ");
    ASSERT_NE(failed, std::string::npos);
    EXPECT_NE(run.out.find(FolderFix(*c.state), failed), std::string::npos) << run.out;
  }
}

TEST(sdk_start_cli_Steps, FoldersOthersMayWriteAreToldWithTheFailedStepNeverAllOk) {
  CliTellsTheFailedStep(kOpenFolders);
}

TEST(sdk_start_cli_Steps, FoldersOfAnotherUserOrGroupAreToldWithTheFailedStepNeverAllOk) {
  if (geteuid() != 0) GTEST_SKIP() << kForeignSkip;
  CliTellsTheFailedStep(kForeignFolders);
}

}  // namespace
