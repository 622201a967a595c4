// Every window the main window opens, opened through its own wiring (the
// title bar's close button, the tray and settings menus, the settings page's
// buttons, the front end's download report), each three times, as a keyboard
// user meets it: where the focus is at opening, and what Return, Escape and
// Space typed there do. The program's context is a fake that answers the
// device-search requests, set up as the program body sets up its context.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "shell/QtLeakSuppressions.h"
#include "shell/bridge/MyWebSocketServer.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/settings/NetworkSettingDialog.h"
#include "shell/settings/SettingOptionWidget.h"
#include "shell/startup/AppGlobals.h"
#include "shell/startup/HvSingleApplication.h"
#include "shell/startup/ShellSession.h"
#include "shell_mainwindow/app_support.h"
#include "shell_settings/fake_settings_context.h"
#include "support/dialog_key_walk.h"
#include "support/key_typing.h"
#include "support/temp_dir.h"
#include "support/title_dialog_page.h"
#include "widgets/EvidenceDownloadSuccessDialog.h"
#include "widgets/HvComboInputIpLineEdit.h"
#include "widgets/HvTitleStyleDialog.h"
#include "widgets/LoginServiceChangeWidget.h"

// Receives what the desktop would be asked to open (a folder), so nothing is.
class OpenedUrls : public QObject {
  Q_OBJECT

 public:
  // Filled by slotOpenUrl and emptied by the download row before each opening, so a non-empty list
  // means the window now under test asked for a folder.
  QList<QUrl> urls;

 public slots:
  // QDesktopServices finds this slot by its name through the meta-object, so it has to stay a slot
  // under exactly the name that SetUp passes.
  void slotOpenUrl(const QUrl& url) { urls << url; }
};

namespace dialog_keys {

using mainwindow_test::EnsureApp;
using settings_test::FakeSettingsContext;
using testsupport::TitleDialogWith;

// A plain function, because setContextFactory is given its address; SetUp casts the context back
// to FakeSettingsContext, so this must return that type.
ShellContext* MakeFakeContext() { return new FakeSettingsContext(); }

class WardlineDialogKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    // Order matters here: widgets and the session's context need the application object, and the
    // factory must be in place before initAppContext runs. The static_cast below is unchecked and
    // holds only because the factory makes nothing but fakes.
    EnsureApp();
    AppGlobals::setContextFactory(&MakeFakeContext);
    AppGlobals::instance().initAppContext(session_.get());
    ctx_ = static_cast<FakeSettingsContext*>(appContext());
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened_, "slotOpenUrl");
  }
  void TearDown() override {
    // Qt keeps a bare pointer to the receiver, so the handler goes before opened_ is destroyed
    // with the fixture. TearDown runs while the members still live, so session_ is still there for
    // shutdown and detachSession.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    AppGlobals::instance().shutdown();
    AppGlobals::instance().detachSession();
    AppGlobals::setContextFactory(nullptr);
  }

  // Declared before session_, whose initialiser reads program_.path(). Members are destroyed in
  // reverse order, so the folder also outlives the session that was built on it.
  testsupport::TempDir program_{"program"};
  std::unique_ptr<ShellSession> session_{new ShellSession(QString::fromStdString(program_.path()))};
  FakeSettingsContext* ctx_ = nullptr;
  OpenedUrls opened_;
};

