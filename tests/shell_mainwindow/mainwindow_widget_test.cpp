// The main window and the splash screen on the offscreen platform: the loading
// page runs to 99 and stops, the page switch shows the title bar, the help
// menu pops up under the help button, no menu entry brings up a tip that only
// repeats it, and the splash's progress handling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLocalSocket>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QToolTip>
#include <QWindow>
#include <filesystem>
#include <memory>

#include "platform/process_end.h"
#include "shell/QtLeakSuppressions.h"
#include "shell/bridge/MyWebSocketServer.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/process/BackendProcess.h"
#include "shell/process/BrowserProcess.h"
#include "shell/settings/SettingOptionWidget.h"
#include "shell/splash/HvSplashScreen.h"
#include "shell/startup/AppGlobals.h"
#include "shell/startup/HvSingleApplication.h"
#include "shell/startup/ShellSession.h"
#include "shell_mainwindow/app_support.h"
#include "support/key_typing.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "widgets/DrawPie.h"
#include "widgets/HvTitleStyleDialog.h"
#include "widgets/LoginServiceChangeWidget.h"

namespace {

using mainwindow_test::EnsureApp;

// What a later start of the program does: forwards its (empty) argument over
// the first instance's socket and goes.
void StartAgain() {
  QLocalSocket socket;
  socket.connectToServer(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + "/" + HvSingleApplication::kServerName);
  ASSERT_TRUE(socket.waitForConnected(5000));
  socket.disconnectFromServer();
}

TEST(WardlineWindow, LoadingRunsTo99AndTheFrontEndPageShowsTheTitleBar) {
  EnsureApp();
  QPixmap background(820, 420);
  HvSplashScreen splash(background);
  Wardline window(&splash);
  window.show();
  auto* value = window.findChild<QLabel*>("labelValue");
  auto* bar = window.findChild<QProgressBar*>("progressBar");
  auto* close = window.findChild<QPushButton*>("btnClose");
  auto* minimize = window.findChild<QPushButton*>("btnMin");
  ASSERT_TRUE(value && bar && close && minimize);
  EXPECT_EQ(window.currentPage(), 1);
  EXPECT_EQ(splash.barValue(), 80);
  EXPECT_FALSE(close->isVisible());

  // The loading timer moves the page on by itself (its first tick is waited
  // for); the ticks up to 99 are then given here instead of waited out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.loadingPercent() > 0; }, 60000));
  for (int tick = 0; tick < 200 && !close->isVisible(); ++tick) {
    EXPECT_NE(value->text(), "99%");
    window.slotLoadingServerTimer();
  }
  ASSERT_TRUE(close->isVisible());
  EXPECT_EQ(value->text(), "99%");
  EXPECT_EQ(bar->value(), 99);
  // A tick moves the page on below 99 (shown by the run up to here); at 99
  // further ticks leave it there.
  for (int tick = 0; tick < 5; ++tick) window.slotLoadingServerTimer();
  EXPECT_EQ(value->text(), "99%");
  EXPECT_EQ(window.loadingPercent(), 99);
  EXPECT_FALSE(minimize->isVisible());

  window.slotShowCEF(0);
  EXPECT_EQ(window.currentPage(), 0);
  EXPECT_TRUE(minimize->isVisible());
  window.slotShowCEF(1);
  EXPECT_EQ(window.currentPage(), 1);
  EXPECT_EQ(window.loadingPercent(), 0);

  window.hideToTray();  // no tray on this platform: to the task bar
  EXPECT_TRUE(window.isMinimized());
}

// The size button of the title bar follows the window: every state that holds
// maximised shows the restore button (a click on the tray icon adds
// WindowActive to the state; a maximised window may be minimised on top), any
// other the maximise button.
TEST(WardlineWindow, TheSizeButtonFollowsEveryStateThatHoldsMaximised) {
  EnsureApp();
  Wardline window(nullptr);
  window.show();
  window.slotShowCEF(0);  // the front end is shown: the title bar is whole
  auto* max = window.findChild<QPushButton*>("btnMax");
  auto* restore = window.findChild<QPushButton*>("btnRestore");
  ASSERT_TRUE(max && restore);
  const struct {
    Qt::WindowStates state;
    bool maximized;
  } cases[] = {
      {Qt::WindowMaximized, true},
      {Qt::WindowNoState, false},
      {Qt::WindowMaximized | Qt::WindowActive, true},
      {Qt::WindowActive, false},
      {Qt::WindowMinimized | Qt::WindowMaximized, true},
      {Qt::WindowMinimized, false},
      {Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowActive, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    window.setWindowState(c.state);
    EXPECT_EQ(restore->isVisibleTo(&window), c.maximized);
    EXPECT_EQ(max->isVisibleTo(&window), !c.maximized);
  }

  // The road of the report: minimised, back by a click on the tray icon,
  // maximised by its button; the restore button it then shows restores.
  window.setWindowState(Qt::WindowNoState);
  window.showMinimized();
  window.slotActivatedSysTrayIcon(QSystemTrayIcon::Trigger);
  ASSERT_FALSE(window.isMinimized());
  max->click();
  EXPECT_TRUE(window.isMaximized());
  ASSERT_TRUE(restore->isVisibleTo(&window));
  EXPECT_FALSE(max->isVisibleTo(&window));
  restore->click();
  EXPECT_FALSE(window.isMaximized());
  EXPECT_TRUE(max->isVisibleTo(&window));
  EXPECT_FALSE(restore->isVisibleTo(&window));
}

// On a desktop without a tray (this platform has none) the close choice "to
// the tray" minimises the window to the task bar instead of hiding it where
// nothing could bring it back: chosen in the exit question, then by the close
// button and by a close request of the desktop.
TEST(WardlineWindow, WithoutATrayTheCloseChoiceToTheTrayMinimises) {
  EnsureApp();
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  Wardline window(nullptr);
  window.show();
  window.slotShowCEF(0);
  // The exit question, answered with its box "Minimize to tray" ticked.
  bool answered = false;
  QTimer::singleShot(0, &window, [&] {
    for (HvTitleStyleDialog* d : window.findChildren<HvTitleStyleDialog*>()) {
      auto* box = d->findChild<QCheckBox*>();
      if (!d->isVisible() || box == nullptr) continue;
      box->setChecked(true);
      d->okButton()->click();
      answered = true;
    }
  });
  window.slotCloseButtonClick();
  ASSERT_TRUE(answered);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isMinimized());

  window.showNormal();
  window.slotCloseButtonClick();  // the choice holds: no question now
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isMinimized());

