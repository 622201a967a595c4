#include "platform/app_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/result.h"

namespace plat {
namespace {

int put(char* out, size_t cap, const char* a, const char* b) {
  if (out == nullptr || cap == 0) return HV_PLAT_FAILED;
  int n = std::snprintf(out, cap, "%s%s", a, b);
  if (n < 0 || static_cast<size_t>(n) >= cap) {
    out[0] = '\0';
    return HV_PLAT_FAILED;
  }
  return HV_PLAT_OK;
}

const char* absolute_env(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && v[0] == '/') ? v : nullptr;
}

int xdg_or_home(const char* var, const char* home_suffix, char* out, size_t cap) {
  if (const char* v = absolute_env(var)) return put(out, cap, v, "");
  const char* home = absolute_env("HOME");
  if (home == nullptr) return HV_PLAT_FAILED;
  return put(out, cap, home, home_suffix);
}

// A folder of this user that no one else may enter, read without following a link.
bool private_folder(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// parent + name made (mode 0700) or found as a private folder of ours: true and
// the path in out; false (out emptied) otherwise.
bool own_private_folder(const char* parent, const char* name, char* out, size_t cap) {
  if (put(out, cap, parent, name) != HV_PLAT_OK) return false;
  // An existing folder is taken only when it passes the same test as a made one.
  if ((mkdir(out, 0700) == 0 || errno == EEXIST) && private_folder(out)) return true;
  out[0] = '\0';
  return false;
}

}  // namespace

int app_data_home(char* out, size_t cap) { return xdg_or_home("XDG_DATA_HOME", "/.local/share", out, cap); }

int app_config_home(char* out, size_t cap) { return xdg_or_home("XDG_CONFIG_HOME", "/.config", out, cap); }

int app_documents_dir(char* out, size_t cap) { return xdg_or_home("XDG_DOCUMENTS_DIR", "/Documents", out, cap); }

int app_temp_dir(char* out, size_t cap) {
  const char* t = absolute_env("TMPDIR");
  return put(out, cap, t != nullptr ? t : "/tmp", "");
}

int app_runtime_dir(char* out, size_t cap) {
  if (const char* v = absolute_env("XDG_RUNTIME_DIR")) {
    if (private_folder(v)) return put(out, cap, v, "");
  }
  char own[64];
  std::snprintf(own, sizeof(own), "/omnel-config-%lu", static_cast<unsigned long>(geteuid()));
  char tmp[512];
  if (app_temp_dir(tmp, sizeof(tmp)) == HV_PLAT_OK && own_private_folder(tmp, own, out, cap)) return HV_PLAT_OK;
  // The shared temporary folder's name can be taken first by anyone (a folder
  // of theirs, one open to all, a link): then the same name in this user's own
  // cache folder, where no one else can make it. Every start tries the same
  // names in the same order, so they all meet in the same folder.
  char cache[512];
  if (xdg_or_home("XDG_CACHE_HOME", "/.cache", cache, sizeof(cache)) == HV_PLAT_OK) {
    if (mkdir(cache, 0700) != 0 && errno != EEXIST) return HV_PLAT_FAILED;
    if (own_private_folder(cache, own, out, cap)) return HV_PLAT_OK;
  }
  if (out != nullptr && cap > 0) out[0] = '\0';
  return HV_PLAT_FAILED;
}

int app_self_exe(char* out, size_t cap) {
  if (out == nullptr || cap < 2) return HV_PLAT_FAILED;
  ssize_t n = readlink("/proc/self/exe", out, cap - 1);
  if (n <= 0 || static_cast<size_t>(n) >= cap - 1) {
    out[0] = '\0';
    return HV_PLAT_FAILED;
  }
  out[n] = '\0';
  return HV_PLAT_OK;
}

}  // namespace plat
