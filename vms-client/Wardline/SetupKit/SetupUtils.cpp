/*
 * Does the file and desktop work of the setup programs: unpacking resources, copying and deleting
 * folders, writing desktop entries, reading versions and checking disk space. For unpacking,
 * PrepareTarget makes the temporary folder, AddEntry and Append collect entries, and
 * UnPackFromList writes them in that order. The rest are free functions that report failure
 * through their return value. Several of them read TempDir, InstallDir or CurrentLanguage from the
 * shared install context, which has to be filled before they run.
 */
#include "SetupKit/SetupUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

#include "SetupKit/FileVersion.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/ProcessControl.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupRegistry.h"
#include "platform/fs.h"
#include "platform/fs_beneath.h"
#include "platform/process_scan.h"
#include "platform/result.h"

// The pages' pictures live in this static library's own resource file: naming
// its initialiser here keeps it in every program that loads a picture.
static void RegisterSetupPictures() {
  // Q_INIT_RESOURCE cannot be used inside a namespace, so this helper stands outside setup. The
  // static local runs the initialiser once, even when several threads arrive together.
  static const bool registered = [] {
    Q_INIT_RESOURCE(setup_pictures);
    return true;
  }();
  (void)registered;
}

namespace setup {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxPath = 260;
// 100 * 1024 * 1024 bytes, that is 100 MiB; exactly this much free space is still enough.
constexpr int64_t kRequiredFreeBytes = 104857600;

fs::path NativePath(const QString& p) { return fs::path(QFile::encodeName(p).toStdString()); }

}  // namespace

// Id 7 of type "PNG" gives ":/setup/PNG/7".
QString SetupResourcePath(int id, const QString& type) { return QStringLiteral(":/setup/%1/%2").arg(type).arg(id); }

bool UnPackFromRes::Clear() {
  entries_.clear();
  return true;
}

// Needs TempDir in the context. The folder is made with its parents when missing, and target_ and
// ready change only on success.
bool UnPackFromRes::PrepareTarget() {
  const QString& temp = GetInstallContext().TempDir;
  if (temp.isEmpty()) return false;
  if (!QFileInfo(temp).isDir() && !QDir().mkpath(temp)) return false;
  target_ = temp;
  ready = true;
  return true;
}

bool UnPackFromRes::AddEntry(int id, const QString& type, const QString& path) {
  Entry e;
  e.id = id;
  e.type = type;
  e.path = path.left(kMaxPath);
  return Append(&e);
}

bool UnPackFromRes::Append(const Entry* entry) {
  if (entry == nullptr) return false;
  entries_.push_back(*entry);
  return true;
}