  window.showNormal();
  static_cast<QWidget&>(window).close();  // the desktop's close request
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isMinimized());
}

TEST(WardlineWindow, TheHelpButtonPopsTheHelpMenuUnderIt) {
  EnsureApp();
  Wardline window(nullptr);
  window.show();
  window.slotShowCEF(0);  // the front end is shown: the help button is in its place in the title bar
  auto* help = window.findChild<QPushButton*>("btnHelp");
  auto* menu = window.helpPopup();
  ASSERT_TRUE(help && menu);
  ASSERT_TRUE(help->isVisible());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(menu->firstButton()->toolTip().isEmpty());  // whole entries need no tip
  EXPECT_TRUE(menu->secondButton()->toolTip().isEmpty());
  help->click();
  EXPECT_TRUE(menu->isVisible());
  const QPoint corner = help->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(menu->pos(), QPoint(corner.x() - (menu->width() - help->width()) / 2, corner.y() + help->height() + 10));
  // Without an SDK context there is no self-update: its entry does nothing.
  menu->firstButton()->click();
  EXPECT_FALSE(menu->isVisible());
}

// The bridge is built without a parent: a window that goes must take it (and
// its listening port and timers) along, or the next window finds the port busy.
TEST(WardlineWindow, AClosedWindowTakesItsBridgeAlong) {
  EnsureApp();
  auto window = std::make_unique<Wardline>(nullptr);
  QPointer<MyWebSocketServer> bridge = window->frontEndBridge();
  ASSERT_FALSE(bridge.isNull());
  EXPECT_EQ(bridge->parent(), nullptr);
  window.reset();
  EXPECT_TRUE(bridge.isNull());
}

