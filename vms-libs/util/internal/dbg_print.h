// Standalone debug print, apart from the program log: formatted text to
// standard output and, in file mode, also to a file. Process-wide state without
// locks: print from one thread or accept interleaving. The print owns the file
// it opened until dbg_close or dbg_reset.
#pragma once
#include <cstdint>
#include <cstdio>

enum {
  DBG_MODE_NONE = 0,
  DBG_MODE_CONSOLE = 1,
  DBG_MODE_FILE = 3,
};

struct dbg_timestamp {
  int64_t seconds;       // wall-clock seconds since 1970
  int32_t microseconds;  // the millisecond field x 1000
};

// Mode, level and flags 0; an open file is closed. 0.
int dbg_reset();
// Makes standard output unbuffered and sets console mode; 0.
int dbg_open_console();
// Sets file mode and opens path for binary writing (created or truncated; a
// file opened before is closed first). The stream, or null when it cannot be
// opened (printing then goes to standard output only).
FILE* dbg_open_file(const char* path);
void dbg_set_level(int32_t level);
// Flushes and closes the file when one is open; the mode stays.
void dbg_close();
// Prints fmt to standard output, and to the file in file mode. The six leading
// arguments tag the call (source is a text, e.g. the calling function) and do
// not change the output. Returns the count printed to standard output.
int dbg_print(int32_t a1, int32_t a2, const char* source, int32_t a4, int32_t a5, int32_t a6, const char* fmt, ...)
    __attribute__((format(printf, 7, 8)));
// Fills stamp with the current wall-clock time; returns its millisecond field.
int dbg_now(dbg_timestamp* stamp);

int32_t dbg_mode();
int32_t dbg_level();
