// The self-update controller and its pages on the offscreen platform, against a
// fake context: the offer rules, forced updates, download messages, cancel,
// install (the opening of the installer is caught by a "file" URL handler and
// nothing is ever run) and the refusal of bad downloads.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "shell/update/InstallerLocator.h"
#include "shell/update/SelfUpdateController.h"
#include "shell/update/SettingNewestVersionDownloadFinishedWidget.h"
#include "shell/update/SettingNewestVersionDownloadWidget.h"
#include "shell/update/SettingVersionCheckWidget.h"
#include "shell/update/SettingVersionUpdateWidget.h"
#include "shell_update/fake_update_context.h"
#include "support/dialog_key_walk.h"
#include "support/key_typing.h"
#include "support/log_capture.h"
#include "support/qt_test_main.h"
#include "support/title_dialog_page.h"
#include "widgets/HvWarningDialog.h"

// Drives SelfUpdateController through the slots on which its check and download results arrive,
// with the test sending those results itself. Harness joins the controller to a FakeUpdateContext,
// a window and a tray menu, and replaces two steps: the dialog runner records each page and lets
// react answer it, and the installer starter records the path. A test sets the context, calls
// check or download, then reads the pages, the started installers, the quits and the context.
// Messages carry the id of the current request, so they must follow the post. The key tests run
// real modal dialogs instead, and one test starts a small script as a process.
int main(int argc, char** argv) { return testsupport::RunQtTests(argc, argv); }

namespace {

using update_test::FakeUpdateContext;

// Gives a dialog a comparable name: the class name of its content widget, or an empty string when
// it has none. The warning box is tested for first, so it is reported as "warning" whatever
// content it holds.
QString pageOf(HvTitleStyleDialog* d) {
  if (dynamic_cast<HvWarningDialog*>(d) != nullptr) return QStringLiteral("warning");
  return d->contentWidget() != nullptr ? QString::fromLatin1(d->contentWidget()->metaObject()->className()) : QString();
}

// The controller is declared last and so is destroyed first, while the context, window and menu it
// was given still exist. The button, menu and action are children of the window, which deletes
// them. The callbacks capture this, so a Harness must stay where it was built and not be copied or
// moved.
struct Harness {
  FakeUpdateContext ctx;
  QTemporaryDir dir;
  QWidget window;
  QPushButton* help = new QPushButton(&window);
  QMenu* tray = new QMenu(&window);
  QAction* anchor = new QAction(&window);
  int quits = 0;
  int helpMenus = 0;
  bool frontEndShown = true;
  std::vector<QString> pages;
  // Plays the user for a page and returns the dialog's result code. While it is empty, the runner
  // answers 0.
  std::function<int(HvTitleStyleDialog*)> react;
  std::vector<QString> started;  // installers the controller started
  // When false, the starter still records the path but reports that the installer did not start.
  bool startWorks = true;
  std::unique_ptr<SelfUpdateController> c;

  Harness() {
    ctx.dataFolder = dir.path();
    // Version 12 against the fake's own version 10: unless a test changes it, a check finds a
    // newer, optional version.
    ctx.info.versionCode = 12;
    ctx.info.versionName = QStringLiteral("1.2.0");
    ctx.info.appUrl = QStringLiteral("https://updates.example.invalid/app/Setup-1.2.0.run");
    ctx.info.upgradeLevel = kUpgradeLevelOptional;
    tray->addAction(anchor);
    // A known starting width, so that the download test can see the controller replace it.
    tray->setStyleSheet(QStringLiteral("QMenu{ width: 160px;}"));
    SelfUpdateController::Host host;
    host.window = &window;
    host.helpButton = help;
    host.trayMenu = tray;
    host.trayAnchor = anchor;
    // The flag is read when the controller asks, not when the host is built, so a test may change
    // it between two calls.
    host.updatePageAllowed = [this] { return frontEndShown; };
    host.quitProgram = [this] { ++quits; };
    host.showHelpMenu = [this] { ++helpMenus; };
    c.reset(new SelfUpdateController(&ctx, host));
    // Takes the place of running the dialog modally. The page is recorded before react runs, so a
    // page opened from inside react is listed after the one that led to it.
    c->setDialogRunner([this](HvTitleStyleDialog* d) {
      pages.push_back(pageOf(d));
      return react ? react(d) : 0;
    });
    c->setInstallerStarter([this](const QString& path) {
      started.push_back(path);
      return startWorks;
    });
  }

  // Posts a check and answers it at once. The id is read after the post because the post is what
  // sets it; the answer would otherwise belong to no running request.
  void check(int result, int stash = 0, long long cloud = 0) {
    c->slotCheckNewestAppVersion();
    c->slotCheckNewestVersion(c->checkRequestId(), result, stash, cloud);
  }
  // Sends one message of the running download. It needs a download already posted, since it uses
  // that request's id.
  void download(int code, int value, long long stashId = 0) {
    c->slotNewestVersionDownload(c->downloadRequestId(), code, value, stashId);
  }
  // Into the installer folder, where the download puts it.
  QString writeInstaller(const QString& name, const QByteArray& body = "installer") {
    // A second call finds the folder already there; mkdir then just returns false, which does no
    // harm.
    QDir(dir.path()).mkdir("updates");
    QFile f(QDir(dir.path()).filePath("updates/" + name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The file closes when f goes out of scope on return, so the body is on disk before a caller
    // lets the controller look for it.
    f.write(body);
    return f.fileName();
  }
  bool badged() const { return help->styleSheet().contains(QLatin1String("upgradeNeeded")); }
};

TEST(SelfUpdateCheck, OffersOnlyANewerVersionAndBadgesTheHelpButton) {
  struct Case {
    const char* name;
    int32_t own;
    int result;
    long long cloud;
    bool offered;
    int finishedCode;
  } cases[] = {
      {"newer", 10, 0, 0, true, 0},
      {"same code", 12, 0, 0, false, 0},
      {"own is newer", 14, 0, 0, false, 0},
      {"cloud says up to date", 10, kCheckFailedCloudResult, kUpToDateCloudCode, false, kUpToDateCloudCode},
  };
  // The last row has an older own version, 10 against 12, and still gets no offer: the cloud's
  // answer that the program is up to date outweighs the version numbers, and its code is what the
  // finished signal carries.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Harness h;
    h.ctx.own = k.own;
    std::vector<int> finished;
    QObject::connect(h.c.get(), &SelfUpdateController::signalCheckNewestVersionFinished,
                     [&](int code, const QString&) { finished.push_back(code); });
    h.check(k.result, 0, k.cloud);
    EXPECT_EQ(h.c->state(), SelfUpdateController::kChecked);
    // The id goes back to 0 once the answer is in, which marks that no check is outstanding.
    EXPECT_EQ(h.c->checkRequestId(), 0);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], k.finishedCode);
    EXPECT_EQ(h.badged(), k.offered);
    EXPECT_EQ(h.pages, k.offered ? std::vector<QString>{"SettingVersionUpdateWidget"} : std::vector<QString>{});
  }
}