TEST(WardlineWindow, TheSettingsButtonOpensItsMenu) {
  EnsureApp();
  Wardline window(nullptr);
  window.show();
  QCoreApplication::processEvents();  // the show's language change
  window.slotReLoadWeb();             // the back end answered: the settings button is enabled
  window.slotShowCEF(0);              // the front end is shown: the title bar is whole
  auto* button = window.findChild<QPushButton*>("btnSet");
  auto* menu = window.settingsPopup();
  ASSERT_TRUE(button && menu);
  ASSERT_TRUE(button->isVisible() && button->isEnabled());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(menu->firstButton()->toolTip().isEmpty());
  EXPECT_TRUE(menu->secondButton()->toolTip().isEmpty());
  button->click();
  ASSERT_TRUE(menu->isVisible());
  const QPoint corner = button->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(menu->pos(), QPoint(corner.x() - 80, corner.y() + button->height() + 10));
}

// The tip a pointer resting on that spot of the widget brings up; empty for none.
QString TipOver(QWidget* widget, const QPoint& at) {
  QToolTip::hideText();
  QHelpEvent rest(QEvent::ToolTip, at, widget->mapToGlobal(at));
  QCoreApplication::sendEvent(widget, &rest);
  const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
  QToolTip::hideText();
  return tip;
}

// The entries of the title bar's menus and of the tray menu show whole: none
// brings up a tip that only repeats it (it would cover the entry under it).
TEST(WardlineWindow, MenuEntriesBringUpNoTipRepeatingThem) {
  EnsureApp();
  Wardline window(nullptr);
  window.show();
  QCoreApplication::processEvents();  // the show's language change
  auto* help = window.findChild<QPushButton*>("btnHelp");
  ASSERT_NE(help, nullptr);
  ASSERT_FALSE(help->toolTip().isEmpty());
  EXPECT_EQ(TipOver(help, help->rect().center()), help->toolTip());  // a tip does come up where there is one
  QStringList repeated;
  for (LoginServiceChangeWidget* menu : {window.helpPopup(), window.settingsPopup()}) {
    ASSERT_NE(menu, nullptr);
    for (QPushButton* entry : {menu->firstButton(), menu->secondButton()}) {
      if (TipOver(entry, entry->rect().center()) == entry->text()) repeated << entry->text();
    }
  }
  QMenu* tray = nullptr;
  for (QMenu* m : window.findChildren<QMenu*>()) {
    if (!m->actions().isEmpty()) tray = m;
  }
  ASSERT_NE(tray, nullptr);
  int entries = 0;
  for (QAction* a : tray->actions()) {
    if (a->isSeparator()) continue;
    ++entries;
    if (TipOver(tray, tray->actionGeometry(a).center()) == a->text()) repeated << a->text();
  }
  EXPECT_EQ(entries, 3);
  EXPECT_EQ(repeated, QStringList());
}

TEST(WardlineWindow, GaugesShowTheirValues) {
  EnsureApp();
  Wardline window(nullptr);
  window.show();
  QCoreApplication::processEvents();  // the show's language change
  auto* cpu = window.findChild<DrawPie*>("cpuPie");
  auto* memory = window.findChild<DrawPie*>("memoryPie");
  auto* cpuValue = window.findChild<QLabel*>("cpuValueLabel");
  auto* memoryValue = window.findChild<QLabel*>("memoryValueLabel");
  ASSERT_TRUE(cpu && memory && cpuValue && memoryValue);
  EXPECT_EQ(window.findChild<QLabel*>("cpuNameLabel")->text(), "CPU");
  emit cpu->updateCPUValue(37);
  emit memory->updateMemoryValue(81);
  EXPECT_EQ(cpuValue->text(), "37%");
  EXPECT_EQ(memoryValue->text(), "81%");
}

