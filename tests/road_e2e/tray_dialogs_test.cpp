// The tray icon of the delivered program while one of its dialogs is open, on
// a desktop with a window manager (openbox) and a real tray host (trayer): a
// right click on the icon opens its menu over the network-search dialog, over
// the system settings and over the exit question, and each entry then does
// what the program decides for it: Network Settings brings the open
// network-search dialog forward (no second one), System Settings opens over
// it and replaces an open System Settings, a click on the icon brings the
// minimised window back with the dialog over it, and Exit ends the open
// dialog and the program with its back end and browser.
#include "road_e2e/road_support.h"

namespace {

using namespace road;

// The tray menu's entries, in their order.
enum TrayEntry { kTrayNetworkSettings = 0, kTraySystemSettings = 1, kTrayExit = 2 };

constexpr int kSettingsMinHeight = 300;  // the system settings dialog (its page alone is taller)

class TrayDialogsRoad : public ProgramRoad {
 protected:
  // The desktop, then the program up to its page, with its icon in the tray.
  void StartOnDesktop() {
    ASSERT_TRUE(StartWindowManager(&wm_));
    ASSERT_TRUE(StartTray(&tray_));
    ASSERT_NO_FATAL_FAILURE(StartUntilPage(&run_, &main_));
    icon_ = FindTrayIcon(run_->Pid());
    ASSERT_NE(icon_, 0u) << home_.LogText().toStdString();
  }
  qint64 Pid() const { return run_->Pid(); }

  // A right click on the icon; the program shows the menu (its log says so
  // once more) and the display shows it by the icon.
  void OpenTrayMenu(qulonglong* menu) {
    const int before = home_.LogText().count("Wardline:: tray menu shown");
    const QRect place = StillGeometry(icon_);
    const QPoint at = place.center();
    Xdo({"mousemove", QString::number(at.x()), QString::number(at.y())});
    Xdo({"click", "3"});
    ASSERT_TRUE(home_.WaitForLog([&] { return home_.LogText().count("Wardline:: tray menu shown") > before; }))
        << "no tray menu\n"
        << home_.LogText().toStdString();
    // The menu's own window: the program's window at the pointer, of a menu's size.
    ASSERT_TRUE(WaitForProgram([&] {
      const QString ids = Xdo({"search", "--all", "--onlyvisible", "--pid", QString::number(Pid()), "--name", ""});
      for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        const QRect r = Geometry(id.toULongLong());
        if (r.width() >= 120 && r.height() >= 100 && r.adjusted(-4, -4, 4, 4).contains(at)) *menu = id.toULongLong();
      }
      return *menu != 0;
    }));
  }
  // Picks an entry of the open menu with the keyboard, as a person may.
  static void PickTrayEntry(TrayEntry entry) {
    for (int i = 0; i <= entry; ++i) Xdo({"key", "Down"});
    Xdo({"key", "Return"});
  }
  // The settings button's menu and its entry (0 Network Settings, 1 System Settings).
  void PickSettingsEntry(int entry) {
    const QRect frame = Geometry(main_);
    Click(main_, frame.width() - kSettingsButtonFromRight, kTitleButtonY);
    ASSERT_TRUE(home_.WaitForLogText("Wardline:: settings menu shown")) << home_.LogText().toStdString();
    qulonglong popup = 0;
    ASSERT_TRUE(WaitForProgram([&] { return (popup = FirstShownWindow(Pid(), "Form")) != 0; }));
    Click(popup, kMenuEntryX, kMenuFirstEntryY + entry * kMenuEntryStep);
  }
  // Waits until the program shows exactly one window of that title whose
  // height min_height allows and gives it (0 when not).
  qulonglong OneDialog(const QString& title, int min_height = 0) const {
    qulonglong one = 0;
    WaitForProgram([&] {
      const QList<qulonglong> found = ShownWindowsOfHeight(Pid(), title, min_height);
      one = found.size() == 1 ? found.first() : 0;
      return one != 0;
    });
    return one;
  }
  // The exit, as the tray's Exit ends it: the program, its back end and its browser.
  void ExpectEverythingEnded() {
    const QList<qint64> browsers = BrowserPids(home_.LogText());
    const qint64 backend = ReadText(program_ + "/server/app.pid").trimmed().toLongLong();
    int code = -1;
    ASSERT_TRUE(run_->WaitForExit(&code)) << "the program runs on after Exit\n" << home_.LogText().toStdString();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(WaitForProgram([&] {
      for (qint64 b : browsers)
        if (RunsFrom(b, program_)) return false;
      return !RunsFrom(backend, program_);
    }));
    ExpectNoCloudRefusal(*run_);
  }

  std::unique_ptr<DesktopHelper> wm_;
  std::unique_ptr<DesktopHelper> tray_;
  std::unique_ptr<WardlineRun> run_;
  qulonglong main_ = 0;
  qulonglong icon_ = 0;
};

