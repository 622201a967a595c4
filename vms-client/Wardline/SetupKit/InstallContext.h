// The process-wide state of a setup program: its folders, product names, the
// running worker, the progress pair a worker writes and the progress page reads,
// the language state and the product fonts. One instance per process
// (GetInstallContext). The progress pair is guarded by its own lock; every other
// field is written on the UI thread before a worker starts, or by the worker
// while the UI thread waits in the modal progress page.
#pragma once
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace setup {

class SetupWorker;

struct FontRecord {
  const char* face_name;
  const char* file_name;
};
constexpr int kFontCount = 6;
extern const FontRecord kFontList[kFontCount];

// Program file names in the install folder (Linux forms of the product's executables).
extern const char kMainExeName[];             // the main program
extern const char kOldMainExeName[];          // the main program under the older product name
extern const char kBrowserShellName[];        // the browser shell's launcher
extern const char kBrowserShellBinaryName[];  // the browser shell itself (its launcher execs it)
extern const char kUninstExeName[];           // the uninstaller
extern const char kProductName[];             // "Omnel Config Tool"
extern const char kOldProductName[];          // "Omnel Configuration Tools"

class InstallContext {
 public:
  QString InstallDir;
  QString TempDir;
  QString ProgramFilesDir;
  QString SystemDir, CommonAppDataDir, CommonProgramsDir, CommonStartMenuDir, CommonDesktopDir, WindowsDir;
  QString MainExeName;
  QString ShortcutName, StartMenuFolderName, StartMenuLinkName, UninstallKeyName;
  QString UninstallLinkName;
  QString CopyList;
  // The options page found InstallDir missing or empty: a failed installation
  // removes the folder again instead of restoring an earlier one.
  bool InstallDirIsNew = false;
  SetupWorker* InstallWorkerThread = nullptr;  // the running progress page's worker, GUI thread only

  // Language state: the current LANGID (0 until chosen) and the installer's restart flag.
  std::atomic<uint16_t> CurrentLanguage{0};
  int32_t RestartFlag = 0;

  // Sets value and text together.
  void SetInstallProgress(int32_t value, const QString& text);
  // Changes only the text.
  void SetProgressText(const QString& text);
  // Called with every value and text set, on the setting thread, outside the
  // lock (step logging, tests). Set it before a worker starts; null for none.
  using ProgressObserver = void (*)(int32_t value, const QString& text);
  void SetProgressObserver(ProgressObserver observer) { observer_ = observer; }
  // Copies both under the lock.
  void GetInstallProgress(int32_t* value, QString* text) const;

 private:
  // A standard mutex and a plain UTF-8 copy of the text: nothing shared
  // between the threads relies on Qt's internal reference counts.
  std::atomic<ProgressObserver> observer_{nullptr};
  mutable std::mutex progress_lock_;
  int32_t progress_value_ = 0;  // guarded by progress_lock_
  std::string progress_text_;   // guarded by progress_lock_, UTF-8
};

InstallContext& GetInstallContext();
// Reads the shell folders and sets the product names to their start-up values.
void InitInstallContext();
// Shorthand for GetInstallContext().SetInstallProgress.
void SetInstallProgress(int32_t value, const QString& text);

}  // namespace setup
