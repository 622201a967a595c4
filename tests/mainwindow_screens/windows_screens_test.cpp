// Every window of the shell as a user meets it, in English, German and Chinese: the
// help menu, the tray menu, the system settings dialog, the device-search
// dialog with both its pages, the four self-update pages, a toast and the
// download notice the front end brings through the bridge. Each is
// shot from the display under build/screens/ and checked as the main window
// is; then every language the program carries opens the settings windows and
// none may show a raw translation key.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <functional>

#include "mainwindow_screens/screens_support.h"
#include "resources/WardlineTranslator.h"
#include "shell/bridge/MyWebSocketServer.h"
#include "shell/mainwindow/Wardline.h"
#include "shell/settings/NetworkSettingDialog.h"
#include "shell/settings/SettingOptionWidget.h"
#include "shell/startup/AppGlobals.h"
#include "shell/update/SelfUpdateController.h"
#include "shell/update/SettingVersionCheckWidget.h"
#include "shell/update/SettingVersionUpdateWidget.h"
#include "shell/update/UpdateContext.h"
#include "shell_settings/fake_settings_context.h"
#include "widgets/EvidenceDownloadSuccessDialog.h"
#include "widgets/HvComboInputIpLineEdit.h"
#include "widgets/HvInputIpLineEdit.h"
#include "widgets/HvTitleAbstractWidget.h"
#include "widgets/HvTitleStyleDialog.h"
#include "widgets/HvToastDialog.h"
#include "widgets/HvWidgetHelpers.h"
#include "widgets/LoginServiceChangeWidget.h"

namespace {

using screens::Shoot;

// The program's translator with the language of the code (English under it).
void UseLanguage(const QString& code) {
  QTranslator* translator = AppGlobals::instance().translator();
  QCoreApplication::removeTranslator(translator);
  ASSERT_TRUE(translator->load(WardlineTranslator::translationPath(code)));
  QCoreApplication::installTranslator(translator);
  QCoreApplication::processEvents();
}

QString CodeOf(const QString& language) { return language == "de" ? QStringLiteral("ge") : language; }

// The system settings dialog the window shows (closed ones stay hidden children).
QWidget* VisibleSettingsDialog(QWidget* window) {
  for (HvTitleStyleDialog* d : window->findChildren<HvTitleStyleDialog*>()) {
    if (d->isVisible() && qobject_cast<SettingOptionWidget*>(d->contentWidget()) != nullptr) return d;
  }
  return nullptr;
}

// Runs open() (which blocks in a modal run) and shoots the first visible
// top-level window find() names while it runs, then closes it.
QStringList WhileModal(const std::function<void()>& open, const std::function<QWidget*()>& find, const QString& name,
                       const QString& language) {
  QStringList faults;
  bool seen = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* w = find();
    if (w == nullptr || !w->isVisible() || seen) return;
    seen = true;
    poll.stop();
    if (!QTest::qWaitForWindowExposed(w)) faults << name + " was not exposed";
    faults << Shoot(w, name, language);
    w->close();
  });
  poll.start();
  open();
  if (!seen) faults << name + " did not show";
  return faults;
}

// A title-bar menu's place as the display shows it: the place its rule gives
// (`rule`, global), moved left only where the screen's available area ends
// before the menu does, and then only as far as that edge.
QStringList MenuPlaceFaults(QWidget* menu, const QPoint& rule) {
  const QRect area = menu->screen()->availableGeometry();
  const auto placed = [&] { return screens::PlaceOnDisplay(menu).window; };
  const bool fits = rule.x() + menu->width() <= area.left() + area.width();
  const auto right = [&] {
    const QRect shown = placed();
    return fits ? shown.x() == rule.x() : shown.right() <= area.right() && shown.right() >= area.right() - 2;
  };
  static_cast<void>(QTest::qWaitFor([&] { return right() && placed().y() == rule.y(); }, 3000));
  QStringList faults;
  const QRect shown = placed();
  if (!right() || shown.y() != rule.y())
    faults << QString("%1 at (%2,%3), its rule gives (%4,%5) on a screen ending at %6")
                  .arg(menu->objectName())
                  .arg(shown.x())
                  .arg(shown.y())
                  .arg(rule.x())
                  .arg(rule.y())
                  .arg(area.right());
  return faults;
}

