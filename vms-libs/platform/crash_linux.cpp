/*
 * Turns a fatal signal into a dump file and a log report, then lets the signal end the process.
 * Set-up fills the global texts and the UTC offset and installs the signal actions last, because
 * the handler relies on all of them. On a fault the dump is written first, then the summary and
 * the stack are formatted again for the log and standard error. Both stages share static buffers,
 * so they must run one after the other. Text is built by a small bounded writer and leaves through
 * raw system calls, as the heap and stdio may be unusable by then.
 */
#include "platform/crash.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/app_paths.h"
#include "platform/result.h"

namespace plat {
namespace {

// Prepared at start-up, read by the handler only.
char g_dump_path[kCrashPathSize] = "";
char g_tag[kCrashPathSize] = "";
char g_platform[32] = "x64";
char g_report_path[kCrashPathSize] = "";
int64_t g_utc_offset_s = 0;
volatile sig_atomic_t g_in_handler = 0;

// Scratch of the handler: the handler is entered once (later faults go to the
// default action), so one set of buffers is enough.
char g_name[kCrashPathSize];
// As large as the whole alternate stack the handler runs on, so it cannot be a local.
char g_stack_text[64 * 1024];
void* g_frames[kCrashMaxFrames];
alignas(16) char g_alt_stack[64 * 1024];

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Alternate stacks of the other threads: mapped with a guard page below, one per
// thread, unmapped by the key's destructor when the thread ends.
constexpr size_t kThreadAltStackBytes = 64 * 1024;
pthread_key_t g_alt_key;
pthread_once_t g_alt_once = PTHREAD_ONCE_INIT;
bool g_alt_key_ok = false;

// Runs on the ending thread. base is the start of the mapping, guard page included, while the
// alternate stack begins one page higher. It is switched off before the unmapping, or a later
// signal on this thread would be delivered onto unmapped memory. Another alternate stack set since
// then is left alone.
void release_thread_stack(void* base) {
  stack_t current{};
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char* usable = static_cast<char*>(base) + page;
  if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == usable && !(current.ss_flags & SS_ONSTACK)) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
  munmap(base, kThreadAltStackBytes + page);
}

void make_alt_key() { g_alt_key_ok = pthread_key_create(&g_alt_key, &release_thread_stack) == 0; }

// The record getdents64 fills (the kernel's linux_dirent64).
struct linux_dirent64_view {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

bool set_text(char* dst, size_t cap, const char* src) {
  if (src == nullptr) src = "";
  size_t n = std::strlen(src);
  // A refused text leaves dst as it was, so the default or an earlier value stands.
  if (n >= cap) return false;
  std::memcpy(dst, src, n + 1);
  return true;
}

// Bounded append for the handler: no locale, no allocation.
struct Out {
  char* buf;
  size_t cap;
  size_t len;
  bool ok;
  void put(const char* s) {
    for (; *s != '\0'; ++s) putc(*s);
  }
  void putn(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) putc(s[i]);
  }
  void putc(char c) {
    // One byte is kept for the terminator: a cap of 4 takes three characters. Characters that do
    // not fit are dropped and ok stays false from then on, so one check at the end is enough.
    if (len + 1 >= cap) {
      ok = false;
      return;
    }
    buf[len++] = c;
    buf[len] = '\0';
  }
  // Decimal padded to width with pad.
  void dec(int64_t v, int width, char pad) {
    char tmp[24];
    int n = 0;
    bool neg = v < 0;
    // Negating v + 1 and adding the 1 back unsigned avoids the overflow that -v has for the
    // smallest int64_t.
    uint64_t u = neg ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    // Digits come out last first, so they are collected in tmp and emitted backwards. The loop
    // runs at least once, so 0 gives a digit; 7 at width 2 with '0' gives "07".
    do {
      tmp[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (neg) tmp[n++] = '-';
    for (int i = n; i < width; ++i) putc(pad);
    while (n > 0) putc(tmp[--n]);
  }
  void hex8(uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 28; shift >= 0; shift -= 4) putc(digits[(v >> shift) & 0xF]);
  }
};

void write_all(int fd, const char* data, size_t len) {
  // A negative fd writes nothing, which lets callers pass on a failed open. Short writes go on
  // from where they stopped; an error other than EINTR ends the output silently.
  while (fd >= 0 && len > 0) {
    ssize_t n = write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    len -= static_cast<size_t>(n);
  }
}

void write_text(int fd, const char* text) { write_all(fd, text, std::strlen(text)); }

// Writes to the log file and to standard error.
void report(int log_fd, const char* text) {
  write_text(log_fd, text);
  write_text(STDERR_FILENO, text);
}

// A bounded copy into one of a frame's texts (cut to its size - 1).
void set_field(char* dst, size_t cap, const char* src, size_t len) {
  if (len >= cap) len = cap - 1;
  std::memcpy(dst, src, len);
  dst[len] = '\0';
}

// One line of backtrace_symbols_fd, "module(function+0x1f) [0x...]", as a frame.
void parse_frame(const char* line, size_t len, CrashFrame* frame) {
  // The line "app(run+0x1f) [0x1234]" gives module "app" and function "run". In "app(+0x1f)
  // [0x1234]" the function part is empty, so that field keeps the "N/A" walkCallStack put there.
  const char* open = static_cast<const char*>(std::memchr(line, '(', len));
  if (open != nullptr && open > line)
    set_field(frame->module, sizeof(frame->module), line, static_cast<size_t>(open - line));
  if (open == nullptr) return;
  const char* function = open + 1;
  const char* end = function;
  while (end < line + len && *end != '+' && *end != ')') ++end;
  if (end > function)
    set_field(frame->function, sizeof(frame->function), function, static_cast<size_t>(end - function));
}

int fault_fd(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  unlink(path);  // replaced, never followed through a planted link
  int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) fchmod(fd, 0600);
  return fd;
}

// The handler's own frames and the fault's: one walk per handler entry.
CrashFrame g_stack[kCrashMaxFrames];

void handle(int sig, siginfo_t* info, void* context) {
  if (g_in_handler) return;
  g_in_handler = 1;
  crashHandler(sig, info, context, g_name, sizeof(g_name));
  // Let the signal end the process as it would have without us.
  signal(sig, SIG_DFL);
  // The signal is blocked while its own handler runs, so the raised one stays pending and takes
  // the default action once this function returns.
  raise(sig);
}

}  // namespace

