/*
 * Matches processes by walking the process list with Visit, which collects hits in a Search, and
 * ends them in rounds until a search comes back empty. Folder tests compare canonical paths, so
 * symbolic links and ".." cannot make a path look inside a folder or outside it. The back end
 * takes another way: its pid comes from a file and not from a search by name.
 */
#include "SetupKit/ProcessControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/process_end.h"
#include "platform/process_scan.h"
#include "platform/result.h"
#include "platform/sleep.h"

namespace setup {

namespace {

constexpr int kMaxKills = 100;
constexpr uint32_t kKillRoundPauseMs = 100;
// How long the back end gets to end after TERM, and again after KILL.
constexpr int kPidFileEndWaitMs = 5000;

QString ExeOf(const plat::ProcessInfo& info) {
  QString exe = QFile::decodeName(info.exe);
  // Linux adds this suffix to the link's target once the file is unlinked, as when an update
  // replaces a running program. Without the cut, "app (deleted)" would not match the name "app".
  const QString deleted = QStringLiteral(" (deleted)");
  if (exe.endsWith(deleted)) exe.chop(deleted.size());
  return exe;
}

struct Search {
  QString name;
  QString folder;  // canonical, empty for any
  std::vector<RunningProcess> found;
};

int Visit(const plat::ProcessInfo* info, void* user) {
  auto* s = static_cast<Search*>(user);
  // The caller's own process is passed over, so a search for its own name cannot end it.
  if (info->pid == plat::process_self_id()) return 1;
  QString exe = ExeOf(*info);
  bool match;
  if (!exe.isEmpty()) {
    match = QFileInfo(exe).fileName().compare(s->name, Qt::CaseInsensitive) == 0;
  } else {
    // Without the link only the 15-character short name is known.
    match = s->folder.isEmpty() && QString::fromUtf8(info->comm).compare(s->name.left(15), Qt::CaseInsensitive) == 0;
  }
  if (match && !s->folder.isEmpty()) match = PathIsInside(exe, s->folder);
  if (match) s->found.push_back({info->pid, exe});
  return 1;
}

QString Canonical(const QString& path) {
  QString c = QFileInfo(path).canonicalFilePath();
  return c;
}

}  // namespace

bool PathIsInside(const QString& path, const QString& folder) {
  QString f = Canonical(folder);
  QString p = Canonical(path);
  if (f.isEmpty() || p.isEmpty()) return false;
  // The closing slash keeps a sibling with the same beginning out: "/opt/app2/x" starts with
  // "/opt/app" but not with "/opt/app/".
  if (!f.endsWith('/')) f += QLatin1Char('/');
  return p.startsWith(f) && p.size() > f.size();
}

std::vector<RunningProcess> FindProcesses(const QString& name, const QString& under_folder) {
  Search s;
  s.name = name;
  if (!under_folder.isEmpty()) {
    s.folder = Canonical(under_folder);
    // A folder that does not exist must stop here, since Visit takes an empty folder to mean any.
    if (s.folder.isEmpty()) return {};
  }
  if (name.isEmpty()) return {};
  plat::process_walk(&Visit, &s);
  return s.found;
}

bool KillProcessesByName(const QString& name, const QString& under_folder) {
  // An empty folder would let FindProcesses match the name anywhere on the system.
  if (under_folder.isEmpty()) return true;
  int kills = 0;
  while (kills < kMaxKills) {
    std::vector<RunningProcess> found = FindProcesses(name, under_folder);
    if (found.empty()) break;
    for (const RunningProcess& p : found) {
      // The limit counts over all rounds: with 60 matches each time, the second round stops after
      // 40.
      if (kills >= kMaxKills) break;
      plat::process_kill(p.pid);
      ++kills;
    }
    plat::sleep_ms(kKillRoundPauseMs);
  }
  return true;
}

bool EndBackendFromPidFile(const QString& install_folder) {
  if (install_folder.isEmpty()) return false;
  const QByteArray server = QFile::encodeName(QDir(install_folder).filePath(QStringLiteral("server")));
  int32_t pid = 0;
  if (plat::pid_file_read((server + "/app.pid").constData(), &pid) != HV_PLAT_OK) return false;
  return plat::process_end_in_folder(pid, server.constData(), kPidFileEndWaitMs) == HV_PLAT_OK;
}

}  // namespace setup
