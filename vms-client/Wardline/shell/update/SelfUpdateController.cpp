/*
 * Leads the user from version check through download to the start of the installer, one dialog
 * page at a time. Requests go out through context_, and their answers arrive over the host's bus
 * in two slots that accept a message only if its id and state_ fit the running request. state_
 * also picks the page the help menu opens. Modal pages run an event loop inside the function that
 * shows them, so further slots and pages can run before that function returns. A finished download
 * is recorded through context_ and read back from there when the installer is started.
 */
#include "shell/update/SelfUpdateController.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

#include "util/file_digest.h"
#include "resources/IPCStringConstant.h"
#include "shell/system/SystemHelpers.h"
#include "shell/update/InstallerLocator.h"
#include "shell/update/SettingNewestVersionDownloadFinishedWidget.h"
#include "shell/update/SettingNewestVersionDownloadWidget.h"
#include "shell/update/SettingVersionCheckWidget.h"
#include "shell/update/SettingVersionUpdateWidget.h"
#include "tasks/task_state.h"
#include "util/hvwlog.h"
#include "widgets/HvTitleStyleDialog.h"
#include "widgets/HvWarningDialog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr int kIconHidden = 3;
// "image", as the help button's own glyph: it replaces that glyph (a border-image
// would lie under it) and is drawn at the screen's scale.
const char kBadgeStyle[] =
    "QPushButton{image: url(:/Wardline/Resources/OMNEL_VMS/upgradeNeededNormal.svg);}"
    "QPushButton:hover{image: url(:/Wardline/Resources/OMNEL_VMS/upgradeNeededHover.svg);}"
    "QPushButton:pressed{image: url(:/Wardline/Resources/OMNEL_VMS/upgradeNeededPress.svg);}";
// A light minimise glyph for the dark title bar (the
// status-bar dash is dark and vanishes there); it replaces the close glyph the
// program's style sheet gives the button.
const char kMinimiseStyle[] =
    "QPushButton{border: none; background: transparent; padding: 0px;"
    " image: url(:/Wardline/Resources/OMNEL_VMS/minLightNormal.svg);}"
    "QPushButton:hover{image: url(:/Wardline/Resources/OMNEL_VMS/minLightHover.svg);}"
    "QPushButton:pressed{image: url(:/Wardline/Resources/OMNEL_VMS/minLightPress.svg);}";

QString text(const char* key) { return IPCStringConstant::tr(key); }

}  // namespace

// The modal loop and the installer start are held as callables, so they can be replaced without
// touching the page code. The first dialog is an empty, hidden one: the checks on dialog_ treat it
// as no open page.
SelfUpdateController::SelfUpdateController(UpdateContext* context, const Host& host, QObject* parent)
    : QObject(parent),
      context_(context),
      host_(host),
      dialog_(new HvTitleStyleDialog(host.window)),
      downloadProgressAction_(new QAction(this)) {
  runner_ = [](HvTitleStyleDialog* d) { return d->exec(); };
  starter_ = startInstallerProcess;
  dialog_->hide();
}

SelfUpdateController::~SelfUpdateController() = default;

// There is no default label, so a compiler can warn about a new state without a name; the last
// return covers values outside the enum.
const char* StateName(SelfUpdateController::State state) {
  switch (state) {
    case SelfUpdateController::kIdle:
      return "idle";
    case SelfUpdateController::kChecking:
      return "checking";
    case SelfUpdateController::kChecked:
      return "checked";
    case SelfUpdateController::kDownloading:
      return "downloading";
    case SelfUpdateController::kDownloadEnded:
      return "download ended";
  }
  return "unknown";
}

// Every state change here goes through this function, so it is tied to the request that caused it.
void SelfUpdateController::setState(State next, int32_t requestId) {
  ChangeState(&state_, next, StateOwner{kLogModule, "SelfUpdateController", "request", requestId});
}

