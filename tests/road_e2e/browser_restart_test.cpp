// The delivered program when its browser ends: the program starts the browser
// again and embeds the new page at the same place as the first one (nothing of
// the page cut, no band under the title bar). A picture of the page after the
// restart is saved under build/screens/.
#include <QImage>
#include <QRegularExpression>

#include <csignal>

#include "road_e2e/road_support.h"

namespace {

using namespace road;

using BrowserRestartRoad = ProgramRoad;

// The browser's window of the last embedding and the browser's pid, from the log.
struct Embedding {
  qulonglong window = 0;
  qint64 pid = 0;
};
Embedding LastEmbedding(const QString& log) {
  Embedding e;
  auto all = QRegularExpression("browser window 0x([0-9a-f]+) embedded, pid (\\d+)").globalMatch(log);
  while (all.hasNext()) {
    const auto m = all.next();
    e.window = m.captured(1).toULongLong(nullptr, 16);
    e.pid = m.captured(2).toLongLong();
  }
  return e;
}

TEST_F(BrowserRestartRoad, TheRestartedBrowsersPageIsEmbeddedWhereTheFirstOneWas) {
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
  // And it fills its place once loaded: the page's own ground (light grey, not
  // the white of a page still empty) at its far corner as at its near one (a
  // page drawn smaller, or pushed down and right, leaves black there).
  auto groundAt = [](const QPoint& p) {
    return QApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixel(0, 0);
  };
  const bool filled = WaitForProgram([&] {
    const QRgb near = groundAt(placed.topLeft() + QPoint(4, 4));
    return qGray(near) > 200 && near != qRgb(255, 255, 255) && groundAt(placed.bottomRight() - QPoint(4, 4)) == near;
  });
  Shot("road-browser-restarted.png");
  EXPECT_TRUE(filled) << "the page does not fill its place after the restart";
  EXPECT_TRUE(samePlace) << "first at " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                         << placed.height() << ", after the restart at " << again.x() << "," << again.y() << " "
                         << again.width() << "x" << again.height();
  ASSERT_TRUE(started->Terminate());
  ExpectNoCloudRefusal(*started);
}

}  // namespace
