#include "Uninstall/UninstallSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/ProcessControl.h"
#include "SetupKit/ProductChecks.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupUtils.h"
#include "platform/process_scan.h"
#include "platform/result.h"
#include "platform/volume.h"

namespace setup {

const char kUninstallCopyName[] = "Halvern_Omnel_KEEPWARD_Uninstall";

namespace {

constexpr int kRecordSize = 328;
constexpr int kRecordCount = 32;
constexpr int kNameLimit = 260;
constexpr int64_t kMaxDataFiles = 100000;

int32_t Le32(const QByteArray& b, int at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return static_cast<int32_t>(v);
}

// Deletes file when it is a plain file (not a link) whose folder lies inside root.
void DeleteInside(const QString& file, const QString& root) {
  QFileInfo fi(file);
  if (fi.isSymLink() || !fi.isFile()) return;
  const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
  if (folder.isEmpty() || !(folder == root || folder.startsWith(root + QLatin1Char('/')))) return;
  QFile::remove(file);
}

}  // namespace

bool ClassifyWindowsVersion(int32_t* windows_code) {
  OsVersionInfo os{};
  if (!ProbeOsVersion(&os, true)) return false;
  int code;
  switch (os.os_kind) {
    case 5: code = 2; break;
    case 7: code = 4; break;
    case 8: code = 6; break;
    case 9: code = 8; break;
    default: return false;
  }
  if (os.architecture == 2) code += 1;
  else if (os.architecture != 0) return false;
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

QString CopySelfToTemp(const QString& self_exe) {
  // A fresh folder only we can write: nobody can swap the copy before it starts.
  QByteArray base = QFile::encodeName(TrimTrailingSeparator(TempPath()));
  char made[4096];
  if (plat::fs_make_private_dir(base.constData(), "Halvern_Omnel_KEEPWARD_Uninstall.", made, sizeof made) !=
      HV_PLAT_OK)
    return QString();
  const QString copy = JoinPath(QFile::decodeName(made), QString::fromUtf8(kUninstallCopyName));
  if (!QFile::copy(self_exe, copy)) return QString();
  QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return copy;
}

bool OpenHidden(const QString& program, const QStringList& args) {
  return QProcess::startDetached(program, args, QString());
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
  KillProcessesByName(c.MainExeName, c.InstallDir);
}

QString UserDataFolder() {
  return JoinPath(FolderPath(Folder::AppData), QStringLiteral("Halvern/Omnel Config Tool"));
}

QString RecordingIndexPath() { return JoinPath(UserDataFolder(), QStringLiteral("nvr/hvwnvr.inf")); }

void RemoveRecordings() {
  QFile index(RecordingIndexPath());
  if (!index.open(QIODevice::ReadOnly)) return;
  // The index is the user's to write: its names are followed only inside the data folder.
  const QString root = QFileInfo(UserDataFolder()).canonicalFilePath();
  for (int i = 0; i < kRecordCount && !root.isEmpty(); ++i) {
    const QByteArray rec = index.read(kRecordSize);
    if (rec.size() < kRecordSize) break;
    if (Le32(rec, 0) == 0) continue;
    const int32_t total = Le32(rec, 16);
    const int32_t chunk = Le32(rec, 20);
    const QByteArray raw = rec.mid(28, 300);
    const QByteArray base_bytes = raw.left(raw.indexOf('\0') < 0 ? 300 : raw.indexOf('\0'));
    const QString base = QString::fromUtf8(base_bytes);
    if (base.isEmpty() || base.split('/').contains(QStringLiteral(".."))) continue;
    if (base_bytes.size() + 4 >= kNameLimit) continue;  // "<base>.inf" must fit the name limit
    DeleteInside(base + QStringLiteral(".inf"), root);
    if (chunk <= 0 || total <= 0) continue;
    const int64_t n = qMin<int64_t>((static_cast<int64_t>(total) + chunk - 1) / chunk, kMaxDataFiles);
    for (int64_t k = 0; k < n; ++k) {
      const QString data = base + QString::number(k) + QStringLiteral(".dat");
      if (data.toUtf8().size() >= kNameLimit) break;
      DeleteInside(data, root);
    }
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
