// What a person presses in the delivered program and what follows, on the
// desktop each action needs: "Open" on the download notice hands the day
// folder to the desktop's opener (a stand-in xdg-open first on PATH); after a
// click on the tray icon (a real tray host, trayer, under openbox) maximise
// shows the restore button, which restores; "Save and Refresh" in the network
// settings reloads the page and sends nothing else; on a desktop without a tray
// the close choice "Minimize to tray" minimises the window to the task bar,
// from where it comes back.
#include "road_e2e/road_support.h"

namespace {

using namespace road;

// Where the forms put what these roads click (window coordinates at 100 %
// scale; forms/Wardline.ui, forms/EvidenceDownloadSuccessDialog.ui and the
// exit question built by the main window).
constexpr int kMinimiseFromRight = 100;             // centre of btnMin from the window's right edge
constexpr int kSizeButtonFromRight = 62;            // btnMax (24 wide) and btnRestore (28 wide) in their place
constexpr int kToTrayBoxX = 60, kToTrayBoxY = 152;  // its box "Minimize to tray" (the box's text)
constexpr int kQuestionOkX = 72, kQuestionOkFromBottom = 40;

class ActionsRoad : public ProgramRoad {
 protected:
  void StartWindowManager() { ASSERT_TRUE(road::StartWindowManager(&wm_)); }
  // A click on the title bar's button that far from the window's right edge.
  static void ClickTitleButton(qulonglong main, int fromRight) {
    Click(main, Geometry(main).width() - fromRight, kTitleButtonY);
  }
  // The pointer out of the way (no button looks hovered).
  static void PointerAway() { Xdo({"mousemove", "0", "0"}); }
  // Waits until the window manager has settled the window's state (anything
  // but Normal, or Normal and shown again) and gives it.
  static QString SettledState(qulonglong main, const QString& from) {
    QString state;
    WaitForProgram([&] { return (state = WmState(main)) != from; });
    return state;
  }

  std::unique_ptr<DesktopHelper> wm_;
};

TEST_F(ActionsRoad, OpenOnTheDownloadNoticeHandsTheDayFolderToTheDesktop) {
  QString record;
  std::unique_ptr<WardlineRun> started;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartForOpen(&record, &started, &main));
  WardlineRun& run = *started;

  // The front end saved a file into the day folder it was told and reports it.
  const QDate today = QDate::currentDate();
  const QString day = home_.Path("Documents/Halvern/Omnel Config Tool/") + today.toString("yyyyMMdd") + "/";
  ASSERT_TRUE(QDir().mkpath(day));
  qulonglong notice = 0;
  ASSERT_NO_FATAL_FAILURE(ReportDownload(run, &notice));

  Click(notice, kOpenX, Geometry(notice).height() - kOpenFromBottom);
  const bool opened = WaitForProgram([&] { return QFile::exists(record); });
  Shot("road-download-open.png");
  ASSERT_TRUE(opened) << home_.LogText().toStdString();
  if (QDate::currentDate() != today) GTEST_SKIP() << "midnight passed: the click named another day";
  // The folder whole, as one file URL, and nothing else.
  EXPECT_EQ(ReadText(record).toStdString(), QUrl::fromLocalFile(day).toEncoded().toStdString() + "\n");
  // The notice closed.
  EXPECT_TRUE(WaitForProgram([&] { return FindWindow(run.Pid(), "Dialog", kNoticeWidth, kNoticeMinHeight) == 0; }));
  ASSERT_TRUE(run.Terminate());
  ExpectNoCloudRefusal(run);
}

