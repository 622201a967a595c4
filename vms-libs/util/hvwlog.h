// The one diagnostic log of the program: hvwlog_print(module, level, fmt, ...).
// Levels 1 and 2 always pass; others need the module's bit (module mod 32) and
// level <= max level. A filtered message costs no formatting. One process-wide
// state; printing is thread-safe (one lock around each dispatch), the setters
// are meant for start-up. The log owns its file and its memory-log buffer.
#pragma once
#include <cstdarg>
#include <cstdint>

enum {
  HVWLOG_SINK_CONSOLE = 0x1,
  HVWLOG_SINK_MEMORY = 0x4,
  HVWLOG_SINK_FILE = 0x8,
  HVWLOG_SINK_DEBUGGER = 0x10,
};

enum {
  HVWLOG_TIME_SYSTEM = 0,  // UTC seconds (0-59) and milliseconds, memory log only
  HVWLOG_TIME_EPOCH = 1,   // seconds since 1970, console and memory log
  HVWLOG_TIME_LOCAL = 4,   // local date and time, file only
};

// The log modules of the system by name (a message's module is taken modulo
// 32); every file logs under its library's name, never a bare number.
enum HvLogModule : int {
  HVLOG_MODULE_BASE = 0,         // threads, queues, downloader, stores
  HVLOG_MODULE_ENGINE = 1,       // request engine, schemas, value stores; the shell's lines
  HVLOG_MODULE_THREAD = 2,       // a thread that cannot be created
  HVLOG_MODULE_NET = 3,          // socket clients (TCP, TLS, HTTP, ICMP, UDP), TLS contexts
  HVLOG_MODULE_CRASH = 4,        // crash report
  HVLOG_MODULE_5 = 5,            // switched on by the program; nothing here logs under it
  HVLOG_MODULE_CONTEXT = 6,      // SDK context, tasks, device list, stores
  HVLOG_MODULE_DNS = 9,          // DNS cache
  HVLOG_MODULE_STATISTICS = 10,  // usage statistics
  HVLOG_MODULE_WATCHDOG = 12,    // process watchdog, event flinger
  HVLOG_MODULE_SERVER = 16,      // server-side TCP sockets
  HVLOG_MODULE_UTIL = 18,        // the utility library's container checks
};

// The log levels by name. LIFECYCLE and ERROR always pass; INFO and DETAIL need
// the module's bit and a max level at least as high.
enum HvLogLevel : int {
  HVLOG_LIFECYCLE = 1,  // main lifecycle events
  HVLOG_ERROR = 2,      // errors and warnings
  HVLOG_INFO = 3,       // information
  HVLOG_DETAIL = 4,     // detail
};

// 1 when a message of this module and level would be written, else 0: the
// cheap check before building text that exists only for a log line.
int hvwlog_enabled(int module, int level);
// Filter, then hvwlog_dispatch. The result carries no meaning (0).
int hvwlog_print(int module, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
int hvwlog_vprint(int module, int level, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
// Writes one message to every enabled sink in the order console, debugger
// output, memory log, file. No filter.
void hvwlog_dispatch(int module, int level, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

void hvwlog_set_module(int on, int module);
void hvwlog_set_level(int32_t level);
void hvwlog_set_time_prefix(int on);
void hvwlog_set_time_mode(int32_t mode);
void hvwlog_set_sinks(uint32_t flags);
uint32_t hvwlog_sinks();
// Sinks = debugger output only.
void hvwlog_use_debugger();
// Sinks = file only; opens path for binary writing, truncating it (a file held
// before is closed first). 0, or -1 when it cannot be opened (sinks stay file).
int hvwlog_open_file(const char* path);
// As hvwlog_open_file, but keeps what the file holds and appends to it.
int hvwlog_append_file(const char* path);
// Flushes, closes and forgets the log file; with the memory log as the only
// sink also frees the memory log.
void hvwlog_close();
// Clears the whole state (closing a held file, freeing the memory log); sinks =
// console. 0.
int hvwlog_reset();
// Sinks = memory only, with room for records records of n argument words.
// 0, or -1 for negative sizes or when the buffer cannot be had.
int hvwlog_enable_memory(int32_t records, int32_t n);
// Prints the memory log as text to standard output (null path) or to path.
// -1 unless the sinks are exactly the memory log, or when path cannot be opened.
int hvwlog_dump_memory(const char* path);
// Writes the raw memory-log bytes to path. -1 as for the dump.
int hvwlog_save_memory(const char* path);

// Dumps through hvwlog_print(module, level, ...), one call per row; bits of a
// byte are taken least significant first; every row ends with "\n" and one
// more "\n" follows the last row.
void hvwlog_dump_bits(int module, int level, int32_t n, const void* data);
void hvwlog_dump_bit_rows(int module, int level, int32_t width, int32_t rows, const void* data);
void hvwlog_dump_bits_chars(int module, int level, int32_t n, const void* data);
void hvwlog_dump_bitmap(int module, int level, int32_t width_bits, int32_t rows, const void* data);
void hvwlog_dump_bytes(int module, int level, int32_t n, const void* data);
void hvwlog_dump_byte_rows(int module, int level, int32_t width, int32_t rows, const void* data);
void hvwlog_dump_charmap(int module, int level, int32_t width, int32_t rows, const void* data);
