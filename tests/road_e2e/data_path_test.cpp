// The delivered program for a user whose data folder's path runs through a
// link: through a link of another account (which that account may point at a
// folder of its own at any time) it refuses to start, and its notice names the
// link and its owner; through the superuser's link, to a home of the user's
// private group (0775), it starts.
#include <sys/stat.h>
#include <unistd.h>

#include "road_e2e/road_support.h"

namespace {

using namespace road;

using DataPathRoad = ProgramRoad;

constexpr uid_t kRoadOtherAccount = 4321;

TEST_F(DataPathRoad, AHomeReachedThroughAnotherAccountsLinkIsRefusedWithTheLinkNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another account (lchown) needs the superuser";
  // A shared sticky folder (as /tmp) and the other account's own folder, each
  // holding a link of the other account's to the user's private home.
  const QString real = home_.Path("users/u");
  ASSERT_TRUE(QDir().mkpath(real));
  ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  ASSERT_TRUE(QDir().mkpath(home_.Path("shared")));
  ASSERT_EQ(::chmod(QFile::encodeName(home_.Path("shared")).constData(), 01777), 0);
  ASSERT_TRUE(QDir().mkpath(home_.Path("bob")));
  ASSERT_EQ(::chown(QFile::encodeName(home_.Path("bob")).constData(), kRoadOtherAccount, kRoadOtherAccount), 0);
  for (const QString& link : {home_.Path("shared/u"), home_.Path("bob/u")}) {
    SCOPED_TRACE(link.toStdString());
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kRoadOtherAccount, kRoadOtherAccount), 0);
    HomeThroughLink(link);
    const QString data = link + "/.local/share/Halvern/Omnel Config Tool/";
    WardlineRun run(home_, {}, program_ + "/wardline");
    ASSERT_TRUE(run.WaitForOutput("Wardline:: The program cannot start: the path of its data folder " + data +
                                  " runs through the link " + link + " of another user, user 4321,"))
        << run.Output().toStdString();
    EXPECT_TRUE(run.Output().contains("Wardline:: data folder refused, start ended: " + data +
                                      " runs through the link " + link + " of user 4321"))
        << run.Output().toStdString();
    EXPECT_EQ(run.Process().state(), QProcess::Running);  // the notice waits for the user
    // Neither the back end nor the data folder where the link led was started or made.
    EXPECT_FALSE(QFile::exists(program_ + "/server/app.pid"));
    EXPECT_FALSE(QFileInfo::exists(real + "/.local/share/Halvern")) << real.toStdString();
    qulonglong notice = 0;
    ASSERT_TRUE(WaitForProgram([&] { return (notice = FindWindow(run.Pid(), "Omnel Config Tool")) != 0; }));
    StillGeometry(notice);
    Shot(link.endsWith("shared/u") ? "road-refused-data-link-shared.png" : "road-refused-data-link-foreign.png");
    ASSERT_TRUE(run.Terminate());
  }
}

TEST_F(DataPathRoad, AHomeOfThePrivateGroupReachedThroughTheSuperusersLinkStarts) {
  // users/u is the home, 0775 (a umask of 002) and of the user's private group;
  // home links to users, the superuser's link when the test runs as the superuser.
  // The test's own data path (where it reads the log) reaches the same data
  // home through a link of its own.
  const QString real = home_.Path("users/u");
  ASSERT_TRUE(QDir().mkpath(real + "/.local/share"));
  ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0775), 0);
  ASSERT_TRUE(QFile::link(home_.Path("users"), home_.Path("home")));
  ASSERT_TRUE(QFile::link(real + "/.local/share", home_.Path("data")));
  HomeThroughLink(home_.Path("home/u"));

  std::unique_ptr<WardlineRun> run;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&run, &main));
  const QString log = home_.LogText();
  EXPECT_FALSE(log.contains("App start refused")) << log.toStdString();
  // The stores are kept where the link led, in the folder the take made private.
  const QString folder = real + "/.local/share/Halvern/Omnel Config Tool/";
  EXPECT_TRUE(QFileInfo(folder + "dev.db").isFile());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0775u);  // the home is left as it was
  ASSERT_TRUE(run->Terminate());
}

}  // namespace
