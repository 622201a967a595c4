#include "shell/update/InstallerLocator.h"

#include <QDir>
#include <QFileInfo>

bool isSafeInstallerName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  if (name.size() > 255) return false;
  for (const QChar c : name) {
    const ushort u = c.unicode();
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                    u == '_' || u == '-';
    if (!ok) return false;
  }
  return true;
}

QString findDownloadedInstaller(const QString& data_folder, const DownloadedInstallerRecord& stored,
                                int32_t newest_code) {
  if (data_folder.isEmpty() || stored.versionCode != newest_code) return QString();
  if (!isSafeInstallerName(stored.fileName)) return QString();
  const QString path = QDir(data_folder).filePath(stored.fileName);
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isFile()) return QString();
  return info.absoluteFilePath();
}