// Strictly newer: own code 12 against 12 is no update, against 13 it is.
bool SelfUpdateController::newerVersionExists() const {
  return context_->GetOwnVersionCode() < context_->GetNewestAppVersionInfo().versionCode;
}

// ---- version check

void SelfUpdateController::slotCheckNewestAppVersion() {
  if (state_ == kChecking) return;  // the running check's answer serves
  const int32_t own = context_->GetOwnVersionCode();
  hvwlog_print(kLogModule, HVLOG_LIFECYCLE, "app version code %d\n", own);
  const int rc = context_->CheckAppVersion(&checkRequestId_, own);
  // No answer will follow a request that was not posted, so the failure is reported at once and
  // state_ stays as it was.
  if (rc < 0) {
    emit signalCheckNewestVersionFinished(rc, text(IPCStringConstant::IPCAPP_VERSION_CHECK_ERROR));
    return;
  }
  setState(kChecking, checkRequestId_);
  // Connected once for the controller's life; a second Qt connection would run the slot twice for
  // each message.
  if (!checkConnected_ && host_.connectBus) {
    host_.connectBus(this, SLOT(slotCheckNewestVersion(int, int, int, long long)));
    checkConnected_ = true;
  }
}

// True when the reminder names this version and dates from today in local time. Reminded of 12 at
// 23:50, the user is offered 12 again at 00:10, and 13 at once. A reminder without a valid time
// counts as today's.
bool SelfUpdateController::offeredToday(int32_t code) const {
  int32_t remindCode = 0;
  QDateTime when;
  context_->GetAppVersionRemind(&remindCode, &when);
  const QDate today = QDate::currentDate();
  const QDate remindDay = when.isValid() ? when.toLocalTime().date() : today;
  return remindCode == code && remindDay == today;
}

// iParam0 is the result, negative on failure. On failure iParam1 is the id of the stashed error
// text, and llParam can carry the server's own code. Late or foreign answers are dropped by id and
// state.
void SelfUpdateController::slotCheckNewestVersion(int iID, int iParam0, int iParam1, long long llParam) {
  if (iID != checkRequestId_ || state_ != kChecking) return;
  setState(kChecked, iID);
  // Cleared before the signals go out: a receiver may start the next check directly, and clearing
  // afterwards would erase the id of that new request.
  checkRequestId_ = 0;
  if (iParam0 < 0) {
    // This result just says that the server refused; the code worth showing is the one in llParam.
    const int code = iParam0 == kCheckFailedCloudResult ? static_cast<int>(llParam) : iParam0;
    emit signalCheckNewestVersionFinished(code, context_->GetStashedMessage(iParam1));
    return;
  }
  emit signalCheckNewestVersionFinished(iParam0, QString());
  if (!newerVersionExists()) return;
  if (host_.helpButton != nullptr) host_.helpButton->setStyleSheet(QString::fromLatin1(kBadgeStyle));
  const UpdateVersionInfo info = context_->GetNewestAppVersionInfo();
  // A forced update is offered every time. A check made before any page was begun offers a version
  // once a day. Later checks were started by the user, so they offer it only while the dialog is
  // still open; closing it means the user has moved on. The help button's badge is set in all
  // three cases.
  bool offer;
  if (info.forced()) {
    offer = true;
  } else if (automaticCheck_) {
    offer = !offeredToday(info.versionCode);
  } else {
    offer = dialog_ != nullptr && !dialog_->isHidden();
  }
  if (offer) showVersionUpdatePage();
}

void SelfUpdateController::openFromHelpMenu() {
  switch (state_) {
    case kChecked:
      if (newerVersionExists()) {
        showVersionUpdatePage();
        return;
      }
      // Nothing newer was found, so the check page is shown and a new check can be made there.
      break;
    case kDownloading:
      // Opens at 0; the next progress message brings the real value.
      showDownloadProgressPage(0);
      return;
    case kDownloadEnded:
      showVersionUpdatePage();
      return;
    default:
      break;
  }
  showVersionCheckPage();
}

// ---- download

