/*
 * Reads small system text files line by line and turns the wanted lines into numbers or strings;
 * uname supplies the rest. The readers share a bounded copy, a line trimmer and a number reader
 * built on the checked decimal parser. The two load percentages sit on top of the CPU and memory
 * readers and turn their failure into 0. Only the CPU load needs state between calls, and the
 * caller holds it in the sampler.
 */
#include "platform/sys_info.h"

#include <cstdio>
#include <cstring>

#include <sys/utsname.h>

#include "platform/result.h"

namespace plat {
namespace {

// Copies at most cap - 1 bytes and terminates them. False means the text was cut or there was no
// buffer: with cap 4, "x86_64" leaves "x86".
bool copy_text(char* out, size_t cap, const char* text, size_t len) {
  if (out == nullptr || cap == 0) return false;
  bool fits = len < cap;
  size_t n = fits ? len : cap - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
  return fits;
}

const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// The first whitespace-delimited number at *p, advancing *p past it.
bool next_number(const char** p, uint64_t* out) {
  const char* s = skip_blanks(*p);
  const char* e = s;
  while (*e >= '0' && *e <= '9') ++e;
  // Without digits the length is 0, which the parser refuses, so *p moves only past a number
  // really read. A unit after the digits, such as " kB", is left unread.
  if (sys_parse_u64(s, static_cast<size_t>(e - s), out) != HV_PLAT_OK) return false;
  *p = e;
  return true;
}

void trim_line_end(char* line) {
  size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' ')) line[--n] = '\0';
}

}  // namespace

int sys_parse_u64(const char* text, size_t len, uint64_t* out) {
  if (text == nullptr || len == 0 || out == nullptr) return HV_PLAT_FAILED;
  uint64_t v = 0;
  for (size_t i = 0; i < len; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return HV_PLAT_FAILED;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying so that v cannot wrap. For v = 1844674407370955161, d = 5 gives a
    // limit equal to v and passes, reaching UINT64_MAX; d = 6 lowers the limit by one and fails.
    if (v > (UINT64_MAX - d) / 10) return HV_PLAT_FAILED;
    v = v * 10 + d;
  }
  *out = v;
  return HV_PLAT_OK;
}

int sys_read_cpu_times(const char* stat_path, CpuTimes* out) {
  if (out == nullptr) return HV_PLAT_FAILED;
  FILE* f = std::fopen(stat_path != nullptr ? stat_path : "/proc/stat", "re");
  if (f == nullptr) return HV_PLAT_FAILED;
  char line[512];
  int rc = HV_PLAT_FAILED;
  while (std::fgets(line, sizeof(line), f) != nullptr) {
    // The trailing space selects the aggregate line and passes over "cpu0" and its like.
    if (std::strncmp(line, "cpu ", 4) != 0) continue;
    const char* p = line + 4;
    // Absent columns stay 0, so a four-column line adds no iowait. Stopping at eight leaves out
    // the guest times, which Linux already counts in user and nice.
    uint64_t v[8] = {};
    int got = 0;
    while (got < 8 && next_number(&p, &v[got])) ++got;
    if (got >= 4) {  // user nice system idle are always there
      out->idle = v[3] + v[4];
      out->total = 0;
      for (int i = 0; i < got; ++i) out->total += v[i];
      rc = HV_PLAT_OK;
    }
    break;
  }
  std::fclose(f);
  return rc;
}