TEST_F(ActionsRoad, AfterATrayClickMaximiseShowsTheRestoreButtonWhichRestores) {
  ASSERT_NO_FATAL_FAILURE(StartWindowManager());
  std::unique_ptr<DesktopHelper> tray;
  ASSERT_TRUE(StartTray(&tray));
  std::unique_ptr<WardlineRun> started;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&started, &main));
  WardlineRun& run = *started;
  const QRect normal = Geometry(main);
  const qulonglong icon = FindTrayIcon(run.Pid());
  ASSERT_NE(icon, 0u) << home_.LogText().toStdString();

  // The size button shows the maximise glyph on the normal window (drawn as
  // hovered while the pointer is on it).
  const QRect sizeButton(normal.width() - kSizeButtonFromRight - 14, kTitleButtonY - 14, 28, 28);
  PointerAway();
  const QImage maximiseGlyph = ShownPart(main, sizeButton);
  Xdo({"mousemove", "--window", QString::number(main), QString::number(normal.width() - kSizeButtonFromRight),
       QString::number(kTitleButtonY)});
  QImage hoveredGlyph;
  ASSERT_TRUE(WaitForProgram([&] { return (hoveredGlyph = ShownPart(main, sizeButton)) != maximiseGlyph; }));
  const auto showsMaximise = [&](const QImage& shown) { return shown == maximiseGlyph || shown == hoveredGlyph; };

  // Minimised, then back by one click on the tray icon.
  ClickTitleButton(main, kMinimiseFromRight);
  ASSERT_EQ(SettledState(main, "Normal"), "Iconic") << home_.LogText().toStdString();
  const QRect iconPlace = Geometry(icon);
  Click(icon, iconPlace.width() / 2, iconPlace.height() / 2);
  ASSERT_EQ(SettledState(main, "Iconic"), "Normal") << home_.LogText().toStdString();
  ASSERT_TRUE(WaitForProgram([&] { return FindWindow(run.Pid(), "Omnel Config Tool") == main; }));

  // Maximised by its button: the restore glyph takes its place.
  ClickTitleButton(main, kSizeButtonFromRight);
  ASSERT_TRUE(WaitForProgram([&] { return Geometry(main).height() > normal.height(); }))
      << home_.LogText().toStdString();
  const QRect maximised = Geometry(main);
  PointerAway();
  const QRect maximisedButton(maximised.width() - kSizeButtonFromRight - 14, kTitleButtonY - 14, 28, 28);
  const bool glyphChanged = WaitForProgram([&] { return !showsMaximise(ShownPart(main, maximisedButton)); });
  // The page grows with the window: the browser's window takes the maximised
  // window's page area and the page fills it (looked at above the tray host's
  // panel, which lies over the screen's bottom edge).
  const Embedding page = LastEmbedding(home_.LogText());
  QRect place;
  const bool pageFollows = WaitForProgram([&] {
    place = Geometry(page.window);
    return place.width() > normal.width() && place.height() > normal.height() &&
           PageFills(place.adjusted(0, 0, 0, -kTrayPanelHeight - 8));
  });
  Shot("road-tray-maximised.png");
  EXPECT_TRUE(glyphChanged) << "the maximised window still shows the maximise glyph";
  EXPECT_TRUE(pageFollows) << "the page stays " << place.width() << "x" << place.height() << " in a "
                           << maximised.width() << "x" << maximised.height() << " window";

  // The same place once more restores the window.
  ClickTitleButton(main, kSizeButtonFromRight);
  const bool restored = WaitForProgram([&] { return Geometry(main).size() == normal.size(); });
  Shot("road-tray-restored.png");
  EXPECT_TRUE(restored) << "still " << Geometry(main).width() << "x" << Geometry(main).height();
  EXPECT_TRUE(WaitForProgram([&] { return showsMaximise(ShownPart(main, sizeButton)); }));

  ASSERT_TRUE(run.Terminate());
  ExpectNoCloudRefusal(run);
}

TEST_F(ActionsRoad, SaveAndRefreshReloadsThePageAndSendsNothingElse) {
  KeepRange(false, 0xC0A80101u, 0xC0A801FEu);  // a custom range: the dialog grows once it has read it
  std::unique_ptr<WardlineRun> started;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&started, &main));
  WardlineRun& run = *started;
  const QString frameLog = program_ + "/H5/cefclientbasic.frames.log";
  // The page as the user sees it: loaded once.
  ASSERT_TRUE(WaitForProgram([&] { return ReadText(frameLog).contains("\nloaded: "); }))
      << ReadText(frameLog).toStdString();
  const int before = ReadText(frameLog).size();

  qulonglong dialog = 0;
  ASSERT_NO_FATAL_FAILURE(OpenNetworkSearch(run, main, &dialog));
  ASSERT_TRUE(WaitForProgram([&] { return (dialog = FindWindow(run.Pid(), "Dialog", kDialogWidth, 301)) != 0; }))
      << home_.LogText().toStdString();
  Click(dialog, kSaveAndRefreshX, Geometry(dialog).height() - kSaveFromBottom);

  // What reached the front end since, until the page has loaded again (or
  // more than one frame came).
  QStringList since;
  QStringList frames;
  const bool reloaded = WaitForProgram([&] {
    since = ReadText(frameLog).mid(before).split('\n', Qt::SkipEmptyParts);
    frames = since.filter(QRegularExpression("^frame: "));
    return frames.size() > 1 || (!frames.isEmpty() && !since.filter(QRegularExpression("^loaded: ")).isEmpty());
  });
  ASSERT_FALSE(frames.isEmpty()) << home_.LogText().toStdString();
  EXPECT_EQ(frames.join('\n').toStdString(), R"(frame: {"message":"reload", "data":""})")
      << since.join('\n').toStdString();
  EXPECT_TRUE(reloaded) << since.join('\n').toStdString();
  EXPECT_TRUE(WaitForProgram([&] { return FindWindow(run.Pid(), "Dialog", kDialogWidth) == 0; }));
  ASSERT_TRUE(run.Terminate());
  ExpectNoCloudRefusal(run);
}