void SelfUpdateController::slotStartNewestAppVersionDownload() {
  const UpdateVersionInfo info = context_->GetNewestAppVersionInfo();
  // The installer is fetched only over HTTPS under a safe name; the download
  // task refuses anything else too, this keeps such a URL from ever being posted.
  // It goes into a folder of its own: whatever name the reply gives
  // ("deployment.ini", "dev.db"), no file the program keeps can be replaced.
  int rc = -1;
  // A refused address and an unusable folder both leave this empty, so rc stays -1 and both end on
  // the error page.
  const QString folder = isInstallerUrl(info.appUrl) ? makeInstallerFolder(context_->GetDataFolder()) : QString();
  if (!folder.isEmpty()) {
    // The same folder serves as final and temporary place, so both are on one file system.
    rc = context_->DownloadNewestAppVersion(&downloadRequestId_, info.appUrl, folder, folder, info.digest);
  }
  if (rc < 0) {
    showDownloadResultPage(rc, text(IPCStringConstant::IPCAPP_VERSION_DOWNLOAD_ERROR));
    return;
  }
  // State and bus connection must be in place before the page opens: for a forced update the page
  // runs a modal loop, and progress messages arriving in it would be dropped in any other state.
  setState(kDownloading, downloadRequestId_);
  if (!downloadConnected_ && host_.connectBus) {
    host_.connectBus(this, SLOT(slotNewestVersionDownload(int, int, int, long long)));
    downloadConnected_ = true;
  }
  showDownloadProgressPage(0);
}

// Three kinds of message arrive here: progress with its value in iParam1, success, and failure
// with the error code in iParam1 and the stashed text's id in llParam. The version check's answer
// keeps that id in iParam1 instead.
void SelfUpdateController::slotNewestVersionDownload(int iID, int iParam0, int iParam1, long long llParam) {
  if (iID != downloadRequestId_ || state_ != kDownloading) return;
  if (iParam0 == kUpdateMsgProgress) {
    // The tray entry is updated even while it is not in the menu, so it shows the current value as
    // soon as the user minimises the page.
    downloadProgressAction_->setText(
        text(IPCStringConstant::IPCAPP_VERSION_DOWNLOADING_FMT).arg(QString::number(iParam1), 0, QLatin1Char(' ')));
    emit signalNewestVersionDownload(iParam1);
    return;
  }
  // Set before any page is shown, since a modal page keeps this function running while the help
  // menu already reads the state.
  setState(kDownloadEnded, iID);
  const UpdateVersionInfo info = context_->GetNewestAppVersionInfo();
  if (iParam0 == kUpdateMsgFinished) {
    const QString name = context_->GetDownloadedAppFileName();
    if (!isSafeInstallerName(name)) {
      // Never recorded: a name that could leave the data folder is no installer.
      hvwlog_print(kLogModule, HVLOG_LIFECYCLE, "downloaded installer name refused\n");
      showDownloadResultPage(kUpdateDownloadError, text(IPCStringConstant::IPCAPP_VERSION_DOWNLOAD_ERROR));
      return;
    }
    DownloadedInstallerRecord record;
    record.versionCode = info.versionCode;
    record.fileName = name;
    record.digest = info.digest;
    // Must come before the install below, which finds the file through this stored record and not
    // through a parameter.
    context_->SetAppVersionDownloadInfo(record);
    if (info.forced()) {
      slotExcuteNewestAppVersionInstall();
    } else {
      showDownloadResultPage(0, text(IPCStringConstant::IPCAPP_VERSION_DOWNLOAD_FINISH));
    }
    return;
  }
  // The user asked for the cancellation, so no result page is shown. The state stays at download
  // ended, from where the help menu leads to the update page again.
  if (iParam1 == kUpdateCancelled) return;
  showDownloadResultPage(iParam1, context_->GetStashedMessage(llParam));
}

// Just asks the task to stop; state_ changes when the task's own message arrives.
void SelfUpdateController::slotCancelNewestAppVersionDownload() { context_->CancelExecutorTask(downloadRequestId_); }

