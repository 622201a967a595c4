/*
 * Builds a lock file path from the name and turns the outcome of one lock attempt into 0, 1 or
 * failure.
 */
#include "platform/named_lock.h"

#include <cstdio>

#include "platform/app_paths.h"
#include "platform/lock_file.h"
#include "platform/result.h"

namespace plat {

int named_lock_is_held(const char* name) {
  if (name == nullptr || name[0] == '\0') return HV_PLAT_FAILED;
  char dir[512];
  if (app_runtime_dir(dir, sizeof(dir)) != HV_PLAT_OK) return HV_PLAT_FAILED;
  char safe[256];
  size_t n = 0;
  // Names that come out alike here share one lock: a/b and a_b do, as do names that differ only
  // past byte 255.
  for (; name[n] != '\0' && n + 1 < sizeof(safe); ++n) {
    unsigned char c = static_cast<unsigned char>(name[n]);
    safe[n] = (c == '/' || c < 0x20) ? '_' : static_cast<char>(c);
  }
  safe[n] = '\0';
  char path[800];
  int len = std::snprintf(path, sizeof(path), "%s/%s.lock", dir, safe);
  // The longest path is 511 + 1 + 255 + 5 = 772 characters.
  if (len < 0 || static_cast<size_t>(len) >= sizeof(path)) return HV_PLAT_FAILED;

  int fd = -1;
  int rc = lock_file_acquire(path, 0, &fd);
  if (rc == HV_PLAT_OK) return 0;  // held from now on; the descriptor lives until the process ends
  return rc == HV_PLAT_WOULD_BLOCK ? 1 : HV_PLAT_FAILED;
}

}  // namespace plat