// A program folder whose back end and browser are copies of a sleeping
// program: each runs from its own folder, as the real ones do.
class SleepingProgramFolder {
 public:
  SleepingProgramFolder() {
    const std::string root = dir_.path();
    for (const char* sub : {"server", "H5"}) {
      std::filesystem::create_directories(root + "/" + sub);
      std::filesystem::copy_file("/bin/sleep", root + "/" + sub + "/sleeper");
    }
    Script(root + "/server/start.sh",
           "echo $$ > \"$(dirname \"$0\")/app.pid\"\nexec \"$(dirname \"$0\")/sleeper\" 600\n");
    Script(root + "/H5/cefclientbasic", "exec \"$(dirname \"$0\")/sleeper\" 600\n");
  }
  QString path() const { return QString::fromStdString(dir_.path()); }
  int32_t BackendPid() const {
    QFile f(path() + "/server/app.pid");
    return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed().toInt() : 0;
  }
  bool Runs(int64_t pid, const char* sub) const {
    return pid > 1 &&
           plat::process_runs_from(static_cast<int32_t>(pid), (path() + "/" + sub).toLocal8Bit().constData()) == 1;
  }

 private:
  static void Script(const std::string& file, const char* body) {
    QFile f(QString::fromStdString(file));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("#!/bin/sh\n") + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  testsupport::TempDir dir_{"program"};
};

// Starts the session's back end and browser; back once both run from their
// folders (start.sh has written the pid, the browser has exec'd).
void StartBoth(const SleepingProgramFolder& folder, ShellSession& session, int64_t* browser, int32_t* backend) {
  ASSERT_TRUE(session.backend()->start(session.statusToken()));
  ASSERT_TRUE(session.browser()->start());
  ASSERT_TRUE(QTest::qWaitFor([&] { return folder.Runs(folder.BackendPid(), "server"); }, 30000));
  *browser = session.browser()->pid();
  ASSERT_TRUE(QTest::qWaitFor([&] { return folder.Runs(*browser, "H5"); }, 30000));
  *backend = folder.BackendPid();
}

TEST(WardlineWindow, TrayExitEndsBackEndAndBrowserAlsoWithCloseToTray) {
  EnsureApp();
  SleepingProgramFolder folder;
  ShellSession session(folder.path());
  int64_t browser = 0;
  int32_t backend = 0;
  ASSERT_NO_FATAL_FAILURE(StartBoth(folder, session, &browser, &backend));

  Wardline window(nullptr, &session);
  window.show();
  window.hideToTray();  // close to tray is on (no tray here: minimised)
  ASSERT_TRUE(window.isMinimized());
  // The close button only minimises now...
  window.slotCloseButtonClick();
  EXPECT_TRUE(folder.Runs(browser, "H5"));
  EXPECT_TRUE(folder.Runs(backend, "server"));
  // ...the tray's Exit ends everything.
  auto* exit = window.findChild<QAction*>("exitAction");
  ASSERT_NE(exit, nullptr);
  exit->trigger();
  EXPECT_FALSE(folder.Runs(browser, "H5"));
  EXPECT_FALSE(folder.Runs(backend, "server"));
  EXPECT_FALSE(window.isVisible());
  // The exit asked the application to quit, with no loop of the program's own
  // running to take it up.
  testsupport::TakeUpQuit();
}

// A data folder the program cannot write (here a file stands where its parent
// folder belongs, which stops root as well): the window says so once, with the
// folder's path, and goes on; a later show says nothing more.
TEST(WardlineWindow, AnUnusableDataFolderIsToldOnceWithItsPath) {
  EnsureApp();
  testsupport::LogCapture log(kHvShellLogModule, HVLOG_ERROR);
  testsupport::TempDir home;
  testsupport::ScopedEnv data("XDG_DATA_HOME", home.Sub("data"));
  std::filesystem::create_directories(home.Sub("data"));
  {
    QFile blocker(QString::fromStdString(home.Sub("data/Halvern")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  SleepingProgramFolder folder;
  ShellSession session(folder.path());
  const QString dataFolder = QString::fromLocal8Bit(session.folders().dataShown);
  ASSERT_TRUE(dataFolder.startsWith(QString::fromStdString(home.Sub("data/Halvern/")))) << dataFolder.toStdString();

  Wardline window(nullptr, &session);
  window.show();
  const std::string told = "toast: The data folder " + dataFolder.toStdString() + " cannot be written";
  EXPECT_NE(log.Text().find(told), std::string::npos) << log.Text();
  window.hideToTray();
  window.show();
  const std::string text = log.Text();
  EXPECT_EQ(text.find(told), text.rfind(told));
  EXPECT_TRUE(window.isVisible());
}

// A browser that never shows its window: the search gives up at its bound
// (shortened through the test seam) with the start-failed toast and the title
// buttons, and the window goes on answering.
TEST(WardlineWindow, ABrowserWithoutAWindowEndsInTheStartFailedToast) {
  EnsureApp();
  testsupport::LogCapture log(kHvShellLogModule, HVLOG_ERROR);
  SleepingProgramFolder folder;
  ShellSession session(folder.path());
  session.browser()->setSearchBound(1, 5);
  Wardline window(nullptr, &session);
  window.show();
  QSignalSpy missing(session.browser(), &BrowserProcess::signalWindowMissing);
  ASSERT_TRUE(session.browser()->start());
  ASSERT_TRUE(missing.wait(30000));
  EXPECT_FALSE(session.browser()->isSearching());
  EXPECT_NE(log.Text().find("toast: Start failed, please close and restart again"), std::string::npos);
  auto* settings = window.findChild<QPushButton*>("btnSet");
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->isVisibleTo(&window));
  const int64_t browser = session.browser()->pid();
  session.browser()->end();
  EXPECT_FALSE(folder.Runs(browser, "H5"));
}

TEST(SplashScreen, ProgressTable) {
  EnsureApp();
  QPixmap background(820, 420);
  HvSplashScreen splash(background);
  EXPECT_EQ(splash.size(), QSize(820, 420));
  QProgressBar* bar = splash.findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  QSignalSpy changes(bar, SIGNAL(valueChanged(int)));
  splash.setProgress(30);
  splash.setProgress(30);  // same value: the text only
  EXPECT_EQ(changes.count(), 1);
  splash.setProgress(150);  // out of range: the label shows it, the bar keeps 30
  EXPECT_EQ(splash.percentText(), "150%");
  EXPECT_EQ(splash.barValue(), 30);

  HvSplashScreen empty{QPixmap()};  // a picture that did not load
  EXPECT_EQ(empty.size(), QSize(0, 0));
  empty.setProgress(10);
  EXPECT_EQ(empty.percentText(), "10%");
}

// Two starts at nearly the same moment: the second one's request comes while
// the first one's window is still being built (the splash screen lets events
// through). Nothing may show the half-built window; once built, the window is
// shown by its own start and a later start raises that one window.
TEST(WardlineWindow, AStartWhileTheWindowIsBuiltRaisesOnlyTheFinishedWindow) {
  HvSingleApplication* app = EnsureApp();
  ASSERT_NE(app, nullptr);
  ASSERT_FALSE(app->lockFailed());
  testsupport::LogCapture log(kHvShellLogModule, HVLOG_ERROR);
  QPixmap background(820, 420);
  HvSplashScreen splash(background);
  // Runs at the first events the window's build lets through, and waits there
  // until the first instance has dealt with the request.
  bool delivered = false;
  QTimer::singleShot(0, [&]() {
    StartAgain();
    delivered = QTest::qWaitFor(
        [&] {
          return log.Peek().find("HvSingleApplication:: a start came") != std::string::npos ||
                 log.Peek().find("raised by another start") != std::string::npos;
        },
        10000);
  });
  Wardline window(&splash);
  ASSERT_TRUE(delivered);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(log.Peek().find("raised by another start"), std::string::npos);
  // Finished: the program hands the window over and shows it.
  app->mainWindow = &window;
  window.show();
  StartAgain();
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.Peek().find("raised by another start") != std::string::npos; }, 10000));
  int shown = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) shown += qobject_cast<Wardline*>(w) != nullptr && w->isVisible();
  EXPECT_EQ(shown, 1);
  app->mainWindow = nullptr;
}

