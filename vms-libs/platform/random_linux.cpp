/*
 * Repeats getrandom until n bytes are in place, since one call may return fewer than asked or be
 * interrupted by a signal before giving any.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "platform/result.h"

namespace plat {

int random_bytes(void* buf, size_t n) {
  if (!buf && n > 0) return HV_PLAT_FAILED;
  uint8_t* p = static_cast<uint8_t*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t got = getrandom(p + done, n - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return HV_PLAT_FAILED;
    }
    done += static_cast<size_t>(got);
  }
  return HV_PLAT_OK;
}

}  // namespace plat
