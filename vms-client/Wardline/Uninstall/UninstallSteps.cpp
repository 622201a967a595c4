#include "Uninstall/UninstallSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <vector>

#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/ProcessControl.h"
#include "SetupKit/ProductChecks.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupUtils.h"
#include "Uninstall/RecordingIndex.h"
#include "platform/fd.h"
#include "platform/fs_beneath.h"
#include "platform/process_scan.h"
#include "platform/process_spawn.h"
#include "platform/result.h"
#include "platform/volume.h"

namespace setup {

const char kUninstallCopyName[] = "Halvern_Omnel_KEEPWARD_Uninstall";

namespace {

// The part of path below root ("" for root itself), or a null string when path
// does not lie below it.
QString BelowRoot(const QString& path, const QString& root) {
  if (root.isEmpty()) return QString();
  if (path == root) return QStringLiteral("");
  if (!path.startsWith(root + QLatin1Char('/'))) return QString();
  return path.mid(root.size() + 1);
}

void CollectName(const char* name, void* user) { static_cast<QStringList*>(user)->append(QFile::decodeName(name)); }

// Deletes one recording's files: the folder of its base is reached from the data
// folder one name at a time, never through a link, and every file is removed
// relative to that folder's descriptor, so a folder swapped for a link meanwhile
// redirects nothing.
void RemoveRecording(const RecordingIndexRecord& entry, const QString& root, const QString& canonical_root) {
  const int slash = entry.base.lastIndexOf('/');
  if (slash < 0) return;
  const QString folder = entry.base.left(slash);
  const QString stem = entry.base.mid(slash + 1);
  if (stem.isEmpty()) return;
  QString rel = BelowRoot(folder, root);
  if (rel.isNull()) rel = BelowRoot(folder, canonical_root);
  if (rel.isNull()) return;
  const QStringList parts = rel.split('/', Qt::SkipEmptyParts);
  int fd = -1;
  if (plat::fs_beneath_open_dir(QFile::encodeName(root).constData(), QFile::encodeName(parts.join('/')).constData(),
                                &fd) != HV_PLAT_OK) {
    return;
  }
  plat::fs_beneath_remove_file(fd, QFile::encodeName(stem + QStringLiteral(".inf")).constData());
  if (entry.data_files > 0) {
    // The folder's own listing bounds the work, whatever count the index claims.
    QStringList names;
    plat::fs_beneath_list_files(fd, &CollectName, &names);
    const int folder_bytes = folder.toUtf8().size();
    for (const QString& name : names) {
      if (RecordingDataNumber(name, stem, entry.data_files, folder_bytes) < 0) continue;
      plat::fs_beneath_remove_file(fd, QFile::encodeName(name).constData());
    }
  }
  plat::fd_close(fd);
}

}  // namespace

bool ClassifyWindowsVersion(int32_t* windows_code) {
  OsVersionInfo os{};
  if (!ProbeOsVersion(&os, true)) return false;
  int code;
  switch (os.os_kind) {
    case 5:
      code = 2;
      break;
    case 7:
      code = 4;
      break;
    case 8:
      code = 6;
      break;
    case 9:
      code = 8;
      break;
    default:
      return false;
  }
  if (os.architecture == 2)
    code += 1;
  else if (os.architecture != 0)
    return false;
  *windows_code = code;
  return true;
}

QString GetModuleFolder() {
  static const QString folder = [] {
    char exe[4096];
    if (plat::process_self_exe(exe, sizeof exe) != HV_PLAT_OK) return QString();
    QString path = QFile::decodeName(exe);
    return path.left(path.lastIndexOf('/') + 1);
  }();
  return folder;
}

namespace {
const char kTempCopyFolderPrefix[] = "Halvern_Omnel_KEEPWARD_Uninstall.";
}  // namespace

QString CopySelfToTemp(const QString& self_exe) {
  // A fresh folder only we can write: nobody can swap the copy before it starts.
  QByteArray base = QFile::encodeName(TrimTrailingSeparator(TempPath()));
  char made[4096];
  if (plat::fs_make_private_dir(base.constData(), kTempCopyFolderPrefix, made, sizeof made) != HV_PLAT_OK)
    return QString();
  const QString copy = JoinPath(QFile::decodeName(made), QString::fromUtf8(kUninstallCopyName));
  if (!QFile::copy(self_exe, copy)) return QString();
  QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return copy;
}

bool RemoveTempCopy(const QString& exe) {
  const QFileInfo copy(exe);
  const QFileInfo folder(copy.path());
  // Only the copy stage one made: its own name, in a folder of ours directly
  // in the temporary folder.
  if (copy.fileName() != QString::fromUtf8(kUninstallCopyName) ||
      !folder.fileName().startsWith(QString::fromUtf8(kTempCopyFolderPrefix)) ||
      JoinPath(folder.path(), QString()) != TempPath() || !copy.isFile() || copy.isSymLink()) {
    return false;
  }
  // A running program's file may be unlinked: the process keeps its image.
  if (!QFile::remove(copy.filePath())) return false;
  return QDir().rmdir(folder.filePath());
}

bool OpenHidden(const QString& program, const QStringList& args) {
  return QProcess::startDetached(program, args, QString());
}

bool RunHiddenAndWait(const QString& program, const QStringList& args) {
  // Started by posix_spawn, not QProcess: this runs on the uninstaller's worker
  // thread, and nothing of ours may run in a child forked from a process with
  // many threads before its exec. The argument list goes as it is.
  std::vector<QByteArray> bytes;
  for (const QString& a : args) bytes.push_back(QFile::encodeName(a));
  std::vector<const char*> argv;
  for (const QByteArray& b : bytes) argv.push_back(b.constData());
  argv.push_back(nullptr);
  int32_t pid = 0;
  if (plat::process_spawn(QFile::encodeName(program).constData(), argv.data(), nullptr, &pid) != HV_PLAT_OK) {
    return false;
  }
  plat::process_wait(pid, nullptr);
  return true;
}

bool RunStageOne(const QString& self_exe, const Launcher& launch) {
  const QString copy = CopySelfToTemp(self_exe);
  if (copy.isEmpty()) return false;
  QString folder = QFileInfo(self_exe).path();
  const QStringList args = {QLatin1Char('"') + TrimTrailingSeparator(folder) + QLatin1Char('"')};
  ReleaseSingleInstance();
  return launch ? launch(copy, args) : OpenHidden(copy, args);
}

void KillProgramTree() {
  const InstallContext& c = GetInstallContext();
  // The system's taskkill ends the program with everything it started. The
  // name goes as one argument, blanks and all: no command text is split here.
  RunHiddenAndWait(JoinPath(c.SystemDir, QStringLiteral("taskkill.exe")),
                   {QStringLiteral("/F"), QStringLiteral("/IM"), c.MainExeName, QStringLiteral("/T")});
  // Its files are about to go: a system without taskkill must not leave the
  // program running, and a browser shell that outlived the program is no
  // longer in its tree. Both are ended here, only from the installation.
  KillProcessesByName(c.MainExeName, c.InstallDir);
  for (const char* name : {kBrowserShellName, kBrowserShellBinaryName})
    KillProcessesByName(QString::fromUtf8(name), c.InstallDir);
}

QString UserDataFolder() { return JoinPath(FolderPath(Folder::AppData), QStringLiteral("Halvern/Omnel Config Tool")); }

QString RecordingIndexPath() { return JoinPath(UserDataFolder(), QStringLiteral("nvr/hvwnvr.inf")); }

void RemoveRecordings() {
  QFile index(RecordingIndexPath());
  if (!index.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = index.read(kRecordingRecordSize * kRecordingRecordCount);
  // The index is the user's to write: its names are followed only inside the data folder.
  const QString root = UserDataFolder();
  const QString canonical_root = QFileInfo(root).canonicalFilePath();
  if (!canonical_root.isEmpty()) {
    for (const RecordingIndexRecord& entry : ParseRecordingIndex(bytes)) RemoveRecording(entry, root, canonical_root);
  }
  index.close();
  index.remove();
}

void RemoveUserDataFolder() {
  const QString data = UserDataFolder();
  if (QFileInfo(data).isDir()) DeleteFolder(data);
  const QString maker = JoinPath(FolderPath(Folder::AppData), QStringLiteral("Halvern Global Inc"));
  if (QFileInfo(maker).isDir()) QDir().rmdir(maker);
}

}  // namespace setup
