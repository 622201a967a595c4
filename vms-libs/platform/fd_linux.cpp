/*
 * Closes descriptors, reporting any failure as one code.
 */
#include "platform/fd.h"

#include <unistd.h>

#include "platform/result.h"

namespace plat {

int fd_close(int fd) {
  if (fd < 0) return HV_PLAT_FAILED;
  // Not retried: Linux frees the descriptor even on EINTR.
  return close(fd) == 0 ? HV_PLAT_OK : HV_PLAT_FAILED;
}

}  // namespace plat