// Puts the progress entry in front of the tray menu's anchor and widens the menu for its longer
// text. The next page that is begun takes the entry out and restores the width.
void SelfUpdateController::slotVersionDownloadMinimunClicked() {
  if (host_.trayMenu == nullptr) return;
  setTrayMenuWidth(193);
  host_.trayMenu->insertAction(host_.trayAnchor, downloadProgressAction_);
  host_.trayMenu->insertSeparator(host_.trayAnchor);
}

// ---- install

void SelfUpdateController::slotExcuteNewestAppVersionInstall() {
  // Closed first so the page that led here does not remain behind the warning or the installer.
  if (dialog_ != nullptr) dialog_->close();
  const UpdateVersionInfo info = context_->GetNewestAppVersionInfo();
  const DownloadedInstallerRecord stored = context_->GetAppVersionDownloadInfo();
  // Empty when the record belongs to another version, its name is refused or the file is gone;
  // each of these ends in the warning below.
  QString path = findDownloadedInstaller(context_->GetDataFolder(), stored, info.versionCode);
  // The digest the download was checked against is checked again: the file
  // may have changed in the folder since.
  if (!path.isEmpty() && !stored.digest.isEmpty() &&
      file_digest_matches(path.toUtf8().constData(), stored.digest.toUtf8().constData()) != 1) {
    // Any result but 1 counts as a mismatch, so a file that cannot be read is not started either.
    hvwlog_print(kLogModule, HVLOG_LIFECYCLE, "stored installer no longer matches its digest\n");
    path.clear();
  }
  // The program quits only once the installer runs: a start that fails keeps
  // it and shows the warning below.
  if (!path.isEmpty() && starter_(path)) {
    quitProgram();
    return;
  }
  HvWarningDialog box(host_.window, kIconHidden, true);
  box.setButtonTexts(text(IPCStringConstant::IPCAPP_VERSION_ACTION_REDOWNLOAD),
                     text(IPCStringConstant::IPCAPP_VERSION_ACTION_CANCLE));
  box.setTexts(text(IPCStringConstant::IPCAPP_VERSION_TITLE_TIPS),
               text(IPCStringConstant::IPCAPP_VERSION_INSTALL_WARNING), QString());
  if (host_.setWebWindowMode) host_.setWebWindowMode(true);
  const int code = runner_(&box);
  // Code 1 frees the web window and opens the help menu, from which the user can get back to the
  // update page and download again.
  if (code == 1) {
    if (host_.setWebWindowMode) host_.setWebWindowMode(false);
    if (host_.showHelpMenu) host_.showHelpMenu();
    return;
  }
  // A forced update leaves no way to go on with the present version, so every other answer ends
  // the program.
  if (info.forced()) {
    quitProgram();
    return;
  }
  if (host_.setWebWindowMode) host_.setWebWindowMode(false);
}

// ---- pages

void SelfUpdateController::setTrayMenuWidth(int px) {
  if (host_.trayMenu == nullptr) return;
  QString style = host_.trayMenu->styleSheet();
  // Replaces each pixel width written in this form, so "width:  160px;" becomes "width: 193px;"; a
  // style sheet without one stays as it is. Names that end in "width", such as min-width, match as
  // well.
  style.replace(QRegularExpression(QStringLiteral("width: *\\d+px;")), QStringLiteral("width: %1px;").arg(px));
  host_.trayMenu->setStyleSheet(style);
}

// The host's own way of quitting comes first; closing the window and quitting the application is
// the fallback. Quitting only asks the event loop to end, so callers have to return right after
// this call.
void SelfUpdateController::quitProgram() {
  if (host_.quitProgram) {
    host_.quitProgram();
    return;
  }
  if (host_.window != nullptr) host_.window->close();
  QCoreApplication::quit();
}

