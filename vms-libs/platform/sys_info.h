// Facts about this computer and process, read from /proc, /sys, os-release and
// uname. Each reader that parses a system file takes its path (null: the real
// one) so tests can feed fixture files. Thread-safe; nothing is cached.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// Aggregate CPU times of the first "cpu" line of /proc/stat, in clock ticks.
struct CpuTimes {
  uint64_t idle;   // idle + iowait
  uint64_t total;  // user + nice + system + idle + iowait + irq + softirq + steal
};
int sys_read_cpu_times(const char* stat_path, CpuTimes* out);

// Physical memory from /proc/meminfo, in kB. available_kb falls back to
// MemFree + Buffers + Cached on kernels without MemAvailable.
struct MemInfo {
  uint64_t total_kb;
  uint64_t available_kb;
};
int sys_read_meminfo(const char* meminfo_path, MemInfo* out);

// Whole-system CPU load in percent since the sampler's previous reading (the first
// reading measures since system start): (1 - idle delta / total delta) x 100, truncated;
// an unchanged total counts as no idle time (100). Unreadable times give 0 and keep
// the sampler's values. A sampler belongs to one caller at a time.
struct CpuLoadSampler {
  uint64_t prev_total = 0;
  uint64_t prev_idle = 0;
};
int sys_cpu_load_percent(CpuLoadSampler* sampler, const char* stat_path);
// (total - available) x 100 / total of /proc/meminfo, in unsigned 64-bit arithmetic;
// 0 when unreadable.
int sys_memory_load_percent(const char* meminfo_path);

// The operating system as os-release names it. Values are unquoted; a missing
// key leaves its field empty. Null path: /etc/os-release, then /usr/lib/os-release.
struct OsRelease {
  char name[64];          // NAME
  char version_id[64];    // VERSION_ID
  char pretty_name[128];  // PRETTY_NAME
};
int sys_read_os_release(const char* path, OsRelease* out);

// "model name" of the first processor in /proc/cpuinfo; HV_PLAT_FAILED when absent.
int sys_read_cpu_brand(const char* cpuinfo_path, char* out, size_t cap);

// uname: machine ("x86_64") and kernel release ("6.1.0-13-amd64").
int sys_machine(char* out, size_t cap);
int sys_kernel_release(char* out, size_t cap);

// One DMI text of /sys/class/dmi/id (for example "product_name",
// "sys_vendor"), first line, trimmed; HV_PLAT_FAILED when unreadable.
int sys_read_dmi(const char* dmi_dir, const char* name, char* out, size_t cap);

// Private memory the calling process holds (resident anonymous plus swapped),
// in bytes; 0 when unknown.
uint64_t sys_process_private_bytes();

// 1 when a debugger (any tracer) is attached to the calling process.
int sys_debugger_attached();

// Checked decimal parse of the whole text (digits only, no sign, no overflow):
// HV_PLAT_OK with the value, else HV_PLAT_FAILED. For numbers read from system and peer files.
int sys_parse_u64(const char* text, size_t len, uint64_t* out);

}  // namespace plat
