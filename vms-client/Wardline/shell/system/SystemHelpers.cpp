/*
 * Answers the shell's questions about folders, system, processor, memory, disk, lock and autostart
 * by calling the platform layer and turning its result codes into simple values. A failed read
 * mostly ends in a fallback text or 0 instead of an error, so callers can show the result
 * directly. The processor load is the one answer with memory: it is a difference between two
 * readings kept in file-level variables. The two readers that take a path do the work for their
 * parameterless forms, which pass null for the system's own file.
 */
#include "shell/system/SystemHelpers.h"

#include <cstdio>
#include <cstring>

#include "platform/app_paths.h"
#include "platform/autostart.h"
#include "platform/fs.h"
#include "platform/named_lock.h"
#include "platform/net_if.h"
#include "platform/result.h"
#include "platform/sys_info.h"
#include "util/bounded_copy.h"
#include "util/file_util.h"

#ifndef WARDLINE_VERSION_MAJOR
// The check looks at the major number alone, so a build that sets it must define all three;
// otherwise the version text is "1.0.0".
#define WARDLINE_VERSION_MAJOR 1
#define WARDLINE_VERSION_MINOR 0
#define WARDLINE_VERSION_PATCH 0
#endif

namespace {
uint64_t g_prev_total = 0;  // previous CPU times of getCpuUsagePercent
uint64_t g_prev_idle = 0;
}  // namespace

// The suffix is appended without a separator, so it has to bring its own leading slash: base
// "/home/u/data" and suffix "/logs" give "/home/u/data/logs". A null suffix asks for the base
// folder itself.
int getSpecialFolderPath(char* buf, size_t cap, const char* suffix, int folder) {
  if (buf == nullptr || cap == 0) return -1;
  char base[512];
  // A folder value that matches neither case below leaves this at failure.
  int rc = -1;
  if (folder == kHvFolderAppData) rc = plat::app_data_home(base, sizeof(base));
  if (folder == kHvFolderDocuments) rc = plat::app_documents_dir(base, sizeof(base));
  if (rc != HV_PLAT_OK) return -1;
  if (str_format_bounded(buf, cap, "%s%s", base, suffix != nullptr ? suffix : "") != 0) {
    // A path that did not fit is emptied, so a caller that ignores the result cannot use a cut-off
    // path.
    buf[0] = '\0';
    return -1;
  }
  plat::FileStatus st{};
  // An existing folder is accepted as it is; anything else, a plain file included, goes to
  // mkdir_p, whose result decides.
  if (plat::fs_stat(buf, &st) == HV_PLAT_OK && st.is_dir) return 0;
  return mkdir_p(buf) == 0 ? 0 : -1;
}

// The result is 0 on the unknown path too, so a caller has to fill buf beforehand to notice that
// nothing was written. buf needs kHvTextSize bytes.
int getOsName(char* buf) {
  plat::OsRelease os{};
  if (plat::sys_read_os_release(nullptr, &os) != HV_PLAT_OK || os.name[0] == '\0') return 0;
  char machine[64] = "";
  plat::sys_machine(machine, sizeof(machine));
  const char* arch = std::strcmp(machine, "x86_64") == 0 ? "x64" : "x86";
  if (os.version_id[0] != '\0') {
    str_format_bounded(buf, kHvTextSize, "%s %s %s", os.name, os.version_id, arch);
  } else {
    str_format_bounded(buf, kHvTextSize, "%s %s", os.name, arch);
  }
  return 0;
}

int getOsVersionText(char* buf) {
  plat::OsRelease os{};
  if (plat::sys_read_os_release(nullptr, &os) == HV_PLAT_OK && os.version_id[0] != '\0') {
    str_copy_bounded(buf, kHvTextSize, os.version_id);
  } else {
    str_copy_bounded(buf, kHvTextSize, "Unknow Version");
  }
  return 0;
}

int getOsBuildText(char* buf) {
  if (plat::sys_kernel_release(buf, kHvTextSize) != HV_PLAT_OK) {
    str_copy_bounded(buf, kHvTextSize, "Unknow Build");
  }
  return 0;
}

int getAppVersionText(char* buf) {
  str_format_bounded(buf, kHvTextSize, "%d.%d.%d", WARDLINE_VERSION_MAJOR, WARDLINE_VERSION_MINOR,
                     WARDLINE_VERSION_PATCH);
  return 0;
}

int getPlatformText(char* buf) {
  str_copy_bounded(buf, kHvTextSize, "x64");
  return 0;
}

// The limit here is 48 bytes, not kHvTextSize, so callers may pass a smaller buffer than for the
// other texts.
int getCpuBrand(char* buf) {
  if (plat::sys_read_cpu_brand(nullptr, buf, 48) != HV_PLAT_OK) str_copy_bounded(buf, 48, "Unknown");
  return 0;
}

