#include "platform/fd.h"

#include <unistd.h>

#include "platform/result.h"

namespace plat {

int fd_close(int fd) {
  if (fd < 0) return kFailed;
  return close(fd) == 0 ? kOk : kFailed;
}

}  // namespace plat