// The system settings dialog runs modally; each time it is opened it is a new
// one, and once it has closed it goes: opening it again and again must not
// pile up hidden dialogs under the window. A second opening while the first
// still runs (from the tray) closes the first.
TEST(WardlineWindow, ClosedSystemSettingsDialogsDoNotPileUp) {
  EnsureApp();
  Wardline window(nullptr);
  auto dialogs = [&] {
    QList<HvTitleStyleDialog*> settings;
    for (HvTitleStyleDialog* d : window.findChildren<HvTitleStyleDialog*>()) {
      if (qobject_cast<SettingOptionWidget*>(d->contentWidget()) != nullptr) settings << d;
    }
    return settings;
  };
  auto shownDialog = [&]() -> HvTitleStyleDialog* {
    for (HvTitleStyleDialog* d : dialogs()) {
      if (d->isVisible()) return d;
    }
    return nullptr;
  };
  // Each modal run is ended from inside it, at its first events.
  int seen = 0;
  for (int round = 0; round < 3; ++round) {
    QTimer::singleShot(0, &window, [&] {
      HvTitleStyleDialog* d = shownDialog();
      if (d == nullptr) return;
      ++seen;
      d->close();
    });
    window.showSystemSettingsDialog();
  }
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(dialogs().size(), 0);

  // Opened again while it runs: the inner opening closes the outer dialog and
  // then ends its own; neither stays.
  QPointer<HvTitleStyleDialog> outer;
  QPointer<HvTitleStyleDialog> inner;
  bool bothSeen = false;
  QTimer::singleShot(0, &window, [&] {
    outer = shownDialog();
    QTimer::singleShot(0, &window, [&] {
      inner = shownDialog();
      bothSeen = outer != nullptr && inner != nullptr && inner != outer && !outer->isVisible();
      if (inner != nullptr) inner->close();
    });
    window.showSystemSettingsDialog();
  });
  window.showSystemSettingsDialog();
  EXPECT_TRUE(bothSeen);
  EXPECT_TRUE(outer.isNull());
  EXPECT_TRUE(inner.isNull());
  EXPECT_EQ(dialogs().size(), 0);
}