// Load is the share of non-idle time since the last reading. With total 1000 and idle 800 before,
// then 1200 and 900, idle took 100 of 200 and the result is 50. The first call compares with zeros
// and so gives the average over the counters' whole life. Readings from any path share the same
// stored values.
int cpuUsagePercentFrom(const char* stat_path) {
  plat::CpuTimes t{};
  if (plat::sys_read_cpu_times(stat_path, &t) != HV_PLAT_OK) return 0;
  float idle_fraction = 0.0f;
  // The counters are unsigned: without these checks a counter that went back would wrap to a huge
  // difference, and an unchanged total would divide by zero.
  if (t.total != g_prev_total && t.total > g_prev_total && t.idle >= g_prev_idle) {
    idle_fraction = static_cast<float>(t.idle - g_prev_idle) / static_cast<float>(t.total - g_prev_total);
  }
  g_prev_total = t.total;
  g_prev_idle = t.idle;
  return static_cast<int>((1.0f - idle_fraction) * 100.0f);
}

int getCpuUsagePercent() { return cpuUsagePercentFrom(nullptr); }

int memoryLoadPercentFrom(const char* meminfo_path) {
  plat::MemInfo m{};
  if (plat::sys_read_meminfo(meminfo_path, &m) != HV_PLAT_OK) return 0;
  // Memory that can be reclaimed counts as free because the available figure is used: 16000 kB
  // total with 4000 available gives 75. The division drops the fraction.
  return static_cast<int>((m.total_kb - m.available_kb) * 100 / m.total_kb);
}

int getMemoryLoadPercent() { return memoryLoadPercentFrom(nullptr); }

int64_t getTotalPhysicalMemoryMb() {
  plat::MemInfo m{};
  if (plat::sys_read_meminfo(nullptr, &m) != HV_PLAT_OK) return 0;
  // Adding half a megabyte first rounds to the nearest one: 1535 kB gives 1 and 1536 kB gives 2.
  return static_cast<int64_t>((m.total_kb + 512) / 1024);
}

uint64_t getProcessPagefileUsage() { return plat::sys_process_private_bytes(); }

uint64_t getDiskFreeBytes(const char* dir) {
  int64_t free_bytes = 0;
  if (dir == nullptr || plat::fs_disk_free(dir, &free_bytes) != HV_PLAT_OK) return 0;
  return static_cast<uint64_t>(free_bytes);
}

int getGpuNames(char (*names)[kHvTextSize], int count) {
  // No adapter inventory is read on this system.
  if (names != nullptr && count > 0) str_copy_bounded(names[0], kHvTextSize, "Unknown");
  return -1;
}

// Fills the fields selected by flags and leaves the others untouched, as long as the processor or
// the model could be read. The adapter text is a fixed placeholder and does not count as a
// success, so asking for adapters alone returns -1.
int queryWmiHardware(HardwareInfo* info, int flags) {
  if (info == nullptr) return -1;
  bool any = false;
  if (flags & kHwProcessor) {
    if (plat::sys_read_cpu_brand(nullptr, info->processor, kHvTextSize) == HV_PLAT_OK) {
      any = true;
    } else {
      str_copy_bounded(info->processor, kHvTextSize, "Unknown");
    }
  }
  if (flags & kHwComputerSystem) {
    char product[kHvTextSize] = "";
    char vendor[kHvTextSize] = "";
    if (plat::sys_read_dmi(nullptr, "product_name", product, sizeof(product)) == HV_PLAT_OK) {
      plat::sys_read_dmi(nullptr, "sys_vendor", vendor, sizeof(vendor));
      str_format_bounded(info->model, kHvTextSize, "%s, %s", product, vendor);
      any = true;
    } else {
      str_copy_bounded(info->model, kHvTextSize, "Unknown");
    }
  }
  if (flags & kHwDisplayAdapters) {
    str_copy_bounded(info->adapters[0], kHvTextSize, "Unknown");
    info->adapter_count = 1;
  }
  // With nothing read, every text is set, including those not asked for, so the caller can display
  // the structure despite the -1.
  if (!any) {
    str_copy_bounded(info->processor, kHvTextSize, "Unknown");
    str_copy_bounded(info->model, kHvTextSize, "Unknown");
    str_copy_bounded(info->adapters[0], kHvTextSize, "Unknown");
    info->adapter_count = 1;
    return -1;
  }
  return 0;
}

// Judged by whether an IPv4 interface address is reported; room for one is enough, since just the
// sign of the count matters.
bool isInternetConnected() {
  plat::NetInterfaceAddress one[1];
  return plat::net_if_ipv4_addresses(one, 1) > 0;
}

int getPrivateRuntimeFolder(char* buf, size_t cap) { return plat::app_runtime_dir(buf, cap) == HV_PLAT_OK ? 0 : -1; }

int isProcessMutexHeld(const char* name) {
  const int rc = plat::named_lock_is_held(name);
  // Every other platform code becomes -1, keeping "could not tell" apart from "free" and "held".
  return rc == 0 || rc == 1 ? rc : -1;
}

// An error reads as not enabled, because nothing but 1 counts as on.
bool readAutoStart(const char* name) { return plat::autostart_read(name, nullptr, 0) == 1; }

int setAutoStart(const char* name, const char* program_path, bool enable) {
  return plat::autostart_write(name, program_path, enable ? 1 : 0) == HV_PLAT_OK ? 0 : -1;
}

void beginTimerPeriod(int) {}  // the scheduler here needs no timer resolution
void endTimerPeriod(int) {}

// Without buffering, output appears as soon as it is printed. The C library requires this call
// before any other use of stdout; 0 means success.
int attachStdoutToConsole() { return std::setvbuf(stdout, nullptr, _IONBF, 0); }