CrashInfo formatCrashInfo(int sig, const void* siginfo) {
  const siginfo_t* info = static_cast<const siginfo_t*>(siginfo);
  CrashInfo ci;
  Out c{ci.code, sizeof(ci.code), 0, true};
  ci.code[0] = '\0';
  c.hex8(static_cast<uint32_t>(sig));
  Out a{ci.address, sizeof(ci.address), 0, true};
  ci.address[0] = '\0';
  // Only a fault the kernel raised (positive si_code) carries an address.
  bool has_address = sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE;
  if (info != nullptr && has_address && info->si_code > 0) {
    a.hex8(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info->si_addr)));
  } else {
    a.put("N/A");
  }
  Out f{ci.flags, sizeof(ci.flags), 0, true};
  ci.flags[0] = '\0';
  if (info != nullptr)
    f.hex8(static_cast<uint32_t>(info->si_code));
  else
    f.put("N/A");
  return ci;
}

int walkCallStack(void* /*context*/, CrashFrame* frames, int cap) {
  if (frames == nullptr || cap <= 0) return 0;
  int n = backtrace(g_frames, kCrashMaxFrames);
  // The symbol texts go through an anonymous file: no allocation, no size limit.
  int fd = static_cast<int>(syscall(SYS_memfd_create, "crash-stack", MFD_CLOEXEC));
  ssize_t got = 0;
  if (fd >= 0) {
    backtrace_symbols_fd(g_frames, n, fd);
    got = pread(fd, g_stack_text, sizeof(g_stack_text) - 1, 0);
    close(fd);
  }
  if (got < 0) got = 0;
  int count = 0;
  const char* p = g_stack_text;
  const char* end = g_stack_text + got;
  for (int i = 0; i < n && count < cap; ++i) {
    CrashFrame& frame = frames[count++];
    // Every text starts as "N/A", so frames beyond the text that was read, or all of them when the
    // anonymous file could not be made, still count and hold readable values.
    for (char* text : {frame.module, frame.function, frame.file, frame.line}) set_field(text, kCrashTextSize, "N/A", 3);
    if (p >= end) continue;
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    size_t len = nl != nullptr ? static_cast<size_t>(nl - p) : static_cast<size_t>(end - p);
    parse_frame(p, len, &frame);
    p += len + 1;
  }
  return count;
}

