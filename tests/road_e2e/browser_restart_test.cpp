// The delivered program when its browser ends: the program starts the browser
// again and embeds the new page at the same place as the first one (nothing of
// the page cut, no band under the title bar), and neither browser's window
// shows as a window of its own on the way. A picture of the page after the
// restart is saved under build/screens/.
#include <csignal>

#include "road_e2e/map_watch.h"
#include "road_e2e/road_support.h"

namespace {

using namespace road;

using BrowserRestartRoad = ProgramRoad;

TEST_F(BrowserRestartRoad, TheRestartedBrowsersPageIsEmbeddedWhereTheFirstOneWas) {
  RootMapWatch watch;
  ASSERT_TRUE(watch.Watching());
  std::unique_ptr<WardlineRun> started;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&started, &main));
  const Embedding first = LastEmbedding(home_.LogText());
  ASSERT_NE(first.window, 0u);
  // The page's place once the window is up: the same on two looks in a row.
  QRect placed;
  ASSERT_TRUE(WaitForProgram([&] {
    const QRect now = Geometry(first.window);
    const bool settled = now == placed && now.isValid();
    placed = now;
    return settled;
  }));
  const QRect frame = Geometry(main);
  EXPECT_TRUE(frame.contains(placed)) << "page outside the window";

  ::kill(static_cast<pid_t>(first.pid), SIGKILL);
  ASSERT_TRUE(home_.WaitForLog([&] { return home_.LogText().count("embedded, pid") == 2; }))
      << home_.LogText().toStdString();
  const Embedding second = LastEmbedding(home_.LogText());
  EXPECT_NE(second.pid, first.pid);
  // The new page sits where the first one sat.
  QRect again;
  const bool samePlace = WaitForProgram([&] {
    again = Geometry(second.window);
    return again == placed;
  });
  // And it fills its place once loaded.
  const bool filled = WaitForProgram([&] { return PageFills(placed); });
  Shot("road-browser-restarted.png");
  EXPECT_TRUE(filled) << "the page does not fill its place after the restart";
  EXPECT_TRUE(samePlace) << "first at " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                         << placed.height() << ", after the restart at " << again.x() << "," << again.y() << " "
                         << again.width() << "x" << again.height();
  ASSERT_TRUE(started->Terminate());
  // Neither browser mapped a window on the display's root.
  const QList<qint64> browsers = BrowserPids(home_.LogText());
  EXPECT_EQ(browsers.size(), 2);
  for (const ShownWindow& shown : watch.Stop()) {
    EXPECT_FALSE(OfTheBrowser(shown, browsers)) << shown.Describe().toStdString();
  }
  ExpectNoCloudRefusal(*started);
}

}  // namespace
