/*
 * Takes and drops flock locks, each held through a descriptor opened for it.
 */
#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/result.h"

namespace plat {

int lock_file_acquire(const char* path, int wait, int* out_fd) {
  if (path == nullptr || out_fd == nullptr) return HV_PLAT_FAILED;
  *out_fd = -1;
  // The file is not truncated, so its contents survive.
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return HV_PLAT_FAILED;
  int r;
  do {
    // A signal can interrupt the blocking wait; the loop then waits again.
    r = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    // close may change errno, so it is saved first.
    int err = errno;
    close(fd);
    return err == EWOULDBLOCK ? HV_PLAT_WOULD_BLOCK : HV_PLAT_FAILED;
  }
  *out_fd = fd;
  return HV_PLAT_OK;
}

void lock_file_release(int fd) {
  if (fd < 0) return;
  flock(fd, LOCK_UN);
  close(fd);
}

}  // namespace plat
