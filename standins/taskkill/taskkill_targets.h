// Which processes a taskkill request ends, chosen from a list of the running
// processes: those whose executable has one of the names, matched as the setup
// programs match them (the file name of the executable without regard to case;
// the kernel's short name when the executable cannot be read), and with a tree
// asked for, every process that descends from one of them. Inside a setup root
// (OMNEL_SETUP_ROOT, a sandboxed system) only programs run from inside the root
// are found by name. The caller, the process that started it and every process
// that descends from either are never chosen, neither by name nor as part of a
// tree. Pure functions over the list given.
#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <set>
#include <vector>

namespace taskkill {

struct ProcessEntry {
  int32_t pid = 0;
  int32_t ppid = 0;
  QString exe;   // the executable's full path; empty when it cannot be read
  QString comm;  // the kernel's short name (at most 15 characters)
};

struct TargetRule {
  QStringList images;
  bool tree = false;
  QString root;  // canonical folder a named process must run from; empty for any
  int32_t self = 0;
  int32_t parent = 0;
};

// The executable's path as the process list gives it, without the mark of a
// file removed since it started.
QString ExePath(const char* exe_link);

// True when the process runs from an executable of one of the names (inside
// the rule's root, when one is set).
bool MatchesImage(const ProcessEntry& p, const TargetRule& rule);

// The processes to end that are not in seen: the named ones first, then (with
// a tree) their descendants and those of seen, parents before children.
std::vector<ProcessEntry> SelectTargets(const std::vector<ProcessEntry>& procs, const TargetRule& rule,
                                        const std::set<int32_t>& seen);

}  // namespace taskkill
