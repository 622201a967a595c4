/*
 * Holds the one InstallContext, its start-up values and the hand-over of progress between threads.
 * A worker sets value and text, the page reads both as a pair, and the text crosses as UTF-8 bytes
 * that are converted to and from QString outside the lock. InitInstallContext must run before code
 * that reads the folders or names; it leaves InstallDir and TempDir alone.
 */
#include "SetupKit/InstallContext.h"

#include "SetupKit/SetupPaths.h"

namespace setup {

// The product's four faces draw the Latin, Cyrillic and Vietnamese names of the
// language list; Thai and the Chinese, Japanese and Korean names need faces of
// their own, or a plain system draws them as empty boxes.
const FontRecord kFontList[kFontCount] = {
    {"HalvernAktiv_vms_bold", "HalvernAktiv_vms_Bd.ttf"},
    {"HalvernAktiv_vms_light", "HalvernAktiv_vms_Lt.ttf"},
    {"HalvernAktiv_vms_medium", "HalvernAktiv_vms_Md.ttf"},
    {"HalvernAktiv_vms_regular", "HalvernAktiv_vms_Rg.ttf"},
    {"Garuda", "Garuda.ttf"},
    {"WenQuanYi Micro Hei", "wqy-microhei.ttc"},
};

const char kMainExeName[] = "wardline";
const char kOldMainExeName[] = "omnel-configuration-tools";
const char kBrowserShellName[] = "cefclientbasic";
const char kBrowserShellBinaryName[] = "cefclientbasic.bin";
const char kUninstExeName[] = "Uninst";
// Also the start-up name of the uninstall key, shortcut and Start menu folder, so a change here
// moves all of them.
const char kProductName[] = "Omnel Config Tool";
const char kOldProductName[] = "Omnel Configuration Tools";

void InstallContext::SetInstallProgress(int32_t value, const QString& text) {
  std::string utf8 = text.toStdString();
  {
    std::lock_guard<std::mutex> guard(progress_lock_);
    progress_value_ = value;
    progress_text_.swap(utf8);
  }
  // The lock is released by now because the mutex is not recursive: an observer that calls
  // GetInstallProgress would otherwise block itself.
  if (ProgressObserver observer = observer_.load()) observer(value, text);
}

// Keeps the value and does not call the observer.
void InstallContext::SetProgressText(const QString& text) {
  std::string utf8 = text.toStdString();
  std::lock_guard<std::mutex> guard(progress_lock_);
  progress_text_.swap(utf8);
}

void InstallContext::GetInstallProgress(int32_t* value, QString* text) const {
  std::string copy;
  {
    std::lock_guard<std::mutex> guard(progress_lock_);
    if (value != nullptr) *value = progress_value_;
    if (text != nullptr) copy = progress_text_;
  }
  if (text != nullptr) *text = QString::fromStdString(copy);
}

InstallContext& GetInstallContext() {
  // Built at the first call; the language makes this safe when threads race to it.
  static InstallContext context;
  return context;
}

void InitInstallContext() {
  InstallContext& c = GetInstallContext();
  c.SystemDir = FolderPath(Folder::System);
  c.CommonAppDataDir = FolderPath(Folder::CommonAppData);
  c.CommonProgramsDir = FolderPath(Folder::CommonPrograms);
  c.CommonStartMenuDir = FolderPath(Folder::CommonStartMenu);
  c.CommonDesktopDir = FolderPath(Folder::CommonDesktop);
  c.WindowsDir = FolderPath(Folder::Windows);
  c.MainExeName = QString::fromUtf8(kMainExeName);
  c.ShortcutName = c.StartMenuFolderName = c.StartMenuLinkName = c.UninstallKeyName = QString::fromUtf8(kProductName);
  c.UninstallLinkName = QStringLiteral("Uninstall Omnel Config Tool");
  // A first value only: LoadProductNames replaces it with the payload's folders.
  c.CopyList = c.MainExeName;
}

void SetInstallProgress(int32_t value, const QString& text) { GetInstallContext().SetInstallProgress(value, text); }

}  // namespace setup