TEST(SelfUpdateCheck, EachChangeOfStateIsLoggedByName) {
  Harness h;
  std::string text;
  {
    // The capture lives only for this block, so the text is copied out before it ends.
    testsupport::LogCapture log(HVLOG_MODULE_ENGINE, HVLOG_DETAIL);
    h.check(0, 0, 0);
    text = log.Text();
  }
  EXPECT_EQ(h.c->state(), SelfUpdateController::kChecked);
  const size_t checking = text.find("state idle (0) -> checking (1)");
  ASSERT_NE(std::string::npos, checking) << text;
  // The search starts where the first line was found, so the two changes must be logged in this
  // order.
  EXPECT_NE(std::string::npos, text.find("state checking (1) -> checked (2)", checking)) << text;
}

TEST(SelfUpdateCheck, VersionPageShowsUpToDateOrTheFailureText) {
  Harness h;
  SettingVersionCheckWidget page(&h.ctx);
  // The page stands alone here, without a controller: the test calls the slot that starts a check
  // and the slot that receives its end.
  page.slotCheckNewestVersion();
  EXPECT_FALSE(page.spinnerLabel()->isHidden());
  page.slotCheckNewestVersionFinished(kUpToDateCloudCode, QStringLiteral("This utility is up-to-date."));
  EXPECT_FALSE(page.upToDateLabel()->isHidden());
  EXPECT_TRUE(page.failedLabel()->isHidden());
  // A new check has to clear the result of the one before, and it hides the button while it runs.
  page.slotCheckNewestVersion();
  EXPECT_TRUE(page.upToDateLabel()->isHidden());
  EXPECT_TRUE(page.checkButton()->isHidden());
  page.slotCheckNewestVersionFinished(-2, QStringLiteral("Network error, please try again later."));
  EXPECT_TRUE(page.upToDateLabel()->isHidden());
  EXPECT_FALSE(page.failedLabel()->isHidden());
  // The failure says what to do: check the network, or, where the deployment
  // names no update server (every check refused), ask for one.
  EXPECT_EQ(page.failedLabel()->text(),
            "Network error, please try again later.\nCheck the network connection, then check again.");
  // With no update server the text handed to the finished slot is not shown; the page puts its own
  // two lines in its place.
  h.ctx.updateServer = false;
  page.slotCheckNewestVersion();
  page.slotCheckNewestVersionFinished(-1, QStringLiteral("Failed to check update information."));
  // Nothing was asked of the network then: the page names what is missing.
  EXPECT_EQ(page.failedLabel()->text(),
            "No update server is set.\nAsk your administrator to set the update server in deployment.ini.");
}

TEST(SelfUpdateCheck, ARunningCheckIsNotPostedTwiceAndAFailedPostKeepsTheState) {
  Harness h;
  h.c->slotCheckNewestAppVersion();
  // The second call comes while the first check is still running and must not reach the context
  // again.
  h.c->slotCheckNewestAppVersion();
  EXPECT_EQ(h.ctx.checks, 1);
  EXPECT_EQ(h.c->state(), SelfUpdateController::kChecking);
  // A message of another request changes nothing.
  h.c->slotCheckNewestVersion(h.c->checkRequestId() + 7, 0, 0, 0);
  EXPECT_EQ(h.c->state(), SelfUpdateController::kChecking);

  Harness f;
  f.ctx.checkRc = -3;
  std::vector<QString> texts;
  QObject::connect(f.c.get(), &SelfUpdateController::signalCheckNewestVersionFinished,
                   [&](int, const QString& t) { texts.push_back(t); });
  f.c->slotCheckNewestAppVersion();
  // The refused post got no request id, so no answer can follow. The controller therefore falls
  // back to idle and reports the error through the finished signal itself, which keeps a waiting
  // page from spinning on.
  EXPECT_EQ(f.c->state(), SelfUpdateController::kIdle);
  EXPECT_EQ(texts, std::vector<QString>{"IPCAPP_VERSION_CHECK_ERROR"});
}

TEST(SelfUpdateCheck, AnOptionalUpdateOfferedTodayIsNotOfferedAgain) {
  const QDateTime now = QDateTime::currentDateTime();
  struct Case {
    const char* name;
    int32_t remindCode;
    QDateTime when;
    int level;
    bool offered;
  } cases[] = {
      {"same code today", 12, now, kUpgradeLevelOptional, false},
      {"never reminded", 0, QDateTime(), kUpgradeLevelOptional, true},
      {"other code today", 11, now, kUpgradeLevelOptional, true},
      {"same code yesterday", 12, now.addDays(-1), kUpgradeLevelOptional, true},
      {"same day of the year, last year", 12, now.addYears(-1), kUpgradeLevelOptional, true},
      {"forced, same code today", 12, now, kUpgradeLevelForced, true},
  };
  // An offer is held back only when three things meet: the same version code, the same calendar
  // day and an optional level. Each later row breaks at least one of them. The row for last year
  // shows that the year counts too, not just the day within it.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Harness h;
    h.ctx.remindCode = k.remindCode;
    h.ctx.remindWhen = k.when;
    h.ctx.info.upgradeLevel = k.level;
    h.react = [](HvTitleStyleDialog*) { return 1; };
    h.check(0);
    EXPECT_EQ(!h.pages.empty(), k.offered);
    // The badge does not depend on the offer: it is there even in the row where no page opens.
    EXPECT_TRUE(h.badged());
    if (k.offered) {
      EXPECT_EQ(h.ctx.remindCode, 12);  // the offer is remembered
    }
  }
}

TEST(SelfUpdateCheck, NoOfferWhileTheFrontEndIsNotShownButTheHelpMenuOffersLater) {
  Harness h;
  h.frontEndShown = false;
  // The check runs to its end and sets the badge; only the page is held back while
  // updatePageAllowed returns false.
  h.check(0);
  EXPECT_TRUE(h.badged());
  EXPECT_TRUE(h.pages.empty());
  h.frontEndShown = true;
  // The check's result is still held, so the help menu goes straight to the update page without
  // showing the version check page.
  h.c->openFromHelpMenu();
  EXPECT_EQ(h.pages, std::vector<QString>{"SettingVersionUpdateWidget"});
}