// The exit confirmation of the title bar's close button (close choice "Exit"),
// as a keyboard user meets it: Return ends the program, its back end and its
// browser with the focus where the dialog opens it and after Tab (on Cancel,
// on the tray box); Escape only closes the question.
TEST(WardlineWindow, ReturnOnTheExitQuestionEndsEverythingWhateverHoldsTheFocus) {
  EnsureApp();
  const struct {
    int tabs;
    Qt::Key key;
    bool ends;
  } cases[] = {
      {0, Qt::Key_Return, true}, {1, Qt::Key_Return, true}, {2, Qt::Key_Return, true}, {1, Qt::Key_Escape, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tabs << " tabs, key " << c.key);
    SleepingProgramFolder folder;
    ShellSession session(folder.path());
    int64_t browser = 0;
    int32_t backend = 0;
    ASSERT_NO_FATAL_FAILURE(StartBoth(folder, session, &browser, &backend));

    Wardline window(nullptr, &session);
    window.show();
    window.slotReLoadWeb();  // the back end answered
    window.slotShowCEF(0);   // the front end is shown: the title bar is whole
    auto* close = window.findChild<QPushButton*>("btnClose");
    ASSERT_TRUE(close != nullptr && close->isVisible());
    QString reached;
    bool closedByKey = false;
    testsupport::OnModalWindow typing([&](QWidget* modal) {
      reached = testsupport::KeyAfterTabs(modal, c.tabs, c.key);
      closedByKey = !modal->isVisible();
      if (modal->isVisible()) modal->close();  // a key that went astray leaves no modal run behind
    });
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(typing.Ran());
    EXPECT_TRUE(closedByKey) << reached.toStdString();
    EXPECT_EQ(folder.Runs(browser, "H5"), !c.ends) << reached.toStdString();
    EXPECT_EQ(folder.Runs(backend, "server"), !c.ends) << reached.toStdString();
    EXPECT_EQ(window.isVisible(), !c.ends) << reached.toStdString();
    if (c.ends) {
      // The exit asked the application to quit.
      testsupport::TakeUpQuit();
    }
  }
}

