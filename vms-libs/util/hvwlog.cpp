/*
 * Filters printf-style messages and writes each accepted one to the enabled sinks: console,
 * debugger output, a binary memory log and a file. The print calls test the atomic module mask and
 * level first; hvwlog_dispatch then takes the lock and offers the same arguments to each sink,
 * which reads them through its own copy. The memory log keeps no text, just two time words and a
 * fixed number of argument words per record, which the dump later prints as numbers. Opening a
 * file or enabling the memory log replaces the whole sink set, so further sinks have to be added
 * afterwards.
 */
#include "util/hvwlog.h"

#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "util/bounded_copy.h"
#include "util/bytestream.h"

// One lock, g_log_mutex, guards the sinks, the time settings, the memory log
// and the file. The filter fields are atomics read before it is taken, so a
// filtered message never waits.

namespace {

struct LogState {
  uint32_t sinks;
  uint32_t time_prefix;
  // A sink adds a time only in a mode it supports: under HVWLOG_TIME_LOCAL the console prints none
  // and the memory log stores zeros.
  int32_t time_mode;
  int32_t mem_args;  // N: argument words per memory-log record
  // Big-endian 32-bit words, mem_args + 2 of them per record.
  bytestream memory;
  FILE* file;
  char path[260];
  // The file's local-time stamp of one wall second, made again only when the
  // second changes: a busy log writes many lines a second.
  int64_t stamp_second;
  size_t stamp_len;  // 0: none made yet
  char stamp[40];
};

std::mutex g_log_mutex;
LogState g_log;  // zero at start: no sink at all
std::atomic<uint32_t> g_module_mask{0};
std::atomic<int32_t> g_max_level{0};

bool passes_filter(int module, int level) {
  if (level == 1 || level == 2) return true;
  // The unsigned cast keeps the shift between 0 and 31 even for a negative module: -1 maps to bit
  // 31, and module 33 shares bit 1 with module 1.
  const uint32_t bit = 1u << ((unsigned)module % 32u);
  return (g_module_mask.load(std::memory_order_relaxed) & bit) != 0 &&
         level <= g_max_level.load(std::memory_order_relaxed);
}

uint32_t epoch_seconds_low32() { return (uint32_t)(plat::wall_epoch_ms() / 1000); }

// ---- memory log: the argument words of a call, each read with its real type.

enum ArgType {
  // Ends the scan: read_arg_word answers 0 for it without touching the argument list.
  kArgNone,
  kArgInt,
  kArgLong,
  kArgLongLong,
  kArgIntMax,
  kArgSize,
  kArgPtrDiff,
  kArgPointer,
  kArgDouble,
  kArgLongDouble,
};

// Walks the conversions of a format in argument order. "%%" and "%m" read no
// argument; a '*' width or precision reads an int before its conversion. At a
// conversion it cannot type (or a positional one) it stops, and the remaining
// words are stored as 0.
struct ArgScanner {
  const char* p;
  // Ints still owed for '*' before pending may be handed out.
  int pending_stars;
  ArgType pending;
  bool done;
};

// Picks the type that va_arg must read; a wrong one would put every later argument out of step.
// The letters j, z and t win over any count of l. The h modifiers need no case, because char and
// short arrive promoted to int.
ArgType conversion_type(char conv, int longs, char size_mod) {
  switch (conv) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      if (size_mod == 'j') return kArgIntMax;
      if (size_mod == 'z') return kArgSize;
      if (size_mod == 't') return kArgPtrDiff;
      if (longs >= 2) return kArgLongLong;
      return longs == 1 ? kArgLong : kArgInt;
    case 'c':
    case 'C':
      return kArgInt;  // int and wint_t are both int-sized
    case 's':
    case 'S':
    case 'p':
    case 'n':
      return kArgPointer;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      return size_mod == 'L' ? kArgLongDouble : kArgDouble;
    default:
      return kArgNone;
  }
}

