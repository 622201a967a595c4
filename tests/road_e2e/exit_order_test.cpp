// The delivered program's exit while one of its windows covers the page: the
// front end is told that the window closed (through the back end) before the
// back end is ended, and a run where nothing went wrong leaves its terminal
// empty and its log free of a request that could not be read.
#include "road_e2e/road_support.h"

namespace {

using namespace road;

using ExitRoad = ProgramRoad;

TEST_F(ExitRoad, TheWindowClosedNoticeReachesTheBackEndBeforeItIsEnded) {
  // The leak checker's account of the suppressions it used is the test
  // build's, not the program's.
  const QString lsan = home_.Env().value("LSAN_OPTIONS");
  home_.Env().insert("LSAN_OPTIONS", (lsan.isEmpty() ? "" : lsan + ":") + "print_suppressions=0");
  std::unique_ptr<WardlineRun> started;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&started, &main));
  WardlineRun& run = *started;
  qulonglong dialog = 0;
  ASSERT_NO_FATAL_FAILURE(OpenNetworkSearch(run, main, &dialog));
  const QString record = program_ + "/server/forwards.log";
  ASSERT_TRUE(WaitForProgram([&] { return ReadText(record).contains("\"openModal\":true"); }))
      << ReadText(record).toStdString() << home_.LogText().toStdString();

  // The session ends (as at a log-out) with the dialog still open.
  ASSERT_TRUE(run.Terminate());
  const QString log = home_.LogText();
  const QStringList notices = ReadText(record).split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(notices.isEmpty());
  EXPECT_TRUE(notices.last().contains("\"openModal\":false")) << notices.join('\n').toStdString();
  // Only the program's user may read what its page was told.
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  EXPECT_EQ(static_cast<int>(QFile::permissions(record) & others), 0)
      << std::hex << static_cast<int>(QFile::permissions(record));
  EXPECT_TRUE(log.contains("BackendProcess:: back end")) << log.toStdString();
  EXPECT_FALSE(log.contains("ssl read failed")) << log.toStdString();
  EXPECT_FALSE(log.contains("unanswered at exit")) << log.toStdString();
  // Nothing went wrong: the terminal the program was started from stays empty
  // (the program's, the back end's and the browser's lines alike).
  EXPECT_EQ(run.Output().trimmed().toStdString(), "");
}

}  // namespace
