// The delivered program for a user whose home is reached through a link (as
// on systems where /home links to /var/home): it starts, shows its page and
// keeps its stores and keys where the link leads, and everything it makes in
// the home is named in the README. Below a folder that another
// user may rename, it refuses to start and starts nothing.
#include <sys/stat.h>

#include "road_e2e/road_support.h"

namespace {

using namespace road;

using LinkedHomeRoad = ProgramRoad;

TEST_F(LinkedHomeRoad, TheProgramStartsWithItsHomeReachedThroughALink) {
  // users/u is the home; home links to users, so HOME is home/u. The data
  // home is the default one below HOME; the test's own data path reaches the
  // same folder through a link of its own.
  const QString real = home_.Path("users/u/.local/share");
  ASSERT_TRUE(QDir().mkpath(real));
  ASSERT_TRUE(QFile::link(home_.Path("users"), home_.Path("home")));
  ASSERT_TRUE(QFile::link(real, home_.Path("data")));
  HomeThroughLink(home_.Path("home/u"));

  std::unique_ptr<WardlineRun> run;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&run, &main));
  const QString log = home_.LogText();
  EXPECT_FALSE(log.contains("Failed to init IPCSqlite")) << log.toStdString();
  EXPECT_FALSE(log.contains("App start refused")) << log.toStdString();
  const QString folder = real + "/Halvern/Omnel Config Tool/";
  for (const char* name : {"dev.db", "appconfig.db", "config.db", "nvram_key.pem"}) {
    const QFileInfo store(folder + name);
    EXPECT_TRUE(store.isFile() && !store.isSymLink()) << name;
    EXPECT_GT(store.size(), 0) << name;
    EXPECT_EQ(static_cast<int>(store.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                      QFileDevice::ReadGroup | QFileDevice::WriteGroup)),
              0)
        << name;
  }
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_TRUE(run->Terminate());
  ExpectNoCloudRefusal(*run);

  // Everything the program, its back end and its browser made in the home is
  // named in the README's list of what the program keeps, and where.
  const QString readme = ReadText(README_PATH);
  const QString keeps = readme.section("What the program keeps, and where", 1, 1).section("\n\n", 0, 1);
  ASSERT_FALSE(keeps.isEmpty());
  const QDir home(home_.Path("users/u"));
  QStringList made;
  for (const QString& top : home.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    made << top;
    // Folders shared with other programs: what is made in them.
    for (const char* shared : {".local/share", ".cache", ".config", ".pki"}) {
      if (!QString(shared).startsWith(top)) continue;
      for (const QString& inner :
           QDir(home.filePath(shared)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        made << QString(shared) + "/" + inner;
      }
    }
  }
  for (const QString& path : made) {
    EXPECT_TRUE(keeps.contains("~/" + path)) << "~/" << path.toStdString() << " is not in the README's list:\n"
                                             << keeps.toStdString();
  }
}

TEST_F(LinkedHomeRoad, ADataFolderBelowAFolderOthersMayRenameIsRefusedBeforeAnythingStarts) {
  const QString shared = home_.Path("data");
  ASSERT_TRUE(QDir().mkpath(shared));
  ASSERT_TRUE(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                                QFile::WriteOther | QFile::ExeOther));
  WardlineRun run(home_, {}, program_ + "/wardline");
  ASSERT_TRUE(run.WaitForOutput("Wardline:: The program cannot start: other users can write " + shared +
                                ", a folder above its data folder " + home_.DataFolder() + ","))
      << run.Output().toStdString();
  EXPECT_EQ(run.Process().state(), QProcess::Running);  // the notice waits for the user
  // Neither the back end nor anything in the data home was started or made.
  EXPECT_FALSE(QFile::exists(program_ + "/server/app.pid"));
  EXPECT_TRUE(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());
  qulonglong notice = 0;
  ASSERT_TRUE(WaitForProgram([&] { return (notice = FindWindow(run.Pid(), "Omnel Config Tool")) != 0; }));
  StillGeometry(notice);
  Shot("refused-data-parent.png");
}

}  // namespace
