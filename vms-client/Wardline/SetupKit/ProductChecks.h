// The checks both setup programs make before they change anything: one running
// instance, the registered product and its version, the running main program,
// and stopping the main program and the browser shell (only copies that run
// from the registered install folder). Thread-safe.
#pragma once
#include <QString>

namespace setup {

extern const char kInstallMutexName[];    // "Halvern-Omnel-KEEPWARD-INSTALL-V1"
extern const char kUninstallMutexName[];  // "Halvern-Omnel-KEEPWARD-UNINSTALL-V1"

// True when this is the only instance: the lock file of that name is held for
// the life of the process. A lock that cannot be created counts as held by us.
bool CheckSingleInstance(const QString& name);
// The lock file CheckSingleInstance uses for a name.
QString InstanceLockPath(const QString& name);
// Gives up the instance lock (before the uninstaller starts its second stage).
void ReleaseSingleInstance();

bool IsOldProductInstalled();
bool IsProductRegistered();
// "DisplayVersion" of the old product's key when it exists, else of the
// current one; empty when missing.
QString GetRegisteredVersion();
// InstallLocation of the old product's key when it exists, else the current one.
bool ReadRegisteredInstallFolder(QString* out);
// True when own is not older than registered. Both must be four decimal
// numbers joined by points, compared as unsigned 32-bit numbers from the first;
// a text of any other form (missing parts, letters, signs, out of range) makes
// the answer false, so a damaged registration never lets an installer pass.
bool IsVersionNotOlder(const QString& registered, const QString& own);
bool IsSetupVersionNotOlder(const QString& own);
// The main program's file name for the installed product (old or current).
QString MainProgramFileName();
// False when the main program runs from the registered installation folder;
// true when no folder is registered (a copy elsewhere is not ours to close).
bool IsMainProgramStopped();
void CloseMainProgram();
void CloseBrowserShell();

}  // namespace setup