// The first entry that fails ends the run; files written before it stay on disk. An empty list
// counts as failure.
bool UnPackFromRes::UnPackFromList() {
  if (entries_.empty()) return false;
  for (const Entry& e : entries_) {
    // A variant for the current language wins over the plain resource.
    QString source = SetupResourcePath(e.id, e.type);
    // With language 1031 the variant of ":/setup/PNG/7" is ":/setup/PNG/7.1031".
    QString localized = source + QLatin1Char('.') + QString::number(GetInstallContext().CurrentLanguage);
    if (QFile::exists(localized)) source = localized;
    QFile res(source);
    if (!res.exists() || res.size() == 0 || !res.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = res.readAll();
    // A fresh file only: an existing one is removed first, never written through.
    QFile::remove(e.path);
    QFile out(e.path);
    // NewOnly makes the open fail if something has appeared at the path since the removal, so that
    // is not overwritten either.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    bool whole = out.write(bytes) == bytes.size();
    out.close();
    if (!whole) return false;
  }
  return true;
}

// symlink_status looks at a link itself, so a dangling link still counts as present, and
// remove_all takes the link without touching its target. A single file works as well, which
// DeleteShortcutFile relies on. A missing path gives false.
bool DeleteFolder(const QString& path) {
  if (path.isEmpty()) return false;
  std::error_code ec;
  fs::path p = NativePath(path);
  if (!fs::exists(fs::symlink_status(p, ec))) return false;
  fs::remove_all(p, ec);
  return !ec && !fs::exists(fs::symlink_status(p, ec));
}

bool CopyFolder(const QString& from, const QString& to) {
  if (from.isEmpty() || to.isEmpty()) return false;
  std::error_code ec;
  fs::create_directories(fs::path(NativePath(to)).parent_path(), ec);
  // Each entry is made anew relative to its verified folder: a link planted in
  // the destination is replaced, never written through or entered.
  return plat::fs_install_tree(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == HV_PLAT_OK;
}

// True means that something was created. For a folder that already exists create_directories
// returns false without an error, so false alone does not mean the folder is missing.
bool CreateFolderPath(const QString& path) {
  if (path.isEmpty()) return false;
  std::error_code ec;
  return fs::create_directories(NativePath(path), ec) && !ec;
}

bool DeleteShortcutFile(const QString& path) {
  if (DeleteFolder(path)) return true;
  return QFile::remove(path);
}

QString OldDesktopShortcutPath() {
  return JoinPath(FolderPath(Folder::CommonDesktop), QString::fromUtf8(kOldProductName) + QStringLiteral(".desktop"));
}

QString NetworkShortcutPath() {
  return JoinPath(FolderPath(Folder::AppData),
                  QStringLiteral("network-shortcuts/") + QString::fromUtf8(kProductName) + QStringLiteral(".desktop"));
}

// No shortcut counts as success. The test is needed because DeleteShortcutFile returns false for a
// missing path.
bool DeleteOldDesktopShortcut() {
  const QString link = OldDesktopShortcutPath();
  if (!QFileInfo::exists(link)) return true;
  return DeleteShortcutFile(link);
}

bool DeleteNetworkShortcut() {
  const QString link = NetworkShortcutPath();
  if (!QFileInfo::exists(link)) return true;
  return DeleteShortcutFile(link);
}

QString GetFileVersionText(const QString& path) {
  QString file = path;
  QString old_folder;
  if (!QFileInfo::exists(file) && ReadInstallLocation(QString::fromUtf8(kOldProductName), &old_folder))
    file = JoinPath(old_folder, QString::fromUtf8(kMainExeName));
  uint16_t v[4];
  if (path.isEmpty() || !QFileInfo::exists(file) || !ReadVersionStamp(file, v)) return QStringLiteral("0.0.0.0");
  return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

QString GetOwnVersionText() {
  char exe[4096];
  if (plat::process_self_exe(exe, sizeof exe) != HV_PLAT_OK) return QStringLiteral("0.0.0.0");
  return GetFileVersionText(QFile::decodeName(exe));
}

bool IsUserAdministrator() { return plat::process_is_elevated() == 1; }

// With several matches *pid gets the first one listed; with none it is left unchanged.
bool FindProcessByName(const QString& name, int32_t* pid) {
  std::vector<RunningProcess> found = FindProcesses(name, QString());
  if (found.empty()) return false;
  if (pid != nullptr) *pid = found.front().pid;
  return true;
}

bool ReadInstallLocation(const QString& product, QString* out) {
  // An empty name would leave only a trailing separator, which the registry strips, and the read
  // would go to the Uninstall key itself.
  if (product.isEmpty()) return false;
  QString key = QString::fromUtf8(kUninstallRoot) + QLatin1Char('\\') + product;
  return SetupRegistry::GetString(Hive::LocalMachine, key, QStringLiteral("InstallLocation"), out);
}

bool HasEnoughSpace(const QString& folder) {
  QString probe = folder;
  // The folder may not exist yet, so the nearest existing parent is measured: "/opt/a/b" is
  // checked at "/opt" when only that exists. The break ends the walk where a path is its own
  // parent, as "/" is.
  while (!probe.isEmpty() && !QFileInfo(probe).isDir()) {
    QString up = QFileInfo(probe).path();
    if (up == probe) break;
    probe = up;
  }
  if (probe.isEmpty()) return false;
  int64_t free_bytes = 0;
  QByteArray p = QFile::encodeName(probe);
  if (plat::fs_disk_free(p.constData(), &free_bytes) != HV_PLAT_OK) return false;
  return free_bytes >= kRequiredFreeBytes;
}

QString DesktopExecLine(const QString& program, const QStringList& args) {
  auto quote = [](const QString& s) {
    QString q;
    for (QChar c : s) {
      // Two rounds of escaping apply: "$" becomes "\$" here and "\\$" after the replace below, and
      // a single backslash ends up as four. "%" is doubled because a lone one starts a field code.
      if (c == '"' || c == '`' || c == '$' || c == '\\') q += QLatin1Char('\\');
      if (c == '%') q += QLatin1Char('%');
      q += c;
    }
    // The whole field is a string value, where a backslash is itself escaped.
    q.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return QLatin1Char('"') + q + QLatin1Char('"');
  };
  QString line = quote(program);
  // An argument that starts with "%" is taken as a field code such as %u and stays bare, since
  // quoting would double its percent sign.
  for (const QString& a : args) line += QLatin1Char(' ') + (a.startsWith('%') ? a : quote(a));
  return line;
}

QString ProgramIconPath() { return JoinPath(GetInstallContext().InstallDir, QStringLiteral("wardline.png")); }

// An empty target stands for the running program, and an empty name is taken from the program's
// file name. The folder has to exist, as it is not created here.
bool CreateShortcut(const QString& target, const QString& folder, const QString& name, const QString& description) {
  if (folder.isEmpty()) return false;
  QString program = target;
  if (program.isEmpty()) {
    char exe[4096];
    if (plat::process_self_exe(exe, sizeof exe) != HV_PLAT_OK) return false;
    program = QFile::decodeName(exe);
  }
  QString link_name = name;
  if (link_name.isEmpty()) {
    int slash = program.lastIndexOf('/');
    if (slash < 0) return false;
    link_name = program.mid(slash + 1);
    int dot = link_name.lastIndexOf('.');
    // "/opt/app/tool.bin" gives "tool". A dot in first place is kept, so ".tool" does not become
    // an empty name.
    if (dot > 0) link_name.truncate(dot);
  }
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + link_name + QStringLiteral("\nExec=") +
                 DesktopExecLine(program, {}) + QStringLiteral("\nPath=") + GetInstallContext().InstallDir +
                 QStringLiteral("\nIcon=") + ProgramIconPath() + QStringLiteral("\nTerminal=false\n");
  if (!description.isEmpty()) text += QStringLiteral("Comment=") + description + QLatin1Char('\n');
  QSaveFile out(JoinPath(folder, link_name + QStringLiteral(".desktop")));
  if (!out.open(QIODevice::WriteOnly)) return false;
  QByteArray bytes = text.toUtf8();
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return false;
  }
  if (!out.commit()) return false;
  // Adds the execute bits, which some desktops ask for before they launch an entry. The entry is
  // already stored, so a failure here does not change the result.
  QFile::setPermissions(out.fileName(),
                        QFile::permissions(out.fileName()) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
  return true;
}

bool PinToTaskbar(const QString&) { return false; }

// Goes by the fixed product name and ignores the argument. Nothing to remove gives false, unlike
// DeleteNetworkShortcut, which returns true then.
bool UnpinFromTaskbar(const QString&) {
  QString link =
      JoinPath(FolderPath(Folder::AppData),
               QStringLiteral("quick-launch/") + QString::fromUtf8(kProductName) + QStringLiteral(".desktop"));
  if (!QFileInfo::exists(link)) return false;
  return DeleteShortcutFile(link);
}

// Drops one "/" at most and ignores null. "/" itself becomes empty, where TrimTrailingSeparator
// would keep it.
void TrimTrailingBackslash(QString* text) {
  if (text != nullptr && text->endsWith('/')) text->chop(1);
}

int LoadPngResource(QImage* out, int id) {
  // Has to come before the open: resources in a static library can be found only once their
  // initialiser has run.
  RegisterSetupPictures();
  QFile res(SetupResourcePath(id, QStringLiteral("PNG")));
  if (!res.open(QIODevice::ReadOnly)) return 0;
  QByteArray bytes = res.readAll();
  if (bytes.isEmpty()) return 0;
  // With a null out the call only tells whether the picture exists and has content.
  if (out != nullptr) out->loadFromData(bytes, "PNG");
  return 1;
}

}  // namespace setup