int writeMiniDump(const char* dump_path, char* name, size_t cap, int sig, const void* info) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  CrashTime t = crash_time_from_epoch(now.tv_sec, g_utc_offset_s);
  if (crash_compose_name(dump_path, g_platform, g_tag, t, name, cap) != HV_PLAT_OK) return HV_PLAT_FAILED;
  int fd = fault_fd(name);
  if (fd < 0) return HV_PLAT_FAILED;
  // The Linux dump: the fault summary, the raw call stack and the memory map
  // (which names every loaded module, for reading the addresses later); no
  // memory contents.
  const CrashInfo ci = formatCrashInfo(sig, info);
  write_text(fd, "CrashInfo:\n");
  for (const char* part : {"ErrorCode: ", ci.code, "\npcAddress: ", ci.address, "\nFlags: ", ci.flags, "\n"}) {
    write_text(fd, part);
  }
  write_text(fd, "CallStack:\n");
  int n = backtrace(g_frames, kCrashMaxFrames);
  backtrace_symbols_fd(g_frames, n, fd);
  int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps >= 0) {
    write_text(fd, "Modules:\n");
    char chunk[4096];
    ssize_t got;
    while ((got = read(maps, chunk, sizeof(chunk))) > 0) write_all(fd, chunk, static_cast<size_t>(got));
    close(maps);
  }
  close(fd);
  return HV_PLAT_OK;
}

int crashHandler(int sig, const void* info, void* context, char* name, size_t cap) {
  writeMiniDump(g_dump_path, name, cap, sig, info);
  int log_fd = -1;
  // Without O_CREAT the log file must already exist; otherwise log_fd stays -1 and the report
  // reaches standard error only.
  if (g_report_path[0] != '\0') log_fd = open(g_report_path, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);

  const CrashInfo ci = formatCrashInfo(sig, info);
  char line[256];
  Out l{line, sizeof(line), 0, true};
  line[0] = '\0';
  for (const char* part : {"ErrorCode: ", ci.code, "\r\npcAddress: ", ci.address, "\r\nFlags: ", ci.flags, "\r\n"}) {
    l.put(part);
  }
  report(log_fd, "CrashInfo: \r\n");
  report(log_fd, line);

  // g_stack is static because 64 frames of four 1 KiB texts take 256 KiB, four times the alternate
  // stack.
  const int count = walkCallStack(context, g_stack, kCrashMaxFrames);
  report(log_fd, "CallStack: \r\n");
  for (int i = 0; i < count; ++i) {
    const CrashFrame& f = g_stack[i];
    char out[4 * kCrashTextSize + 64];
    Out o{out, sizeof(out), 0, true};
    out[0] = '\0';
    for (const char* part : {f.function, "() : [", f.module, "] (File: ", f.file, " @Line ", f.line, ")\r\n"})
      o.put(part);
    report(log_fd, out);
  }
  if (log_fd >= 0) close(log_fd);
  return 1;
}

int getDisplayAdapterCount() {
  // The Linux form: the display adapters the kernel's DRM layer lists
  // (/sys/class/drm/cardN, without the connector entries "cardN-...").
  int fd = open("/sys/class/drm", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int count = 0;
  char buf[4096];
  for (;;) {
    // The raw call fills a buffer on the stack, where opendir would allocate. One call can return
    // many records, and 0 marks the end of the directory.
    long n = syscall(SYS_getdents64, fd, buf, sizeof(buf));
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      auto* d = reinterpret_cast<struct linux_dirent64_view*>(buf + at);
      const char* nm = d->d_name;
      // "card0" counts; "card0-HDMI-A-1" and "renderD128" do not.
      if (std::strncmp(nm, "card", 4) == 0 && nm[4] >= '0' && nm[4] <= '9' && std::strchr(nm, '-') == nullptr) ++count;
      at += d->d_reclen;
    }
  }
  close(fd);
  return count;
}

int crash_set_dump_path(const char* path) {
  return set_text(g_dump_path, sizeof(g_dump_path), path) ? HV_PLAT_OK : HV_PLAT_FAILED;
}

int crash_set_tag(const char* tag) { return set_text(g_tag, sizeof(g_tag), tag) ? HV_PLAT_OK : HV_PLAT_FAILED; }

int crash_set_platform(const char* text) {
  return set_text(g_platform, sizeof(g_platform), text) ? HV_PLAT_OK : HV_PLAT_FAILED;
}

int crash_set_report_path(const char* path) {
  return set_text(g_report_path, sizeof(g_report_path), path) ? HV_PLAT_OK : HV_PLAT_FAILED;
}

CrashTime crash_time_from_epoch(int64_t epoch_s, int64_t utc_offset_s) {
  int64_t s = epoch_s + utc_offset_s;
  int64_t days = s / 86400;
  int64_t rem = s % 86400;
  // Division rounds toward zero, so a time before 1970 needs the day stepped back: epoch 0 with
  // offset -3600 gives day 0 and rest -3600, corrected to day -1 and 82800, which is 23:00.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian).
  int64_t z = days + 719468;
  // z counts days from 1 March of year 0, so a leap day falls at the end of its counted year. An
  // era is 400 years or 146097 days; the adjustment for negative z makes the division round down.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // Months are counted from March: mp 9 becomes December, while 10 and 11 become January and
  // February of the next calendar year, hence the 1 added to y. Day -1 has doy 305, so mp is 9 and
  // d is 31: 31 December 1969.
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  CrashTime t;
  t.year = static_cast<int>(y);
  t.month = static_cast<int>(m);
  t.day = static_cast<int>(d);
  t.hour = static_cast<int>(rem / 3600);
  t.minute = static_cast<int>(rem % 3600 / 60);
  t.second = static_cast<int>(rem % 60);
  return t;
}

