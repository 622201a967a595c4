// What a taskkill command line asks for: /IM <image name> (one or more), /F
// (end at once instead of asking) and /T (the whole tree of each process).
// Switches start with '/' or '-' and are read without regard to case.
// Plain data; the parse keeps no state.
#pragma once
#include <QStringList>

namespace taskkill {

// The program's exit codes, as taskkill gives them.
enum TaskkillExit {
  kTaskkillEnded = 0,       // at least one process was ended (or asked to end)
  kTaskkillFailed = 1,      // bad arguments, or nothing found could be ended
  kTaskkillNotFound = 128,  // no process has the name
};

struct TaskkillRequest {
  QStringList images;  // executable file names, never empty once parsed
  bool force = false;
  bool tree = false;
  bool help = false;  // "/?": only the usage is wanted
};

// true with *out filled; false when the arguments are not a request: an unknown
// switch or a plain word, /IM without a name, /F or /T twice, or no /IM at all.
bool ParseTaskkillArgs(int argc, const char* const* argv, TaskkillRequest* out);

// The usage text, one line per switch.
const char* TaskkillUsage();

}  // namespace taskkill
