// The installation itself, step by step, on a worker thread: extraction,
// product names, copying the program (an upgrade keeps a copy of the old
// folder to restore), the capture driver, shortcuts and registration; the
// first failure is reported with its code, then everything done is taken back
// in reverse order, ending with the registration and shortcuts that were
// there before the installation began. A stop request is honoured between
// steps, followed by the same undo. Reports go to the page through the two callbacks, which the
// worker waits on.
#pragma once
#include <QString>

#include <atomic>
#include <functional>

#include "SetupKit/InstallSteps.h"

namespace setup {

// Failure codes and their string ids.
enum InstallFailure { kFailExtract = 1, kFailCopy = 2, kFailDriver = 3, kFailRegistry = 4, kFailShortcuts = 5 };
int FailureStringId(int code);

class InstallWorker {
 public:
  InstallWorker(const OsVersionInfo& os, std::function<void(int code)> on_error,
                std::function<void(bool ok)> on_finished);
  // Runs every step; true when the installation is complete.
  bool Run();
  void RequestStop() { stop_.store(true); }

  static bool CopyApplicationFiles(const OsVersionInfo& os);

 private:
  bool Stopped() const { return stop_.load(); }
  void Undo(int from_step);
  bool PrepareFolder();
  void FinishFolder(bool success);

  OsVersionInfo os_;
  std::function<void(int)> on_error_;
  std::function<void(bool)> on_finished_;
  std::atomic<bool> stop_{false};
  bool created_folder_ = false;  // InstallDir did not exist or was empty
  QString backup_;               // the old folder's copy during an upgrade
  SetupSnapshot before_;         // registration and shortcuts before the first change
};

}  // namespace setup