// System Settings hide the dialog's OK: Return presses the page's button that
// holds the focus (Confirm, Browse, Cancel) and does nothing on its box, its
// close choice or its language list; typed at opening and after each Tab.
TEST(WardlineWindow, ReturnInSystemSettingsPressesOnlyTheFocusedButton) {
  EnsureApp();
  Wardline window(nullptr);
  window.show();
  QStringList seen;
  for (int tabs = 0; tabs < 8; ++tabs) {
    QString line;
    testsupport::OnModalWindow typing([&](QWidget* modal) {
      auto* dialog = qobject_cast<HvTitleStyleDialog*>(modal);
      if (dialog == nullptr) {
        modal->close();
        return;
      }
      // Which of the page's buttons the key pressed, and whether the folder
      // chooser came up (closed at once).
      QObject watch;
      QStringList pressed;
      for (QPushButton* b : dialog->contentWidget()->findChildren<QPushButton*>()) {
        QObject::connect(b, &QPushButton::clicked, &watch, [&pressed, b] { pressed << b->objectName(); });
      }
      QTimer chooserCloser;
      QObject::connect(&chooserCloser, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          if (w->isVisible() && qobject_cast<QFileDialog*>(w) != nullptr) {
            pressed << "folder chooser";
            w->close();
          }
        }
      });
      chooserCloser.start(10);
      line = testsupport::KeyAfterTabs(dialog, tabs, Qt::Key_Return) + " ->";
      chooserCloser.stop();
      for (const QString& p : pressed) line += " " + p;
      line += dialog->isVisible() ? QString(" | stays") : QString(" | goes, code %1").arg(dialog->result());
      if (dialog->isVisible()) dialog->close();  // the next Tab count starts afresh
    });
    window.showSystemSettingsDialog();
    ASSERT_TRUE(typing.Ran());
    seen << line;
  }
  // Confirm keeps the dialog open here: this window has no storage folder to
  // test, so the page says the path is invalid.
  EXPECT_EQ(seen.join("\n").toStdString(),
            "QCheckBox checkBoxAutoBoot -> | stays\n"
            "QRadioButton btnQuit -> | stays\n"
            "QPushButton btnPathChangeTo -> folder chooser btnPathChangeTo | stays\n"
            "QComboBox comboBoxLanguage -> | stays\n"
            "QPushButton btnOK -> btnOK | stays\n"
            "QPushButton btnCancel -> btnCancel | goes, code 2\n"
            "QCheckBox checkBoxAutoBoot -> | stays\n"
            "QRadioButton btnQuit -> | stays");
}

// Counts how often a window is blocked by a modal dialog shown over it.
class BlockedCount : public QObject {
 public:
  explicit BlockedCount(QWidget* window) { window->installEventFilter(this); }
  int blocked = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked) ++blocked;
    return false;
  }
};

