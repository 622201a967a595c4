// The start-up session's reading of deployment.ini: the roots the bridge and the
// front-end page trust for the local back end are read like every other root file
// (regular files under the size cap); anything else adds no root.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "context/deployment_settings.h"
#include "loopback/test_ca.h"
#include "shell/startup/ShellSession.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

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

}  // namespace
