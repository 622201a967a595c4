// The taskkill program's work: reads the request, finds the processes on the
// running system and ends them, printing one line per process. With a tree the
// processes are held first, so none of them starts a new child between the
// search and the end. Single-threaded; the exit code is the result.
#pragma once

namespace taskkill {

// One of TaskkillExit's codes.
int RunTaskkill(int argc, const char* const* argv);

}  // namespace taskkill
