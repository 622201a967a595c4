#include "shell/update/InstallerLocator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool isSafeInstallerName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  if (name.size() > 255) return false;
  for (const QChar c : name) {
    const ushort u = c.unicode();
    const bool ok =
        (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
    if (!ok) return false;
  }
  return true;
}

QString installerFolder(const QString& data_folder) {
  return data_folder.isEmpty() ? QString() : QDir(data_folder).filePath(QStringLiteral("updates"));
}

QString makeInstallerFolder(const QString& data_folder) {
  const QString folder = installerFolder(data_folder);
  if (folder.isEmpty()) return QString();
  QDir().mkdir(folder);
  const QFileInfo info(folder);
  if (info.isSymLink() || !info.isDir()) return QString();
  const QFile::Permissions others =
      QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  if ((info.permissions() & others) != 0 &&
      !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
    return QString();
  }
  return folder;
}

QString findDownloadedInstaller(const QString& data_folder, const DownloadedInstallerRecord& stored,
                                int32_t newest_code) {
  if (data_folder.isEmpty() || stored.versionCode != newest_code) return QString();
  if (!isSafeInstallerName(stored.fileName)) return QString();
  const QString path = QDir(installerFolder(data_folder)).filePath(stored.fileName);
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isFile()) return QString();
  return info.absoluteFilePath();
}
