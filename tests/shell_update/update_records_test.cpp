// The self-update's records on a real context: the reminder of an offer and the
// downloaded installer are kept in the data folder's appconfig.db, so a program
// started again over the same folder does not offer the same update twice on one
// day and still finds its installer.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <vector>

#include "shell/startup/SdkShellContext.h"
#pragma push_macro("slots")
#undef slots
#include "stores/app_config.h"
#pragma pop_macro("slots")
#include "shell/update/InstallerLocator.h"
#include "shell/update/SdkUpdateContext.h"
#include "shell/update/SelfUpdateController.h"
#include "util/bounded_copy.h"

namespace {

const char kSha256OfAbc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// One start of the program over the data folder: the started context with the
// newest version a check found, its update context and a controller whose
// dialogs are only recorded.
struct ProgramRun {
  std::unique_ptr<SdkShellContext> shell{new SdkShellContext()};
  std::unique_ptr<UpdateContext> update;
  QWidget window;
  QPushButton* help = new QPushButton(&window);
  std::vector<QString> pages;
  std::unique_ptr<SelfUpdateController> controller;

  ProgramRun(const QString& folder, int32_t newest_code) {
    EXPECT_EQ(shell->SetDataPath(folder.toUtf8().constData()), 0);
    EXPECT_EQ(shell->StartApp(nullptr, 1, 0), 0);
    AppVersionInfo_s newest;
    newest.versionCode = newest_code;
    newest.updateLevel = APP_UPGRADE_LEVEL_OPTIONAL;
    str_copy_field(newest.appUrl, "https://updates.example.invalid/app/Setup-1.2.0.run");
    str_copy_field(newest.digest, kSha256OfAbc);
    shell->context().StoreNewestAppVersionInfo(newest);
    update = createSdkUpdateContext(shell.get());
    SelfUpdateController::Host host;
    host.window = &window;
    host.helpButton = help;
    host.updatePageAllowed = [] { return true; };
    host.quitProgram = [] {};
    controller.reset(new SelfUpdateController(update.get(), host));
    controller->setDialogRunner([this](HvTitleStyleDialog* d) {
      pages.push_back(d->contentWidget() != nullptr ? d->contentWidget()->metaObject()->className() : "");
      return 2;
    });
  }
  ~ProgramRun() {
    controller.reset();
    shell->StopApp(nullptr, 1);
  }

  // The automatic check answers with success; true when the update page came.
  bool offered() {
    pages.clear();
    controller->slotCheckNewestAppVersion();
    EXPECT_EQ(controller->state(), SelfUpdateController::kChecking);
    controller->slotCheckNewestVersion(controller->checkRequestId(), 0, 0, 0);
    return pages == std::vector<QString>{"SettingVersionUpdateWidget"};
  }
  int32_t storedInt(const char* key) {
    int32_t value = -1;
    EXPECT_EQ(shell->context().GetAppConfig()->GetInt(key, &value), 0) << key;
    return value;
  }
};

TEST(SelfUpdateRecords, AnOfferAndTheInstallerOutliveARestart) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  {
    ProgramRun first(data.path(), 12);
    EXPECT_TRUE(first.offered());
    EXPECT_EQ(first.storedInt("/appVersionRemind/versionCode"), 12);
    const int32_t stored = first.storedInt("/appVersionRemind/remindDate");
    EXPECT_LE(std::abs(static_cast<qint64>(static_cast<uint32_t>(stored)) - QDateTime::currentSecsSinceEpoch()), 60);

    // A finished download of that version, recorded as the controller does.
    QDir(data.path()).mkdir("updates");
    QFile installer(QDir(data.path()).filePath("updates/Setup-1.2.0.run"));
    ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
    installer.write("abc");
    installer.close();
    first.update->SetAppVersionDownloadInfo({12, QStringLiteral("Setup-1.2.0.run"), QString::fromLatin1(kSha256OfAbc)});
    EXPECT_EQ(first.storedInt("/appVersionDownload/versionCode"), 12);
  }
  {
    // Started again the same day: the same version is not offered again ...
    ProgramRun second(data.path(), 12);
    EXPECT_FALSE(second.offered());
    EXPECT_TRUE(second.help->styleSheet().contains(QLatin1String("upgradeNeeded")));  // but badged
    // ... and the installer is still known, its digest read back whole.
    const DownloadedInstallerRecord record = second.update->GetAppVersionDownloadInfo();
    EXPECT_EQ(record.fileName, "Setup-1.2.0.run");
    EXPECT_EQ(record.digest, kSha256OfAbc);
    EXPECT_EQ(findDownloadedInstaller(second.update->GetDataFolder(), record, 12),
              QDir(data.path()).absoluteFilePath("updates/Setup-1.2.0.run"));
    EXPECT_EQ(second.update->GetNewestAppVersionInfo().digest, kSha256OfAbc);
  }
  {
    // Another version is offered the same day.
    ProgramRun third(data.path(), 14);
    EXPECT_TRUE(third.offered());
    EXPECT_EQ(third.storedInt("/appVersionRemind/versionCode"), 14);
  }
  {
    // The same version reminded yesterday is offered again.
    ProgramRun fourth(data.path(), 14);
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    fourth.update->SetAppVersionRemind(14, yesterday);
    EXPECT_TRUE(fourth.offered());
  }
}

}  // namespace
