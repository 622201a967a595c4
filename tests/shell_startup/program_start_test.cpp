// The desktop program as a whole: first start, data folder, GUID, log name,
// single instance, a data folder that cannot be made, one that others may
// write and one below a folder others may rename.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <unistd.h>

#include <csignal>

#include "devicemodel/hv_kvstore.h"
#include "support/wardline_process.h"

namespace {

using testsupport::WardlineHome;
using testsupport::WardlineRun;

const char kShown[] = "Wardline:: main window shown";
const char kRaised[] = "Wardline:: raised by another start";

std::string ReadGuid(const WardlineHome& home) {
  IPCNVRAM store;
  std::string path = (home.DataFolder() + "config.db").toStdString();
  if (store.Open(path.c_str()) != 0) return "";
  char guid[64] = {};
  int rc = store.GetString(guid, sizeof(guid), "GUID");
  store.Close();
  return rc == 0 ? guid : "";
}

bool WaitShown(WardlineHome& home) { return home.WaitForLogText(kShown); }

TEST(ProgramStart, FirstStartLaysOutDataFolderGuidAndLog) {
  WardlineHome home;
  std::string guid;
  {
    WardlineRun first(home);
    ASSERT_TRUE(WaitShown(home)) << first.Output().toStdString();
    EXPECT_TRUE(QDir(home.DataFolder() + "log").exists());
    EXPECT_TRUE(QDir(home.DataFolder() + "cache").exists());
    guid = ReadGuid(home);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")
                    .match(QString::fromStdString(guid))
                    .hasMatch())
        << guid;
    QString name = QFileInfo(home.LogFile()).fileName();
    EXPECT_TRUE(
        QRegularExpression("^HvSurveillanceUtility_x64_\\d+\\.\\d+\\.\\d+_\\d{8}_\\d{6}\\.log$").match(name).hasMatch())
        << name.toStdString();
  }
  // The run above was killed: its lock went with it, its socket name stayed.
  QFile::remove(home.LogFile());
  WardlineRun second(home);
  ASSERT_TRUE(WaitShown(home)) << second.Output().toStdString();
  EXPECT_EQ(ReadGuid(home), guid);
}

// One first instance, in a home of its own, serves the cases that start the
// program again beside it; each later start raises its window once.
class SecondStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new WardlineHome;
    first_ = new WardlineRun(*home_);
    shown_ = WaitShown(*home_);
  }
  static void TearDownTestSuite() {
    delete first_;
    first_ = nullptr;
    delete home_;
    home_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(shown_) << first_->Output().toStdString();
    ASSERT_EQ(first_->Process().state(), QProcess::Running) << first_->Output().toStdString();
    raisedBefore_ = home_->LogText().count(kRaised);
  }
  // Waits for the raise of this case's start; true when there was exactly one.
  bool RaisedOnce() {
    if (!home_->WaitForLog([&] { return home_->LogText().count(kRaised) > raisedBefore_; })) return false;
    return home_->LogText().count(kRaised) == raisedBefore_ + 1;
  }

  static WardlineHome* home_;
  static WardlineRun* first_;
  static bool shown_;
  int raisedBefore_ = 0;
};

WardlineHome* SecondStart::home_ = nullptr;
WardlineRun* SecondStart::first_ = nullptr;
bool SecondStart::shown_ = false;