int crash_compose_name(const char* path, const char* platform, const char* tag, const CrashTime& t, char* out,
                       size_t cap) {
  if (path == nullptr || out == nullptr || cap == 0) return HV_PLAT_FAILED;
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(path, '.');
  // A dot in a folder name starts no extension: "a.b/log" stays whole as the base and gets "dmp".
  if (dot != nullptr && slash != nullptr && dot < slash) dot = nullptr;
  size_t base_len = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
  const char* ext = dot != nullptr ? dot + 1 : "dmp";
  out[0] = '\0';
  Out o{out, cap, 0, true};
  o.putn(path, base_len);
  o.putc('_');
  o.put(platform != nullptr ? platform : "");
  if (tag != nullptr && tag[0] != '\0') {
    o.putc('_');
    o.put(tag);
  }
  o.putc('_');
  o.dec(t.year, 4, ' ');
  o.putc('-');
  o.dec(t.month, 2, '0');
  o.putc('-');
  o.dec(t.day, 2, '0');
  o.putc(' ');
  o.dec(t.hour, 2, '0');
  o.putc('-');
  o.dec(t.minute, 2, '0');
  o.putc('-');
  o.dec(t.second, 2, '0');
  o.putc('.');
  o.put(ext);
  if (!o.ok) {
    out[0] = '\0';
    return HV_PLAT_FAILED;
  }
  return HV_PLAT_OK;
}

// Must run on the thread that is to get the stack, as both sigaltstack and the key's value are per
// thread. A repeated call finds the stack in place and returns at once.
int crash_thread_stack_attach() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0) return HV_PLAT_FAILED;
  if (!(current.ss_flags & SS_DISABLE)) return HV_PLAT_OK;  // this thread has one already
  pthread_once(&g_alt_once, &make_alt_key);
  if (!g_alt_key_ok) return HV_PLAT_FAILED;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* base = mmap(nullptr, kThreadAltStackBytes + page, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (base == MAP_FAILED) return HV_PLAT_FAILED;
  // A handler that overruns its stack faults on the guard page, never on other memory.
  mprotect(base, page, PROT_NONE);
  stack_t alt{};
  alt.ss_sp = static_cast<char*>(base) + page;
  alt.ss_size = kThreadAltStackBytes;
  // The key holds base, which its destructor needs for the unmapping. If either step fails, the
  // stack is switched off before its memory goes.
  if (sigaltstack(&alt, nullptr) != 0 || pthread_setspecific(g_alt_key, base) != 0) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(base, kThreadAltStackBytes + page);
    return HV_PLAT_FAILED;
  }
  return HV_PLAT_OK;
}

int crash_install() {
  if (g_dump_path[0] == '\0') {
    // Sixteen bytes less than g_dump_path, which leaves room for the 12 characters of
    // "/utility.dmp" and the terminator.
    char tmp[kCrashPathSize - 16];
    if (app_temp_dir(tmp, sizeof(tmp)) == HV_PLAT_OK) {
      Out o{g_dump_path, sizeof(g_dump_path), 0, true};
      o.put(tmp);
      o.put("/utility.dmp");
    }
  }
  time_t now = time(nullptr);
  struct tm local;
  // Taken here because localtime_r is not async-signal-safe; the handler does not see a later
  // change of the offset.
  if (localtime_r(&now, &local) != nullptr) g_utc_offset_s = local.tm_gmtoff;
  // backtrace loads its unwinder on first use; do that now, not in the handler.
  backtrace(g_frames, 1);

  stack_t alt{};
  alt.ss_sp = g_alt_stack;
  alt.ss_size = sizeof(g_alt_stack);
  // Covers only the calling thread; others need crash_thread_stack_attach.
  if (sigaltstack(&alt, nullptr) != 0) return HV_PLAT_FAILED;
  struct sigaction sa {};
  sa.sa_sigaction = &handle;
  // Without SA_ONSTACK a stack overflow would leave the handler no stack to run on.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) {
    if (sigaction(sig, &sa, nullptr) != 0) return HV_PLAT_FAILED;
  }
  return HV_PLAT_OK;
}

}  // namespace plat