// Prepares a new dialog for a page, or returns false when no new page is to be shown; callers then
// return without touching dialog_. Any call, even a refused one, ends the automatic phase, after
// which checks count as started by the user.
bool SelfUpdateController::beginPage(PageKind kind) {
  automaticCheck_ = false;
  if (dialog_ != nullptr && !dialog_->isHidden() && dialog_->contentWidget() != nullptr) {
    // Indexed by PageKind, so the order must match that enum. The names are compared with the
    // meta-object's class name, which needs Q_OBJECT in each page class; a renamed page would no
    // longer be recognised as open.
    static const char* const kClasses[] = {"SettingVersionCheckWidget", "SettingVersionUpdateWidget",
                                           "SettingNewestVersionDownloadWidget",
                                           "SettingNewestVersionDownloadFinishedWidget"};
    if (qstrcmp(dialog_->contentWidget()->metaObject()->className(), kClasses[kind]) == 0) {
      // A progress or result page that is already open is brought to the front, where it may have
      // been covered; the other two kinds are left where they are.
      if (kind == kProgressPage || kind == kResultPage) {
        dialog_->raise();
        dialog_->activateWindow();
      }
      return false;
    }
  }
  // The host can hold back the update page. It is asked before anything is closed, so a refusal
  // leaves the present dialog as it was.
  if (kind == kUpdatePage && host_.updatePageAllowed && !host_.updatePageAllowed()) return false;
  if (host_.trayMenu != nullptr) {
    host_.trayMenu->removeAction(downloadProgressAction_);
    setTrayMenuWidth(160);
  }
  createUpdateDialog();
  return true;
}

void SelfUpdateController::createUpdateDialog() {
  // The old dialog may still be running a modal loop further up the stack:
  // it is only closed here and goes with the host window.
  if (dialog_ != nullptr) dialog_->close();
  dialog_ = new HvTitleStyleDialog(host_.window);
  dialog_->setReturnButtonVisible(false);
  dialog_->setButtonsVisible(false, false);
  char platform[32] = {};
  getPlatformText(platform);
  // With the platform text "x64" the title ends in " (x64)". Passing both parts to one arg call
  // inserts them together, so a percent sign in the name is not taken for a placeholder.
  dialog_->setTitle(
      QStringLiteral("%1%2").arg(text(IPCStringConstant::IPCAPP_NAME_CN),
                                 QStringLiteral(" (") + QString::fromUtf8(platform) + QStringLiteral(")")));
}

// Switches the web window's mode on for the loop. The caller switches it off again on each path
// that keeps the program running; paths that quit leave it.
int SelfUpdateController::runModal() {
  if (host_.setWebWindowMode) host_.setWebWindowMode(true);
  // A slot inside the loop may begin another page and replace dialog_, so after this returns
  // callers must rely on the code and not on dialog_.
  return runner_(dialog_);
}

// Notes that the newest known version was put before the user now; offeredToday reads this to hold
// back a second automatic offer on the same day, also after a restart.
void SelfUpdateController::storeReminder() {
  context_->SetAppVersionRemind(context_->GetNewestAppVersionInfo().versionCode, QDateTime::currentDateTime());
}

void SelfUpdateController::showVersionCheckPage() {
  if (!beginPage(kCheckPage)) return;
  storeReminder();
  dialog_->setCloseButtonVisible(true);
  // The page and the controller form a loop: the page's signal starts a check, and the result
  // signal returns to the page. If that check finds a newer version while the page is open, the
  // update page replaces it from within this page's modal loop.
  auto* page = new SettingVersionCheckWidget(context_);
  connect(this, &SelfUpdateController::signalCheckNewestVersionFinished, page,
          &SettingVersionCheckWidget::slotCheckNewestVersionFinished);
  connect(page, &SettingVersionCheckWidget::singleCheckNewestVersion, this,
          &SelfUpdateController::slotCheckNewestAppVersion);
  dialog_->setContentWidget(page);
  runModal();
  if (host_.setWebWindowMode) host_.setWebWindowMode(false);
}