class FakeUpdates : public UpdateContext {
 public:
  int32_t nextId = 100;
  int CheckAppVersion(int32_t* id, int32_t) override {
    *id = nextId++;
    return 0;
  }
  int DownloadNewestAppVersion(int32_t* id, const QString&, const QString&, const QString&, const QString&) override {
    *id = nextId++;
    return 0;
  }
  int CancelExecutorTask(int32_t) override { return 0; }
  UpdateVersionInfo GetNewestAppVersionInfo() override {
    UpdateVersionInfo info;
    info.versionCode = 12;
    info.versionName = QStringLiteral("1.2.0");
    info.versionLog = QStringLiteral("- Faster device search\n- Fixes");
    info.appUrl = QStringLiteral("https://updates.example.invalid/app/Setup-1.2.0.run");
    info.upgradeLevel = kUpgradeLevelOptional;
    return info;
  }
  int32_t GetOwnVersionCode() override { return 10; }
  QString GetStashedMessage(int64_t) override { return QStringLiteral("Failed"); }
  QString GetDownloadedAppFileName() override { return QStringLiteral("Setup-1.2.0.run"); }
  QString GetDataFolder() override { return dir.path(); }
  DownloadedInstallerRecord GetAppVersionDownloadInfo() override { return record; }
  void SetAppVersionDownloadInfo(const DownloadedInstallerRecord& r) override { record = r; }
  DownloadedInstallerRecord record;
  void GetAppVersionRemind(int32_t* code, QDateTime* when) override {
    *code = 0;
    *when = QDateTime();
  }
  void SetAppVersionRemind(int32_t, const QDateTime&) override {}
  bool HasUpdateServer() override { return server; }
  bool server = true;
  QTemporaryDir dir;
};

// One main window serves every case of a suite: each case opens its windows
// over it in the language of its code and leaves it in English.
template <typename Param>
class OverOneWindow : public ::testing::TestWithParam<Param> {
 protected:
  static void SetUpTestSuite() {
    shared_.reset(new Wardline(nullptr));
    shared_->show();  // installs English, as every show does
  }
  static void TearDownTestSuite() { shared_.reset(); }
  void SetUpIn(const QString& code) {
    window = shared_.get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    if (code != "en") UseLanguage(code);
    screens::DropStartNotices();
  }
  void TearDown() override {
    settings_test::DrainToasts();
    UseLanguage(QStringLiteral("en"));
  }
  Wardline* window = nullptr;

 private:
  static std::unique_ptr<Wardline> shared_;
};

template <typename Param>
std::unique_ptr<Wardline> OverOneWindow<Param>::shared_;

class WindowLooks : public OverOneWindow<const char*> {
 protected:
  void SetUp() override {
    language = GetParam();
    SetUpIn(CodeOf(language));
  }
  QString language;
};