// Yields one argument type per call and keeps its place in s. For "%*.*f %d" successive calls give
// int, int, double, int and then kArgNone.
ArgType next_arg_type(ArgScanner* s) {
  for (;;) {
    if (s->pending_stars > 0) {
      --s->pending_stars;
      return kArgInt;
    }
    if (s->pending != kArgNone) {
      const ArgType t = s->pending;
      s->pending = kArgNone;
      return t;
    }
    if (s->done || !s->p) return kArgNone;
    const char* p = strchr(s->p, '%');
    if (!p) {
      s->done = true;
      return kArgNone;
    }
    ++p;
    if (*p == '%') {
      // Steps over both signs, or the second would be taken for the start of a conversion.
      s->p = p + 1;
      continue;
    }
    while (*p && strchr("-+ #0'I", *p)) ++p;
    int stars = 0;
    if (*p == '*') {
      ++stars;
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') ++p;
      if (*p == '$') break;  // positional arguments
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++stars;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') ++p;
      }
    }
    int longs = 0;
    char size_mod = 0;
    for (;; ++p) {
      if (*p == 'l')
        ++longs;
      else if (*p == 'q')
        longs = 2;
      else if (*p == 'h')
        continue;
      else if (*p == 'L' || *p == 'j' || *p == 'z' || *p == 'Z' || *p == 't')
        size_mod = *p == 'Z' ? 'z' : *p;
      else
        break;
    }
    const char conv = *p;
    if (conv == 'm') {  // the error text: no argument
      s->p = p + 1;
      // A '*' in front of %m still takes its int from the list.
      s->pending_stars = stars;
      continue;
    }
    const ArgType t = conversion_type(conv, longs, size_mod);
    if (t == kArgNone) break;
    s->p = p + 1;
    s->pending_stars = stars;
    s->pending = t;
  }
  // Reached only through a break. Once a conversion cannot be typed, the position of later
  // arguments is unknown, so done makes all further calls return kArgNone.
  s->done = true;
  s->pending_stars = 0;
  s->pending = kArgNone;
  return kArgNone;
}

// A floating argument is stored as its value truncated toward zero (saturated
// to the 64-bit range, NaN as 0), low 32 bits.
uint32_t float_word(long double v) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  int64_t i;
  // Clamped first because casting a value outside the int64_t range is undefined. Within it, 3.9
  // is stored as 3 and -1.5 as 0xffffffff, the low word of -1.
  if (v >= 9223372036854775807.0L)
    i = INT64_MAX;
  else if (v <= -9223372036854775808.0L)
    i = INT64_MIN;
  else
    i = (int64_t)v;
  return (uint32_t)(uint64_t)i;
}

// Takes exactly one argument of type t from the caller's list, which advances through the pointer.
// Wider values keep only their low 32 bits.
uint32_t read_arg_word(ArgType t, va_list* ap) {
  switch (t) {
    case kArgInt:
      return (uint32_t)va_arg(*ap, int);
    case kArgLong:
      return (uint32_t)(unsigned long)va_arg(*ap, long);
    case kArgLongLong:
      return (uint32_t)(unsigned long long)va_arg(*ap, long long);
    case kArgIntMax:
      return (uint32_t)(uintmax_t)va_arg(*ap, intmax_t);
    case kArgSize:
      return (uint32_t)va_arg(*ap, size_t);
    case kArgPtrDiff:
      return (uint32_t)(uint64_t)va_arg(*ap, ptrdiff_t);
    // A %s argument is recorded as its address; the characters are not read.
    case kArgPointer:
      return (uint32_t)(uintptr_t)va_arg(*ap, void*);
    case kArgDouble:
      return float_word(va_arg(*ap, double));
    case kArgLongDouble:
      return float_word(va_arg(*ap, long double));
    case kArgNone:
      break;
  }
  return 0;
}

