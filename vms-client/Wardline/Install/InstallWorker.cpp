/*
 * Carries out the installation as a fixed series of steps and, when one fails or a stop is asked
 * for, takes back what was done. Run names the undo step to enter at, and Undo goes on from there
 * through the later ones. SaveRegistration and PrepareFolder must run before the registration and
 * the folder are changed, since they record what Undo and FinishFolder put back. Progress goes out
 * through SetInstallProgress, failures and the end through two callbacks, and every run ends with
 * one on_finished_ call.
 */
#include "Install/InstallWorker.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include "SetupKit/DriverService.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/ProductChecks.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupUtils.h"
#include "platform/result.h"
#include "platform/volume.h"

namespace setup {

namespace {

// Undo entry points, in the order they run.
enum UndoStep { kUndoRegistry = 1, kUndoShortcuts = 2, kUndoDriver = 3, kUndoFolder = 4, kUndoNothing = 5 };

const QString kEllipsis = QString(QChar(0x2026));

bool FolderIsEmptyOrMissing(const QString& path) {
  QFileInfo fi(path);
  // A missing folder counts as empty, while a plain file at the path does not. Hidden entries make
  // a folder non-empty.
  if (!fi.exists()) return true;
  return fi.isDir() && QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

}  // namespace

int FailureStringId(int code) {
  switch (code) {
    case kFailExtract:
      return 143;
    case kFailCopy:
      return 144;
    case kFailDriver:
      return 145;
    case kFailRegistry:
      return 147;
    case kFailShortcuts:
      return 146;
    default:
      return 0;
  }
}

// Both callbacks are called on the thread that executes Run, which goes on only after they return.
// A callback that blocks therefore holds the installation at that point.
InstallWorker::InstallWorker(const OsVersionInfo& os, std::function<void(int)> on_error,
                             std::function<void(bool)> on_finished)
    : os_(os), on_error_(std::move(on_error)), on_finished_(std::move(on_finished)) {}

bool InstallWorker::CopyApplicationFiles(const OsVersionInfo& os) {
  InstallContext& c = GetInstallContext();
  if (!QFileInfo(c.InstallDir).isDir() && !CreateFolderPath(c.InstallDir)) return false;
  // os_kind is tested before the architecture: kind 5 with architecture 9 takes "xp", kind 7 with
  // architecture 9 takes "win7+_x64", and kind 7 with another architecture takes "win7+_x86".
  const QString variant = os.os_kind <= 5        ? QStringLiteral("xp")
                          : os.architecture == 9 ? QStringLiteral("win7+_x64")
                                                 : QStringLiteral("win7+_x86");
  const QString app = JoinPath(c.TempDir, QStringLiteral("SetupFiles/App/") + variant);
  if (!CopyFolder(app, c.InstallDir)) return false;
  SetInstallProgress(23, app + QStringLiteral("/*"));
  const QString uninst = JoinPath(c.TempDir, QStringLiteral("SetupFiles/Uninst"));
  if (!CopyFolder(uninst, c.InstallDir)) return false;
  SetInstallProgress(25, uninst + QStringLiteral("/*"));
  return true;
}

// An upgrade copies the working installation aside first, so a failure can
// put it back; a fresh folder is simply removed again on failure.
bool InstallWorker::PrepareFolder() {
  const QString dir = GetInstallContext().InstallDir;
  // InstallDirIsNew is needed beside the emptiness test: the options page has already written
  // LanguageSetup.ini into a new folder, which would otherwise pass for an existing installation.
  created_folder_ = GetInstallContext().InstallDirIsNew || FolderIsEmptyOrMissing(dir);
  if (created_folder_) return true;
  // The backup goes beside the installation, for "/opt/a/b" into "/opt/a", so that a rollback can
  // rename it into place; a rename cannot cross file systems.
  QByteArray parent = QFile::encodeName(QFileInfo(dir).path());
  char made[4096];
  if (plat::fs_make_private_dir(parent.constData(), ".omnel-upgrade-", made, sizeof made) != HV_PLAT_OK) return false;
  backup_ = QFile::decodeName(made);
  // The copy keeps the folder's own mode: a rollback renames it into place.
  return CopyFolder(dir, backup_) && QFile::setPermissions(backup_, QFile::permissions(dir));
}

// Success drops the backup. Failure puts it back or, when there is none, removes a folder that
// counted as new.
void InstallWorker::FinishFolder(bool success) {
  const QString dir = GetInstallContext().InstallDir;
  if (success) {
    if (!backup_.isEmpty()) DeleteFolder(backup_);
  } else if (!backup_.isEmpty()) {
    // Put the old installation back exactly as it was.
    DeleteFolder(dir);
    // A rename cannot replace a folder that has entries, so the failed installation is deleted
    // first. The error_code form does not throw.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(backup_).toStdString(), QFile::encodeName(dir).toStdString(), ec);
  } else if (created_folder_) {
    DeleteFolder(dir);
  }
  backup_.clear();
}

// Each test is "from <= step", so an entry point runs its own step and those after it. kUndoDriver
// (3) skips registry and shortcuts, shows 45, then 23 while the folder is undone, then 0.
// kUndoNothing only reports the end.
void InstallWorker::Undo(int from) {
  if (from <= kUndoRegistry) {
    SetInstallProgress(66,
                       QStringLiteral("Failed to install. Rolling back: Deleting registry information") + kEllipsis);
    UnregisterProduct();
  }
  if (from <= kUndoShortcuts) {
    SetInstallProgress(55, QStringLiteral("Failed to install. Rolling back: Deleting shortcut") + kEllipsis);
    RemoveShortcuts();
    // What an earlier installation had registered (its uninstall key, the
    // user's product key, the start-at-log-in entry, its shortcuts) returns.
    before_.Restore();
  }
  if (from <= kUndoDriver) {
    // The driver and its service stay installed.
    SetInstallProgress(45, QStringLiteral("Failed to install. Rolling back: Deleting driver") + kEllipsis);
  }
  if (from <= kUndoFolder) {
    SetInstallProgress(23, QStringLiteral("Failed to install. Rolling back: Deleting installation folder") + kEllipsis);
    FinishFolder(false);
  }
  SetInstallProgress(0, QStringLiteral("Failed to install. Rollback complete."));
  on_finished_(false);
}

bool InstallWorker::Run() {
  InstallContext& c = GetInstallContext();
  // A stop passes code 0 and so brings up no message. For other codes on_error_ returns before
  // Undo starts.
  auto fail = [this](int code, int undo_from) {
    if (code != 0) on_error_(code);
    Undo(undo_from);
    return false;
  };
  SetInstallProgress(0, QStringLiteral("Start to install"));
  SetInstallProgress(5, QStringLiteral("Close related programs."));
  CloseMainProgram();
  if (Stopped()) return fail(0, kUndoNothing);
  SetInstallProgress(10, QStringLiteral("Start to unzip."));
  if (!ExtractPayload()) return fail(kFailExtract, kUndoNothing);
  SetInstallProgress(15, QStringLiteral("Software unzipped."));
  SetInstallProgress(17, QStringLiteral("Read configuration files."));
  LoadProductNames();
  SetInstallProgress(22, QStringLiteral("Finish reading configuration files."));
  SetInstallProgress(23, QStringLiteral("Install Utility"));
  const bool old_product = IsOldProductInstalled();
  QString old_location;
  // The last part of the old location is replaced: "/opt/x/old" gives "/opt/x" followed by the new
  // folder name. This overrides the folder set by the pages before.
  if (old_product && ReadInstallLocation(QString::fromUtf8(kOldProductName), &old_location) &&
      old_location.contains('/')) {
    c.InstallDir = old_location.left(old_location.lastIndexOf('/')) + QStringLiteral("/Omnel Config Tool");
    // A folder of that name may already hold something: only a new one is removed on failure.
    c.InstallDirIsNew = FolderIsEmptyOrMissing(c.InstallDir);
  }
  if (Stopped()) return fail(0, kUndoNothing);
  // Taken before the first step that touches shortcuts or registration; Undo restores from it.
  before_ = SaveRegistration();
  if (!PrepareFolder()) return fail(kFailCopy, kUndoNothing);
  // A copy that fails half-way has already changed the folder, so from here on the undo has to
  // include it.
  if (!CopyApplicationFiles(os_)) return fail(kFailCopy, kUndoFolder);
  SetInstallProgress(40, QStringLiteral("Utility installed."));
  if (Stopped()) return fail(0, kUndoFolder);
  SetInstallProgress(45, QStringLiteral("Install Driver"));
  InstallCaptureDriver(os_);
  SetInstallProgress(50, QStringLiteral("Driver installed."));
  if (Stopped()) return fail(0, kUndoDriver);
  SetInstallProgress(55, QStringLiteral("Creating shortcut"));
  if (old_product) DeleteOldDesktopShortcut();
  // Enters at the shortcuts' own undo step, since some may exist already when a later one fails.
  if (!CreateShortcuts(os_)) return fail(kFailShortcuts, kUndoShortcuts);
  SetInstallProgress(65, QStringLiteral("Shortcut created."));
  if (Stopped()) return fail(0, kUndoShortcuts);
  // The old product's registration goes first: both share the URL-scheme key,
  // which must stay registered for the new one.
  if (old_product) UnregisterOldProduct();
  SetInstallProgress(66, QStringLiteral("Write registry information"));
  if (!RegisterProduct()) return fail(kFailRegistry, kUndoRegistry);
  SetInstallProgress(70, QStringLiteral("Write registry information."));
  // The point of no return: the backup is gone after this, and no later step tests Stopped or ends
  // in a rollback.
  FinishFolder(true);
  SetInstallProgress(95, QStringLiteral("Delete temporary files"));
  RemoveTempFolder();
  SetInstallProgress(98, QStringLiteral("Delete temporary files."));
  SetInstallProgress(100, QStringLiteral("Installation complete."));
  on_finished_(true);
  return true;
}

}  // namespace setup