TEST(SelfUpdateForced, UpdatePageHasNoCloseButtonAndEscapeQuits) {
  Harness h;
  h.ctx.info.upgradeLevel = kUpgradeLevelForced;
  bool closeVisible = true;
  QString right;
  // The dialog exists only while the runner is in this call, so what the test wants to know is
  // copied out here. isVisibleTo answers for the button as if the dialog were shown, which is why
  // it can be asked before show().
  h.react = [&](HvTitleStyleDialog* d) {
    closeVisible = d->closeButton()->isVisibleTo(d);
    right = static_cast<SettingVersionUpdateWidget*>(d->contentWidget())->rightButton()->text();
    // The replaced runner shows nothing by itself, and the key needs a visible window to go to.
    // The result is then read after Escape has closed it.
    d->show();
    testsupport::KeyAfterTabs(d, 0, Qt::Key_Escape);
    return d->result();
  };
  h.check(0);
  EXPECT_EQ(h.pages, std::vector<QString>{"SettingVersionUpdateWidget"});
  EXPECT_FALSE(closeVisible);
  EXPECT_EQ(right, "IPCAPP_VERSION_ACTION_EXIT");
  EXPECT_EQ(h.quits, 1);

  // The same page of an optional update keeps its close button and Escape only closes it.
  Harness o;
  // Takes over closeVisible from the forced case above, so the value left there, false, must be
  // overwritten for the check below to pass.
  o.react = [&](HvTitleStyleDialog* d) {
    closeVisible = d->closeButton()->isVisibleTo(d);
    d->show();
    testsupport::KeyAfterTabs(d, 0, Qt::Key_Escape);
    return d->result();
  };
  o.check(0);
  EXPECT_TRUE(closeVisible);
  EXPECT_EQ(o.quits, 0);
}

// Upgrade on the update page starts the download; the runner clicks it.
void startDownload(Harness& h) {
  // Only the update page is clicked. The runner may call this again for another page, where the
  // cast gives null and the page is simply answered with 1.
  h.react = [](HvTitleStyleDialog* d) {
    if (auto* page = qobject_cast<SettingVersionUpdateWidget*>(d->contentWidget())) page->leftButton()->click();
    return 1;
  };
  h.check(0);
  // Later pages are answered with 0 until the test sets a reaction of its own, so nothing is
  // clicked by accident.
  h.react = nullptr;
}

TEST(SelfUpdateDownload, ProgressMovesBarAndTrayTextAndAnOptionalUpdateInstallsOnClick) {
  Harness h;
  const QByteArray body = "installer body";
  h.ctx.downloadedName = QStringLiteral("Setup-1.2.0.run");
  startDownload(h);
  ASSERT_EQ(h.c->state(), SelfUpdateController::kDownloading);
  EXPECT_EQ(h.ctx.downloadUrl, h.ctx.info.appUrl);
  // The dialog now holds the progress page. An optional update shows it without the runner, so it
  // is reached through updateDialog() and not through react.
  auto* page = qobject_cast<SettingNewestVersionDownloadWidget*>(h.c->updateDialog()->contentWidget());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(h.c->updateDialog()->isVisible());  // optional: non-modal
  EXPECT_EQ(page->progressBar()->value(), 0);

  // Minimising puts the progress entry into the tray menu before the anchor.
  testsupport::KeyAfterTabs(h.c->updateDialog(), 0, Qt::Key_Escape);
  EXPECT_FALSE(h.c->updateDialog()->isVisible());
  // The size is checked before the first action is read. The harness added the anchor to the menu
  // beforehand, and the progress entry has to come ahead of it.
  ASSERT_GE(h.tray->actions().size(), 3);
  EXPECT_EQ(h.tray->actions()[0], h.c->downloadProgressAction());
  EXPECT_TRUE(h.tray->styleSheet().contains("width: 193px;"));

  // The dialog is hidden at this point; the bar must follow the messages all the same, so that it
  // is right when the page is opened again.
  h.download(kUpdateMsgProgress, 42);
  EXPECT_EQ(page->progressBar()->value(), 42);
  EXPECT_EQ(h.c->downloadProgressAction()->text(), "IPCAPP_VERSION_DOWNLOADING_FMT");  // untranslated key
  // The file has to be in place before the finished message, because the click on the result page
  // looks for it. The harness sets no digest, so any body will do.
  h.writeInstaller(h.ctx.downloadedName, body);

  bool installed = false;
  h.react = [&](HvTitleStyleDialog* d) {
    auto* result = qobject_cast<SettingNewestVersionDownloadFinishedWidget*>(d->contentWidget());
    // Any other page is answered with 0 and leaves installed false, which the check after the
    // message would then report.
    if (result == nullptr) return 0;
    EXPECT_EQ(result->resultCode(), 0);
    EXPECT_TRUE(result->leftButton()->isHidden());
    EXPECT_TRUE(h.started.empty());  // nothing opens before the click
    result->rightButton()->click();
    installed = true;
    return 0;
  };
  // The result page runs inside this call, and so does the click on it. When the call returns, the
  // installer has been recorded as started and the quit requested.
  h.download(kUpdateMsgFinished, 0, 9);
  EXPECT_TRUE(installed);
  EXPECT_EQ(h.c->state(), SelfUpdateController::kDownloadEnded);
  EXPECT_EQ(h.ctx.record.fileName, h.ctx.downloadedName);
  EXPECT_EQ(h.ctx.record.versionCode, 12);
  ASSERT_EQ(h.started.size(), 1u);
  EXPECT_EQ(h.started[0], QDir(h.dir.path()).filePath("updates/" + h.ctx.downloadedName));
  EXPECT_EQ(h.quits, 1);
  // The tray entry leaves with the next page.
  EXPECT_FALSE(h.tray->actions().contains(h.c->downloadProgressAction()));
}

TEST(SelfUpdateDownload, AForcedUpdateInstallsAtOnce) {
  Harness h;
  h.ctx.info.upgradeLevel = kUpgradeLevelForced;
  h.ctx.downloadedName = QStringLiteral("Setup-1.2.0.run");
  h.react = [](HvTitleStyleDialog* d) {
    if (auto* page = qobject_cast<SettingVersionUpdateWidget*>(d->contentWidget())) page->leftButton()->click();
    return 1;
  };
  h.check(0);
  h.react = nullptr;
  ASSERT_EQ(h.c->state(), SelfUpdateController::kDownloading);
  // The progress page of a forced update goes through the runner and is therefore listed, unlike
  // the progress page of an optional one, which is shown without it.
  EXPECT_EQ(h.pages, (std::vector<QString>{"SettingVersionUpdateWidget", "SettingNewestVersionDownloadWidget"}));
  h.writeInstaller(h.ctx.downloadedName);
  h.download(kUpdateMsgFinished, 0);
  EXPECT_EQ(h.pages.size(), 2u);  // no result page
  // The finished message alone leads to the start: no page is opened in between and nothing is
  // clicked.
  EXPECT_EQ(h.started.size(), 1u);
  EXPECT_GE(h.quits, 1);
}