TEST_P(WindowLooks, HelpMenuAndTrayMenu) {
  window->findChild<QWidget*>("btnHelp")->show();  // as once the page shows
  QApplication::processEvents();
  window->slotHelpButtonClick();
  auto* help = window->helpPopup();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  EXPECT_EQ(Shoot(help, "helpmenu", language), QStringList());
  // Centred under its button, 10 pixels below it.
  QWidget* helpButton = window->findChild<QWidget*>("btnHelp");
  const QPoint helpCorner = helpButton->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(MenuPlaceFaults(help, QPoint(helpCorner.x() - (help->width() - helpButton->width()) / 2,
                                         helpCorner.y() + helpButton->height() + 10)),
            QStringList());
  help->hide();

  // The settings menu takes its texts' width ("Netzwerkeinstellungen" whole),
  // its icons clear of the texts.
  window->findChild<QWidget*>("btnSet")->show();
  QApplication::processEvents();
  window->slotSetButtonClick();
  auto* settings = window->settingsPopup();
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
  EXPECT_EQ(Shoot(settings, "settingsmenu", language), QStringList());
  // 80 pixels left of its button (and by what a translation widens it), 10 below.
  QWidget* setButton = window->findChild<QWidget*>("btnSet");
  const QPoint setCorner = setButton->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(MenuPlaceFaults(
                settings, QPoint(setCorner.x() - 80 - settings->widening(), setCorner.y() + setButton->height() + 10)),
            QStringList());
  for (QPushButton* entry : {settings->firstButton(), settings->secondButton()}) {
    // A tip that repeats the entry would cover the entry under it.
    EXPECT_NE(entry->toolTip(), entry->text());
    // The icon's column left of the text shows the icon and stays clear of the
    // text: the band where the text starts is the entry's ground alone.
    const QImage face = entry->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal px = face.width() / static_cast<qreal>(entry->width());  // device pixels at 200 %
    const auto band = [&](int x, int w) { return face.copy(qRound(x * px), 0, qRound(w * px), face.height()); };
    EXPECT_GT(screens::TextContrast(band(12, 18)), 1.5) << entry->objectName().toStdString();
    EXPECT_LT(screens::TextContrast(band(34, 6)), 1.2) << entry->objectName().toStdString();
  }
  settings->hide();

  QMenu* tray = nullptr;
  for (QMenu* m : window->findChildren<QMenu*>()) {
    if (!m->actions().isEmpty()) tray = m;
  }
  ASSERT_NE(tray, nullptr);
  // Where a tray sits: the screen's corner.
  tray->popup(window->screen()->availableGeometry().bottomRight());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tray));
  EXPECT_EQ(Shoot(tray, "traymenu", language), QStringList());
  for (QAction* a : tray->actions()) {
    if (a->isSeparator()) continue;
    EXPECT_LE(tray->fontMetrics().horizontalAdvance(a->text()), tray->actionGeometry(a).width())
        << a->text().toStdString();
    EXPECT_FALSE(a->text().contains(QChar(0x2026))) << a->text().toStdString();
  }
  tray->hide();
}

TEST_P(WindowLooks, SystemSettingsDialog) {
  EXPECT_EQ(WhileModal([&] { window->showSystemSettingsDialog(); }, [&] { return VisibleSettingsDialog(window); },
                       "systemsettings", language),
            QStringList());
}

// How much of a control's picture changes when it takes the keyboard focus:
// the share of its pixels that differ clearly (the control drawn alone, so a
// translucent window under a compositing manager does not blur the picture).
double FocusChange(QWidget* control) {
  QWidget* top = control->window();
  top->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  const QImage before = control->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  control->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  const QImage after = control->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  return screens::ChangedShare(before, after);
}

// The system settings page as a keyboard user meets it (every control shows
// its focus), with a storage path longer than its field (elided with "...",
// the whole path as the tip), and the folder chooser it opens, which keeps its
// own readable look. The page is shot once; each control's focus changes only
// the control, so it is looked at alone in that state.
TEST_P(WindowLooks, SettingsPageFocusPathAndFolderChooser) {
  QStringList faults;
  bool seen = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* d = VisibleSettingsDialog(window);
    if (d == nullptr || seen) return;
    seen = true;
    poll.stop();
    if (!QTest::qWaitForWindowExposed(d)) faults << "settings were not exposed";
    // Focus is drawn in the active window only (a window manager activates in its own time).
    d->activateWindow();
    if (!QTest::qWaitForWindowActive(d)) faults << "settings were not activated";
    auto* page = d->findChild<SettingOptionWidget*>();
    auto* field = d->findChild<QLineEdit*>("etStoragePath");
    if (page == nullptr || field == nullptr) {
      faults << "no settings page";
      d->close();
      return;
    }
    const QString path = QDir::tempPath() + "/a-long-storage-folder-name/recordings-of-the-front-door/2026";
    page->setChosenPath(path);
    if (field->toolTip() != path) faults << "the tip is not the whole path: " + field->toolTip();
    if (!field->text().endsWith(QChar(0x2026))) faults << "a cut path is not elided: " + field->text();
    if (field->fontMetrics().horizontalAdvance(field->text()) > hvLineEditTextWidth(field))
      faults << "the path is cut by its field: " + field->text();
    faults << Shoot(d, "systemsettings-longpath", language);
    for (const char* name :
         {"checkBoxAutoBoot", "btnQuit", "btnTray", "btnPathChangeTo", "comboBoxLanguage", "btnOK", "btnCancel"}) {
      auto* control = page->findChild<QWidget*>(name);  // the dialog has hidden buttons of those names
      if (control == nullptr) {
        faults << QString("no %1").arg(name);
        continue;
      }
      const double change = FocusChange(control);
      if (change < 0.02) faults << QString("%1 shows no focus (%2 % changed)").arg(name).arg(change * 100.0, 0, 'f', 1);
      faults << screens::ShootControl(control, QString("systemsettings-focus-%1").arg(name), language);
    }
    // The folder chooser, shot while its modal run lasts.
    QTimer chooserPoll;
    bool chooserSeen = false;
    QObject::connect(&chooserPoll, &QTimer::timeout, [&] {
      for (QFileDialog* chooser : d->findChildren<QFileDialog*>()) {
        if (!chooser->isVisible() || chooserSeen) continue;
        chooserSeen = true;
        chooserPoll.stop();
        if (!QTest::qWaitForWindowExposed(chooser)) faults << "the folder chooser was not exposed";
        faults << Shoot(chooser, "folderchooser", language);
        chooser->reject();
      }
    });
    chooserPoll.start(20);
    page->slotBtnPathChangeToClicked();
    if (!chooserSeen) faults << "the folder chooser did not show";
    d->close();
  });
  poll.start();
  window->showSystemSettingsDialog();
  EXPECT_TRUE(seen);
  EXPECT_EQ(faults, QStringList());
}