int sys_read_meminfo(const char* meminfo_path, MemInfo* out) {
  if (out == nullptr) return HV_PLAT_FAILED;
  FILE* f = std::fopen(meminfo_path != nullptr ? meminfo_path : "/proc/meminfo", "re");
  if (f == nullptr) return HV_PLAT_FAILED;
  struct Field {
    const char* key;
    uint64_t value;
    bool seen;
  };
  Field fields[] = {{"MemTotal:", 0, false},
                    {"MemAvailable:", 0, false},
                    {"MemFree:", 0, false},
                    {"Buffers:", 0, false},
                    {"Cached:", 0, false}};
  char line[256];
  while (std::fgets(line, sizeof(line), f) != nullptr) {
    for (Field& fd : fields) {
      size_t k = std::strlen(fd.key);
      // Comparing from the start of the line keeps "Cached:" from matching "SwapCached:".
      if (std::strncmp(line, fd.key, k) != 0) continue;
      const char* p = line + k;
      fd.seen = next_number(&p, &fd.value);
    }
  }
  std::fclose(f);
  // A zero total is refused because sys_memory_load_percent divides by it.
  if (!fields[0].seen || fields[0].value == 0) return HV_PLAT_FAILED;
  out->total_kb = fields[0].value;
  if (fields[1].seen) {
    out->available_kb = fields[1].value;
  } else {
    out->available_kb = fields[2].value + fields[3].value + fields[4].value;
  }
  // Keeps total minus available from wrapping below 0 in unsigned arithmetic.
  if (out->available_kb > out->total_kb) out->available_kb = out->total_kb;
  return HV_PLAT_OK;
}

int sys_cpu_load_percent(CpuLoadSampler* sampler, const char* stat_path) {
  CpuTimes t{};
  if (sampler == nullptr || sys_read_cpu_times(stat_path, &t) != HV_PLAT_OK) return 0;
  double idle_fraction = 0.0;
  // A total that did not grow (or an idle count that went back) counts as no idle time.
  if (t.total > sampler->prev_total && t.idle >= sampler->prev_idle) {
    // After 1000 total and 800 idle, a reading of 1200 and 950 gives 150 / 200 = 0.75, hence a
    // load of 25.
    idle_fraction =
        static_cast<double>(t.idle - sampler->prev_idle) / static_cast<double>(t.total - sampler->prev_total);
    if (idle_fraction > 1.0) idle_fraction = 1.0;
  }
  // Stored even when the total did not grow, so the next call measures from this reading.
  sampler->prev_total = t.total;
  sampler->prev_idle = t.idle;
  return static_cast<int>((1.0 - idle_fraction) * 100.0);
}

int sys_memory_load_percent(const char* meminfo_path) {
  MemInfo m{};
  if (sys_read_meminfo(meminfo_path, &m) != HV_PLAT_OK) return 0;
  // 16000 kB total with 4000 kB available gives 75. Dividing before multiplying would drop the
  // fraction and give 0.
  return static_cast<int>((m.total_kb - m.available_kb) * 100 / m.total_kb);
}

int sys_read_os_release(const char* path, OsRelease* out) {
  if (out == nullptr) return HV_PLAT_FAILED;
  std::memset(out, 0, sizeof(*out));
  FILE* f = nullptr;
  if (path != nullptr) {
    f = std::fopen(path, "re");
  } else {
    f = std::fopen("/etc/os-release", "re");
    if (f == nullptr) f = std::fopen("/usr/lib/os-release", "re");
  }
  if (f == nullptr) return HV_PLAT_FAILED;
  char line[512];
  while (std::fgets(line, sizeof(line), f) != nullptr) {
    trim_line_end(line);
    char* eq = std::strchr(line, '=');
    if (eq == nullptr || line[0] == '#') continue;
    *eq = '\0';
    char* value = eq + 1;
    size_t len = std::strlen(value);
    // Quotes are dropped only as a matching pair: NAME="Debian" gives Debian, while a lone quote
    // stays. Backslash escapes are kept as written.
    if (len >= 2 && (value[0] == '"' || value[0] == '\'') && value[len - 1] == value[0]) {
      ++value;
      len -= 2;
    }
    if (std::strcmp(line, "NAME") == 0) {
      copy_text(out->name, sizeof(out->name), value, len);
    } else if (std::strcmp(line, "VERSION_ID") == 0) {
      copy_text(out->version_id, sizeof(out->version_id), value, len);
    } else if (std::strcmp(line, "PRETTY_NAME") == 0) {
      copy_text(out->pretty_name, sizeof(out->pretty_name), value, len);
    }
  }
  std::fclose(f);
  return HV_PLAT_OK;
}