// One main window serves all rows and keys, so state left by one key reaches the next. Each opener
// therefore calls showWindow and resets what its row measures before it opens anything.
TEST_F(WardlineDialogKeys, EachWindowOpensWithTheSameFocusAndAnswersItsKeys) {
  Wardline window(nullptr);
  // The title bar whole, as once the front end shows.
  auto showWindow = [&window] {
    window.show();
    window.slotShowCEF(0);
  };
  showWindow();
  QMenu* tray = nullptr;
  // The tray menu is told from the window's other menus by its size alone; with several menus of
  // three or more actions the last one found would win. A change to the menu's entries affects
  // both this test and the index below.
  for (QMenu* m : window.findChildren<QMenu*>()) {
    if (m->actions().size() >= 3) tray = m;
  }
  ASSERT_NE(tray, nullptr);
  QAction* systemSettings = tray->actions().at(2);  // after the device search and a separator
  auto windowState = [&window] { return window.isVisible() ? QString("window shown") : QString("window closed"); };
  // Sums up the saves since the last clear: how many went out, and whether the latest was for the
  // default segment or a custom range.
  auto sent = [this] {
    if (ctx_->setCalls.empty()) return QString("nothing sent");
    return QString("%1 sent, %2")
        .arg(ctx_->setCalls.size())
        .arg(ctx_->setCalls.back().isDefault ? "default" : "custom");
  };
  auto networkSettings = [&](bool custom) {
    // The returned opener runs later, inside the key walk, when the parameter is gone; custom is
    // therefore copied, while the window and its helpers outlive the walk and are taken by
    // reference.
    return [&, custom] {
      ctx_->setCalls.clear();
      ctx_->config = ShellNetworkConfig();
      ctx_->config.isDefault = !custom;
      if (custom) {
        // Addresses are numbers with the first octet highest: 192 * 16777216 + 168 * 65536 + 1 *
        // 256 + 1 = 3232235777.
        ctx_->config.starts = {3232235777};  // 192.168.1.1
        ctx_->config.ends = {3232236030};    // 192.168.1.254
      }
      showWindow();
      window.settingsPopup()->firstButton()->click();
    };
  };
  // The folder chooser of System Settings' Browse, answered by the key; the
  // settings are then closed without saving.
  auto viaBrowse = [&] {
    // Has to exist before the trigger below, which runs the settings modally and returns only once
    // they have closed. The click on Browse in turn waits for the folder chooser, so the key under
    // test is typed while both are open.
    testsupport::OnModalWindow settings([&](QWidget* modal) {
      if (HvTitleStyleDialog* d = TitleDialogWith(modal, "SettingOptionWidget")) {
        QTest::mouseClick(d->findChild<QPushButton*>("btnPathChangeTo"), Qt::LeftButton);
      }
      // Also reached when the modal window is not System Settings, so an unexpected window cannot
      // keep the modal run going.
      modal->close();
    });
    showWindow();
    systemSettings->trigger();
  };
  auto isNetworkSettings = [](QWidget* w) { return qobject_cast<NetworkSettingDialog*>(w) != nullptr; };
  // The id is read from the dialog at hand, since the answer has to match the request that this
  // opening made.
  auto answerRead = [](QWidget* w) {
    settings_test::Answer(qobject_cast<NetworkSettingDialog*>(w)->getRequestId(), 0);
  };

  // Each expected line reads: focused widget, whether the window stays or goes and with which
  // code, then the row's readings of the dialog and of the program, where it has them. An unused
  // step of the walk is nullptr; the steps are given by position.
  const struct {
    const char* name;
    testsupport::KeyWalk walk;
    const char* lines;  // for Return, Escape, Space
  } rows[] = {
      {"the exit question",
       {[&] {
          // Needed before every key: Return, the first one, closes the main window, and Escape and
          // Space would otherwise find no close button to click.
          showWindow();
          QTest::mouseClick(window.findChild<QPushButton*>("btnClose"), Qt::LeftButton);
        },
        [](QWidget* w) { return qobject_cast<HvTitleStyleDialog*>(w) != nullptr && w->findChild<QCheckBox*>(); },
        nullptr, nullptr, nullptr, windowState, nullptr},
       "QPushButton btnOK | goes, code 1 | window closed\n"
       "QPushButton btnOK | goes, code 2 | window shown\n"
       "QPushButton btnOK | goes, code 1 | window closed"},
      {"System Settings, from the tray menu",
       {[&] {
          showWindow();
          systemSettings->trigger();
        },
        [](QWidget* w) { return TitleDialogWith(w, "SettingOptionWidget") != nullptr; }, nullptr, nullptr,
        [](QWidget* w) {
          // Shows that Space toggles the focused box while Return leaves it alone. The box is
          // clear again at each opening because no key here saves the settings.
          return w->findChild<QCheckBox*>("checkBoxAutoBoot")->isChecked() ? QString("start at log-in ticked")
                                                                           : QString("start at log-in clear");
        },
        windowState, nullptr},
       "QCheckBox checkBoxAutoBoot | stays | start at log-in clear | window shown\n"
       "QCheckBox checkBoxAutoBoot | goes, code 2 | start at log-in clear | window shown\n"
       "QCheckBox checkBoxAutoBoot | stays | start at log-in ticked | window shown"},
      {"the folder chooser, from System Settings' Browse",
       {viaBrowse, [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; }, nullptr, nullptr, nullptr,
        windowState, nullptr},
       "QLineEdit fileNameEdit | goes, code 1 | window shown\n"  // the folder it shows is chosen
       "QLineEdit fileNameEdit | goes, code 0 | window shown\n"
       "QLineEdit fileNameEdit | stays | window shown"},
      {"Network Settings on the current segment, from the settings menu",
       {networkSettings(false), isNetworkSettings, answerRead, nullptr, nullptr, sent, nullptr},
       "QRadioButton btnDefault | stays | 1 sent, default\n"
       "QRadioButton btnDefault | goes, code 0 | nothing sent\n"
       "QRadioButton btnDefault | stays | nothing sent"},
      {"Network Settings on a custom range, from the settings menu",
       {networkSettings(true), isNetworkSettings, answerRead, nullptr,
        [](QWidget* w) {
          // The first range is not among addedRows, hence the 1: when Return or Space presses the
          // focused add button, one added row gives "2 ranges", while Escape adds none and gives
          // "1 ranges".
          return QString("%1 ranges").arg(1 + qobject_cast<NetworkSettingDialog*>(w)->addedRows().size());
        },
        sent, nullptr},
       "QPushButton btnIPSecAddMoreAddress | stays | 2 ranges | nothing sent\n"
       "QPushButton btnIPSecAddMoreAddress | goes, code 0 | 1 ranges | nothing sent\n"
       "QPushButton btnIPSecAddMoreAddress | stays | 2 ranges | nothing sent"},
      {"the download notice, on the front end's report",
       {[&] {
          // Without this the folder opened by Return would still be listed when Escape is checked,
          // and "nothing opened" could not be told.
          opened_.urls.clear();
          showWindow();
          emit window.frontEndBridge()->signalDownloadSuccess();
        },
        [](QWidget* w) { return qobject_cast<EvidenceDownloadSuccessDialog*>(w) != nullptr; }, nullptr, nullptr,
        nullptr, [&] { return opened_.urls.isEmpty() ? QString("nothing opened") : QString("folder opened"); },
        nullptr},
       "QPushButton btnOpenFile | goes, code 0 | folder opened\n"
       "QPushButton btnOpenFile | goes, code 0 | nothing opened\n"
       "QPushButton btnOpenFile | goes, code 0 | folder opened"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The order of the keys is the order of the lines in each row's expected text, so the two have
    // to change together.
    const QStringList lines = testsupport::WalkKeys(row.walk, {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space});
    EXPECT_EQ(lines.join("\n").toStdString(), row.lines);
  }
}

}  // namespace dialog_keys

#include "dialog_keys_test.moc"
