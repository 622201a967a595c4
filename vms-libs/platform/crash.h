// The crash handler: on SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT it writes a
// dump file (fault summary, call stack, memory map; no memory contents) with
// mode 0600 and a crash report into the log file, then lets the signal end the
// process. The handler runs on an alternate stack and uses only
// async-signal-safe calls; every path and text it needs is prepared by the
// setters, which are called at start-up before the handler is installed.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

constexpr size_t kCrashPathSize = 1024;
constexpr size_t kCrashTextSize = 1024;
constexpr int kCrashMaxFrames = 64;

// The fault's summary: code (the signal), address (low 32 bits) and flags
// (si_code), each "%08X" or "N/A".
struct CrashInfo {
  char code[32];
  char address[32];
  char flags[32];
};

// One stack frame: module, function, source file and line; "N/A" where the
// walk knows nothing (source file and line are never known here).
struct CrashFrame {
  char module[kCrashTextSize];
  char function[kCrashTextSize];
  char file[kCrashTextSize];
  char line[kCrashTextSize];
};

// The pieces of the handler, each async-signal-safe; info is the signal's
// siginfo_t (may be null), context its ucontext. crashHandler writes the dump
// (writeMiniDump: the composed file name goes to name) and the report
// (formatCrashInfo, walkCallStack) and returns 1.
int crashHandler(int sig, const void* info, void* context, char* name, size_t cap);
int writeMiniDump(const char* dump_path, char* name, size_t cap, int sig, const void* info);
CrashInfo formatCrashInfo(int sig, const void* info);
// Innermost frame first (the handler's own frames included); the count filled.
int walkCallStack(void* context, CrashFrame* frames, int cap);
// The display adapters the system lists (DRM cards); 0 when it lists none.
int getDisplayAdapterCount();

// Prepared texts. Each is copied; a text that does not fit is refused (HV_PLAT_FAILED).
int crash_set_dump_path(const char* path);    // default "utility.dmp" in the temp folder
int crash_set_tag(const char* tag);           // default empty: no tag part in the name
int crash_set_platform(const char* text);     // default "x64"
int crash_set_report_path(const char* path);  // the log file; empty: standard error only

// Installs the handler (alternate stack, signal actions). HV_PLAT_OK or HV_PLAT_FAILED.
int crash_install();

// Gives the calling thread an alternate signal stack of its own when it has none
// yet, so that a stack overflow on this thread still reaches the handler; the
// stack goes when the thread ends. The platform thread helper calls it in every
// thread it starts; the program's thread-start hook (thread_hook/) does so for
// every other thread. HV_PLAT_OK or HV_PLAT_FAILED.
int crash_thread_stack_attach();

// Local time as the handler reads it (from the real-time clock and the offset
// to UTC taken when the handler is installed).
struct CrashTime {
  int year, month, day, hour, minute, second;
};
CrashTime crash_time_from_epoch(int64_t epoch_s, int64_t utc_offset_s);

// The dump file name: the path split at its last '.' (only within the last
// path component; without one the extension is "dmp"), then
// "<base>_<platform>_<tag>_<yyyy>-<mm>-<dd> <hh>-<mm>-<ss>.<ext>" or, with an
// empty tag, without "_<tag>". Async-signal-safe. HV_PLAT_OK, or HV_PLAT_FAILED when it does
// not fit in cap bytes.
int crash_compose_name(const char* path, const char* platform, const char* tag, const CrashTime& t, char* out,
                       size_t cap);

}  // namespace plat
