#include "Uninstall/CUninstallApp.h"

#include <QFile>

#include "SetupKit/CMsgDlg.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/PlainMessage.h"
#include "SetupKit/ProcessControl.h"
#include "SetupKit/ProductChecks.h"
#include "SetupKit/SetupLanguage.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupUtils.h"
#include "Uninstall/CUninstallEnquireDlg.h"
#include "Uninstall/CUninstallProgressDlg.h"
#include "Uninstall/UninstallSteps.h"
#include "Uninstall/UninstallTexts.h"
#include "platform/process_scan.h"
#include "platform/result.h"

namespace setup {

int CUninstallApp::Run(const QStringList& args, const Launcher& launch) {
  int32_t windows_code = 0;
  ClassifyWindowsVersion(&windows_code);
  if (!IsUserAdministrator() && windows_code >= 4) {
    // Raising the rights from inside has no safe form here: the program must
    // be started with them.
    ShowPlainMessage(QStringLiteral("Run the uninstallation as Administrator."));
    return 0;
  }
  InstallContext& c = GetInstallContext();
  const bool old_product = IsOldProductInstalled();
  QString folder;
  if (!ReadInstallLocation(QString::fromUtf8(old_product ? kOldProductName : kProductName), &folder)) return 0;
  c.InstallDir = folder;
  c.CurrentLanguage = ChooseStartLanguage(old_product);
  if (!CheckSingleInstance(QString::fromUtf8(kUninstallMutexName))) {
    ShowPlainMessage(QStringLiteral("Uninstallation is running."));
    return 0;
  }

  if (args.isEmpty()) {
    char exe[4096];
    if (plat::process_self_exe(exe, sizeof exe) != HV_PLAT_OK) return 0;
    RunStageOne(QFile::decodeName(exe), launch);
    return 0;
  }

  // The copy that runs this stage leaves nothing in the temporary folder,
  // whichever way the stage ends.
  struct TempCopyRemoval {
    ~TempCopyRemoval() {
      char exe[4096];
      if (plat::process_self_exe(exe, sizeof exe) == HV_PLAT_OK) RemoveTempCopy(QFile::decodeName(exe));
    }
  } removal;
  InitInstallContext();
  if (!IsProductRegistered()) {
    RunMessage(136, 1);
    return 0;
  }
  if (!IsMainProgramStopped()) {
    const int answer =
        RunMessageText(140, QString::fromUtf8(RunningProgramQuestionFor(GetInstallContext().CurrentLanguage)), 0);
    if (answer == kIdCancel) return 0;
    if (answer == kIdOk) CloseMainProgram();
  }
  CloseBrowserShell();
  QString current;
  if (!ReadInstallLocation(QString::fromUtf8(kProductName), &current)) return 0;
  // Only a plain number naming a program inside the installation is acted on.
  EndBackendFromPidFile(current);

  CUninstallEnquireDlg enquire;
  if (enquire.exec() != kIdOk) return 0;
  CUninstallProgressDlg progress;
  progress.exec();
  return 0;
}

}  // namespace setup
