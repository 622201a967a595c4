// The delivered program ended by keyboard, as a person does it: the title
// bar's close button with the close choice "Exit" (the first start's), then
// Return in the question that comes up: the program, its back end and its
// browser all end. On the way a second start shows its "The program is
// running." box, which Return closes, leaving the first one running. The keys
// go where the display's keyboard focus is; a window manager gives a new
// window that focus, as on a person's desktop.
#include "road_e2e/road_support.h"

namespace {

using namespace road;

using ExitKeysRoad = ProgramRoad;

TEST_F(ExitKeysRoad, ReturnOnTheExitQuestionEndsTheProgramItsBackEndAndItsBrowser) {
  std::unique_ptr<DesktopHelper> manager;
  ASSERT_TRUE(StartWindowManager(&manager));
  std::unique_ptr<WardlineRun> started;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&started, &main));
  WardlineRun& run = *started;
  const QList<qint64> browsers = BrowserPids(home_.LogText());
  ASSERT_EQ(browsers.size(), 1) << home_.LogText().toStdString();
  const qint64 browser = browsers.first();
  qint64 backend = 0;
  ASSERT_TRUE(WaitForProgram([&] {
    backend = ReadText(program_ + "/server/app.pid").trimmed().toLongLong();
    return RunsFrom(backend, program_);
  }));
  ASSERT_TRUE(RunsFrom(browser, program_));

  // A second start without an argument: its box, closed by Return, ends it;
  // the first start runs on.
  {
    WardlineRun second(home_, {}, program_ + "/wardline");
    qulonglong box = 0;
    ASSERT_TRUE(WaitForProgram([&] {
      return (box = FindWindow(second.Pid(), "Omnel Config Tool", kQuestionWidth, kQuestionMinHeight)) != 0;
    })) << second.Output().toStdString();
    Shot("road-running-box.png");
    Xdo({"key", "Return"});
    int code = -1;
    ASSERT_TRUE(second.WaitForExit(&code)) << "the box did not close";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(run.Process().state(), QProcess::Running);
  }

  const QRect frame = Geometry(main);
  Click(main, frame.width() - kCloseFromRight, kTitleButtonY);
  ASSERT_TRUE(WaitForProgram([&] {
    return FindWindow(run.Pid(), "HvTitleDialog", kQuestionWidth, kQuestionMinHeight) != 0;
  })) << home_.LogText().toStdString();
  Shot("road-exit-question.png");
  Xdo({"key", "Return"});
  int code = -1;
  const bool ended = run.WaitForExit(&code);
  if (!ended) Shot("road-exit-question-after-return.png");
  ASSERT_TRUE(ended) << "the program runs on after Return";
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(WaitForProgram([&] { return !RunsFrom(browser, program_) && !RunsFrom(backend, program_); }))
      << "browser " << RunsFrom(browser, program_) << ", back end " << RunsFrom(backend, program_);
  ExpectNoCloudRefusal(run);
}

}  // namespace