void SelfUpdateController::showVersionUpdatePage() {
  if (!beginPage(kUpdatePage)) return;
  const bool forced = context_->GetNewestAppVersionInfo().forced();
  // A forced update has no close button, so the title bar offers no way around it.
  dialog_->setCloseButtonVisible(!forced);
  storeReminder();
  auto* page = new SettingVersionUpdateWidget(context_);
  connect(page, &SettingVersionUpdateWidget::signalInstallNewestVersion, this,
          &SelfUpdateController::slotExcuteNewestAppVersionInstall);
  connect(page, &SettingVersionUpdateWidget::signalUpgradeNewestVersion, this,
          &SelfUpdateController::slotStartNewestAppVersionDownload);
  dialog_->setContentWidget(page);
  const int code = runModal();
  // Runs before the decision to quit, so the host gets this call on both paths.
  if (host_.afterUpdatePage) host_.afterUpdatePage();
  // Leaving a forced update with code 0 or 2 ends the program; with other codes it goes on.
  if (forced && (code == 0 || code == 2)) {
    quitProgram();
    return;
  }
  if (host_.setWebWindowMode) host_.setWebWindowMode(false);
}

void SelfUpdateController::showDownloadProgressPage(int progress) {
  if (!beginPage(kProgressPage)) return;
  const bool forced = context_->GetNewestAppVersionInfo().forced();
  auto* page = new SettingNewestVersionDownloadWidget(forced);
  // Set before the page is shown, so it never appears without a value.
  page->setProgress(progress);
  connect(page, &SettingNewestVersionDownloadWidget::signalDialogMinimumClicked, this,
          &SelfUpdateController::slotVersionDownloadMinimunClicked);
  connect(page, &SettingNewestVersionDownloadWidget::signalNewestVersionDownloadCancelClicked, this,
          &SelfUpdateController::slotCancelNewestAppVersionDownload);
  connect(this, &SelfUpdateController::signalNewestVersionDownload, page,
          &SettingNewestVersionDownloadWidget::slotSettingNewestVersionDownload);
  dialog_->setContentWidget(page);
  // An optional download must not block the work: the dialog is not modal, show returns at once
  // and the web window's mode is not changed here.
  if (!forced) {
    // The title bar's button minimises an optional download into the tray.
    dialog_->setCloseButtonVisible(true);
    dialog_->setCloseButtonStyle(QString::fromLatin1(kMinimiseStyle), QSize(24, 24));
    dialog_->setModal(false);
    dialog_->show();
    return;
  }
  dialog_->setCloseButtonVisible(false);
  // For a forced update the modal loop holds the user on this page while bus messages still move
  // the progress; code 2 ends the program.
  const int code = runModal();
  if (code == 2) {
    quitProgram();
    return;
  }
  if (host_.setWebWindowMode) host_.setWebWindowMode(false);
}

// Shows the outcome, where code 0 is success and other values are the error code with its text.
// The page can ask for the installation or for another download, and both run inside this page's
// loop.
void SelfUpdateController::showDownloadResultPage(int code, const QString& resultText) {
  if (!beginPage(kResultPage)) return;
  auto* page = new SettingNewestVersionDownloadFinishedWidget();
  page->setDownloadResult(code, resultText);
  connect(page, &SettingNewestVersionDownloadFinishedWidget::signalDownloadNewestVersion, this,
          &SelfUpdateController::slotStartNewestAppVersionDownload);
  connect(page, &SettingNewestVersionDownloadFinishedWidget::signalNewestVersionInstall, this,
          &SelfUpdateController::slotExcuteNewestAppVersionInstall);
  dialog_->setContentWidget(page);
  const int closing = runModal();
  // Leaving with code 2 ends the program if the update is forced; an optional one can be installed
  // later from the stored record.
  if (closing == 2 && context_->GetNewestAppVersionInfo().forced()) {
    quitProgram();
    return;
  }
  if (host_.setWebWindowMode) host_.setWebWindowMode(false);
}