// Called with g_log_mutex held.
void memory_append(const char* format, va_list args) {
  bytestream* m = &g_log.memory;
  // Bytes in one record: with mem_args 3, two time words and three argument words make 20.
  const int64_t need = 4 * (int64_t)g_log.mem_args + 8;
  // A record that does not fit is dropped whole, so the earliest messages survive and the dump can
  // step through records of equal size.
  if (!m->data || bytestream_space(m) < need) return;
  uint32_t a = 0;
  uint32_t b = 0;
  if (g_log.time_prefix) {
    // SYSTEM puts the second in a and the millisecond in b; EPOCH leaves a at 0 and puts its
    // seconds in b.
    if (g_log.time_mode == HVWLOG_TIME_SYSTEM) {
      plat::CalendarTime t;
      plat::utc_time_now(&t);
      a = (uint32_t)t.second;
      b = (uint32_t)t.millisecond;
    } else if (g_log.time_mode == HVWLOG_TIME_EPOCH) {
      b = epoch_seconds_low32();
    }
  }
  bytestream_put_be32(a, m);
  bytestream_put_be32(b, m);
  va_list ap;
  va_copy(ap, args);
  ArgScanner scan{format, 0, kArgNone, false};
  // Writes exactly mem_args words whatever the format holds: with mem_args 3, "%d" gives its
  // value, 0 and 0, while a fourth argument would be left out.
  for (int32_t i = 0; i < g_log.mem_args; ++i) {
    bytestream_put_be32(read_arg_word(next_arg_type(&scan), &ap), m);
  }
  va_end(ap);
}

// Formats one message; small ones on the stack, longer ones whole on the heap.
class FormattedText {
 public:
  FormattedText(const char* format, va_list args) __attribute__((format(printf, 2, 0))) {
    va_list ap;
    va_copy(ap, args);
    // This pass both fills the small buffer and measures, as vsnprintf returns the full length. A
    // text of 255 characters fits with its terminator; one of 256 goes to the heap in 257 bytes.
    const int n = vsnprintf(small_, sizeof small_, format, ap);
    va_end(ap);
    if (n < 0) return;
    len_ = static_cast<size_t>(n);
    if (len_ < sizeof small_) {
      text_ = small_;
      return;
    }
    big_ = static_cast<char*>(malloc(len_ + 1));
    if (!big_) return;
    // The first pass used up its list, so the second needs a fresh copy.
    va_copy(ap, args);
    vsnprintf(big_, len_ + 1, format, ap);
    va_end(ap);
    text_ = big_;
  }
  ~FormattedText() { free(big_); }
  // A copy would free big_ twice, and its text_ could point into the small_ of another object.
  FormattedText(const FormattedText&) = delete;
  FormattedText& operator=(const FormattedText&) = delete;
  // Null when the message could not be formatted.
  const char* text() const { return text_; }
  // Meaningful only when text() is not null: a failed allocation leaves the length set.
  size_t size() const { return len_; }

 private:
  char small_[256];
  char* big_ = nullptr;
  const char* text_ = nullptr;
  size_t len_ = 0;
};

