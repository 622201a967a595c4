// Finding and ending the product's processes. A process is ended only when its
// executable lies inside the folder the caller names (the install folder), so a
// program of the same name elsewhere is never touched. Thread-safe.
#pragma once
#include <QString>

#include <cstdint>
#include <vector>

namespace setup {

struct RunningProcess {
  int32_t pid;
  QString exe;  // empty when the executable link cannot be read
};

// Processes whose executable file name equals name without regard to case (the
// kernel's short name stands in when the link cannot be read and no folder is
// given). With under_folder, only those whose executable lies inside it.
std::vector<RunningProcess> FindProcesses(const QString& name, const QString& under_folder);
// True when path lies strictly inside folder (both made canonical).
bool PathIsInside(const QString& path, const QString& folder);
// Ends the matching processes inside under_folder, at most 100, searching again
// 100 ms after each round. Nothing is ended when under_folder is empty. Always true.
bool KillProcessesByName(const QString& name, const QString& under_folder);
// Ends the back end named by "server/app.pid" below the installation folder,
// read by the platform's one pid-file reader: only a process whose executable
// lies in that "server" folder, asked with TERM first and KILL after a wait.
// True when it was ended.
bool EndBackendFromPidFile(const QString& install_folder);

}  // namespace setup