TEST(SelfUpdateDownload, CancelEndsInStateSixWithoutAPage) {
  Harness h;
  startDownload(h);
  auto* page = qobject_cast<SettingNewestVersionDownloadWidget*>(h.c->updateDialog()->contentWidget());
  ASSERT_NE(page, nullptr);
  // Kept from before the cancel, to be compared with the id the context is asked to cancel.
  const int32_t id = h.c->downloadRequestId();
  // The box's own Cancel leaves the download running ...
  QTimer::singleShot(0, page->confirmBox(), [page] { page->confirmBox()->done(0); });
  // The click opens the box modally and returns only when the box has closed. The answer must
  // therefore be queued before it: the timer fires inside the box's own event loop. Queued
  // afterwards, it would never be reached.
  page->cancelButton()->click();
  EXPECT_EQ(h.ctx.cancelled, 0);
  // ... its Quit cancels it.
  QTimer::singleShot(0, page->confirmBox(), [page] { page->confirmBox()->done(1); });
  page->cancelButton()->click();
  EXPECT_EQ(h.ctx.cancelled, id);
  const size_t pagesBefore = h.pages.size();
  // Asking for the cancel does not end the download by itself. It ends with the task's own failure
  // message, whose value kUpdateCancelled makes the controller leave out the result page.
  h.download(kUpdateMsgFailed, kUpdateCancelled, 0);
  EXPECT_EQ(h.c->state(), SelfUpdateController::kDownloadEnded);
  EXPECT_EQ(h.pages.size(), pagesBefore);
  // The help menu then offers the update page with "Upgrade Now".
  QString left;
  h.react = [&](HvTitleStyleDialog* d) {
    left = static_cast<SettingVersionUpdateWidget*>(d->contentWidget())->leftButton()->text();
    return 2;
  };
  h.c->openFromHelpMenu();
  EXPECT_EQ(left, "IPCAPP_VERSION_ACTION_UPDATE_NOW");
}

TEST(SelfUpdateInstall, AMissingInstallerShowsTheWarningAndRetryShowsTheHelpMenu) {
  struct Case {
    const char* name;
    int level;
    int boxCode;
    int helpMenus;
    int quits;
  } cases[] = {
      {"optional, retry", kUpgradeLevelOptional, 1, 1, 0},
      {"optional, cancel", kUpgradeLevelOptional, 0, 0, 0},
      {"forced, cancel", kUpgradeLevelForced, 0, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Harness h;
    h.ctx.info.upgradeLevel = k.level;
    h.ctx.record = {12, QStringLiteral("Setup-1.2.0.run"), QString()};  // stored, but the file is gone
    h.react = [&](HvTitleStyleDialog*) { return k.boxCode; };
    // The record carries version 12, the same as the version on offer, so the absent file is what
    // stops the installation. Answer 1 leads back to the help menu; answer 0 leaves an optional
    // update alone but quits the program for a forced one.
    h.c->slotExcuteNewestAppVersionInstall();
    EXPECT_EQ(h.pages, std::vector<QString>{"warning"});
    EXPECT_EQ(h.helpMenus, k.helpMenus);
    EXPECT_EQ(h.quits, k.quits);
    EXPECT_TRUE(h.started.empty());
  }
}

TEST(SelfUpdateInstall, AnInstallerThatDoesNotStartKeepsTheProgramAndWarns) {
  for (const int level : {kUpgradeLevelOptional, kUpgradeLevelForced}) {
    SCOPED_TRACE(level);
    Harness h;
    h.ctx.info.upgradeLevel = level;
    const QString path = h.writeInstaller("Setup-1.2.0.run");
    h.ctx.record = {12, QStringLiteral("Setup-1.2.0.run"), QString()};
    h.startWorks = false;
    h.react = [](HvTitleStyleDialog*) { return 1; };  // "Download again"
    h.c->slotExcuteNewestAppVersionInstall();
    // The start was tried once with the right path, so the warning comes from the failed start and
    // not from a file that was not found.
    EXPECT_EQ(h.started, std::vector<QString>{path});
    EXPECT_EQ(h.pages, std::vector<QString>{"warning"});
    // No quit even for a forced update: quitting goes with a started installer or a declined box,
    // and here the box was answered with 1.
    EXPECT_EQ(h.quits, 0);
    EXPECT_EQ(h.helpMenus, 1);
  }
}

// The real start: the stored file is made executable and runs as its own
// process; a file that is no program is refused and the program stays.
TEST(SelfUpdateInstall, TheInstallerRunsAsItsOwnProcess) {
  QTemporaryDir dir;
  const QString marker = QDir(dir.path()).filePath("ran");
  const QString script = QDir(dir.path()).filePath("Setup-1.2.0.run");
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes its working folder to a temporary name and then renames it. The marker
    // therefore appears with its text complete, and the wait below cannot catch a half-written
    // file.
    f.write("#!/bin/sh\necho \"$PWD\" > " + QFile::encodeName(marker) + ".tmp && mv " + QFile::encodeName(marker) +
            ".tmp " + QFile::encodeName(marker) + "\n");
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);  // as the download stores it
  }
  ASSERT_TRUE(startInstallerProcess(script));
  EXPECT_TRUE(QFileInfo(script).permissions() & QFile::ExeOwner);
  // Only the owner gains the right to run the file; the group and others get none, and others may
  // not write to it.
  EXPECT_FALSE(QFileInfo(script).permissions() & (QFile::ExeGroup | QFile::ExeOther | QFile::WriteOther));
  // The script runs beside the test, so its effect has to be waited for, up to ten seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 10000));
  QFile out(marker);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // The installer is started in its own folder. The canonical path is compared because the
  // temporary folder may itself be reached through a link.
  EXPECT_EQ(out.readAll().trimmed(), QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath()));

  const QString notAProgram = QDir(dir.path()).filePath("Setup-1.2.1.run");
  {
    QFile f(notAProgram);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("installer body");
  }
  // The file exists but has neither a program header nor a script line, so the system cannot
  // execute it. The function must report that as false, since the controller quits the program
  // after a start it takes for good.
  EXPECT_FALSE(startInstallerProcess(notAProgram));
  EXPECT_FALSE(startInstallerProcess(QDir(dir.path()).filePath("missing.run")));
  EXPECT_FALSE(startInstallerProcess(QString()));
}