TEST_P(WindowLooks, NetworkSearchDialogBothPages) {
  settings_test::FakeSettingsContext ctx;
  ctx.config.isDefault = true;
  NetworkSettingDialog dialog(window);
  dialog.setRequests(&ctx);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  settings_test::Answer(dialog.getRequestId(), 0);
  EXPECT_EQ(Shoot(&dialog, "networksearch-default", language), QStringList());
  dialog.findChild<QRadioButton*>("btnManual")->setChecked(true);
  EXPECT_EQ(Shoot(&dialog, "networksearch-custom", language), QStringList());
  // The "+" of the add button reads on its ground like the button's text.
  auto* add = dialog.findChild<QPushButton*>("btnIPSecAddMoreAddress");
  ASSERT_NE(add, nullptr);
  const QImage face = add->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal px = face.width() / static_cast<qreal>(add->width());
  const QImage plus = face.copy(0, 0, qRound(24 * px), face.height());
  EXPECT_GE(screens::TextContrast(plus), screens::kMinTextContrast);

  // A save with every row empty: "Required." under the first row, over a
  // second row, readable and clear of that row's editors.
  add->click();
  dialog.findChild<QPushButton*>("btnOK")->click();
  auto* first = dialog.findChild<HvComboInputIpLineEdit*>("DefaultIpWidget");
  HvComboInputIpLineEdit* second = nullptr;
  for (HvComboInputIpLineEdit* row : dialog.findChildren<HvComboInputIpLineEdit*>()) {
    if (row != first) second = row;
  }
  ASSERT_TRUE(first != nullptr && second != nullptr);
  QLabel* error = first->startError();
  ASSERT_FALSE(error->text().isEmpty());
  EXPECT_EQ(Shoot(&dialog, "networksearch-required", language), QStringList());
  // The text's line inside its label, in the dialog: nearer its own editor
  // than the next row's, which it must not touch.
  const QRect line =
      QStyle::alignedRect(error->layoutDirection(), error->alignment(),
                          QSize(error->contentsRect().width(), error->fontMetrics().height()), error->contentsRect())
          .translated(error->mapTo(&dialog, QPoint(0, 0)));
  const int ownGap = line.top() - first->startEdit()->mapTo(&dialog, QPoint(0, first->startEdit()->height())).y();
  const int nextGap = second->startEdit()->mapTo(&dialog, QPoint(0, 0)).y() - (line.bottom() + 1);
  EXPECT_LT(ownGap, nextGap) << "the error text floats between the rows";
  EXPECT_GE(nextGap, 4) << "the error text touches the next row";
}

