/*
 * Decides which installer addresses and file names are acceptable, keeps the folder they are
 * stored in, and launches the stored file. An address is checked before the download and its last
 * path segment becomes subject to the same name rule that is applied again when the stored record
 * is turned into a path. The functions share no variables; what links them is the folder on disk
 * and the record the caller passes in. Refusals are reported as false or an empty string.
 */
#include "shell/update/InstallerLocator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "platform/process_spawn.h"
#include "platform/result.h"
#include "util/hvwlog.h"

bool isSafeInstallerName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  // 255 bytes is the usual limit for one file name on Linux; the characters accepted below are
  // ASCII, so the character count equals the byte count.
  if (name.size() > 255) return false;
  for (const QChar c : name) {
    // Compared by code value instead of by letter class, which would also let in letters and
    // digits outside ASCII.
    const ushort u = c.unicode();
    const bool ok =
        (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
    if (!ok) return false;
  }
  return true;
}

bool isInstallerUrl(const QString& url) {
  // The download takes "https://" only as written: a scheme in another case
  // would be posted and then refused there.
  if (!url.startsWith(QLatin1String("https://"))) return false;
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return false;
  const QString path = parsed.path(QUrl::FullyEncoded);
  return isSafeInstallerName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

QString installerFolder(const QString& data_folder) {
  return data_folder.isEmpty() ? QString() : QDir(data_folder).filePath(QStringLiteral("updates"));
}

QString makeInstallerFolder(const QString& data_folder) {
  const QString folder = installerFolder(data_folder);
  if (folder.isEmpty()) return QString();
  // The result is ignored because mkdir also fails for a folder that exists; the checks below
  // decide. It makes one level, so the data folder itself must already be there.
  QDir().mkdir(folder);
  const QFileInfo info(folder);
  // The link test is needed besides isDir, which follows links and would accept one that points to
  // a folder elsewhere.
  if (info.isSymLink() || !info.isDir()) return QString();
  const QFile::Permissions others =
      QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  // An existing folder may have wider rights than wanted; it is narrowed to the owner, and if that
  // fails no folder is returned.
  if ((info.permissions() & others) != 0 &&
      !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
    return QString();
  }
  return folder;
}

QString findDownloadedInstaller(const QString& data_folder, const DownloadedInstallerRecord& stored,
                                int32_t newest_code) {
  // The codes must be equal: a stored installer for 11 is not used when 12 is the newest, so an
  // outdated file leads to a new download.
  if (data_folder.isEmpty() || stored.versionCode != newest_code) return QString();
  if (!isSafeInstallerName(stored.fileName)) return QString();
  const QString path = QDir(installerFolder(data_folder)).filePath(stored.fileName);
  const QFileInfo info(path);
  // isFile follows links too, so a link is excluded first.
  if (info.isSymLink() || !info.isFile()) return QString();
  return info.absoluteFilePath();
}

// True says that the process was created, not how the installer ends. Nothing is started unless
// the path is a regular file and its rights could be set.
bool startInstallerProcess(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || info.isSymLink() || !info.isFile()) return false;
  if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_LIFECYCLE, "installer could not be made executable\n");
    return false;
  }
  // encodeName gives the bytes the file system uses for the name; the arrays are kept in variables
  // so their pointers stay valid through the spawn call.
  const QByteArray program = QFile::encodeName(info.absoluteFilePath());
  const QByteArray folder = QFile::encodeName(info.absolutePath());
  int32_t pid = 0;
  if (plat::process_spawn(program.constData(), nullptr, folder.constData(), &pid) != HV_PLAT_OK) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_LIFECYCLE, "installer could not be started\n");
    return false;
  }
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_LIFECYCLE, "installer started as process %d\n", static_cast<int>(pid));
  return true;
}
