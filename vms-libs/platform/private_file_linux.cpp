#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fs.h"
#include "platform/random.h"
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

// Opens the folder of path and splits off the plain name. HV_PLAT_OK with the
// folder's descriptor, HV_PLAT_UNSAFE_DIR when others may write the folder.
int open_publish_dir(const char* path, int* dir_fd, std::string* name) {
  const char* slash = std::strrchr(path, '/');
  const std::string dir = slash == nullptr ? std::string(".")
                          : slash == path  ? std::string("/")
                                           : std::string(path, slash);
  *name = slash == nullptr ? path : slash + 1;
  if (name->empty() || *name == "." || *name == "..") return result_from_errno(EINVAL);
  // The folder may be reached through a link (a data folder kept elsewhere);
  // everything below happens relative to what was opened, so a folder swapped
  // afterwards is never written.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return record_errno();
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int r = record_errno();
    close(fd);
    return r;
  }
  // Another user who may write the folder could take or swap any name in it.
  if ((st.st_uid != geteuid() && st.st_uid != 0) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    close(fd);
    result_from_errno(EPERM);
    return HV_PLAT_UNSAFE_DIR;
  }
  *dir_fd = fd;
  return HV_PLAT_OK;
}

// Creates the unique file beside name: owner-only, never through a link, never
// an existing file. The descriptor, or -1 (the system error kept).
int create_unique(int dir_fd, const std::string& name, std::string* unique) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    unsigned char bits[8];
    if (random_bytes(bits, sizeof bits) != HV_PLAT_OK) return -1;
    char suffix[2 * sizeof bits + 1];
    for (size_t i = 0; i < sizeof bits; ++i) std::snprintf(suffix + 2 * i, 3, "%02x", bits[i]);
    *unique = name + "." + suffix + ".part";
    const int fd =
        openat(dir_fd, unique->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  record_errno();
  return -1;
}

// Writes all len bytes, synced. HV_PLAT_OK or HV_PLAT_FAILED.
int write_whole(int fd, const void* data, size_t len, mode_t mode) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  while (len > 0) {
    const int64_t n = fs_fd_write(fd, p, len);
    if (n < 0) return HV_PLAT_FAILED;
    // A write that stores nothing would repeat for ever.
    if (n == 0) return result_from_errno(EIO);
    p += n;
    len -= static_cast<size_t>(n);
  }
  // The exact rights whatever the umask took away, before the name is given.
  if (fchmod(fd, mode) != 0 || fsync(fd) != 0) return record_errno();
  return HV_PLAT_OK;
}

// Gives the unique file its name. HV_PLAT_OK, HV_PLAT_EXISTS or HV_PLAT_FAILED.
int place_unique(int dir_fd, const std::string& unique, const std::string& name, bool replace) {
  if (replace) return renameat(dir_fd, unique.c_str(), dir_fd, name.c_str()) == 0 ? HV_PLAT_OK : record_errno();
  if (renameat2(dir_fd, unique.c_str(), dir_fd, name.c_str(), RENAME_NOREPLACE) == 0) return HV_PLAT_OK;
  if (errno != EINVAL && errno != ENOSYS) {
    if (errno != EEXIST) return record_errno();
    result_from_errno(EEXIST);
    return HV_PLAT_EXISTS;
  }
  // A file system without the flag: a hard link refuses a taken name too.
  if (linkat(dir_fd, unique.c_str(), dir_fd, name.c_str(), 0) != 0) {
    if (errno != EEXIST) return record_errno();
    result_from_errno(EEXIST);
    return HV_PLAT_EXISTS;
  }
  unlinkat(dir_fd, unique.c_str(), 0);
  return HV_PLAT_OK;
}

}  // namespace

int private_file_publish(const char* path, const void* data, size_t len, int flags) {
  if (path == nullptr || path[0] == '\0' || (data == nullptr && len > 0)) return result_from_errno(EINVAL);
  int dir_fd = -1;
  std::string name;
  int r = open_publish_dir(path, &dir_fd, &name);
  if (r != HV_PLAT_OK) return r;
  std::string unique;
  const int fd = create_unique(dir_fd, name, &unique);
  if (fd < 0) {
    close(dir_fd);
    return HV_PLAT_FAILED;
  }
  r = write_whole(fd, data, len, (flags & kPublishReadable) != 0 ? 0644 : 0600);
  if (close(fd) != 0 && r == HV_PLAT_OK) r = record_errno();
  if (r == HV_PLAT_OK) r = place_unique(dir_fd, unique, name, (flags & kPublishReplace) != 0);
  if (r != HV_PLAT_OK) {
    // Only the file this call made (the kept error stays the one reported).
    unlinkat(dir_fd, unique.c_str(), 0);
  } else {
    // The name itself must last a crash too. Some file systems refuse to sync a
    // folder; the file is in place all the same.
    fsync(dir_fd);
  }
  close(dir_fd);
  return r;
}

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