// Ends the dialogs the case's update controllers left over the shared window
// before their context goes: a later language change would ask it for texts.
class UpdateDialogsGone {
 public:
  explicit UpdateDialogsGone(QWidget* window)
      : window_(window), before_(window->findChildren<HvTitleStyleDialog*>(QString(), Qt::FindDirectChildrenOnly)) {}
  ~UpdateDialogsGone() {
    for (HvTitleStyleDialog* d : window_->findChildren<HvTitleStyleDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!before_.contains(d)) delete d;
    }
  }

 private:
  QWidget* window_;
  const QList<HvTitleStyleDialog*> before_;
};

TEST_P(WindowLooks, SelfUpdatePages) {
  FakeUpdates ctx;
  const UpdateDialogsGone gone(window);
  QMenu tray;
  QAction anchor(&tray);
  tray.addAction(&anchor);
  QPushButton help;
  SelfUpdateController::Host host;
  host.window = window;
  host.helpButton = &help;
  host.trayMenu = &tray;
  host.trayAnchor = &anchor;
  host.updatePageAllowed = [] { return true; };
  host.quitProgram = [] {};
  host.showHelpMenu = [] {};
  QStringList faults;
  QStringList shown;
  const SelfUpdateController::DialogRunner runner = [&](HvTitleStyleDialog* d) {
    const QString page = d->contentWidget() != nullptr ? d->contentWidget()->metaObject()->className() : "dialog";
    shown << page;
    d->show();
    if (!QTest::qWaitForWindowExposed(d)) faults << page + " was not exposed";
    // The update page once the installer is downloaded: its notice over Install.
    auto* update = qobject_cast<SettingVersionUpdateWidget*>(d->contentWidget());
    const bool ready = update != nullptr && !update->downloadedLabel()->isHidden();
    faults << Shoot(d, ready ? QStringLiteral("update-installready") : "update-" + page, language);
    if (auto* check = qobject_cast<SettingVersionCheckWidget*>(d->contentWidget())) {
      // The check's outcomes: up to date, a failure with its advice on two
      // lines, and no update server set (no word of the internet then).
      check->slotCheckNewestVersionFinished(kUpToDateCloudCode, QString());
      faults << Shoot(d, "update-check-uptodate", language);
      check->slotCheckNewestVersionFinished(-1, QStringLiteral("Failed to connect to the internet"));
      faults << Shoot(d, "update-check-failed", language);
      ctx.server = false;
      check->slotCheckNewestVersionFinished(-1, QStringLiteral("Failed to connect to the internet"));
      faults << Shoot(d, "update-check-noserver", language);
      ctx.server = true;
      if (check->failedLabel()->text().contains(QStringLiteral("internet")))
        faults << "no server blamed on the internet";
    }
    d->hide();
    return 0;
  };
  {
    SelfUpdateController first(&ctx, host);  // nothing known yet: the version page
    first.setDialogRunner(runner);
    first.openFromHelpMenu();
  }
  SelfUpdateController controller(&ctx, host);
  controller.setDialogRunner(runner);
  controller.slotCheckNewestAppVersion();
  controller.slotCheckNewestVersion(controller.checkRequestId(), 0, 0, 0);  // a newer version: the update page
  controller.slotStartNewestAppVersionDownload();                           // the download page
  controller.slotNewestVersionDownload(controller.downloadRequestId(), kUpdateMsgProgress, 42, 0);
  if (HvTitleStyleDialog* d = controller.updateDialog()) {
    d->show();
    if (QTest::qWaitForWindowExposed(d)) faults << Shoot(d, "update-progress42", language);
    // An optional download is minimised into the tray from the title bar.
    auto* minimise = d->findChild<QPushButton*>("btnClose");
    if (minimise == nullptr || !minimise->isVisible()) {
      faults << "the download page has no title-bar button";
    } else {
      // As the display shows it (composed where a compositing manager runs).
      const QImage shown = screens::GrabFromDisplay(d);
      const screens::DisplayPlace place = screens::PlaceOnDisplay(d);
      const qreal scale = shown.width() / static_cast<qreal>(qMax(1, place.frame.width()));
      const QPoint at = minimise->mapTo(d, QPoint(0, 0)) + (place.window.topLeft() - place.frame.topLeft());
      const QImage title = shown.copy(qRound(at.x() * scale), qRound(at.y() * scale), qRound(minimise->width() * scale),
                                      qRound(minimise->height() * scale));
      if (screens::TextContrast(title) < 2.5) faults << "the download page's title-bar button cannot be seen";
    }
    d->hide();
  }
  // The installer lands in its folder: the result page, then the update page offers to install it.
  QDir(ctx.dir.path()).mkpath(QStringLiteral("updates"));
  QFile installer(QDir(ctx.dir.path()).filePath(QStringLiteral("updates/Setup-1.2.0.run")));
  ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
  installer.close();
  controller.slotNewestVersionDownload(controller.downloadRequestId(), kUpdateMsgFinished, 0, 0);
  controller.openFromHelpMenu();
  EXPECT_EQ(faults, QStringList());
  EXPECT_EQ(shown, QStringList({"SettingVersionCheckWidget", "SettingVersionUpdateWidget",
                                "SettingNewestVersionDownloadFinishedWidget", "SettingVersionUpdateWidget"}));
}