TEST_F(TrayDialogsRoad, OverTheNetworkSearchTheMenuBringsItForwardOpensSettingsAndTheIconTheWindow) {
  ASSERT_NO_FATAL_FAILURE(StartOnDesktop());
  qulonglong dialog = 0;
  ASSERT_NO_FATAL_FAILURE(OpenNetworkSearch(*run_, main_, &dialog));
  dialog = OneDialog("Dialog", 200);
  ASSERT_NE(dialog, 0u);

  // Network Settings from the tray: the one open comes forward, no second one.
  qulonglong menu = 0;
  ASSERT_NO_FATAL_FAILURE(OpenTrayMenu(&menu));
  Shot("road-tray-over-network-search.png");
  PickTrayEntry(kTrayNetworkSettings);
  ASSERT_TRUE(home_.WaitForLogText("brought forward")) << home_.LogText().toStdString();
  EXPECT_EQ(ShownWindowsOfHeight(Pid(), "Dialog", 200).size(), 1);
  EXPECT_TRUE(WaitForProgram([&] { return ActiveWindow() == dialog; }));

  // The window minimised, back by a click on the icon with the dialog over it.
  Xdo({"windowminimize", QString::number(main_)});
  ASSERT_TRUE(WaitForProgram([&] { return WmState(main_) == "Iconic"; }));
  const QRect icon = StillGeometry(icon_);
  Click(icon_, icon.width() / 2, icon.height() / 2);
  EXPECT_TRUE(WaitForProgram([&] { return WmState(main_) == "Normal"; })) << home_.LogText().toStdString();
  EXPECT_TRUE(WaitForProgram([&] { return WmState(dialog) == "Normal" && ActiveWindow() == dialog; }));

  // System Settings from the tray opens over it; closing it leaves the network search.
  ASSERT_NO_FATAL_FAILURE(OpenTrayMenu(&menu));
  PickTrayEntry(kTraySystemSettings);
  const qulonglong settings = OneDialog("HvTitleDialog", kSettingsMinHeight);
  ASSERT_NE(settings, 0u) << home_.LogText().toStdString();
  Shot("road-tray-settings-over-network-search.png");
  EXPECT_TRUE(WaitForProgram([&] { return ActiveWindow() == settings; }));
  Xdo({"key", "Escape"});
  EXPECT_TRUE(
      WaitForProgram([&] { return ShownWindowsOfHeight(Pid(), "HvTitleDialog", kSettingsMinHeight).isEmpty(); }));
  EXPECT_EQ(ShownWindowsOfHeight(Pid(), "Dialog", 200), QList<qulonglong>{dialog});
  ASSERT_TRUE(run_->Terminate());
  ExpectNoCloudRefusal(*run_);
}

TEST_F(TrayDialogsRoad, OverTheSystemSettingsTheMenuOpensFreshOnesAndExitEndsAll) {
  ASSERT_NO_FATAL_FAILURE(StartOnDesktop());
  ASSERT_NO_FATAL_FAILURE(PickSettingsEntry(1));
  const qulonglong first = OneDialog("HvTitleDialog", kSettingsMinHeight);
  ASSERT_NE(first, 0u) << home_.LogText().toStdString();

  // System Settings from the tray: the open one goes, a fresh one comes.
  qulonglong menu = 0;
  ASSERT_NO_FATAL_FAILURE(OpenTrayMenu(&menu));
  Shot("road-tray-over-system-settings.png");
  PickTrayEntry(kTraySystemSettings);
  qulonglong fresh = 0;
  ASSERT_TRUE(WaitForProgram([&] {
    const QList<qulonglong> shown = ShownWindowsOfHeight(Pid(), "HvTitleDialog", kSettingsMinHeight);
    fresh = shown.size() == 1 && shown.first() != first ? shown.first() : 0;
    return fresh != 0;
  })) << home_.LogText().toStdString();

  // Exit from the tray: the settings end unapplied, then the program.
  ASSERT_NO_FATAL_FAILURE(OpenTrayMenu(&menu));
  PickTrayEntry(kTrayExit);
  ASSERT_NO_FATAL_FAILURE(ExpectEverythingEnded());
  EXPECT_TRUE(home_.LogText().contains("open dialog HvTitleStyleDialog ended"));
}

TEST_F(TrayDialogsRoad, OverTheExitQuestionTheMenuOpensAndExitEndsAll) {
  ASSERT_NO_FATAL_FAILURE(StartOnDesktop());
  const QRect frame = Geometry(main_);
  Click(main_, frame.width() - kCloseFromRight, kTitleButtonY);
  ASSERT_NE(OneDialog("HvTitleDialog", kQuestionMinHeight), 0u) << home_.LogText().toStdString();

  qulonglong menu = 0;
  ASSERT_NO_FATAL_FAILURE(OpenTrayMenu(&menu));
  Shot("road-tray-over-exit-question.png");
  PickTrayEntry(kTrayExit);
  ASSERT_NO_FATAL_FAILURE(ExpectEverythingEnded());
}

}  // namespace
