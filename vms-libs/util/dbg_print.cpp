/*
 * Prints formatted debug text to standard output and, in file mode with a file open, to that file
 * as well. The mode, level and file live in one global, g_dbg, which the open, close and reset
 * calls change and dbg_print reads.
 */
#include "util/internal/dbg_print.h"

#include <cstdarg>

#include "platform/clock.h"

namespace {

struct DbgState {
  int32_t mode;
  int32_t level;
  int32_t flags;
  FILE* file;
};

DbgState g_dbg = {DBG_MODE_NONE, 0, 0, nullptr};

void dbg_close_file() {
  if (g_dbg.file == nullptr) return;
  fflush(g_dbg.file);
  fclose(g_dbg.file);
  g_dbg.file = nullptr;
}

}  // namespace

int dbg_reset() {
  dbg_close_file();
  g_dbg.mode = DBG_MODE_NONE;
  g_dbg.level = 0;
  g_dbg.flags = 0;
  return 0;
}

int dbg_open_console() {
  // There is no console window to create: standard output is the console.
  setvbuf(stdout, nullptr, _IONBF, 0);
  g_dbg.mode = DBG_MODE_CONSOLE;
  return 0;
}

FILE* dbg_open_file(const char* path) {
  g_dbg.mode = DBG_MODE_FILE;
  // The earlier file is closed before the path is looked at, so a null path or a failed open
  // leaves file mode with no file, and prints then reach standard output only.
  dbg_close_file();
  if (path == nullptr) return nullptr;
  g_dbg.file = fopen(path, "wbe");
  return g_dbg.file;
}

void dbg_set_level(int32_t level) { g_dbg.level = level; }

void dbg_close() { dbg_close_file(); }

int dbg_print(int32_t a1, int32_t a2, const char* source, int32_t a4, int32_t a5, int32_t a6, const char* fmt, ...) {
  (void)a1;
  (void)a2;
  (void)source;
  (void)a4;
  (void)a5;
  (void)a6;
  if (fmt == nullptr) return 0;
  va_list args;
  if (g_dbg.mode == DBG_MODE_FILE && g_dbg.file != nullptr) {
    va_start(args, fmt);
    vfprintf(g_dbg.file, fmt, args);
    va_end(args);
  }
  // The first vfprintf used up args, so the list must be started again.
  va_start(args, fmt);
  const int n = vfprintf(stdout, fmt, args);
  va_end(args);
  return n;
}

int dbg_now(dbg_timestamp* stamp) {
  const int64_t ms = plat::wall_epoch_ms();
  // 1234567 ms gives seconds 1234, microseconds 567000 and the result 567.
  const auto millis = static_cast<int32_t>(ms % 1000);
  if (stamp != nullptr) {
    stamp->seconds = ms / 1000;
    stamp->microseconds = millis * 1000;
  }
  return millis;
}

int32_t dbg_mode() { return g_dbg.mode; }
int32_t dbg_level() { return g_dbg.level; }
