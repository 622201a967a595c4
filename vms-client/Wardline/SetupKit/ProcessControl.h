// Finding and ending the product's processes. A process is ended only when its
// executable lies inside the folder the caller names (the install folder), so a
// program of the same name elsewhere is never touched. Thread-safe.
#pragma once
#include <QByteArray>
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
// Parses a process id file's text (one line: a positive decimal number of at
// most 9 digits, nothing else) into *pid; false for anything else.
bool ParsePidText(const QByteArray& text, int32_t* pid);
// Ends the process named by a pid file when its executable lies inside
// under_folder. True when it was ended.
bool KillProcessFromPidFile(const QString& pid_file, const QString& under_folder);

}  // namespace setup
