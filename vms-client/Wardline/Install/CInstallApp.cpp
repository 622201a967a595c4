/*
 * Drives the installer by running one page sequence again and again until nothing asks for another
 * pass. Run raises RestartFlag before its loop and RunSetupPages clears it on entry, so a further
 * pass happens only when a page raises it again. The passes share the InstallContext, so language,
 * TempDir and InstallDir carry over from one to the next. quit_ ends the loop whatever the flag
 * says, and ExitInstance then deletes the unpack folder.
 */
#include "Install/CInstallApp.h"

#include <QDir>
#include <QFileInfo>

#include "Install/CInstallDlg.h"
#include "Install/CInstallProgressDlg.h"
#include "SetupKit/CMsgDlg.h"
#include "SetupKit/CWaitDlg.h"
#include "SetupKit/FontInstaller.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/PlainMessage.h"
#include "SetupKit/ProcessControl.h"
#include "SetupKit/ProductChecks.h"
#include "SetupKit/SetupLanguage.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupUtils.h"

namespace setup {

namespace {

// The rights this program needs here: writing the system folders under the
// root and our state folder. Checked up front, before anything changes.
bool CanWriteSystem() {
  const QString state = SetupStateDir();
  if (!QDir().mkpath(state)) return false;
  return QFileInfo(state).isWritable();
}

}  // namespace

int CInstallApp::Run() {
  if (!CheckSingleInstance(QString::fromUtf8(kInstallMutexName))) return 0;
  OsVersionInfo os{};
  ProbeOsVersion(&os, false);
  // An os_kind of 7 or more excuses a user who is no administrator, but the write test applies to
  // both. With os_kind 6 and no administrator rights the installer stops before
  // InitInstallContext.
  if ((!IsUserAdministrator() && os.os_kind < 7) || !CanWriteSystem()) {
    ShowPlainMessage(QStringLiteral("Run installation as Administrator."));
    return 0;
  }
  InitInstallContext();
  InstallContext& c = GetInstallContext();
  c.CurrentLanguage = 0;
  c.RestartFlag = 1;
  while (c.RestartFlag != 0 && !quit_) RunSetupPages(c.CurrentLanguage);
  ExitInstance();
  return 0;
}

void CInstallApp::RunSetupPages(unsigned short language) {
  InstallContext& c = GetInstallContext();
  c.RestartFlag = 0;
  // Zero on the first pass, so the language is chosen here; after a language change the user's
  // choice arrives and is kept.
  c.CurrentLanguage = language != 0 ? language : ChooseStartLanguage(IsOldProductInstalled());

  const bool registered = IsProductRegistered();
  if (registered) {
    if (IsSetupVersionNotOlder(GetOwnVersionText())) {
      if (RunMessage(142, 2) != kIdOk) return;
    } else {
      RunMessage(141, 1);
      return;
    }
  }
  if (!IsMainProgramStopped()) {
    if (RunMessage(140, 0) != kIdOk) return;
    CloseMainProgram();
  }
  if (registered) {
    CloseBrowserShell();
    QString folder;
    if (!ReadRegisteredInstallFolder(&folder)) return;
    // The back end's pid file is the user's to write: only a plain number of a
    // program inside the installation is acted on.
    EndBackendFromPidFile(folder);
  }
  if (!HasEnoughSpace(TempPath())) {
    RunMessage(151, 1);
    return;
  }
  // A pass repeated after a language change still has the previous pass's unpack folder, which
  // goes before a new one is made.
  if (!c.TempDir.isEmpty()) RemoveTempFolder();
  if (!CreateTempFolder() || !ReleaseSetupResources()) RunMessage(150, 1);
  c.ProgramFilesDir = FolderPath(Folder::ProgramFiles);

  FontInstaller fonts;
  fonts.SetFontTable(kFontList, kFontCount);
  if (!fonts.AreFontsInstalled()) {
    CWaitDlg wait(fonts);
    wait.exec();
    if (wait.FontsResult() == CWaitDlg::kReleaseFailed) {
      quit_ = true;
      return;
    }
  }

  // An upgrade skips the options page. With InstallDirIsNew false, InstallWorker backs up a folder
  // that holds files instead of treating it as its own to delete.
  if (registered) {
    QString folder;
    if (!ReadRegisteredInstallFolder(&folder)) return;
    c.InstallDir = folder;
    c.InstallDirIsNew = false;
  } else {
    CInstallDlg options;
    if (options.exec() != kIdOk) return;
  }
  OsVersionInfo os{};
  ProbeOsVersion(&os, false);
  {
    CInstallProgressDlg progress(os);
    progress.exec();
  }
  StartInstalledProgram();
}

void CInstallApp::ExitInstance() {
  InstallContext& c = GetInstallContext();
  if (!c.TempDir.isEmpty()) DeleteFolder(c.TempDir);
}

}  // namespace setup
