#include "SetupKit/ProcessControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/process_scan.h"
#include "platform/result.h"
#include "platform/sleep.h"

namespace setup {

namespace {

constexpr int kMaxKills = 100;
constexpr uint32_t kKillRoundPauseMs = 100;

QString ExeOf(const plat::ProcessInfo& info) {
  QString exe = QFile::decodeName(info.exe);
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
  if (info->pid == plat::process_self_id()) return 1;
  QString exe = ExeOf(*info);
  bool match;
  if (!exe.isEmpty()) {
    match = QFileInfo(exe).fileName().compare(s->name, Qt::CaseInsensitive) == 0;
  } else {
    // Without the link only the 15-character short name is known.
    match = s->folder.isEmpty() &&
            QString::fromUtf8(info->comm).compare(s->name.left(15), Qt::CaseInsensitive) == 0;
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
  if (!f.endsWith('/')) f += QLatin1Char('/');
  return p.startsWith(f) && p.size() > f.size();
}

std::vector<RunningProcess> FindProcesses(const QString& name, const QString& under_folder) {
  Search s;
  s.name = name;
  if (!under_folder.isEmpty()) {
    s.folder = Canonical(under_folder);
    if (s.folder.isEmpty()) return {};
  }
  if (name.isEmpty()) return {};
  plat::process_walk(&Visit, &s);
  return s.found;
}

bool KillProcessesByName(const QString& name, const QString& under_folder) {
  if (under_folder.isEmpty()) return true;
  int kills = 0;
  while (kills < kMaxKills) {
    std::vector<RunningProcess> found = FindProcesses(name, under_folder);
    if (found.empty()) break;
    for (const RunningProcess& p : found) {
      if (kills >= kMaxKills) break;
      plat::process_kill(p.pid);
      ++kills;
    }
    plat::sleep_ms(kKillRoundPauseMs);
  }
  return true;
}

bool ParsePidText(const QByteArray& text, int32_t* pid) {
  QByteArray line = text;
  if (line.endsWith('\n')) line.chop(1);
  if (line.endsWith('\r')) line.chop(1);
  if (line.isEmpty() || line.size() > 9) return false;
  for (char c : line)
    if (c < '0' || c > '9') return false;
  bool ok = false;
  int value = line.toInt(&ok);
  if (!ok || value <= 0) return false;
  if (pid != nullptr) *pid = value;
  return true;
}

bool KillProcessFromPidFile(const QString& pid_file, const QString& under_folder) {
  QFile f(pid_file);
  if (under_folder.isEmpty() || !f.open(QIODevice::ReadOnly)) return false;
  QByteArray text = f.read(16);
  int32_t pid = 0;
  if (!ParsePidText(text, &pid)) return false;
  char exe[4096];
  if (plat::process_exe_path(pid, exe, sizeof exe) != plat::kOk) return false;
  if (!PathIsInside(QFile::decodeName(exe), under_folder)) return false;
  return plat::process_kill(pid) == plat::kOk;
}

}  // namespace setup
