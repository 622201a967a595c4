// Single instance, process search and ending processes only inside a folder.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <filesystem>

#include "SetupKit/ProcessControl.h"
#include "SetupKit/ProductChecks.h"
#include "SetupKit/SetupUtils.h"
#include "support/setup_sandbox.h"
#include "support/sleeper_process.h"

namespace {

// A copy of the probe started from path.
class Sleeper : public testsupport::SleeperProcess {
 public:
  explicit Sleeper(const std::string& path) : SleeperProcess(SETUP_PROBE_PATH, path) {}
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TEST(setup_platform_Process, SecondInstanceIsRefusedUntilTheFirstLetsGo) {
  testsupport::SetupSandbox box;
  auto ask = [] {
    QProcess p;
    p.start(SETUP_PROBE_PATH, {"lock", "Halvern-Omnel-KEEPWARD-INSTALL-V1"});
    p.waitForFinished();
    return p.readAllStandardOutput().trimmed();
  };
  // Proof that the other process can get it while nobody holds it.
  EXPECT_EQ(ask(), "1");
  ASSERT_TRUE(setup::CheckSingleInstance(setup::kInstallMutexName));
  EXPECT_EQ(ask(), "0");
  // Another name is free.
  EXPECT_TRUE(setup::CheckSingleInstance(setup::kUninstallMutexName));
  setup::ReleaseSingleInstance();
  EXPECT_EQ(ask(), "1");
}

TEST(setup_platform_Process, FindIgnoresCaseAndKillStaysInsideTheFolder) {
  testsupport::SetupSandbox box;
  const std::string folder = box.At("/opt/Halvern/Omnel Config Tool");
  Sleeper s(folder + "/H5/SetupSleeper");
  ASSERT_TRUE(s.ok());
  int32_t pid = 0;
  ASSERT_TRUE(setup::FindProcessByName("setupSLEEPER", &pid));
  EXPECT_EQ(pid, s.pid());
  EXPECT_FALSE(setup::FindProcessByName("setupsleepe", &pid));

  // Not inside the named folder, or no folder named: left alone.
  std::filesystem::create_directories(box.At("/opt/Other"));
  EXPECT_TRUE(setup::KillProcessesByName("setupsleeper", Q(box.At("/opt/Other"))));
  EXPECT_TRUE(setup::KillProcessesByName("setupsleeper", QString()));
  EXPECT_TRUE(s.Running());

  EXPECT_TRUE(setup::KillProcessesByName("SetupSleeper", Q(folder)));
  EXPECT_TRUE(s.Ended());
  EXPECT_FALSE(setup::FindProcessByName("setupsleeper", &pid));
}

TEST(setup_platform_Process, PidFileNamesOnlyAProgramInsideTheServerFolder) {
  testsupport::SetupSandbox box;
  const std::string folder = box.At("/opt/Halvern/Omnel Config Tool");
  Sleeper outside(box.At("/elsewhere/backend"));
  Sleeper inside(folder + "/server/backend");
  ASSERT_TRUE(outside.ok() && inside.ok());
  box.Write("/opt/Halvern/Omnel Config Tool/server/app.pid", std::to_string(outside.pid()) + "\n");
  EXPECT_FALSE(setup::EndBackendFromPidFile(Q(folder)));
  EXPECT_TRUE(outside.Running());
  // Inside the installation but not in its server folder: left alone too.
  Sleeper beside(folder + "/backend");
  ASSERT_TRUE(beside.ok());
  box.Write("/opt/Halvern/Omnel Config Tool/server/app.pid", std::to_string(beside.pid()) + "\n");
  EXPECT_FALSE(setup::EndBackendFromPidFile(Q(folder)));
  EXPECT_TRUE(beside.Running());
  box.Write("/opt/Halvern/Omnel Config Tool/server/app.pid", std::to_string(inside.pid()) + "\n");
  EXPECT_TRUE(setup::EndBackendFromPidFile(Q(folder)));
  EXPECT_TRUE(inside.Ended());
  EXPECT_TRUE(outside.Running());
}