void debugger_write(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

void debugger_write(const char* format, va_list args) {
  const FormattedText message(format, args);
  if (message.text()) plat::debug_output_write(message.text());
}

void file_write(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Called with g_log_mutex held.
void file_stamp_write() {
  const int64_t ms = plat::wall_epoch_ms();
  // Rounds down instead of toward zero, so -1 ms belongs to second -1 and does not share second 0
  // with +1 ms.
  const int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  // The length is tested too, because the zeroed stamp_second is itself a valid second.
  if (g_log.stamp_len == 0 || second != g_log.stamp_second) {
    plat::CalendarTime t;
    plat::local_time_of(ms, &t);
    const int rc = str_format_bounded(g_log.stamp, sizeof g_log.stamp, "%02d-%02d-%02d %02d:%02d:%02d ", t.year,
                                      t.month, t.day, t.hour, t.minute, t.second);
    // After a failed format the length is 0: this line goes out without a stamp and the next one
    // tries again.
    g_log.stamp_len = rc < 0 ? 0 : strlen(g_log.stamp);
    g_log.stamp_second = second;
  }
  fwrite(g_log.stamp, 1, g_log.stamp_len, g_log.file);
}

void file_write(const char* format, va_list args) {
  if (!g_log.file) return;
  const FormattedText message(format, args);
  // Checked before the stamp goes out, so a message that cannot be formatted leaves no lone stamp
  // in the file.
  if (!message.text()) return;
  const bool stamped = g_log.time_prefix && g_log.time_mode == HVWLOG_TIME_LOCAL;
  if (stamped) file_stamp_write();
  // Written by length, so a zero byte produced by %c does not cut the message short.
  fwrite(message.text(), 1, message.size(), g_log.file);
  // A stamped record is one line: a message that does not end its line would
  // put the next record's stamp after its text.
  if (stamped && (message.size() == 0 || message.text()[message.size() - 1] != '\n')) fputc('\n', g_log.file);
  // Flushed per message, so lines already logged are not lost in the stdio buffer if the process
  // dies.
  fflush(g_log.file);
}

// The caller holds g_log_mutex, which is not recursive, so it must not be taken again here.
// Clearing the pointer makes a repeated call harmless.
void close_file_locked() {
  if (!g_log.file) return;
  fflush(g_log.file);
  fclose(g_log.file);
  g_log.file = nullptr;
}

// An exact match: memory combined with any other sink does not count.
bool memory_only_locked() { return g_log.sinks == HVWLOG_SINK_MEMORY; }

}  // namespace

void hvwlog_dispatch(int module, int level, const char* format, va_list args) {
  (void)module;
  (void)level;
  if (!format) return;
  // Held across all sinks, so messages keep one order everywhere and the file cannot be closed in
  // mid-write. Nothing called from here may log, as it would wait for this same lock.
  std::lock_guard<std::mutex> hold(g_log_mutex);
  const uint32_t sinks = g_log.sinks;
  if (sinks & HVWLOG_SINK_CONSOLE) {
    if (g_log.time_prefix && g_log.time_mode == HVWLOG_TIME_EPOCH) {
      printf("%" PRId32 " ", (int32_t)epoch_seconds_low32());
    }
    va_list ap;
    // vprintf consumes its list; the copy leaves args intact for the sinks below.
    va_copy(ap, args);
    vprintf(format, ap);
    va_end(ap);
  }
  if (sinks & HVWLOG_SINK_DEBUGGER) debugger_write(format, args);
  if (sinks & HVWLOG_SINK_MEMORY) memory_append(format, args);
  if (sinks & HVWLOG_SINK_FILE) file_write(format, args);
}

int hvwlog_vprint(int module, int level, const char* format, va_list args) {
  if (!passes_filter(module, level)) return 0;
  hvwlog_dispatch(module, level, format, args);
  return 0;
}

// Looks at the filter alone, so it answers 1 even while no sink is enabled.
int hvwlog_enabled(int module, int level) { return passes_filter(module, level) ? 1 : 0; }

int hvwlog_print(int module, int level, const char* format, ...) {
  if (!passes_filter(module, level)) return 0;
  va_list ap;
  va_start(ap, format);
  hvwlog_dispatch(module, level, format, ap);
  va_end(ap);
  return 0;
}

void hvwlog_set_module(int on, int module) {
  // The same mapping as in passes_filter; the two must agree, or a module would be switched on
  // under one bit and tested under another.
  const uint32_t bit = 1u << ((unsigned)module % 32u);
  if (on)
    g_module_mask.fetch_or(bit, std::memory_order_relaxed);
  else
    g_module_mask.fetch_and(~bit, std::memory_order_relaxed);
}

void hvwlog_set_level(int32_t level) { g_max_level.store(level, std::memory_order_relaxed); }

void hvwlog_set_time_prefix(int on) {
  std::lock_guard<std::mutex> hold(g_log_mutex);
  g_log.time_prefix = on ? 1u : 0u;
}

void hvwlog_set_time_mode(int32_t mode) {
  std::lock_guard<std::mutex> hold(g_log_mutex);
  g_log.time_mode = mode;
}

void hvwlog_set_sinks(uint32_t flags) {
  std::lock_guard<std::mutex> hold(g_log_mutex);
  // Sets the bits only. The file and memory sinks write nothing until a file has been opened or a
  // buffer allocated.
  g_log.sinks = flags;
}

uint32_t hvwlog_sinks() {
  std::lock_guard<std::mutex> hold(g_log_mutex);
  return g_log.sinks;
}

void hvwlog_use_debugger() { hvwlog_set_sinks(HVWLOG_SINK_DEBUGGER); }

static int open_file_mode(const char* path, const char* mode) {
  std::lock_guard<std::mutex> hold(g_log_mutex);
  // Set before anything can fail, so after a failed open the other sinks stay off until they are
  // set again.
  g_log.sinks = HVWLOG_SINK_FILE;
  close_file_locked();  // a second open must not leak the first stream
  // A null path fails, but the file held before is already closed by now.
  if (!path) return -1;
  str_copy_field(g_log.path, path);
  g_log.file = fopen(path, mode);
  return g_log.file ? 0 : -1;
}

int hvwlog_open_file(const char* path) { return open_file_mode(path, "wb"); }

int hvwlog_append_file(const char* path) { return open_file_mode(path, "ab"); }

void hvwlog_close() {
  std::lock_guard<std::mutex> hold(g_log_mutex);
  close_file_locked();
  if (memory_only_locked()) bytestream_release(1, &g_log.memory);
}

int hvwlog_reset() {
  {
    std::lock_guard<std::mutex> hold(g_log_mutex);
    close_file_locked();
    // The file and the buffer have to go before the memset, which wipes the only pointers to them.
    bytestream_release(1, &g_log.memory);
    memset(&g_log, 0, sizeof g_log);
    g_log.sinks = HVWLOG_SINK_CONSOLE;
  }
  // The filter lies outside the lock, so a message printed at this moment may still be judged by
  // the old mask or level.
  g_module_mask.store(0, std::memory_order_relaxed);
  g_max_level.store(0, std::memory_order_relaxed);
  return 0;
}

int hvwlog_enable_memory(int32_t records, int32_t n) {
  if (records < 0 || n < 0) return -1;
  // Two time words and n argument words of 4 bytes each: 100 records with n = 3 take 2000 bytes.
  const int64_t bytes = (int64_t)records * ((int64_t)n + 2) * 4;
  if (bytes > INT32_MAX) return -1;
  std::lock_guard<std::mutex> hold(g_log_mutex);
  bytestream_release(1, &g_log.memory);  // enabling twice must not leak the first buffer
  g_log.mem_args = n;
  g_log.sinks = HVWLOG_SINK_MEMORY;
  return bytestream_init(nullptr, 0, 0, (int32_t)bytes, &g_log.memory) == 0 ? 0 : -1;
}

int hvwlog_dump_memory(const char* path) {
  std::lock_guard<std::mutex> hold(g_log_mutex);
  if (!memory_only_locked()) return -1;
  FILE* out = stdout;
  if (path) {
    // The dump borrows g_log.file for its output, so a log file still held is closed first.
    close_file_locked();
    g_log.file = fopen(path, "w");
    if (!g_log.file) return -1;
    out = g_log.file;
  }
  bytestream* m = &g_log.memory;
  const int32_t record_bytes = (g_log.mem_args + 2) * 4;
  if (m->data) {
    // Turns the part written so far into the part to read, so the remaining bytes divided by the
    // record size give the number of records.
    bytestream_flip(m);
    fprintf(out, "Memory Log Numbers = %" PRIu32 "\n", (uint32_t)(bytestream_remaining(m) / record_bytes));
    while (bytestream_remaining(m) >= record_bytes) {
      const uint32_t a = bytestream_get_be32(m);
      const uint32_t b = bytestream_get_be32(m);
      // The second word comes first, then the first. All words print as signed, so an unsigned
      // argument of 4000000000 shows as -294967296.
      fprintf(out, "Time = %" PRId32 ": %" PRId32 "; LogInfo = ", (int32_t)b, (int32_t)a);
      for (int32_t i = 0; i < g_log.mem_args; ++i) {
        fprintf(out, "%" PRId32 ", ", (int32_t)bytestream_get_be32(m));
      }
      fprintf(out, "\n");
    }
  } else {
    fprintf(out, "Memory Log Numbers = 0\n");
  }
  if (path)
    close_file_locked();
  else
    fflush(stdout);
  return 0;
}

int hvwlog_save_memory(const char* path) {
  std::lock_guard<std::mutex> hold(g_log_mutex);
  // A null path is refused here, whereas the dump takes it to mean standard output.
  if (!memory_only_locked() || !path) return -1;
  close_file_locked();
  g_log.file = fopen(path, "wb");
  if (!g_log.file) return -1;
  bytestream_write_to_file(g_log.file, &g_log.memory);
  close_file_locked();
  return 0;
}