TEST(SelfUpdateRefusal, BadDownloadsOpenNothing) {
  // Digest mismatch: the task's reason text is shown.
  {
    Harness h;
    // Stashed under 5, the id that the failure message below carries. With any other id the fake
    // would answer "Failed" and the hint would not match.
    h.ctx.stash[5] = QStringLiteral("Upgrade file MD5 check failed. Failed to download.");
    h.ctx.info.digest = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    startDownload(h);
    EXPECT_EQ(h.ctx.downloadDigest, h.ctx.info.digest);  // the download checks it
    QString shown;
    h.react = [&](HvTitleStyleDialog* d) {
      shown = static_cast<SettingNewestVersionDownloadFinishedWidget*>(d->contentWidget())->hintLabel()->text();
      return 2;
    };
    h.download(kUpdateMsgFailed, kUpdateDigestMismatch, 5);
    EXPECT_EQ(shown, "Upgrade file MD5 check failed. Failed to download.");
    // A failed download must leave no record behind, or a later installation could pick up its
    // file.
    EXPECT_EQ(h.ctx.recordWrites, 0);
    EXPECT_TRUE(h.started.empty());
  }
  // A URL other than https, or whose installer name is not safe as it stands, is never posted; nor
  // is one the download refuses, which takes "https://" only as written.
  for (const char* url :
       {"http://updates.example.invalid/Setup.run", "ftp://x/Setup.run", "Setup.run", "",
        "https://updates.example.invalid/app/..", "https://updates.example.invalid/app/a%2Fb.run",
        "https://updates.example.invalid/app/%2e%2e", "https://updates.example.invalid/app/",
        "HTTPS://updates.example.invalid/app/Setup-1.2.0.run", "htTps://updates.example.invalid/app/Setup-1.2.0.run"}) {
    SCOPED_TRACE(url);
    Harness h;
    h.ctx.info.appUrl = QString::fromLatin1(url);
    int code = 0;
    // This runs twice, one call inside the other: the click on the update page makes the
    // controller refuse the URL and open the result page, which comes back here and stores its
    // code. The code is thus set before the outer call returns.
    h.react = [&](HvTitleStyleDialog* d) {
      if (auto* r = qobject_cast<SettingNewestVersionDownloadFinishedWidget*>(d->contentWidget()))
        code = r->resultCode();
      if (auto* page = qobject_cast<SettingVersionUpdateWidget*>(d->contentWidget())) page->leftButton()->click();
      return 1;
    };
    h.check(0);
    EXPECT_EQ(h.ctx.downloads, 0);
    // A refusal made by the controller itself shows as a negative code, and code starts at 0, so
    // this also fails when no result page came up.
    EXPECT_LT(code, 0);
    EXPECT_NE(h.c->state(), SelfUpdateController::kDownloading);
  }
  // A finished download whose name could leave the data folder is not recorded.
  for (const char* name : {"..", ".", "a/b.run", "a%2Fb.run", "", "..\\x.run", "setup run"}) {
    SCOPED_TRACE(name);
    Harness h;
    h.ctx.downloadedName = QString::fromLatin1(name);
    // The URL is the good one, so the download is posted. It is only the name reported at its end
    // that is bad.
    startDownload(h);
    int code = 0;
    h.react = [&](HvTitleStyleDialog* d) {
      if (auto* r = qobject_cast<SettingNewestVersionDownloadFinishedWidget*>(d->contentWidget()))
        code = r->resultCode();
      return 2;
    };
    h.download(kUpdateMsgFinished, 0);
    // The message itself reports success, yet the page must show an error: the name is checked
    // after the download, whatever the task says.
    EXPECT_EQ(code, kUpdateDownloadError);
    EXPECT_EQ(h.ctx.recordWrites, 0);
    EXPECT_TRUE(h.started.empty());
  }
}

