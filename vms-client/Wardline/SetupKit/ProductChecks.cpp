/*
 * Answers what is installed from the registry's uninstall keys, and finds or ends programs through
 * ProcessControl. The old product goes first throughout: while its key exists, the version, folder
 * and main program name are all taken from it. The one state kept here is the descriptor of the
 * instance lock, held from CheckSingleInstance until ReleaseSingleInstance or the end of the
 * process.
 */
#include "SetupKit/ProductChecks.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include "SetupKit/InstallContext.h"
#include "SetupKit/ProcessControl.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupRegistry.h"
#include "SetupKit/SetupUtils.h"
#include "platform/lock_file.h"
#include "platform/result.h"

#include <atomic>

namespace setup {

const char kInstallMutexName[] = "Halvern-Omnel-KEEPWARD-INSTALL-V1";
const char kUninstallMutexName[] = "Halvern-Omnel-KEEPWARD-UNINSTALL-V1";

namespace {

std::atomic<int> g_instance_fd{-1};

QString UninstallKey(const char* product) {
  return QString::fromUtf8(kUninstallRoot) + QLatin1Char('\\') + QString::fromUtf8(product);
}

bool ParseVersion(const QString& text, quint32 out[4]) {
  QStringList parts = text.split('.');
  if (parts.size() != 4) return false;
  for (int i = 0; i < 4; ++i) {
    const QString& p = parts[i];
    // Ten digits are enough for the largest value, 4294967295. A ten-digit number above it passes
    // here and fails in toUInt.
    if (p.isEmpty() || p.size() > 10) return false;
    // Checked by hand because the text must be digits only, with no sign or space left to the
    // number parser's judgement.
    for (QChar c : p)
      if (c < '0' || c > '9') return false;
    bool ok = false;
    out[i] = p.toUInt(&ok);
    if (!ok) return false;
  }
  return true;
}

QString RegisteredFolderOrEmpty() {
  QString folder;
  return ReadRegisteredInstallFolder(&folder) ? folder : QString();
}

}  // namespace

QString InstanceLockPath(const QString& name) {
  return JoinPath(SetupStateDir(), QStringLiteral("run/") + name + QStringLiteral(".lock"));
}

bool CheckSingleInstance(const QString& name) {
  QString path = InstanceLockPath(name);
  QDir().mkpath(QFileInfo(path).absolutePath());
  int fd = -1;
  QByteArray p = QFile::encodeName(path);
  int r = plat::lock_file_acquire(p.constData(), 0, &fd);
  // Only a lock held elsewhere counts as a second instance; any other failure lets the program go
  // on without a lock.
  if (r == HV_PLAT_WOULD_BLOCK) return false;
  if (r == HV_PLAT_OK) {
    // The new descriptor is stored before the earlier one is released, so a repeated call keeps
    // one lock and leaks none.
    int old = g_instance_fd.exchange(fd);
    if (old >= 0) plat::lock_file_release(old);
  }
  return true;
}

// The exchange takes the descriptor out in one step, so two calls cannot both release the same
// one.
void ReleaseSingleInstance() { plat::lock_file_release(g_instance_fd.exchange(-1)); }

bool IsOldProductInstalled() { return SetupRegistry::KeyExists(Hive::LocalMachine, UninstallKey(kOldProductName)); }

bool IsProductRegistered() {
  return SetupRegistry::KeyExists(Hive::LocalMachine,
                                  UninstallKey(IsOldProductInstalled() ? kOldProductName : kProductName));
}

QString GetRegisteredVersion() {
  QString version;
  const char* product = IsOldProductInstalled() ? kOldProductName : kProductName;
  if (!SetupRegistry::GetString(Hive::LocalMachine, UninstallKey(product), QStringLiteral("DisplayVersion"), &version))
    return QString();
  return version.left(255);
}

bool ReadRegisteredInstallFolder(QString* out) {
  return ReadInstallLocation(QString::fromUtf8(IsOldProductInstalled() ? kOldProductName : kProductName), out);
}

bool IsVersionNotOlder(const QString& registered, const QString& own) {
  quint32 r[4], o[4];
  if (!ParseVersion(registered, r) || !ParseVersion(own, o)) return false;
  for (int i = 0; i < 4; ++i)
    if (r[i] != o[i]) return o[i] > r[i];
  return true;
}

// With no version registered the text is empty and does not parse, so the answer is false, not
// true; a first installation has to be told apart with IsProductRegistered.
bool IsSetupVersionNotOlder(const QString& own) { return IsVersionNotOlder(GetRegisteredVersion(), own); }

QString MainProgramFileName() { return QString::fromUtf8(IsOldProductInstalled() ? kOldMainExeName : kMainExeName); }

bool IsMainProgramStopped() {
  // Only a program of the installation being replaced is the user's to close:
  // the same name run by another user or from another copy is not, and with
  // no registered folder there is no such installation.
  const QString folder = RegisteredFolderOrEmpty();
  if (folder.isEmpty()) return true;
  for (const RunningProcess& p : FindProcesses(MainProgramFileName(), folder))
    if (p.pid != 0) return false;
  return true;
}

// With no registered folder the empty string reaches KillProcessesByName, which then ends nothing.
void CloseMainProgram() { KillProcessesByName(MainProgramFileName(), RegisteredFolderOrEmpty()); }

void CloseBrowserShell() {
  // Read once, so both names are searched for in the same folder.
  const QString folder = RegisteredFolderOrEmpty();
  for (const char* name : {kBrowserShellName, kBrowserShellBinaryName})
    KillProcessesByName(QString::fromUtf8(name), folder);
}

}  // namespace setup
