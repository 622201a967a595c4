// The start-up session's reading of deployment.ini: the roots the bridge and the
// front-end page trust for the local back end are read like every other root file
// (regular files under the size cap); anything else adds no root. The data
// folder's file is read from the folder the session took, and every folder it
// lays out lies below that one, even when a link on the configured path turns
// elsewhere during the take.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "context/deployment_settings.h"
#include "loopback/test_ca.h"
#include "shell/startup/ShellSession.h"
#include "support/link_turn.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/tree_watch.h"

namespace {

using testsupport::TempDir;

TEST(ShellSession, LocalBackendRootsComeOnlyFromRegularFilesUnderTheCap) {
  TempDir dir;
  testsupport::ScopedEnv home("HOME", dir.Sub("home"));
  testsupport::ScopedEnv data("XDG_DATA_HOME", dir.Sub("home/data"));
  const standin::TestCa ca = standin::TestCa::Create("Omnel test back end CA");
  ASSERT_TRUE(ca.ok());
  std::ofstream(dir.Sub("good.pem")) << ca.cert_pem();
  // A valid root followed by more than the cap: the whole file is refused.
  {
    std::ofstream big(dir.Sub("big.pem"));
    big << ca.cert_pem() << std::string(DeploymentSettings::kMaxFileBytes, '\n');
  }
  std::filesystem::create_directory(dir.Sub("folder.pem"));
  std::ofstream(dir.Sub("deployment.ini")) << "tls.pin.1.pattern=127.0.0.1\n"
                                           << "tls.pin.1.roots=good.pem,big.pem,folder.pem,missing.pem\n"
                                           << "tls.pin.2.pattern=*.example.invalid\n"
                                           << "tls.pin.2.roots=good.pem\n";

  ShellSession session(QString::fromStdString(dir.path()));
  const QList<QSslCertificate> roots = session.localBackendRoots();
  ASSERT_EQ(roots.size(), 1);
  EXPECT_EQ(roots[0].toPem().toStdString(), ca.cert_pem());
}

TEST(ShellSession, ALinkTurnedDuringTheTakeLeadsNothingOfTheSessionThere) {
  TempDir dir;
  const std::string base = dir.Real();
  // The data home's "Halvern" is a link of the user's own to V; D is a decoy
  // with a data folder of its own.
  const std::string user = base + "/V";
  const std::string decoy = base + "/D";
  const std::string link = base + "/home/data/Halvern";
  const std::string tail = "/Omnel Config Tool";
  for (const std::string& folder : {user + tail, decoy + tail + "/log", decoy + tail + "/cache", base + "/program"}) {
    std::filesystem::create_directories(folder);
  }
  for (const std::string& folder : {user, user + tail, decoy, decoy + tail}) ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  std::ofstream(user + tail + "/deployment.ini") << "server.vms.host = 127.0.0.1\n";
  std::ofstream(decoy + tail + "/deployment.ini") << "server.vms.host = 192.0.2.66\n";
  std::filesystem::create_directories(base + "/home/data");
  ASSERT_TRUE(testsupport::RepointLink(link, user));
  testsupport::ScopedEnv home("HOME", base + "/home");
  testsupport::ScopedEnv data("XDG_DATA_HOME", base + "/home/data");
  testsupport::ScopedEnv documents("XDG_DOCUMENTS_DIR", base + "/home/Documents");

  testsupport::TreeWatch watch(decoy);
  ASSERT_TRUE(watch.ok());
  testsupport::TurnLinkDuringTake turn(user + tail, link, decoy);
  plat::ScopedDirSafetySource source(&turn);
  ShellSession session(QString::fromStdString(base + "/program"));
  ASSERT_TRUE(turn.turned);
  ASSERT_FALSE(session.dataFolderRefused());
  const ShellFolders& folders = session.folders();
  EXPECT_EQ(std::string(folders.dataShown), link + tail + "/");
  EXPECT_EQ(std::string(folders.dataTaken), user + tail + "/");
  EXPECT_EQ(std::string(folders.log), user + tail + "/log/");
  EXPECT_EQ(std::string(folders.cache), user + tail + "/cache/");
  EXPECT_TRUE(std::filesystem::is_directory(user + tail + "/log"));
  EXPECT_TRUE(std::filesystem::is_directory(user + tail + "/cache"));
  EXPECT_EQ(session.settings().Get("server.vms.host"), "127.0.0.1");
  EXPECT_EQ(watch.Events(), std::vector<std::string>());
  // The watch sees an access through the link, now that it leads to D.
  EXPECT_NO_FATAL_FAILURE(
      testsupport::ProveTheWatch(&watch, link + tail + "/deployment.ini", "server.vms.host = 192.0.2.66\n"));
}

}  // namespace
