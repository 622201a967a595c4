#include "taskkill/taskkill_run.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include "platform/process_scan.h"
#include "platform/result.h"
#include "taskkill/taskkill_request.h"
#include "taskkill/taskkill_targets.h"

namespace taskkill {

namespace {

// Searches after a hold: each catches the children started before it; a few
// are plenty, the bound keeps a process that cannot be held from looping.
constexpr int kMaxSearches = 16;

int Collect(const plat::ProcessInfo* info, void* user) {
  ProcessEntry e;
  e.pid = info->pid;
  e.ppid = info->ppid;
  e.exe = ExePath(info->exe);
  e.comm = QString::fromUtf8(info->comm);
  static_cast<std::vector<ProcessEntry>*>(user)->push_back(e);
  return 1;
}

// The sandboxed system's folder, taken as the setup programs take it; empty
// on the machine itself.
QString SetupRootFolder() {
  const QString root = QDir::cleanPath(QString::fromLocal8Bit(qgetenv("OMNEL_SETUP_ROOT")));
  if (root.isEmpty() || root == QLatin1String(".") || root == QLatin1String("/")) return QString();
  const QString canonical = QFileInfo(root).canonicalFilePath();
  return canonical.isEmpty() ? root : canonical;
}

QByteArray Name(const ProcessEntry& p) {
  return (p.exe.isEmpty() ? p.comm : QFileInfo(p.exe).fileName()).toLocal8Bit();
}

}  // namespace

int RunTaskkill(int argc, const char* const* argv) {
  TaskkillRequest request;
  if (!ParseTaskkillArgs(argc, argv, &request)) {
    std::fputs(TaskkillUsage(), stderr);
    return kTaskkillFailed;
  }
  if (request.help) {
    std::fputs(TaskkillUsage(), stdout);
    return kTaskkillEnded;
  }
  TargetRule rule;
  rule.images = request.images;
  rule.tree = request.tree;
  rule.root = SetupRootFolder();
  rule.self = plat::process_self_id();
  rule.parent = plat::process_parent_id();

  std::vector<ProcessEntry> targets;
  std::set<int32_t> seen;
  for (int search = 0; search < kMaxSearches; ++search) {
    std::vector<ProcessEntry> procs;
    if (plat::process_walk(&Collect, &procs) != HV_PLAT_OK) {
      std::fputs("taskkill: the process list cannot be read\n", stderr);
      return kTaskkillFailed;
    }
    const std::vector<ProcessEntry> found = SelectTargets(procs, rule, seen);
    for (const ProcessEntry& p : found) {
      seen.insert(p.pid);
      targets.push_back(p);
      if (request.tree) plat::process_signal(p.pid, plat::ProcessSignal::kHold);
    }
    if (found.empty() || !request.tree) break;
  }
  if (targets.empty()) {
    std::fprintf(stderr, "taskkill: no process named \"%s\"\n",
                 request.images.join("\", \"").toLocal8Bit().constData());
    return kTaskkillNotFound;
  }

  const plat::ProcessSignal end = request.force ? plat::ProcessSignal::kKill : plat::ProcessSignal::kEnd;
  int ended = 0;
  for (const ProcessEntry& p : targets) {
    const bool ok = plat::process_signal(p.pid, end) == HV_PLAT_OK;
    if (ok) ++ended;
    std::fprintf(ok ? stdout : stderr, "taskkill: %s process %d (%s), child of %d\n",
                 ok ? (request.force ? "ended" : "asked to end") : "could not end", static_cast<int>(p.pid),
                 Name(p).constData(), static_cast<int>(p.ppid));
  }
  // A held process acts on the request to end only once it runs again.
  if (request.tree && !request.force) {
    for (const ProcessEntry& p : targets) plat::process_signal(p.pid, plat::ProcessSignal::kResume);
  }
  return ended > 0 ? kTaskkillEnded : kTaskkillFailed;
}

}  // namespace taskkill