int sys_read_cpu_brand(const char* cpuinfo_path, char* out, size_t cap) {
  FILE* f = std::fopen(cpuinfo_path != nullptr ? cpuinfo_path : "/proc/cpuinfo", "re");
  if (f == nullptr) return HV_PLAT_FAILED;
  char line[512];
  int rc = HV_PLAT_FAILED;
  while (std::fgets(line, sizeof(line), f) != nullptr) {
    if (std::strncmp(line, "model name", 10) != 0) continue;
    const char* colon = std::strchr(line, ':');
    if (colon == nullptr) continue;
    trim_line_end(line);
    const char* v = skip_blanks(colon + 1);
    // A brand too long for out is cut and still counts as success, unlike the texts of the
    // functions below.
    copy_text(out, cap, v, std::strlen(v));
    rc = HV_PLAT_OK;
    break;
  }
  std::fclose(f);
  return rc;
}

int sys_machine(char* out, size_t cap) {
  struct utsname u;
  if (uname(&u) != 0) return HV_PLAT_FAILED;
  // When the text does not fit, the call fails although out holds the cut text.
  return copy_text(out, cap, u.machine, std::strlen(u.machine)) ? HV_PLAT_OK : HV_PLAT_FAILED;
}

int sys_kernel_release(char* out, size_t cap) {
  struct utsname u;
  if (uname(&u) != 0) return HV_PLAT_FAILED;
  return copy_text(out, cap, u.release, std::strlen(u.release)) ? HV_PLAT_OK : HV_PLAT_FAILED;
}

int sys_read_dmi(const char* dmi_dir, const char* name, char* out, size_t cap) {
  // A slash is refused so that name stays a single path component.
  if (name == nullptr || std::strchr(name, '/') != nullptr) return HV_PLAT_FAILED;
  char path[512];
  int n = std::snprintf(path, sizeof(path), "%s/%s", dmi_dir != nullptr ? dmi_dir : "/sys/class/dmi/id", name);
  // snprintf returns the length it needed, so 512 or more means the path was cut and could name
  // another file.
  if (n < 0 || static_cast<size_t>(n) >= sizeof(path)) return HV_PLAT_FAILED;
  FILE* f = std::fopen(path, "re");
  if (f == nullptr) return HV_PLAT_FAILED;
  char line[256];
  int rc = HV_PLAT_FAILED;
  if (std::fgets(line, sizeof(line), f) != nullptr) {
    trim_line_end(line);
    if (line[0] != '\0') rc = copy_text(out, cap, line, std::strlen(line)) ? HV_PLAT_OK : HV_PLAT_FAILED;
  }
  std::fclose(f);
  return rc;
}

uint64_t sys_process_private_bytes() {
  FILE* f = std::fopen("/proc/self/status", "re");
  if (f == nullptr) return 0;
  uint64_t total_kb = 0;
  char line[256];
  while (std::fgets(line, sizeof(line), f) != nullptr) {
    if (std::strncmp(line, "RssAnon:", 8) == 0 || std::strncmp(line, "VmSwap:", 7) == 0) {
      // The matched prefix contains the colon, so strchr cannot return null here.
      const char* p = std::strchr(line, ':') + 1;
      uint64_t v = 0;
      if (next_number(&p, &v)) total_kb += v;
    }
  }
  std::fclose(f);
  // The file counts in kB: RssAnon 2048 and VmSwap 512 give 2560 * 1024 = 2621440 bytes.
  return total_kb * 1024;
}

int sys_debugger_attached() {
  FILE* f = std::fopen("/proc/self/status", "re");
  if (f == nullptr) return 0;
  int attached = 0;
  char line[256];
  while (std::fgets(line, sizeof(line), f) != nullptr) {
    if (std::strncmp(line, "TracerPid:", 10) != 0) continue;
    const char* p = line + 10;
    uint64_t pid = 0;
    // The kernel writes TracerPid 0 when no process is tracing this one.
    attached = (next_number(&p, &pid) && pid != 0) ? 1 : 0;
    break;
  }
  std::fclose(f);
  return attached;
}

}  // namespace plat
