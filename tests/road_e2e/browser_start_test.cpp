// The delivered program's start as a person sees it (on a display at 100 % or
// at 200 %, as CTest sets it): the browser's window never shows as a window of
// its own, not even for a frame (no window of the browser process is mapped on
// the display's root), and the page shows in the main window, filling its
// place. The browser is up before the main window, as on a machine whose
// browser starts faster than the program: here the browser's renderer takes
// seconds at its start and the program would look for its window first, so the
// program is held from the browser's start until the browser is through its
// own. No window manager: a top-level window's request to be mapped is its map,
// at once, so none goes unseen because the program took the window before a
// manager got to it. Each CTest entry is one start; its screen is saved under
// build/screens/.
#include <QScreen>

#include <algorithm>
#include <csignal>

#include "road_e2e/map_watch.h"
#include "road_e2e/road_support.h"

namespace {

using namespace road;

using BrowserAtStartRoad = ProgramRoad;

// Stops a process until Resume (or its own end).
class Held {
 public:
  explicit Held(qint64 pid) : pid_(pid) { ::kill(static_cast<pid_t>(pid_), SIGSTOP); }
  ~Held() { Resume(); }
  void Resume() {
    if (pid_ > 1) ::kill(static_cast<pid_t>(pid_), SIGCONT);
    pid_ = 0;
  }

 private:
  qint64 pid_;
};

TEST_F(BrowserAtStartRoad, TheBrowserShowsOnlyInTheMainWindow) {
  RootMapWatch watch;
  ASSERT_TRUE(watch.Watching());
  WardlineRun run(home_, {}, program_ + "/wardline");
  const qint64 program = run.Pid();
  {
    ASSERT_TRUE(home_.WaitForLogText("browser started, pid")) << home_.LogText().toStdString();
    Held held(program);
    // Through its start once it has tried the program's bridge, which listens
    // only once the program goes on: its first line, a refused try.
    ASSERT_TRUE(WaitForProgram([&] { return ReadText(program_ + "/H5/cefclientbasic.frames.log").contains('\n'); }))
        << run.Output().toStdString();
  }
  ASSERT_TRUE(home_.WaitForLogText("Wardline:: page 0 shown")) << home_.LogText().toStdString();
  qulonglong main = 0;
  ASSERT_TRUE(WaitForProgram([&] { return (main = FindWindow(program, "Omnel Config Tool")) != 0; }));
  const Embedding page = LastEmbedding(home_.LogText());
  ASSERT_NE(page.window, 0u) << home_.LogText().toStdString();
  // The page in its place, inside the main window, drawn in the display's scale.
  bool filled = false;
  const QRect place = FilledPagePlace(page.window, &filled);
  const QRect frame = Geometry(main);
  const int scale = qRound(QApplication::primaryScreen()->physicalDotsPerInch() / 96);
  Shot(QString("road-browser-at-start-%1x.png").arg(scale));
  EXPECT_TRUE(filled) << "the page does not fill its place";
  EXPECT_TRUE(frame.contains(place)) << "page at " << place.x() << "," << place.y() << " " << place.width() << "x"
                                     << place.height() << ", outside the window at " << frame.x() << "," << frame.y()
                                     << " " << frame.width() << "x" << frame.height();
  ASSERT_TRUE(run.Terminate());

  const QList<ShownWindow> shown = watch.Stop();
  const QList<qint64> browsers = BrowserPids(home_.LogText());
  ASSERT_EQ(browsers, QList<qint64>{page.pid});
  // The watch saw the main window come up: it would have seen the browser's too.
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const ShownWindow& s) { return s.pid == program; }));
  for (const ShownWindow& s : shown) EXPECT_FALSE(OfTheBrowser(s, browsers)) << s.Describe().toStdString();
}

}  // namespace
