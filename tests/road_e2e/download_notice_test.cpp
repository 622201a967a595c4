// The delivered program's download road: the front end (the browser stand-in,
// told through its test channel) reports a finished download over the bridge,
// and the program shows its download notice over the page. As the display
// shows it, its title band's text and the text below it read on their grounds
// and its close glyph stands out from the band. When the storage folder was
// removed after the download, "Open" hands the desktop (its opener, a
// stand-in here) nothing and the notice says that the folder is gone; with
// the folder back, "Open" opens it.
#include "support/contrast.h"
#include "road_e2e/road_support.h"

namespace {

using namespace road;

// Where the notice's form puts what is read (window coordinates at 100 %
// scale; forms/EvidenceDownloadSuccessDialog.ui): the title band with the
// title and the close button, and below it the saved-to line and the folder.
constexpr int kBandHeight = 50;
constexpr int kMargin = 24;
constexpr int kCloseSize = 24;
constexpr int kFolderLinesBottom = 150;

// The saved-to line and the folder, on a notice that wide.
QRect Lines(int width) { return QRect(kMargin, kBandHeight, width - 2 * kMargin, kFolderLinesBottom - kBandHeight); }

using DownloadRoad = ProgramRoad;

TEST_F(DownloadRoad, AFinishedDownloadShowsTheNoticeReadably) {
  OpenBrowserControl();
  std::unique_ptr<WardlineRun> started;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&started, &main));
  WardlineRun& run = *started;
  ASSERT_EQ(FindWindow(run.Pid(), "Dialog", kNoticeWidth, kNoticeMinHeight), 0u);

  qulonglong notice = 0;
  ASSERT_NO_FATAL_FAILURE(ReportDownload(run, &notice));
  const QRect place = Geometry(notice);
  // The display's picture of the notice, once it is drawn over the page.
  QImage shown;
  const auto part = [&](const QRect& r) { return shown.copy(r); };
  const QRect title(kMargin, 0, place.width() / 2, kBandHeight);
  ASSERT_TRUE(WaitForProgram([&] {
    shown = QApplication::primaryScreen()
                ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
    return screens::TextContrast(part(title)) >= screens::kMinTextContrast;
  })) << "title "
      << screens::TextContrast(part(title));
  Shot("road-download-notice.png");

  EXPECT_GE(screens::TextContrast(part(Lines(place.width()))), screens::kMinTextContrast);
  const QRgb band = screens::MostCommonColour(part(QRect(0, 0, place.width(), kBandHeight)));
  const QRect close(place.width() - kMargin - kCloseSize, (kBandHeight - kCloseSize) / 2, kCloseSize, kCloseSize);
  EXPECT_GE(screens::IconContrast(part(close), band), screens::kMinIconContrast);

  ASSERT_TRUE(run.Terminate());
  ExpectNoCloudRefusal(run);
}

// The notice's picture of its lines below the title band, as the display shows it.
QImage NoticeLines(qulonglong notice) { return ShownPart(notice, Lines(Geometry(notice).width())); }

TEST_F(DownloadRoad, OpenOnAFolderRemovedSinceSaysItIsGoneAndHandsOverNothing) {
  QString record;
  std::unique_ptr<WardlineRun> started;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartForOpen(&record, &started, &main));
  WardlineRun& run = *started;
  qulonglong notice = 0;
  ASSERT_NO_FATAL_FAILURE(ReportDownload(run, &notice));

  // The storage folder (and with it the day folder) removed after the download.
  const QString storage = home_.Path("Documents/Halvern/Omnel Config Tool/");
  QDir(storage).removeRecursively();
  ASSERT_FALSE(QFileInfo::exists(storage));
  const QImage before = TwiceAlike([&] { return NoticeLines(notice); });
  Click(notice, kOpenX, Geometry(notice).height() - kOpenFromBottom);
  // The click is taken once the notice's lines change: it says the folder is gone.
  const bool told = WaitForProgram([&] { return NoticeLines(notice) != before; });
  Shot("road-download-folder-gone.png");
  ASSERT_TRUE(told) << home_.LogText().toStdString();
  EXPECT_FALSE(QFile::exists(record)) << ReadText(record).toStdString();
  EXPECT_NE(FindWindow(run.Pid(), "Dialog", kNoticeWidth, kNoticeMinHeight), 0u);

  // The folder back: "Open" hands it over and the notice goes.
  ASSERT_TRUE(QDir().mkpath(storage));
  Click(notice, kOpenX, Geometry(notice).height() - kOpenFromBottom);
  ASSERT_TRUE(WaitForProgram([&] { return QFile::exists(record); })) << home_.LogText().toStdString();
  EXPECT_EQ(ReadText(record).toStdString(), QUrl::fromLocalFile(storage).toEncoded().toStdString() + "\n");
  EXPECT_TRUE(WaitForProgram([&] { return FindWindow(run.Pid(), "Dialog", kNoticeWidth, kNoticeMinHeight) == 0; }));
  ASSERT_TRUE(run.Terminate());
  ExpectNoCloudRefusal(run);
}

}  // namespace