TEST_P(WindowLooks, ToastOverTheWindow) {
  settings_test::DrainToasts();
  window->showToast(QStringLiteral("Port 8100 has been used! Please close the port and restart later."), 3000);
  HvToastDialog* toast = HvToastDialog::instance();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(toast));
  // Horizontally centred over the window, its top at 80 % of the window's
  // height; a window manager that maps or moves the box elsewhere is answered
  // by placing it again, which the display reports back in its own time. A
  // notice the window posted while it started (a busy port) may be the one
  // shown: it has the same place.
  const auto offset = [&] {
    const QRect over = screens::PlaceOnDisplay(window).frame;
    const QRect box = screens::PlaceOnDisplay(toast).frame;
    return QPoint(box.center().x() - over.center().x(),
                  box.top() - over.top() - static_cast<int>(over.height() * 0.8f));
  };
  static_cast<void>(QTest::qWaitFor([&] { return offset().manhattanLength() <= 2; }, 5000));
  EXPECT_LE(qAbs(offset().x()), 2) << offset().x();
  EXPECT_LE(qAbs(offset().y()), 2) << offset().y();
  EXPECT_EQ(Shoot(toast, "toast", language), QStringList());
}

// A data folder that takes no files is told with its whole path, a text wider
// than the window: it wraps inside the window, whole, not elided.
TEST_P(WindowLooks, DataFolderNoticeInsideTheWindow) {
  settings_test::DrainToasts();
  const QString folder =
      QDir::tempPath() + "/no-such-home/a-user-with-a-rather-long-name/.local/share/Halvern/Omnel Config Tool";
  window->showDataFolderNotice(folder, folder);
  HvToastDialog* toast = HvToastDialog::instance();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(toast));
  EXPECT_TRUE(toast->currentText().contains(QDir::toNativeSeparators(folder))) << toast->currentText().toStdString();
  const auto inside = [&] {
    return screens::PlaceOnDisplay(window).frame.contains(screens::PlaceOnDisplay(toast).frame);
  };
  static_cast<void>(QTest::qWaitFor(inside, 5000));
  EXPECT_TRUE(inside()) << "the notice overhangs the window: " << screens::PlaceOnDisplay(toast).frame.width()
                        << " px over " << screens::PlaceOnDisplay(window).frame.width() << " px";
  EXPECT_EQ(Shoot(toast, "datafolder-notice", language), QStringList());
}

// German for its long words; Traditional Chinese ("ch") for its script, which
// needs a font a plain system may lack.
INSTANTIATE_TEST_SUITE_P(Languages, WindowLooks, ::testing::Values("en", "de", "ch"));

// The download notice as a download brings it: the front end (a page of the
// local back end, with the key of this start) tells the window's bridge that a
// download finished, and the window shows the notice with the day's folder.
// It is measured as every window is; besides, its close glyph stands out in
// each state, its two buttons wear their own looks (Open the accent blue of
// the dark dialogs, Cancel outlined on the notice's ground, not the plain
// white of a button no rule reaches), and a folder too long for its line is
// elided at its right end with the whole folder as tool tip.
class DownloadNoticeLooks : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override {
    settings_test::DrainToasts();
    UseLanguage(QStringLiteral("en"));
  }
};