TEST_F(SecondStart, WithArgumentForwardsAndEnds) {
  WardlineRun second(*home_, {"omnelconfig://open?device=1"});
  int code = -1;
  ASSERT_TRUE(second.WaitForExit(&code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(RaisedOnce()) << home_->LogText().toStdString();
  EXPECT_EQ(first_->Process().state(), QProcess::Running);
}

TEST_F(SecondStart, WithoutArgumentShowsRunningBox) {
  WardlineRun second(*home_);
  ASSERT_TRUE(second.WaitForOutput("Wardline:: ")) << second.Output().toStdString();
  // The translations are part of the build: a raw key here is a broken build.
  EXPECT_FALSE(second.Output().contains("IPCAPP_APP_RUNNING")) << second.Output().toStdString();
  EXPECT_TRUE(second.WaitForOutput("Wardline:: The program is running.")) << second.Output().toStdString();
  EXPECT_EQ(second.Process().state(), QProcess::Running);  // the box waits for the user
  EXPECT_TRUE(RaisedOnce()) << home_->LogText().toStdString();
  EXPECT_EQ(first_->Process().state(), QProcess::Running);
}

TEST(ProgramStart, WithoutRuntimeFolderLockAndSocketStayPrivate) {
  WardlineHome home;
  home.Env().remove("XDG_RUNTIME_DIR");
  WardlineRun first(home);
  ASSERT_TRUE(WaitShown(home)) << first.Output().toStdString();
  const QString own = home.Path(QString("omnel-config-%1").arg(::geteuid()));
  const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  EXPECT_EQ(QFile::permissions(own) & (owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
            owner);
  EXPECT_TRUE(QFile::exists(own + "/Halvern Omnel Config Tool.exe.lock"));
  EXPECT_TRUE(QFile::exists(own + "/Halvern Omnel Config Tool Server"));
  EXPECT_FALSE(QFile::exists(home.Path("Halvern Omnel Config Tool Server")));

  WardlineRun second(home, {"omnelconfig://open?device=1"});
  int code = -1;
  ASSERT_TRUE(second.WaitForExit(&code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(home.WaitForLogText(kRaised));
}

const char kNoRuntimeFolder[] =
    "Wardline:: The program cannot start: no folder for its runtime files can be used that only you can reach.";

// The start ends without a window, and the user is told why (the notice waits
// for them) instead of the program going without a word.
void ExpectStartRefusedWithNotice(WardlineRun& run, WardlineHome& home) {
  ASSERT_TRUE(run.WaitForOutput("single-instance lock unavailable")) << run.Output().toStdString();
  ASSERT_TRUE(run.WaitForOutput(kNoRuntimeFolder)) << run.Output().toStdString();
  EXPECT_FALSE(run.Output().contains("IPCAPP_RUNTIME_FOLDER_UNUSABLE")) << run.Output().toStdString();
  EXPECT_EQ(run.Process().state(), QProcess::Running);
  EXPECT_FALSE(run.Output().contains(kShown));
  EXPECT_FALSE(home.LogText().contains(kShown));
}

TEST(ProgramStart, LockThatCannotBeOpenedEndsTheStart) {
  WardlineHome home;
  // A link at the lock's path: the lock open fails, which must not read as "first".
  ASSERT_TRUE(QFile::link(home.Path("elsewhere"), home.Path("run/Halvern Omnel Config Tool.exe.lock")));
  WardlineRun run(home);
  ExpectStartRefusedWithNotice(run, home);
  EXPECT_FALSE(QFile::exists(home.Path("elsewhere")));
}

TEST(ProgramStart, NoPrivateRuntimeFolderAnywhereIsToldToTheUser) {
  WardlineHome home;
  home.Env().remove("XDG_RUNTIME_DIR");
  // The shared temporary folder's name taken first by a link, and a cache
  // folder that cannot hold one (a plain file in its place).
  ASSERT_TRUE(QFile::link(home.Path("elsewhere"), home.Path(QString("omnel-config-%1").arg(::geteuid()))));
  QFile blocker(home.Path("cache-blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  home.Env().insert("XDG_CACHE_HOME", home.Path("cache-blocked"));
  WardlineRun run(home);
  ExpectStartRefusedWithNotice(run, home);
  EXPECT_FALSE(QFile::exists(home.Path("elsewhere")));
}

TEST(ProgramStart, KilledFirstInstanceLeavesNothingThatBlocksTheNext) {
  WardlineHome home;
  qint64 pid = 0;
  {
    WardlineRun first(home);
    ASSERT_TRUE(WaitShown(home));
    pid = first.Pid();
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    first.Process().waitForFinished(10000);
  }
  ASSERT_TRUE(QFile::exists(home.Path("run/Halvern Omnel Config Tool Server")));  // stale socket
  QFile::remove(home.LogFile());
  WardlineRun next(home);
  ASSERT_TRUE(WaitShown(home)) << next.Output().toStdString();
  // The new first instance answers a later start again.
  WardlineRun later(home, {"x"});
  int code = -1;
  ASSERT_TRUE(later.WaitForExit(&code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(home.WaitForLogText(kRaised));
}

// A data folder that another user owns or may write refuses the start before
// anything is put in it (no log, no GUID store, no cache): the user is told
// in the program's notice which folder it is and what to change, and no
// window opens. (Write by the user's own private group is no other user's:
// such a folder is taken and narrowed.)
enum RefusedOwner {
  kRefusedOwnFolder,     // the user's, of the user's group
  kRefusedOthersFolder,  // another user's (chown: the superuser only)
  kRefusedOthersGroup,   // the user's, of a group that is not the user's own (chown: the superuser only)
};
struct RefusedFolder {
  const char* name;
  QFile::Permissions perms;
  RefusedOwner owner;
  const char* notice;
};

void ExpectDataFolderRefused(const RefusedFolder& c) {
  SCOPED_TRACE(c.name);
  WardlineHome home;
  ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
  const QString folder = home.DataFolder();
  ASSERT_TRUE(QFile::setPermissions(folder, c.perms));
  if (c.owner != kRefusedOwnFolder) {
    const uid_t uid = c.owner == kRefusedOthersFolder ? 4321 : static_cast<uid_t>(-1);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), uid, 4321), 0);
    ASSERT_TRUE(QFile::setPermissions(folder, c.perms));
  }
  WardlineRun run(home);
  ASSERT_TRUE(run.WaitForOutput(QString::fromUtf8(c.notice).arg(folder))) << run.Output().toStdString();
  EXPECT_TRUE(run.Output().contains("Wardline:: data folder refused, start ended: " + folder))
      << run.Output().toStdString();
  EXPECT_FALSE(run.Output().contains("IPCAPP_DATA_FOLDER_")) << run.Output().toStdString();
  EXPECT_EQ(run.Process().state(), QProcess::Running);  // the notice waits for the user
  EXPECT_FALSE(run.Output().contains(kShown));
  EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());
  EXPECT_EQ(QFile::permissions(folder) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), c.perms);
}

const QFile::Permissions kOwnerAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
const char kOpenNotice[] = "Wardline:: The program cannot start: other users can write its data folder %1,";

TEST(ProgramStart, DataFolderOthersMayWriteRefusesTheStart) {
  ExpectDataFolderRefused({"others may write", kOwnerAll | QFile::WriteOther, kRefusedOwnFolder, kOpenNotice});
}

TEST(ProgramStart, DataFolderOfAnotherUserOrGroupRefusesTheStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user or group (chown) needs the superuser";
  ExpectDataFolderRefused(
      {"another user's", kOwnerAll, kRefusedOthersFolder,
       "Wardline:: The program cannot start: its data folder %1 belongs to another user, user 4321,"});
  ExpectDataFolderRefused({"another group may write", kOwnerAll | QFile::WriteGroup, kRefusedOthersGroup, kOpenNotice});
}

// A data folder that cannot be made (a file stands where its parent folder
// belongs): the start ends with the program's notice naming the file in the
// way; no window opens on stores that cannot be kept.
TEST(ProgramStart, UnwritableDataFolderEndsTheStartWithItsNotice) {
  WardlineHome home;
  QFile blocker(home.Path("blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  home.Env().insert("XDG_DATA_HOME", home.Path("blocked/data"));
  WardlineRun run(home);
  const QString folder = home.Path("blocked/data/Halvern/Omnel Config Tool/");
  ASSERT_TRUE(run.WaitForOutput("Wardline:: The program cannot start: " + home.Path("blocked") +
                                ", on the way to its data folder " + folder + ", is not a folder."))
      << run.Output().toStdString();
  EXPECT_TRUE(run.Output().contains("Wardline:: data folder refused, start ended: ")) << run.Output().toStdString();
  EXPECT_EQ(run.Process().state(), QProcess::Running);  // the notice waits for the user
  EXPECT_FALSE(run.Output().contains(kShown));
}

// A data folder below a folder that another user may rename (here the data
// home, which others may write and which is not sticky) refuses the start
// before the data folder is made there, and the notice names that folder and
// what to change.
TEST(ProgramStart, DataFolderBelowAFolderOthersMayRenameRefusesTheStart) {
  WardlineHome home;
  const QString shared = home.Path("shared");
  ASSERT_TRUE(QDir().mkpath(shared));
  ASSERT_TRUE(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                                QFile::WriteOther | QFile::ExeOther));
  home.Env().insert("XDG_DATA_HOME", shared);
  WardlineRun run(home);
  const QString folder = shared + "/Halvern/Omnel Config Tool/";
  ASSERT_TRUE(run.WaitForOutput("Wardline:: The program cannot start: other users can write " + shared +
                                ", a folder above its data folder " + folder + ","))
      << run.Output().toStdString();
  EXPECT_TRUE(run.Output().contains("chmod +t")) << run.Output().toStdString();
  EXPECT_FALSE(run.Output().contains(kShown));
  EXPECT_TRUE(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());
}

}  // namespace