// Every dialog the program runs modally, its own and the toolkit's, is modal
// to the window it was opened over (one without a parent to the window active
// then), never to the whole program: the program's other windows, as the tray
// icon's own window on X11, take their clicks meanwhile.
TEST(WardlineWindow, DialogsAreModalToTheirWindowOnlyAndLeaveTheTrayIconsWindowFree) {
  EnsureApp();
  Wardline window(nullptr);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QWidget icon;  // a window of the program's beside the main window, as the tray icon's
  icon.setObjectName("trayIconStandIn");
  icon.resize(22, 22);
  icon.show();
  const struct {
    const char* what;
    std::function<void()> open;
  } cases[] = {
      {"exit question", [&] { window.slotCloseButtonClick(); }},
      {"system settings", [&] { window.showSystemSettingsDialog(); }},
      {"network search", [&] { window.slotShowNetrorkSettings(); }},
      {"message box over the window",
       [&] { QMessageBox(QMessageBox::Warning, "t", "x", QMessageBox::Ok, &window).exec(); }},
      {"message box without a parent", [&] { QMessageBox(QMessageBox::Warning, "t", "x", QMessageBox::Ok).exec(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BlockedCount mainBlocked(&window);
    BlockedCount iconBlocked(&icon);
    Qt::WindowModality modality = Qt::NonModal;
    int blockedWhileOpen = 0;
    testsupport::OnModalWindow look([&](QWidget* modal) {
      modality = modal->windowHandle()->modality();
      blockedWhileOpen = mainBlocked.blocked;
      modal->close();
    });
    c.open();
    ASSERT_TRUE(look.Ran());
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_GT(blockedWhileOpen, 0);
    EXPECT_EQ(iconBlocked.blocked, 0);
  }
}

// What the tray's entries do while dialogs are open: Network Settings brings
// the open network-search dialog forward instead of a second one, System
// Settings opens over it and a second time replaces the open System Settings,
// a click on the icon brings the minimised window back with the waiting
// dialog over it, and Exit ends every open dialog (each modal run returns, as
// cancelled) and then the window.
TEST(WardlineWindow, TheTrayEntriesWhileDialogsAreOpen) {
  EnsureApp();
  testsupport::LogCapture log(kHvShellLogModule, HVLOG_ERROR);
  Wardline window(nullptr);
  window.show();
  auto entry = [&](const char* name) { return window.findChild<QAction*>(name); };
  ASSERT_TRUE(entry("networkSettingsAction") && entry("systemSettingsAction") && entry("exitAction"));
  auto shownOf = [](const char* className) {
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->inherits(className)) shown << w;
    }
    return shown;
  };
  // A step that runs in the modal run next started (or, when none starts, in
  // the one running); one that finds no new dialog ends what it finds.
  QPointer<QWidget> network, firstSettings, freshSettings;
  QStringList seen;
  QTimer::singleShot(0, &window, [&] {
    network = QApplication::activeModalWidget();
    QTimer::singleShot(0, &window, [&] {
      for (QWidget* other : shownOf("NetworkSettingDialog")) {
        if (other == network) continue;
        seen << "a second network search";
        other->close();
      }
    });
    entry("networkSettingsAction")->trigger();
    seen << QString("network searches %1").arg(shownOf("NetworkSettingDialog").size());
    window.showMinimized();
    window.slotActivatedSysTrayIcon(QSystemTrayIcon::Trigger);
    seen << QString("minimised %1, active modal %2")
                .arg(window.isMinimized())
                .arg(QApplication::activeModalWidget() == network);
    QTimer::singleShot(0, &window, [&] {
      firstSettings = QApplication::activeModalWidget();
      QTimer::singleShot(0, &window, [&] {
        freshSettings = QApplication::activeModalWidget();
        seen << QString("first settings shown %1, fresh %2")
                    .arg(firstSettings != nullptr && firstSettings->isVisible())
                    .arg(freshSettings != nullptr && freshSettings != firstSettings);
        entry("exitAction")->trigger();
        // Before any modal run has returned: every dialog is gone already.
        int left = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) left += w->isVisible() && w->isModal() ? 1 : 0;
        seen << QString("dialogs left at the exit %1").arg(left);
      });
      entry("systemSettingsAction")->trigger();
    });
    entry("systemSettingsAction")->trigger();
  });
  entry("networkSettingsAction")->trigger();
  EXPECT_EQ(seen.join(" | ").toStdString(),
            "network searches 1 | minimised 0, active modal 1 | first settings shown 0, fresh 1 | "
            "dialogs left at the exit 0");
  EXPECT_TRUE(network.isNull() || !network->isVisible());
  EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);
  EXPECT_FALSE(window.isVisible());
  const std::string text = log.Peek();
  EXPECT_NE(text.find("brought forward"), std::string::npos) << text;
  EXPECT_NE(text.find("ended"), std::string::npos) << text;
  // The exit asked the application to quit.
  testsupport::TakeUpQuit();
}

}  // namespace