TEST_P(DownloadNoticeLooks, AsTheFrontEndBringsIt) {
  const QString language = GetParam();
  Wardline window(nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  if (language != "en") UseLanguage(CodeOf(language));
  screens::DropStartNotices();
  MyWebSocketServer* bridge = window.frontEndBridge();
  ASSERT_NE(bridge, nullptr);
  ASSERT_NE(bridge->serverPort(), 0) << "the bridge found its port taken";
  QWebSocket frontEnd(QStringLiteral("https://127.0.0.1:8100"));
  frontEnd.open(QUrl(QString("ws://127.0.0.1:%1/?key=%2").arg(bridge->serverPort()).arg(bridge->clientKey())));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return bridge->clientCount() == 1 && frontEnd.state() == QAbstractSocket::ConnectedState; }, 10000));
  auto* notice = window.findChild<EvidenceDownloadSuccessDialog*>();
  ASSERT_NE(notice, nullptr);
  ASSERT_FALSE(notice->isVisible());
  const QDate before = QDate::currentDate();
  frontEnd.sendTextMessage(
      QStringLiteral(R"({"message":"downloadFile","data":{"speed":10,"progress":100,"isCompleted":true}})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 10000));
  const QDate after = QDate::currentDate();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(notice));

  screens::ShownWindow seen;
  EXPECT_EQ(Shoot(notice, "downloadnotice", language, &seen), QStringList());
  EXPECT_EQ(screens::ButtonStateFaults(notice->closeButton(), "downloadnotice-close", language), QStringList());
  const auto face = [&](QWidget* button) {
    return QColor(screens::MostCommonColour(screens::ShownPart(button, seen.shot))).name();
  };
  EXPECT_EQ(face(notice->openButton()), "#036bad");
  EXPECT_EQ(face(notice->cancelButton()), "#3d454e");
  // The day's folder under the storage folder (none without a context).
  QLabel* path = notice->pathLabel();
  EXPECT_TRUE(path->toolTip() == EvidenceDownloadSuccessDialog::dayFolder(QString(), before) ||
              path->toolTip() == EvidenceDownloadSuccessDialog::dayFolder(QString(), after))
      << path->toolTip().toStdString();
  EXPECT_EQ(path->text(), path->toolTip());

  const QString deep = QDir::tempPath() +
                       "/a-user-with-a-rather-long-name/Documents/Omnel Config Tool/recordings of the front door "
                       "and of the garden gate/20261218/";
  notice->setFilePath(deep);
  EXPECT_EQ(path->toolTip(), deep);
  EXPECT_TRUE(path->text().endsWith(QChar(0x2026))) << path->text().toStdString();
  EXPECT_TRUE(deep.startsWith(path->text().chopped(1))) << path->text().toStdString();
  EXPECT_EQ(Shoot(notice, "downloadnotice-deepfolder", language), QStringList());
  notice->close();
}

INSTANTIATE_TEST_SUITE_P(Languages, DownloadNoticeLooks, ::testing::Values("en", "de", "ch"));

// Every language the program carries: no window of the settings shows a raw key.
class EveryLanguage : public OverOneWindow<QString> {
 protected:
  void SetUp() override { SetUpIn(GetParam()); }
};

TEST_P(EveryLanguage, SettingsWindowsShowNoRawKey) {
  const QRegularExpression rawKey("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$");
  QStringList keys;
  auto collect = [&](QWidget* top) {
    for (QWidget* w : top->findChildren<QWidget*>()) {
      if (rawKey.match(screens::TextOf(w)).hasMatch()) keys << w->objectName() + ": " + screens::TextOf(w);
    }
    if (auto* menu = qobject_cast<QMenu*>(top)) {
      for (QAction* a : menu->actions()) {
        if (rawKey.match(a->text()).hasMatch()) keys << "action: " + a->text();
      }
    }
  };
  collect(window);
  for (QMenu* m : window->findChildren<QMenu*>()) collect(m);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QWidget* d = VisibleSettingsDialog(window)) {
      poll.stop();
      collect(d);
      d->close();
    }
  });
  poll.start(20);
  window->showSystemSettingsDialog();
  settings_test::FakeSettingsContext ctx;
  NetworkSettingDialog dialog(window);
  dialog.setRequests(&ctx);
  collect(&dialog);
  EXPECT_EQ(keys, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryLanguage, ::testing::ValuesIn(WardlineTranslator::languageCodes()),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });

}  // namespace
