// The program's log as start-up opens it: every line goes to the log file of
// the run, none to the terminal the program was started from (engine lines
// such as a reply's parse trace once filled it at every dialog).
#include <gtest/gtest.h>

#include <QFile>
#include <cstdio>
#include <string>

#include "platform/sys_info.h"
#include "shell/startup/AppGlobals.h"
#include "shell/startup/ShellSession.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "util/hvwlog.h"

namespace {

using testsupport::TempDir;

TEST(ProgramLog, LinesGoToTheFileAndTheTerminalStaysQuiet) {
  if (plat::sys_debugger_attached() == 1) GTEST_SKIP() << "a debugger watches: the console gets the lines";
  TempDir dir;
  testsupport::ScopedEnv home("HOME", dir.Sub("home"));
  testsupport::ScopedEnv data("XDG_DATA_HOME", dir.Sub("home/data"));
  ShellSession session(QString::fromStdString(dir.path()));
  ASSERT_EQ(AppGlobals::instance().openProgramLog(&session), 0);
  EXPECT_EQ(hvwlog_sinks() & HVWLOG_SINK_CONSOLE, 0u);
  EXPECT_NE(hvwlog_sinks() & HVWLOG_SINK_FILE, 0u);

  testing::internal::CaptureStdout();
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x1):  [=====ParseResponse] CommName: %s\n", "messageForward");
  hvwlog_close();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string());
  QFile log(QString::fromLocal8Bit(AppGlobals::instance().logFilePath()));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << AppGlobals::instance().logFilePath();
  EXPECT_TRUE(log.readAll().contains("[=====ParseResponse] CommName: messageForward\n"));
}

}  // namespace
