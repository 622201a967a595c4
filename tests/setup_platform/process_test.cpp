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

TEST(setup_platform_Process, PidFileIsANumberOfAProgramInsideTheFolder) {
  struct Case { const char* text; bool ok; int32_t pid; };
  const Case cases[] = {
      {"1234", true, 1234},   {"1234\r\n", true, 1234}, {"1 /IM *", false, 0},
      {"12x", false, 0},      {"", false, 0},           {"0", false, 0},
      {"-5", false, 0},       {" 12", false, 0},        {"1234567890", false, 0},
  };
  for (const Case& c : cases) {
    int32_t pid = 0;
    EXPECT_EQ(setup::ParsePidText(c.text, &pid), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(pid, c.pid);
    }
  }

  testsupport::SetupSandbox box;
  const std::string folder = box.At("/opt/Halvern/Omnel Config Tool");
  Sleeper outside(box.At("/elsewhere/backend"));
  Sleeper inside(folder + "/server/backend");
  ASSERT_TRUE(outside.ok() && inside.ok());
  std::string pid_file = box.Write("/opt/Halvern/Omnel Config Tool/server/app.pid",
                                   std::to_string(outside.pid()) + "\n");
  EXPECT_FALSE(setup::KillProcessFromPidFile(Q(pid_file), Q(folder)));
  EXPECT_TRUE(outside.Running());
  box.Write("/opt/Halvern/Omnel Config Tool/server/app.pid", std::to_string(inside.pid()) + "\n");
  EXPECT_TRUE(setup::KillProcessFromPidFile(Q(pid_file), Q(folder)));
  EXPECT_TRUE(inside.Ended());
  EXPECT_TRUE(outside.Running());
}
