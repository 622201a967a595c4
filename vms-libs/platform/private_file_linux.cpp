#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/result.h"

namespace plat {

namespace {

constexpr mode_t kWiderThanOwner = S_IRWXG | S_IRWXO;

// Drops group and other rights of the open file. HV_PLAT_OK or HV_PLAT_FAILED.
int narrow_open(int fd, bool want_dir) {
  struct stat st;
  if (fstat(fd, &st) != 0) return record_errno();
  if (want_dir ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return result_from_errno(want_dir ? ENOTDIR : EINVAL);
  // A private file is data: read and write at most. A folder keeps its search bit.
  const mode_t keep = want_dir ? S_IRWXU : (S_IRUSR | S_IWUSR);
  if ((st.st_mode & ~keep & 0777) == 0) return HV_PLAT_OK;
  return fchmod(fd, st.st_mode & keep) == 0 ? HV_PLAT_OK : record_errno();
}

int narrow_path(const char* path, int flags, bool want_dir) {
  const int fd = open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return record_errno();
  const int r = narrow_open(fd, want_dir);
  close(fd);
  return r;
}

}  // namespace

int private_file_make(const char* path) {
  if (path == nullptr || path[0] == '\0') return HV_PLAT_FAILED;
  // O_NOFOLLOW refuses a planted link; without O_EXCL an existing file opens.
  const int fd = open(path, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) return record_errno();
  const int r = narrow_open(fd, false);
  close(fd);
  return r;
}

int private_file_narrow(const char* path) {
  if (path == nullptr || path[0] == '\0') return HV_PLAT_FAILED;
  const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return HV_PLAT_OK;
    record_errno();
    // A file its owner cannot open (mode 0200, 0000) may need no narrowing.
    struct stat st;
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & kWiderThanOwner) == 0 ? HV_PLAT_OK
                                                                                               : HV_PLAT_FAILED;
  }
  const int r = narrow_open(fd, false);
  close(fd);
  return r;
}

int private_dir_make(const char* path) {
  if (path == nullptr || path[0] == '\0') return HV_PLAT_FAILED;
  if (mkdir(path, 0700) != 0 && errno != EEXIST) return record_errno();
  // A folder reached through a link (a data folder kept elsewhere) is narrowed
  // where it lies.
  return narrow_path(path, O_RDONLY | O_DIRECTORY, true);
}

int private_is_owner_only(const char* path) {
  struct stat st;
  if (path == nullptr || stat(path, &st) != 0) return 0;
  return (st.st_mode & kWiderThanOwner) == 0 ? 1 : 0;
}

}  // namespace plat
