/*
 * Carries out the single steps of installing and removing the product, with InstallContext as
 * their shared state. CreateTempFolder comes first, since it sets TempDir; ReleaseSetupResources
 * then fills that folder with the archives and the extraction library, which ExtractArchive loads
 * from there. Registration, shortcuts and the back end's identity work on InstallDir and expect
 * the program files in place. SaveRegistration records the earlier state before these steps change
 * it, and the unregister and remove functions take away what they made.
 */
#include "SetupKit/InstallSteps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QSysInfo>

#include "SetupKit/InstallContext.h"
#include "SetupKit/PlainMessage.h"
#include "SetupKit/ProductChecks.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupRegistry.h"
#include "SetupKit/SetupUtils.h"
#include "extract/extract_files.h"
#include "platform/autostart.h"
#include "platform/dynlib.h"
#include "platform/process_scan.h"
#include "platform/result.h"
#include "platform/volume.h"

namespace setup {

// File names inside TempDir: ReleaseSetupResources writes under them and ExtractArchive looks
// there again, so both sides must use the same constants.
const char kPayloadArchive[] = "SetupFiles.7z";
const char kFontsArchive[] = "Fonts.7z";
const char kExtractLibrary[] = "lib7zdec.so";
const char kLicenseFile[] = "softwareLicense.htm";

namespace {

const char kTempDirName[] = "Halvern_Omnel_Config_Tool.";
const char kSchemeKey[] = "OmnelConfig";
const char kUserKey[] = "Software\\Halvern\\HVWIPC";
const char kRunKey[] = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
// The back end's first-start set-up (its CA and certificate) takes a moment; a
// back end that does not end within this is stopped.
constexpr int kBackendInitMs = 30000;
// The Run values (and start-at-log-in entries) of this product and the old one.
const char kRunValueName[] = "Halvern Omnel Config Tool";
const char kOldRunValueName[] = "Halvern Omnel Configuration Tools";

QString Utf8(const char* s) { return QString::fromUtf8(s); }

// Registering, unregistering and the snapshot all build the key here, so they address the same one
// for a given product name.
QString UninstallKey(const QString& name) { return Utf8(kUninstallRoot) + QLatin1Char('\\') + name; }

QString UninstallerPath() { return JoinPath(GetInstallContext().InstallDir, Utf8(kUninstExeName)); }

// The maker's web address: "maker_url" of deployment.ini beside the program.
QString MakerUrl() {
  char exe[4096];
  if (plat::process_self_exe(exe, sizeof exe) != HV_PLAT_OK) return QString();
  QString ini = JoinPath(QFileInfo(QFile::decodeName(exe)).path(), QStringLiteral("deployment.ini"));
  // A missing file and a missing maker_url both end as an empty string, which RegisterProduct
  // writes as the URLInfoAbout value.
  if (!QFileInfo::exists(ini)) return QString();
  return QSettings(ini, QSettings::IniFormat).value(QStringLiteral("maker_url")).toString();
}

// QSaveFile writes beside the target and replaces it only at commit, so a failure leaves an
// earlier file as it was and no reader meets a half-written one.
bool WriteTextFile(const QString& path, const QString& text) {
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  QByteArray bytes = text.toUtf8();
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

// Checks the extracted payload against "<sha256 hex>  <relative path>" lines.
bool VerifyPayload(const QString& base) {
  QFile list(SetupResourcePath(kResPayloadManifest, QStringLiteral("SETUPFILES")));
  // With no manifest there is nothing to compare and the result is true; a manifest that exists
  // but cannot be opened gives false.
  if (!list.exists()) return true;
  if (!list.open(QIODevice::ReadOnly)) return false;
  const QList<QByteArray> lines = list.readAll().split('\n');
  for (const QByteArray& raw : lines) {
    QByteArray line = raw.trimmed();
    if (line.isEmpty()) continue;
    int gap = line.indexOf("  ");
    // A SHA-256 digest is 32 bytes, so 64 hex digits: the two blanks must start at index 64 and
    // the path at 66. A line without them gives -1 and fails here too.
    if (gap != 64) return false;
    QString rel = QString::fromUtf8(line.mid(gap + 2));
    // Keeps the path below base. Whole path parts are compared, so "a/../b" is refused while a
    // name such as "a..b" passes.
    if (rel.startsWith('/') || rel.split('/').contains(QStringLiteral(".."))) return false;
    QFile f(JoinPath(base, rel));
    if (!f.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash h(QCryptographicHash::Sha256);
    // toHex yields lower-case digits, so the manifest must be written in lower case to match.
    if (!h.addData(&f) || h.result().toHex() != line.left(64)) return false;
  }
  return true;
}

// Folders that IsRemovableInstallFolder refuses. The match is on the exact path, so "/opt" is
// refused while a product folder below it can still pass.
const char* const kSystemFolders[] = {"/",        "/bin",       "/boot",      "/dev",   "/etc",  "/home", "/lib",
                                      "/lib64",   "/media",     "/mnt",       "/opt",   "/proc", "/root", "/run",
                                      "/sbin",    "/srv",       "/sys",       "/tmp",   "/usr",  "/var",  "/usr/bin",
                                      "/usr/lib", "/usr/local", "/usr/share", "/system"};

// Works from the inside out: the files of a folder, then its subfolders by recursion, then the
// folder itself. It makes no check of its own on what it is given, so it must be reached through
// DeleteFolderTree. Only the progress text changes; the value stays.
void DeleteTreeWalk(const QString& folder) {
  QDir dir(folder);
  const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden);
  for (const QFileInfo& f : files) {
    GetInstallContext().SetProgressText(QStringLiteral(" Deleting file %1").arg(f.fileName()));
    QFile::remove(f.absoluteFilePath());
  }
  const QFileInfoList dirs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo& d : dirs) {
    // A linked folder is not entered, since its files may lie outside the tree. Names with a
    // leading dot are passed over too, although the Hidden filter lists them.
    if (d.fileName().startsWith('.') || d.isSymLink()) continue;
    DeleteTreeWalk(d.absoluteFilePath());
  }
  if (!DeleteFolder(folder)) GetInstallContext().SetProgressText(QStringLiteral(" Delete %1 failed!").arg(folder));
}

}  // namespace

// Compares the whole id, with no fallback to a related language: 1036 gives FrenchPrivacy.html,
// while 0, the value before a language is chosen, matches no row and gives the English file.
QString PrivacyFileName(uint16_t langid) {
  struct Row {
    uint16_t id;
    const char* file;
  };
  static const Row kRows[] = {
      {1036, "FrenchPrivacy.html"}, {1040, "ItalyPrivacy.html"},      {1041, "JapanPrivacy.html"},
      {1042, "KoreanPrivacy.html"}, {1046, "BrazilPrivacy.html"},     {1049, "RussianPrivacy.html"},
      {1054, "ThaiPrivacy.html"},   {1055, "TurkeyPrivacy.html"},     {1066, "VietnamPrivacy.html"},
      {2058, "LatinPrivacy.html"},  {2070, "PortuguesePrivacy.html"}, {3076, "TraditionalChinesePrivacy.html"},
      {3079, "GermanPrivacy.html"}, {3082, "SpanishPrivacy.html"},    {5121, "ArabPrivacy.html"},
  };
  for (const Row& r : kRows)
    if (r.id == langid) return Utf8(r.file);
  return QStringLiteral("EnglishPrivacy.html");
}

QString MainProgramPath() { return JoinPath(GetInstallContext().InstallDir, GetInstallContext().MainExeName); }

// Shared by RegisterProduct, UnregisterNames and SaveRegistration, so the entry that is written is
// also the one removed and saved.
QString SchemeHandlerEntryPath() {
  return JoinPath(FolderPath(Folder::CommonPrograms), QStringLiteral("omnelconfig-url-handler.desktop"));
}

// TempDir is set only on success, to the path the platform call reports back in made, so the steps
// after this one must not run when it returns false.
bool CreateTempFolder() {
  QByteArray base = QFile::encodeName(TrimTrailingSeparator(TempPath()));
  char made[4096];
  if (plat::fs_make_private_dir(base.constData(), kTempDirName, made, sizeof made) != HV_PLAT_OK) return false;
  GetInstallContext().TempDir = QFile::decodeName(made);
  return true;
}

bool ReleaseSetupResources() {
  InstallContext& c = GetInstallContext();
  UnPackFromRes list;
  list.enabled = true;
  if (!list.PrepareTarget()) return false;
  const QString html = QStringLiteral("HTML");
  const QString files = QStringLiteral("SETUPFILES");
  // The language decides the file's name, so it must be chosen before this step; a later change
  // would make PrivacyFileName point to a file that was not written.
  list.AddEntry(kResPrivacy, html, JoinPath(c.TempDir, PrivacyFileName(c.CurrentLanguage)));
  list.AddEntry(kResLicense, html, JoinPath(c.TempDir, Utf8(kLicenseFile)));
  list.AddEntry(kResPayload, files, JoinPath(c.TempDir, Utf8(kPayloadArchive)));
  list.AddEntry(kResFonts, files, JoinPath(c.TempDir, Utf8(kFontsArchive)));
  list.AddEntry(kResExtractLib, files, JoinPath(c.TempDir, Utf8(kExtractLibrary)));
  return list.UnPackFromList();
}

// True means that the library was loaded and called. Whether the files arrived intact is for the
// caller to find out, as ExtractPayload does through VerifyPayload.
bool ExtractArchive(const QString& archive_name, void (*callback)(const char* name)) {
  const QString& temp = GetInstallContext().TempDir;
  QByteArray lib_path = QFile::encodeName(JoinPath(temp, Utf8(kExtractLibrary)));
  void* lib = plat::dynlib_open(lib_path.constData());
  if (lib == nullptr) {
    ShowPlainMessage(QStringLiteral("Load library error,Setup is not complete!"));
    return false;
  }
  // The function lies inside the library, so the library stays open until the call has returned
  // and is closed on each way out from here.
  auto extract = reinterpret_cast<ExtractFilesFn>(plat::dynlib_symbol(lib, "ExtractFiles"));
  if (extract == nullptr) {
    ShowPlainMessage(QStringLiteral("GetProcAddress error!"));
    plat::dynlib_close(lib);
    return false;
  }
  QByteArray archive = QFile::encodeName(JoinPath(temp, archive_name));
  // Trimmed first, then given one slash, so the folder reaches the library with its separator. The
  // named byte arrays keep both paths alive during the call.
  QByteArray dest = QFile::encodeName(TrimTrailingSeparator(temp) + QLatin1Char('/'));
  extract(archive.constData(), dest.constData(), callback);
  plat::dynlib_close(lib);
  return true;
}

bool ExtractPayload() {
  if (!ExtractArchive(Utf8(kPayloadArchive), &ExtractProgressCallback)) return false;
  // The manifest's paths are relative to TempDir, where the archive was just unpacked, so this
  // check can only follow the extraction.
  return VerifyPayload(GetInstallContext().TempDir);
}

// Handed to the extraction library as a plain function pointer. The value stays at 11 for the
// whole archive while the text follows the file names; a null name clears the text.
void ExtractProgressCallback(const char* name) {
  SetInstallProgress(11, name != nullptr ? QString::fromUtf8(name) : QString());
}

bool LoadProductNames() {
  InstallContext& c = GetInstallContext();
  c.MainExeName = Utf8(kMainExeName);
  c.ShortcutName = c.StartMenuFolderName = c.StartMenuLinkName = c.UninstallKeyName = Utf8(kProductName);
  c.UninstallLinkName = QStringLiteral("Uninstall Omnel Config Tool");
  // Two payload folders, separated by a comma without blanks, in place of the program name that
  // InitInstallContext put here. The other names come out the same as there.
  c.CopyList = QStringLiteral("SetupFiles/App,SetupFiles/Uninst");
  return true;
}

// Writes the uninstall entry, then the URL scheme, then the desktop's handler file, and stops at
// the first failure. Values written up to then stay, and UnregisterProduct removes them. The
// version is read from the installed main program, so the files must have been copied before.
bool RegisterProduct() {
  InstallContext& c = GetInstallContext();
  const QString program = MainProgramPath();
  // Quoted: the folder may hold blanks, and an unquoted path can start another program.
  const QString uninstall = QLatin1Char('"') + UninstallerPath() + QLatin1Char('"');
  const QString icon = program + QStringLiteral(",1");
  // For an InstallDir of /opt/omnel this gives "/opt/omnel/wardline" "%1". The quotes around %1
  // keep the URL a single argument.
  const QString command = QLatin1Char('"') + program + QStringLiteral("\" \"%1\"");
  SetInstallProgress(64, QStringLiteral("Create Installation Menu in Control Panel."));
  const QString version = GetFileVersionText(program);

  const QString key = UninstallKey(c.UninstallKeyName);
  const Hive lm = Hive::LocalMachine;
  const std::pair<const char*, QString> values[] = {
      {"DisplayIcon", program},
      {"DisplayName", c.StartMenuFolderName},
      {"DisplayVersion", version},
      {"InstallLocation", c.InstallDir},
      {"Publisher", QStringLiteral("Halvern Global Inc")},
      {"UninstallString", uninstall},
      {"URLInfoAbout", MakerUrl()},
  };
  for (const auto& v : values)
    if (!SetupRegistry::SetString(lm, key, Utf8(v.first), v.second)) return false;

  // An empty value name sets the key's default value. On Windows it is the presence of the "URL
  // Protocol" value that marks a class as a URL scheme.
  const Hive cr = Hive::ClassesRoot;
  const QString scheme = Utf8(kSchemeKey);
  if (!SetupRegistry::SetString(cr, scheme, QString(), QStringLiteral("OmnelConfigProtocol")) ||
      !SetupRegistry::SetString(cr, scheme, QStringLiteral("URL Protocol"), program) ||
      !SetupRegistry::SetString(cr, scheme + QStringLiteral("\\DefaultIcon"), QString(), icon) ||
      !SetupRegistry::SetString(cr, scheme + QStringLiteral("\\shell\\open\\command"), QString(), command))
    return false;
  // The desktop's own scheme handler: the URL reaches the program as its first argument.
  QDir().mkpath(QFileInfo(SchemeHandlerEntryPath()).path());
  // %u is the desktop entry code for one URL. NoDisplay keeps the entry out of the menus, while
  // its MimeType still claims the omnelconfig scheme.
  return WriteTextFile(SchemeHandlerEntryPath(),
                       QStringLiteral("[Desktop Entry]\nType=Application\nName=Omnel Config Tool\n"
                                      "NoDisplay=true\nMimeType=x-scheme-handler/omnelconfig;\nExec=") +
                           DesktopExecLine(program, {QStringLiteral("%u")}) + QStringLiteral("\nPath=") + c.InstallDir +
                           QStringLiteral("\nIcon=") + ProgramIconPath() + QStringLiteral("\n"));
}

bool CreateShortcuts(const OsVersionInfo& os) {
  InstallContext& c = GetInstallContext();
  const QString program = MainProgramPath();
  bool ok = true;
  QDir().mkpath(c.CommonDesktopDir);
  // The call stands before "&& ok" here and below, so each step still runs after an earlier one
  // has failed; the other way round, the first failure would skip the rest.
  ok = CreateShortcut(program, c.CommonDesktopDir, c.ShortcutName, c.ShortcutName) && ok;
  SetInstallProgress(56, QStringLiteral("Desktop shortcut created."));
  // ProbeOsVersion reports 11 to the installer, so the pin and its progress step are left out for
  // a version filled in there.
  if (os.os_kind < 11) {
    ok = PinToTaskbar(program) && ok;
    SetInstallProgress(57, QString::fromUtf8("创建快速启动快捷方式完成！"));
  }
  SetInstallProgress(60, QStringLiteral("Create Start menu."));
  const QString menu = JoinPath(FolderPath(Folder::CommonPrograms), c.StartMenuFolderName);
  // When the folder cannot be made but something exists at its path, that is deleted and the
  // creation tried once more.
  if (!CreateFolderPath(menu) && QFileInfo::exists(menu)) {
    DeleteFolder(menu);
    ok = CreateFolderPath(menu) && ok;
  }
  ok = CreateShortcut(program, menu, c.StartMenuLinkName, QString()) && ok;
  ok = CreateShortcut(UninstallerPath(), menu, c.UninstallLinkName, QString()) && ok;
  SetInstallProgress(63, QStringLiteral("Start menu created."));
  return ok;
}

bool RemoveTempFolder() { return DeleteFolder(GetInstallContext().TempDir); }

namespace {

// One stand-in of server/ run with --init (it makes its CA there and ends);
// true when it ended well and the CA file is there.
bool InitServerProgram(const QString& server, const QString& program, const QString& ca_file) {
  QProcess init;
  init.setProgram(JoinPath(server, program));
  init.setArguments({QStringLiteral("--dir"), server, QStringLiteral("--init")});
  init.setWorkingDirectory(server);
  init.start();
  // Starting and finishing each have their own limit of 30 seconds, so a slow program can take up
  // to about a minute before it is stopped.
  const bool done = init.waitForStarted(kBackendInitMs) && init.waitForFinished(kBackendInitMs);
  if (!done) {
    init.kill();
    // Waits for the killed process to end, so that init is not destroyed while it still runs.
    init.waitForFinished(kBackendInitMs);
  }
  // exitCode means something only after a normal exit, so the exit status is tested before it.
  return done && init.exitStatus() == QProcess::NormalExit && init.exitCode() == 0 &&
         QFileInfo::exists(JoinPath(server, ca_file));
}

}  // namespace

// Runs the programs in InstallDir/server, so the payload must already be there. The back end's
// result is kept in a variable first, so the cloud program is run even when the back end failed.
// This blocks the calling thread until both have ended.
bool MakeBackendIdentity() {
  const QString server = JoinPath(GetInstallContext().InstallDir, QStringLiteral("server"));
  const bool backend = InitServerProgram(server, QStringLiteral("wardline-backend"), QStringLiteral("ca.pem"));
  // The cloud stand-in the folder's deployment names, when the payload holds it.
  const QString cloud = QStringLiteral("omnel-cloud-standin");
  // A payload without this program counts as success.
  const bool cloud_ok =
      !QFileInfo::exists(JoinPath(server, cloud)) || InitServerProgram(server, cloud, QStringLiteral("cloud-ca.pem"));
  return backend && cloud_ok;
}

void StartInstalledProgram() {
  const InstallContext& c = GetInstallContext();
  // The program pins the back end's CA at start: it is made first, or the program
  // would wait for a back end it cannot trust.
  MakeBackendIdentity();
  // Detached, so the program lives on when the installer ends. It is started whatever
  // MakeBackendIdentity returned.
  QProcess::startDetached(MainProgramPath(), {}, c.InstallDir);
}

bool ProbeOsVersion(OsVersionInfo* out, bool uninstaller) {
  if (out == nullptr) return false;
  // Fixed facts that pick the intended paths: the installer sees a current
  // system (no taskbar pin), the uninstaller the kind its start-up expects.
  out->architecture = uninstaller ? 2 : 0;
  out->os_kind = uninstaller ? 9 : 11;
  const QStringList parts = QSysInfo::kernelVersion().split('.');
  // Major times 100 plus minor: kernel 5.15.0 gives 5 * 100 + 15 = 515. A part that is not a plain
  // number counts as 0, and so does a version without a dot.
  out->build = parts.size() >= 2 ? parts[0].toInt() * 100 + parts[1].toInt() : 0;
  return true;
}

// Empty when no entry name can be made from run_value; the callers test for that before they touch
// a file.
QString AutostartEntryPath(const QString& run_value) {
  char name[512];
  if (plat::autostart_entry_name(run_value.toUtf8().constData(), name, sizeof name) != HV_PLAT_OK) return QString();
  return JoinPath(FolderPath(Folder::ConfigHome), QStringLiteral("autostart/") + QString::fromUtf8(name));
}

// Removes as much as it can: no result is checked, so one failure does not stop the rest. The user
// key, the scheme key and the handler file are the same for both product names.
// UnregisterOldProduct therefore takes away the current product's scheme as well and has to run
// before RegisterProduct, not after it.
static void UnregisterNames(const QString& run_value, const QString& product) {
  SetupRegistry::DeleteKeyTree(Hive::CurrentUser, Utf8(kUserKey));
  // The Run key also holds the values of other programs, so just this one value goes and not the
  // key tree.
  SetupRegistry::DeleteValue(Hive::LocalMachine, Utf8(kRunKey), run_value);
  // The start-at-log-in entry the main program writes under the same name.
  const QString autostart = AutostartEntryPath(run_value);
  if (!autostart.isEmpty()) QFile::remove(autostart);
  if (SetupRegistry::KeyExists(Hive::LocalMachine, UninstallKey(product)))
    SetupRegistry::DeleteKeyTree(Hive::LocalMachine, UninstallKey(product));
  SetupRegistry::DeleteKeyTree(Hive::ClassesRoot, Utf8(kSchemeKey));
  QFile::remove(SchemeHandlerEntryPath());
}

void UnregisterProduct() { UnregisterNames(Utf8(kRunValueName), GetInstallContext().UninstallKeyName); }

void UnregisterOldProduct() { UnregisterNames(Utf8(kOldRunValueName), Utf8(kOldProductName)); }

// Collects the registry keys, desktop entries and menu folder that the register, unregister and
// shortcut functions change, under the current and the old product name. It must run before any of
// them, and after the names and folders in the context are set, since the paths are built from
// these.
SetupSnapshot SaveRegistration() {
  const InstallContext& c = GetInstallContext();
  SetupSnapshot s;
  for (const QString& product : {c.UninstallKeyName, Utf8(kOldProductName)}) {
    s.SaveKeyTree(Hive::LocalMachine, UninstallKey(product));
  }
  s.SaveKeyTree(Hive::CurrentUser, Utf8(kUserKey));
  s.SaveKeyTree(Hive::LocalMachine, Utf8(kRunKey));
  s.SaveKeyTree(Hive::ClassesRoot, Utf8(kSchemeKey));
  for (const char* run_value : {kRunValueName, kOldRunValueName}) {
    const QString entry = AutostartEntryPath(Utf8(run_value));
    if (!entry.isEmpty()) s.SaveFile(entry);
  }
  s.SaveFile(SchemeHandlerEntryPath());
  const QString ext = QStringLiteral(".desktop");
  s.SaveFile(JoinPath(c.CommonDesktopDir, c.ShortcutName + ext));
  s.SaveFile(OldDesktopShortcutPath());
  s.SaveFile(JoinPath(c.CommonStartMenuDir, c.ShortcutName + ext));
  s.SaveFile(NetworkShortcutPath());
  // With an empty name the path would be the programs folder itself, and the snapshot would take
  // in the entries of other programs.
  if (!c.StartMenuFolderName.isEmpty()) s.SaveFolder(JoinPath(c.CommonProgramsDir, c.StartMenuFolderName));
  return s;
}

bool RemoveShortcuts() {
  const InstallContext& c = GetInstallContext();
  const QString ext = QStringLiteral(".desktop");
  const QString menu = JoinPath(c.CommonProgramsDir, c.StartMenuFolderName);
  // CreateShortcuts names this link by StartMenuLinkName. ShortcutName finds it because
  // InitInstallContext and LoadProductNames give both the same value; if they ever differ, this
  // line must change.
  QFile::remove(JoinPath(menu, c.ShortcutName + ext));
  QFile::remove(JoinPath(menu, c.UninstallLinkName + ext));
  QFile::remove(JoinPath(c.CommonStartMenuDir, c.ShortcutName + ext));
  // The same guard as in SaveRegistration, but here an empty name would delete the shared programs
  // folder.
  if (!c.StartMenuFolderName.isEmpty()) DeleteFolder(menu);
  QFile::remove(JoinPath(c.CommonDesktopDir, c.ShortcutName + ext));
  UnpinFromTaskbar(JoinPath(c.InstallDir, Utf8(kMainExeName)));
  // The result tells only about the network shortcut; a failure in the removals above is not
  // reported.
  return DeleteNetworkShortcut();
}

// Decides whether a folder may be deleted with all its contents. It must be an absolute path that
// exists, must not be a system or home folder, and must hold both the main program and the
// uninstaller. A folder that has already lost one of the two is refused, so neither may be deleted
// ahead of this check.
bool IsRemovableInstallFolder(const QString& folder) {
  if (folder.isEmpty() || !folder.startsWith('/')) return false;
  // Resolves links and ".." so that the comparisons see the real folder: "/opt/x/.." becomes
  // "/opt" and is refused. A path that does not exist gives an empty string.
  const QString canon = QFileInfo(folder).canonicalFilePath();
  if (canon.isEmpty() || canon == QLatin1String("/")) return false;
  const QString root = SetupRoot();
  for (const char* sys : kSystemFolders) {
    const QString s = Utf8(sys);
    // Each system folder is refused at its real place and again below SetupRoot(); for "/" the
    // second test is the setup root itself.
    if (canon == s || canon == root + (s == QLatin1String("/") ? QString() : s)) return false;
  }
  const QString home = QDir::homePath();
  for (const QString& h : {home, UnderRoot(home)})
    if (canon == QFileInfo(h).canonicalFilePath()) return false;
  return QFileInfo(JoinPath(canon, Utf8(kMainExeName))).isFile() &&
         QFileInfo(JoinPath(canon, Utf8(kUninstExeName))).isFile();
}

// The check is made once, for the top folder; the walk below it does not repeat it. A refusal
// shows only as a progress text, since nothing is returned.
void DeleteFolderTree(const QString& folder) {
  if (folder.isEmpty()) return;
  if (!IsRemovableInstallFolder(folder)) {
    GetInstallContext().SetProgressText(QStringLiteral(" Delete %1 failed!").arg(folder));
    return;
  }
  DeleteTreeWalk(folder);
}

}  // namespace setup
