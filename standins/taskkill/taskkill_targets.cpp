#include "taskkill/taskkill_targets.h"

#include <QFile>
#include <QFileInfo>

namespace taskkill {

namespace {

// The kernel's short name holds at most this many characters of the file name.
constexpr int kShortNameChars = 15;

// The caller, the process that started it and every descendant of either: a
// process named like a target that the caller's own program started is still
// the caller's. Pid 1 (and 0) roots nothing here: every process descends from it.
std::set<int32_t> SparedSet(const std::vector<ProcessEntry>& procs, const TargetRule& rule) {
  std::set<int32_t> spared;
  for (int32_t root : {rule.self, rule.parent})
    if (root > 1) spared.insert(root);
  // Each pass takes the children of what is spared; a pass that adds nothing ends.
  for (bool grew = !spared.empty(); grew;) {
    grew = false;
    for (const ProcessEntry& p : procs) {
      if (spared.count(p.pid) != 0 || spared.count(p.ppid) == 0) continue;
      spared.insert(p.pid);
      grew = true;
    }
  }
  return spared;
}

}  // namespace

QString ExePath(const char* exe_link) {
  QString exe = QFile::decodeName(exe_link);
  const QString deleted = QStringLiteral(" (deleted)");
  if (exe.endsWith(deleted)) exe.chop(deleted.size());
  return exe;
}

bool MatchesImage(const ProcessEntry& p, const TargetRule& rule) {
  if (p.exe.isEmpty()) {
    // Without the executable neither its folder nor its whole name is known.
    if (!rule.root.isEmpty()) return false;
    for (const QString& image : rule.images)
      if (p.comm.compare(image.left(kShortNameChars), Qt::CaseInsensitive) == 0) return true;
    return false;
  }
  // The executable link is already canonical, so a plain prefix test places it.
  if (!rule.root.isEmpty() && !p.exe.startsWith(rule.root + QLatin1Char('/'))) return false;
  const QString file = QFileInfo(p.exe).fileName();
  for (const QString& image : rule.images)
    if (file.compare(image, Qt::CaseInsensitive) == 0) return true;
  return false;
}

std::vector<ProcessEntry> SelectTargets(const std::vector<ProcessEntry>& procs, const TargetRule& rule,
                                        const std::set<int32_t>& seen) {
  const std::set<int32_t> spared = SparedSet(procs, rule);
  auto is_spared = [&spared](const ProcessEntry& p) { return p.pid <= 1 || spared.count(p.pid) != 0; };
  std::vector<ProcessEntry> chosen;
  std::set<int32_t> taken = seen;
  for (const ProcessEntry& p : procs) {
    if (is_spared(p) || taken.count(p.pid) != 0 || !MatchesImage(p, rule)) continue;
    taken.insert(p.pid);
    chosen.push_back(p);
  }
  if (!rule.tree) return chosen;
  // Each pass takes the children of what is taken; a pass that adds nothing ends.
  for (bool grew = true; grew;) {
    grew = false;
    for (const ProcessEntry& p : procs) {
      if (is_spared(p) || taken.count(p.pid) != 0 || taken.count(p.ppid) == 0) continue;
      taken.insert(p.pid);
      chosen.push_back(p);
      grew = true;
    }
  }
  return chosen;
}

}  // namespace taskkill
