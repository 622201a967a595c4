// The delivered program on a desktop that sets its own scale (CTest gives the
// display the desktop's DPI, the X resource Xft.dpi, as a desktop at 125 % or
// 150 % does; no scale variable): the main window opens at its default size at
// that scale, centred, and draws at it, its own title bar and the page of the
// browser inside it alike. Its screen is saved under build/screens/. How the
// program rounds that scale is its own and the browser's (drawn inside its
// window): a program the desktop opens for it does not inherit it.
#include <QDir>
#include <QFile>

#include <cstdlib>

#include "road_e2e/road_support.h"

namespace {

using namespace road;

using DesktopScaleRoad = ProgramRoad;

// The desktop's scale as the display keeps it: Xft.dpi / 96 (1 with none).
qreal DesktopScale() {
  for (const QString& line : RunTool("xrdb", {"-query"}).split('\n')) {
    if (line.startsWith("Xft.dpi:")) return line.mid(8).trimmed().toDouble() / 96.0;
  }
  return 1.0;
}

// The page's own margin left of its first box, in the display's pixels: from
// the page's left edge along a row through that box to its first pixel of pure
// white (the page's ground around it is grey).
int PageMarginLeft(const QRect& place, qreal scale) {
  const int row = place.top() + qRound(100 * scale);  // inside the first box at any scale
  const QImage line = QApplication::primaryScreen()->grabWindow(0, place.left(), row, place.width() / 2, 1).toImage();
  for (int x = 0; x < line.width(); ++x) {
    if (line.pixel(x, 0) == qRgb(255, 255, 255)) return x;
  }
  return -1;
}

// At 100 %: the page lies this far below the window's top (the title bar) and
// its first box this far from the page's left edge (the page's margin, CSS).
constexpr int kPageTop = 40;
constexpr int kPageMargin = 32;
// The title bar's folder button (forms/Wardline.ui): its centre this far from
// the window's right edge at 100 %.
constexpr int kFolderButtonFromRight = 233;

// The toolkit's variable for how it rounds a fractional scale.
constexpr char kRounding[] = "QT_SCALE_FACTOR_ROUNDING_POLICY";

TEST_F(DesktopScaleRoad, TheWindowOpensAndDrawsAtTheDesktopsScale) {
  const qreal scale = DesktopScale();
  ASSERT_GT(scale, 1.0) << "the display carries no desktop scale";
  std::unique_ptr<WardlineRun> run;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&run, &main));
  const Embedding page = LastEmbedding(home_.LogText());
  ASSERT_NE(page.window, 0u) << home_.LogText().toStdString();
  bool filled = false;
  const QRect place = FilledPagePlace(page.window, &filled);
  const QRect frame = Geometry(main);
  Shot(QString("road-desktop-scale-%1.png").arg(scale));
  ASSERT_TRUE(filled) << "the page does not fill its place";

  // The default size at the desktop's scale, no larger than the screen, centred on it.
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  const QSize size = (QSize(1280, 654) * scale).boundedTo(screen.size());
  const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
  EXPECT_TRUE(near(frame.width(), size.width()) && near(frame.height(), size.height()))
      << frame.width() << "x" << frame.height() << ", at " << scale << " the window takes " << size.width() << "x"
      << size.height();
  EXPECT_TRUE(near(frame.x(), (screen.width() - frame.width()) / 2) &&
              near(frame.y(), (screen.height() - frame.height()) / 2))
      << "at " << frame.x() << "," << frame.y();
  // Drawn at that scale: the title bar above the page, and the page itself.
  EXPECT_TRUE(near(place.top() - frame.top(), qRound(kPageTop * scale)))
      << "the title bar is " << place.top() - frame.top() << " pixels high, at " << scale << " "
      << qRound(kPageTop * scale);
  const int margin = PageMarginLeft(place, scale);
  EXPECT_TRUE(near(margin, qRound(kPageMargin * scale)))
      << "the page's margin is " << margin << " pixels, at " << scale << " " << qRound(kPageMargin * scale);
  ASSERT_TRUE(run->Terminate());
}

TEST_F(DesktopScaleRoad, TheDesktopsOpenerGetsNoRoundingOfOursTheBrowserDoes) {
  const qreal scale = DesktopScale();
  ASSERT_GT(scale, 1.0) << "the display carries no desktop scale";
  // The desktop's opener, one that writes down its environment.
  const QString record = home_.Path("opened-environment");
  ASSERT_NO_FATAL_FAILURE(PutOpenerOnPath(QString("#!/bin/sh\nenv > '%1.part'\nmv '%1.part' '%1'\n").arg(record)));
  ASSERT_FALSE(home_.Env().contains(kRounding)) << "the run sets a rounding of its own";
  ASSERT_TRUE(QDir().mkpath(home_.Path("Documents/Halvern/Omnel Config Tool")));  // the storage folder
  OpenBrowserControl();
  std::unique_ptr<WardlineRun> run;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&run, &main));

  // The browser, drawn inside the main window, takes the scale whole as the program does.
  EXPECT_EQ(AskBrowser(home_.Path("browser-control"), QByteArray("environment ") + kRounding), "ok PassThrough");

  // The folder button hands the storage folder to the desktop's opener.
  Click(main, Geometry(main).width() - qRound(kFolderButtonFromRight * scale), qRound(kTitleButtonY * scale));
  ASSERT_TRUE(WaitForProgram([&] { return QFile::exists(record); })) << home_.LogText().toStdString();
  const QStringList opened = ReadText(record).split('\n');
  ASSERT_FALSE(opened.filter(QRegularExpression("^PATH=" + QRegularExpression::escape(OpenerFolder()))).isEmpty());
  EXPECT_TRUE(opened.filter(QRegularExpression(QString("^") + kRounding + "=")).isEmpty())
      << opened.join('\n').toStdString();
  ASSERT_TRUE(run->Terminate());
}

}  // namespace