TEST(SelfUpdateRefusal, InstallChecksTheStoredNameAndDigestAgain) {
  // The good case first, so the refusals below are known to be able to open.
  Harness good;
  const QString path = good.writeInstaller("Setup-1.2.0.run", "abc");
  // The digest is written in upper case and still has to match the file, so the comparison must
  // not depend on the case of the letters.
  good.ctx.record = {12, QStringLiteral("Setup-1.2.0.run"),
                     QStringLiteral("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD")};
  good.c->slotExcuteNewestAppVersionInstall();
  ASSERT_EQ(good.started.size(), 1u);
  EXPECT_EQ(good.started[0], path);

  struct Case {
    const char* name;
    DownloadedInstallerRecord record;
  } cases[] = {
      {"digest differs", {12, "Setup-1.2.0.run", "900150983cd24fb0d6963f7d28e17f72"}},
      {"other version", {11, "Setup-1.2.0.run", ""}},
      {"parent name", {12, "../Setup-1.2.0.run", ""}},
      {"dot dot", {12, "..", ""}},
      {"empty name", {12, "", ""}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Harness h;
    // The body differs by one letter from the good one. Each row finds this file in the updates
    // folder. The first row is refused for its digest; the others carry an empty digest, so their
    // version or name alone must stop them.
    h.writeInstaller("Setup-1.2.0.run", "abd");
    h.ctx.record = k.record;
    h.react = [](HvTitleStyleDialog*) { return 0; };
    h.c->slotExcuteNewestAppVersionInstall();
    EXPECT_TRUE(h.started.empty());
    EXPECT_EQ(h.pages, std::vector<QString>{"warning"});
  }
}

TEST(SelfUpdateRefusal, DownloadGoesToAFolderOfItsOwn) {
  // A version reply may name any file: none of them may land beside the files
  // the program keeps in its data folder.
  for (const char* name : {"deployment.ini", "dev.db", "appconfig.db", "config.db", "dev.db-wal", "Setup-1.2.0.run"}) {
    SCOPED_TRACE(name);
    Harness h;
    // The last part of the URL is the name that the installer would get, here mostly names of
    // files such as a data folder may hold.
    h.ctx.info.appUrl = QStringLiteral("https://any-host.example.invalid/") + QString::fromLatin1(name);
    startDownload(h);
    ASSERT_EQ(h.ctx.downloads, 1);
    const QString updates = QDir(h.dir.path()).filePath("updates");
    EXPECT_EQ(h.ctx.downloadFolder, updates);
    // Compared as canonical paths, so that another spelling of the data folder could not pass for
    // a separate one.
    EXPECT_NE(QDir(h.ctx.downloadFolder).canonicalPath(), QDir(h.dir.path()).canonicalPath());
    const QFileInfo folder(updates);
    EXPECT_TRUE(folder.isDir() && !folder.isSymLink());
    // The folder is open to its owner alone: none of the six rights for the group and others may
    // be set.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    // The installer is looked for there only: a file of that name in the data folder is none.
    QFile beside(QDir(h.dir.path()).filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();
    // Version 12 is both recorded and wanted, and the name is an acceptable one, so the place of
    // the file is the only reason to find nothing. Once the same name is written to the updates
    // folder, the second search finds it.
    EXPECT_TRUE(findDownloadedInstaller(h.dir.path(), {12, QString::fromLatin1(name), ""}, 12).isEmpty());
    h.writeInstaller(QString::fromLatin1(name));
    EXPECT_EQ(findDownloadedInstaller(h.dir.path(), {12, QString::fromLatin1(name), ""}, 12),
              QFileInfo(QDir(updates).filePath(QString::fromLatin1(name))).absoluteFilePath());
  }
  // A link planted in the folder's place is no download folder: nothing is posted.
  Harness h;
  QTemporaryDir elsewhere;
  // The link is put there before the download is asked for and leads to a real folder, so a check
  // that merely asks whether a folder exists would accept it.
  ASSERT_TRUE(QFile::link(elsewhere.path(), QDir(h.dir.path()).filePath("updates")));
  int code = 0;
  h.react = [&](HvTitleStyleDialog* d) {
    if (auto* r = qobject_cast<SettingNewestVersionDownloadFinishedWidget*>(d->contentWidget())) code = r->resultCode();
    if (auto* page = qobject_cast<SettingVersionUpdateWidget*>(d->contentWidget())) page->leftButton()->click();
    return 1;
  };
  h.check(0);
  // The refusal comes before the post: the context sees no download, and the result page shows a
  // negative code instead.
  EXPECT_EQ(h.ctx.downloads, 0);
  EXPECT_LT(code, 0);
}

TEST(SelfUpdateRefusal, InstallerNamesAndLinks) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {{"Setup-1.2.0.run", true}, {"a_b.deb", true}, {".", false}, {"..", false},   {"a/b", false},
               {"a%2Fb", false},          {"a b", false},    {"", false},  {"x\\y", false}, {"na\xc3\xafve", false}};
  // A safe name is a single plain ASCII file name. Separators of either kind, spaces, percent
  // signs, the dot names, an empty name and the non-ASCII letter in the last row are all refused.
  for (const Case& k : cases) EXPECT_EQ(isSafeInstallerName(QString::fromUtf8(k.name)), k.safe) << k.name;

  QTemporaryDir dir;
  QTemporaryDir outside;
  QFile target(QDir(outside.path()).filePath("real.run"));
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  target.close();
  QDir(dir.path()).mkdir("updates");
  // The target is an ordinary file, and version 3 matches on both sides, so the search finds
  // nothing only because the entry is a link.
  ASSERT_TRUE(QFile::link(target.fileName(), QDir(dir.path()).filePath("updates/link.run")));
  EXPECT_TRUE(findDownloadedInstaller(dir.path(), {3, "link.run", ""}, 3).isEmpty());
  QDir(dir.path()).mkdir("updates/folder.run");
  EXPECT_TRUE(findDownloadedInstaller(dir.path(), {3, "folder.run", ""}, 3).isEmpty());
}

TEST(SelfUpdatePages, ResultPageButtonsFollowTheCode) {
  SettingNewestVersionDownloadFinishedWidget ok;
  // Code 0 leaves a single button, Install. With another code, such as the 192 below, the left
  // button appears as Retry and the right one becomes Cancel.
  ok.setDownloadResult(0, "done");
  EXPECT_TRUE(ok.leftButton()->isHidden());
  EXPECT_EQ(ok.rightButton()->text(), "IPCAPP_VERSION_ACTION_INSTALL");
  SettingNewestVersionDownloadFinishedWidget failed;
  failed.setDownloadResult(192, "Network error. Failed to download.");
  EXPECT_FALSE(failed.leftButton()->isHidden());
  EXPECT_EQ(failed.leftButton()->text(), "IPCAPP_VERSION_ACTION_RETRY");
  EXPECT_EQ(failed.rightButton()->text(), "IPCAPP_VERSION_ACTION_CANCLE");
  int retries = 0;
  QObject::connect(&failed, &SettingNewestVersionDownloadFinishedWidget::signalDownloadNewestVersion,
                   [&] { ++retries; });
  failed.leftButton()->click();
  EXPECT_EQ(retries, 1);
}

// The download's cancel question ("Quit the download?"): Return quits the
// download with the focus where the question opens it and after Tab; Escape
// leaves the download running.
TEST(SelfUpdateKeys, ReturnOnTheCancelQuestionQuitsTheDownload) {
  const struct {
    int tabs;
    Qt::Key key;
    bool quits;
  } cases[] = {
      {0, Qt::Key_Return, true}, {1, Qt::Key_Return, true}, {2, Qt::Key_Return, true}, {1, Qt::Key_Escape, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tabs << " tabs, key " << c.key);
    Harness h;
    startDownload(h);
    auto* page = qobject_cast<SettingNewestVersionDownloadWidget*>(h.c->updateDialog()->contentWidget());
    ASSERT_NE(page, nullptr);
    const int32_t id = h.c->downloadRequestId();
    QString reached;
    // Queued before the click, since the click does not return until the question is closed; the
    // keys are sent from within its event loop.
    QTimer::singleShot(0, page->confirmBox(),
                       [&] { reached = testsupport::KeyAfterTabs(page->confirmBox(), c.tabs, c.key); });
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(page->confirmBox()->isVisible());
    // Both outcomes are checked by the id: the running request's when the download was quit, 0
    // when it goes on. The text of the widget reached is shown on failure.
    EXPECT_EQ(h.ctx.cancelled, c.quits ? id : 0) << reached.toStdString();
  }
}

// Every window of the self-update, opened as the controller opens it (the
// help menu's entry, a check's answer, Upgrade, the download's messages,
// Cancel, Install), three times, with the modal ones run modally: where the
// focus is at opening and what Return, Escape and Space typed there do. A
// question a key brings up over the window is answered with Escape.
TEST(SelfUpdateKeys, EachWindowOpensWithTheSameFocusAndAnswersItsKeys) {
  // Runs the dialog for real, so that focus, default button and Escape behave as they do for a
  // user.
  const auto modal = [](HvTitleStyleDialog* d) { return d->exec(); };
  const auto pageIs = [](const char* page) {
    return [page](QWidget* w) { return testsupport::TitleDialogWith(w, page) != nullptr; };
  };
  const auto isQuestion = [](QWidget* w) { return dynamic_cast<HvWarningDialog*>(w) != nullptr; };
  // A newer version checked for and offered once (the offer answered with
  // Later); the keys' windows are then opened one after another.
  const auto offered = [&](Harness& h, int pageAnswer = 2) {
    // The check's own offer gets a fixed answer without being shown; only then do pages run
    // modally. The row for the forced update passes 1 instead of 2, and it later expects a count
    // of 0 quits.
    h.react = [pageAnswer](HvTitleStyleDialog*) { return pageAnswer; };
    h.check(0);
    h.react = modal;
  };
  const auto downloadPage = [](Harness& h) {
    HvTitleStyleDialog* d = h.c->updateDialog();
    // A progress page that was minimised to the tray counts as not open, so the caller gets null
    // and has to bring it back first.
    return d != nullptr && d->isVisible() ? qobject_cast<SettingNewestVersionDownloadWidget*>(d->contentWidget())
                                          : nullptr;
  };
  // A download the user cancelled: the controller then shows nothing.
  const auto cancelDownload = [](Harness& h) {
    // Does nothing unless a download is running, so it can follow every key, including Escape,
    // which started none.
    if (h.c->state() != SelfUpdateController::kDownloading) return;
    h.download(kUpdateMsgFailed, kUpdateCancelled);
    if (h.c->updateDialog() != nullptr) h.c->updateDialog()->close();
  };
  const auto newDownload = [](Harness& h) {
    h.c->slotStartNewestAppVersionDownload();
    // Closing only minimises the page of an optional update; the download stays in progress and
    // can still receive its messages.
    h.c->updateDialog()->close();  // the (optional) progress page, out of the way
  };
  // The download page: a new download's, or the running one's from the help menu.
  const auto openDownloadPage = [](Harness& h) {
    return [&h] {
      // The choice is made at each opening, not when the row is built, because the key before may
      // have left a download running.
      if (h.c->state() != SelfUpdateController::kDownloading) {
        h.c->slotStartNewestAppVersionDownload();
      } else {
        h.c->openFromHelpMenu();
      }
    };
  };
  const auto installersStarted = [](Harness& h) {
    // The text is built each time it is asked for, so it shows the number after the key and not
    // the one when the row was set up.
    return [&h] { return QString("%1 installers started").arg(h.started.size()); };
  };
  const auto count = [](const char* what, const int& n) {
    // Keeps a reference to the number passed in, so it must be given an int member of the Harness.
    // A temporary would be gone by the time the text is built.
    return [what, &n] { return QString("%1 %2").arg(n).arg(what); };
  };
  const char* const kTitle = "IPCAPP_VERSION_TIP";  // the quit question's (untranslated) title

  struct Row {
    const char* name;
    std::function<testsupport::KeyWalk(Harness&)> walk;
    std::vector<Qt::Key> keys;
    // One line for each key, in the same order: the widget with the focus at opening, then whether
    // the window stayed or went and with what code, then a question's title or the page's state
    // where the row asks for them, and last the count or state afterwards. Counts run on from key
    // to key, since a row uses one Harness throughout.
    std::vector<std::string> lines;
  };
  const Qt::Key kReturn = Qt::Key_Return, kEscape = Qt::Key_Escape, kSpace = Qt::Key_Space;
  const Row rows[] = {
      {"the version page while its check runs",
       [&](Harness& h) {
         // No answer is sent, so the check keeps running over all three openings: the count stays
         // at 1. With the button hidden, the focus is on the dialog itself, and Return and Space
         // have nothing to press.
         h.react = modal;
         return testsupport::KeyWalk{[&h] { h.c->openFromHelpMenu(); },
                                     pageIs("SettingVersionCheckWidget"),
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     count("checks", h.ctx.checks),
                                     nullptr};
       },
       {kReturn, kEscape, kSpace},
       {"HvTitleStyleDialog HvTitleStyleDialog | stays | 1 checks",
        "HvTitleStyleDialog HvTitleStyleDialog | goes, code 2 | 1 checks",
        "HvTitleStyleDialog HvTitleStyleDialog | stays | 1 checks"}},
      {"the version page once its check failed",
       [&](Harness& h) {
         // Opening posts check 1, which is then failed, and Return posts check 2. The second
         // opening finds that one still running and posts nothing; it fails, and Escape leaves the
         // count at 2. The third opening posts check 3 and Space posts check 4.
         h.ctx.info.versionCode = h.ctx.own;  // nothing newer
         h.react = modal;
         return testsupport::KeyWalk{[&h] { h.c->openFromHelpMenu(); },
                                     pageIs("SettingVersionCheckWidget"),
                                     [&h](QWidget*) { h.c->slotCheckNewestVersion(h.c->checkRequestId(), -2, 0, 0); },
                                     nullptr,
                                     [](QWidget* w) {
                                       auto* page = static_cast<SettingVersionCheckWidget*>(
                                           static_cast<HvTitleStyleDialog*>(w)->contentWidget());
                                       return page->checkButton()->isHidden() ? QString("checking") : QString("idle");
                                     },
                                     count("checks", h.ctx.checks),
                                     nullptr};
       },
       {kReturn, kEscape, kSpace},
       {"QPushButton btnCheckVersionUpdate | stays | checking | 2 checks",
        "QPushButton btnCheckVersionUpdate | goes, code 2 | idle | 2 checks",
        "QPushButton btnCheckVersionUpdate | stays | checking | 4 checks"}},
      {"the update page",
       [&](Harness& h) {
         // The step after each key cancels the download that the key may have started. Without it
         // the next opening from the help menu would show the progress page instead of the update
         // page.
         offered(h);
         return testsupport::KeyWalk{
             [&h] { h.c->openFromHelpMenu(); },   pageIs("SettingVersionUpdateWidget"),       nullptr, nullptr, nullptr,
             count("downloads", h.ctx.downloads), [&h, cancelDownload] { cancelDownload(h); }};
       },
       {kReturn, kEscape, kSpace},
       {"QPushButton btnVersionUpdateLeft | goes, code 0 | 1 downloads",
        "QPushButton btnVersionUpdateLeft | goes, code 2 | 1 downloads",
        "QPushButton btnVersionUpdateLeft | goes, code 0 | 2 downloads"}},
      {"the update page with the installer already downloaded",
       [&](Harness& h) {
         // With a matching record and file in place, the same left button installs instead of
         // downloading, so no download has to be cleared away between the keys.
         h.ctx.record = {12, QStringLiteral("Setup-1.2.0.run"), QString()};
         h.writeInstaller(h.ctx.record.fileName);
         offered(h);
         return testsupport::KeyWalk{[&h] { h.c->openFromHelpMenu(); },
                                     pageIs("SettingVersionUpdateWidget"),
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     installersStarted(h),
                                     nullptr};
       },
       {kReturn, kEscape, kSpace},
       {"QPushButton btnVersionUpdateLeft | goes, code 0 | 1 installers started",
        "QPushButton btnVersionUpdateLeft | goes, code 2 | 1 installers started",
        "QPushButton btnVersionUpdateLeft | goes, code 0 | 2 installers started"}},
      {"the download page of an optional update (not modal)",
       [&](Harness& h) {
         // Return and Space press Cancel, which asks first; the question is answered with Escape,
         // so the download goes on. Escape on the page itself minimises it to the tray. The third
         // opening comes from the help menu and takes the tray entry away again.
         offered(h);
         return testsupport::KeyWalk{openDownloadPage(h),
                                     pageIs("SettingNewestVersionDownloadWidget"),
                                     nullptr,
                                     isQuestion,
                                     nullptr,
                                     [&h] {
                                       return QString(h.tray->actions().contains(h.c->downloadProgressAction())
                                                          ? "in the tray"
                                                          : "not in the tray") +
                                              (h.ctx.cancelled != 0 ? ", cancelled" : ", going on");
                                     },
                                     nullptr};
       },
       {kReturn, kEscape, kSpace},
       {std::string("QPushButton btnNewestVersionDownloadCancel | stays | asks ") + kTitle +
            " | not in the tray, going on",
        "QPushButton btnNewestVersionDownloadCancel | goes, code 2 | in the tray, going on",
        std::string("QPushButton btnNewestVersionDownloadCancel | stays | asks ") + kTitle +
            " | not in the tray, going on"}},
      {"the download page of a forced update",
       [&](Harness& h) {
         // The page of a forced update cannot be minimised: Escape asks the same question as the
         // Cancel button, and the page stays.
         h.ctx.info.upgradeLevel = kUpgradeLevelForced;
         offered(h, 1);
         return testsupport::KeyWalk{openDownloadPage(h),
                                     pageIs("SettingNewestVersionDownloadWidget"),
                                     nullptr,
                                     isQuestion,
                                     nullptr,
                                     [&h] { return QString("%1 quits").arg(h.quits); },
                                     nullptr};
       },
       {kReturn, kEscape, kSpace},
       {std::string("QPushButton btnNewestVersionDownloadCancel | stays | asks ") + kTitle + " | 0 quits",
        std::string("QPushButton btnNewestVersionDownloadCancel | stays | asks ") + kTitle + " | 0 quits",
        std::string("QPushButton btnNewestVersionDownloadCancel | stays | asks ") + kTitle + " | 0 quits"}},
      // Built once per download page and shown again: Escape first leaves the
      // page open for the next opening of the same question.
      {"the question to quit the download",
       [&](Harness& h) {
         offered(h);
         return testsupport::KeyWalk{
             [&h, downloadPage] {
               // The first opening starts the download. A confirmed cancel only notes the id in
               // the fake, and no failure message follows, so the state remains kDownloading.
               // Later openings therefore reuse the same page and bring it back through the help
               // menu if it was hidden.
               if (h.c->state() != SelfUpdateController::kDownloading) h.c->slotStartNewestAppVersionDownload();
               if (downloadPage(h) == nullptr) h.c->openFromHelpMenu();
               QTest::mouseClick(downloadPage(h)->cancelButton(), Qt::LeftButton);
             },
             isQuestion,
             nullptr,
             nullptr,
             nullptr,
             [&h] { return QString(h.ctx.cancelled != 0 ? "download cancelled" : "download going on"); },
             [&h] { h.ctx.cancelled = 0; }};
       },
       {kEscape, kSpace, kReturn},
       {"QPushButton btnOK | goes, code 2 | download going on", "QPushButton btnOK | goes, code 1 | download cancelled",
        "QPushButton btnOK | goes, code 1 | download cancelled"}},
      {"the result page of a download",
       [&](Harness& h) {
         // Each opening goes through a download of its own, since the finished message ended the
         // one before. Return and Space install, so the count rises from 1 to 2; Escape between
         // them starts nothing.
         h.ctx.downloadedName = QStringLiteral("Setup-1.2.0.run");
         h.writeInstaller(h.ctx.downloadedName);
         offered(h);
         return testsupport::KeyWalk{[&h, newDownload] {
                                       newDownload(h);
                                       h.download(kUpdateMsgFinished, 0, 9);
                                     },
                                     pageIs("SettingNewestVersionDownloadFinishedWidget"),
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     installersStarted(h),
                                     nullptr};
       },
       {kReturn, kEscape, kSpace},
       {"QPushButton btnDownloadResultRightButton | goes, code 0 | 1 installers started",
        "QPushButton btnDownloadResultRightButton | goes, code 2 | 1 installers started",
        "QPushButton btnDownloadResultRightButton | goes, code 0 | 2 installers started"}},
      {"the result page of a failed download",
       [&](Harness& h) {
         // The count takes in the download that each opening needs. The first opening makes 1 and
         // Return, pressing Retry, makes 2. The second opening makes 3 and Escape adds none. The
         // third makes 4 and Space 5. The retried downloads are cancelled after the key, so that a
         // new one can start.
         offered(h);
         return testsupport::KeyWalk{[&h, newDownload] {
                                       newDownload(h);
                                       h.download(kUpdateMsgFailed, kUpdateNetworkError);
                                     },
                                     pageIs("SettingNewestVersionDownloadFinishedWidget"),
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     count("downloads", h.ctx.downloads),
                                     [&h, cancelDownload] { cancelDownload(h); }};
       },
       {kReturn, kEscape, kSpace},
       {"QPushButton btnDownloadResultLeftButton | goes, code 0 | 2 downloads",
        "QPushButton btnDownloadResultLeftButton | goes, code 2 | 3 downloads",
        "QPushButton btnDownloadResultLeftButton | goes, code 0 | 5 downloads"}},
      {"the box that the installer is missing",
       [&](Harness& h) {
         // Neither a record nor a file exists, so the install request brings up the warning box.
         // Return and Space give code 1 and lead to the help menu; Escape gives code 2 and does
         // not, which leaves the count at 1.
         offered(h);
         return testsupport::KeyWalk{[&h] { h.c->slotExcuteNewestAppVersionInstall(); },
                                     isQuestion,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     count("help menus", h.helpMenus),
                                     nullptr};
       },
       {kReturn, kEscape, kSpace},
       {"QPushButton btnOK | goes, code 1 | 1 help menus", "QPushButton btnOK | goes, code 2 | 1 help menus",
        "QPushButton btnOK | goes, code 1 | 2 help menus"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Harness h;
    // The steps of the walk hold references to h, so h is made first and outlives them. A fresh
    // Harness for each row keeps the counts of one row out of the next.
    const testsupport::KeyWalk walk = row.walk(h);
    std::vector<std::string> lines;
    for (const QString& line : testsupport::WalkKeys(walk, row.keys)) lines.push_back(line.toStdString());
    EXPECT_EQ(lines, row.lines);
  }
}

// Tab to a page's button and Return presses it, as Space does: Later on the
// update page, Cancel and Retry on the result page of a failed download.
TEST(SelfUpdateKeys, ReturnPressesThePageButtonTabbedTo) {
  enum Page { kUpdate, kFailed };
  const struct {
    Page page;
    const char* button;
    int code;
    int downloads;  // after the one the failed result page follows
  } cases[] = {
      {kUpdate, "btnVersionUpdateRight", 2, 0},
      {kUpdate, "btnVersionUpdateLeft", 0, 1},
      {kFailed, "btnDownloadResultRightButton", 2, 1},
      {kFailed, "btnDownloadResultLeftButton", 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Harness h;
    int code = -1;
    QString reached;
    const auto pressTabbed = [&](HvTitleStyleDialog* d) {
      // Queued before exec() and run inside its event loop, because exec() returns only once the
      // dialog has closed.
      QTimer::singleShot(0, d, [&, d] {
        // The assertions return from the function they stand in. Within this inner function a
        // failed one skips only the key, and the check below still closes the dialog, so exec()
        // can return.
        [&] {
          auto* button = d->findChild<QPushButton*>(QString::fromLatin1(c.button));
          ASSERT_NE(button, nullptr);
          ASSERT_TRUE(testsupport::TabTo(d, button));
          reached = testsupport::KeyAfterTabs(d, 0, Qt::Key_Return);
        }();
        if (d->isVisible()) d->done(-1);  // a key that went astray leaves no modal run behind
      });
      code = d->exec();
      return code;
    };
    if (c.page == kUpdate) {
      // Set before the check, because the update page opens while the check's answer is being
      // handled.
      h.react = pressTabbed;
      h.check(0);  // a newer version: the update page
    } else {
      startDownload(h);
      h.c->updateDialog()->close();  // the progress page, out of the way
      // Set only after startDownload, which installs a reaction of its own and clears it again at
      // the end.
      h.react = pressTabbed;
      h.download(kUpdateMsgFailed, kUpdateNetworkError);
    }
    EXPECT_EQ(reached, QString("QPushButton ") + c.button);
    EXPECT_EQ(code, c.code);
    // For the failed page the number includes the download that startDownload posted: Cancel
    // leaves it at 1 and Retry makes it 2. On the update page Later leaves 0 and the upgrade
    // button makes 1.
    EXPECT_EQ(h.ctx.downloads, c.downloads);
  }
}

}  // namespace
