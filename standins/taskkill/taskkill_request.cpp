#include "taskkill/taskkill_request.h"

#include <QFile>
#include <QString>

namespace taskkill {

namespace {

// The switch's letters without its '/' or '-' in lower case, or a null string
// for a word that is no switch.
QString SwitchName(const char* arg) {
  if (arg[0] != '/' && arg[0] != '-') return QString();
  return QString::fromUtf8(arg + 1).toLower();
}

}  // namespace

bool ParseTaskkillArgs(int argc, const char* const* argv, TaskkillRequest* out) {
  TaskkillRequest r;
  for (int i = 1; i < argc; ++i) {
    const QString name = SwitchName(argv[i]);
    if (name == QLatin1String("f") && !r.force) {
      r.force = true;
    } else if (name == QLatin1String("t") && !r.tree) {
      r.tree = true;
    } else if (name == QLatin1String("?")) {
      r.help = true;
    } else if (name == QLatin1String("im") && i + 1 < argc && argv[i + 1][0] != '\0') {
      r.images << QFile::decodeName(argv[++i]);
    } else {
      return false;
    }
  }
  if (r.images.isEmpty() && !r.help) return false;
  *out = r;
  return true;
}

const char* TaskkillUsage() {
  return "usage: taskkill [/F] [/T] /IM <image name> [/IM <image name>...]\n"
         "  /IM  ends the processes run from an executable of that file name (case is ignored)\n"
         "  /F   ends them at once; without it they are asked to end\n"
         "  /T   ends each one's whole tree: its children, theirs, and so on\n";
}

}  // namespace taskkill