TEST_F(ActionsRoad, WithoutATrayMinimiseToTrayMinimisesToTheTaskBar) {
  ASSERT_NO_FATAL_FAILURE(StartWindowManager());
  ASSERT_FALSE(SelectionOwned("_NET_SYSTEM_TRAY_S0"));
  std::unique_ptr<WardlineRun> started;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&started, &main));
  WardlineRun& run = *started;
  ASSERT_EQ(WmState(main), "Normal");
  // Each step needs the one before (a window not minimised cannot come back
  // from the task bar, an ended program answers nothing): the first miss ends the case.
  // Back from the task bar: a task bar's click asks the window manager to
  // activate the window.
  const auto backFromTheTaskBar = [&] {
    Xdo({"windowactivate", QString::number(main)});
    ASSERT_EQ(SettledState(main, "Iconic"), "Normal");
    ASSERT_TRUE(WaitForProgram([&] { return FindWindow(run.Pid(), "Omnel Config Tool") == main; }));
  };

  // The exit question, answered with its box "Minimize to tray" ticked.
  ClickTitleButton(main, kCloseFromRight);
  qulonglong question = 0;
  ASSERT_TRUE(WaitForProgram([&] {
    return (question = FindWindow(run.Pid(), "HvTitleDialog", kQuestionWidth, kQuestionMinHeight)) != 0;
  })) << home_.LogText().toStdString();
  // The box's square, left of its text, as drawn before the click: the answer
  // waits until the click has ticked it, or "Exit" would end the program.
  const QRect boxSquare(kToTrayBoxX - 30, kToTrayBoxY - 8, 20, 16);
  StillGeometry(question);
  const QImage unticked = SteadyShown(question, boxSquare);
  Click(question, kToTrayBoxX, kToTrayBoxY);
  Shot("road-exit-question-to-tray.png");
  ASSERT_TRUE(WaitForProgram([&] { return ShownPart(question, boxSquare) != unticked; })) << "the box was not ticked";
  Click(question, kQuestionOkX, Geometry(question).height() - kQuestionOkFromBottom);
  ASSERT_EQ(SettledState(main, "Normal"), "Iconic") << home_.LogText().toStdString();
  ASSERT_NO_FATAL_FAILURE(backFromTheTaskBar());

  // The close button with that choice, and the desktop's close request (Alt+F4).
  ClickTitleButton(main, kCloseFromRight);
  ASSERT_EQ(SettledState(main, "Normal"), "Iconic") << home_.LogText().toStdString();
  ASSERT_NO_FATAL_FAILURE(backFromTheTaskBar());
  Xdo({"key", "alt+F4"});  // to the active window, through the window manager's binding
  ASSERT_EQ(SettledState(main, "Normal"), "Iconic") << home_.LogText().toStdString();
  ASSERT_NO_FATAL_FAILURE(backFromTheTaskBar());

  // Nothing of this ended the program or hid its window; its page is up.
  EXPECT_EQ(run.Process().state(), QProcess::Running);
  EXPECT_FALSE(home_.LogText().contains("hidden to the tray"));
  Shot("road-back-from-task-bar.png");
  ASSERT_TRUE(run.Terminate());
  ExpectNoCloudRefusal(run);
}

}  // namespace
