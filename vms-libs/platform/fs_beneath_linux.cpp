/*
 * Two kinds of work share the helpers here: the fs_beneath calls act relative to an open folder,
 * and fs_install_tree copies a whole tree. A copy runs copy_tree over the source folder, which
 * hands each entry by its type to copy_folder, copy_file or copy_link; copy_folder calls copy_tree
 * again one level down. Each of the three clears the name in the target before making anything
 * there, and the first failure ends the walk at every level.
 */
#include "platform/fs_beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/result.h"

namespace plat {
namespace {

// O_NOFOLLOW guards only the last part of a path. That is enough here because the names opened
// with these flags are single parts without a '/'.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A '/' would let one openat pass through several folders unchecked, and ".." would climb out of
// the folder.
bool plain_name(const char* name) {
  return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

// A descriptor closed when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// Each entry name of an open folder (its own descriptor is left open).
template <typename F>
bool for_each_entry(int dir_fd, F fn) {
  // closedir closes the descriptor it works on, so the listing gets a duplicate.
  const int copy = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  DIR* d = fdopendir(copy);
  if (d == nullptr) {
    close(copy);
    return false;
  }
  // The duplicate shares its read position with dir_fd. Without the rewind, a second listing of
  // the same descriptor would start where the first one ended.
  rewinddir(d);
  bool ok = true;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!fn(e->d_name)) {
      ok = false;
      break;
    }
  }
  closedir(d);
  return ok;
}

bool copy_bytes(int in, int out) {
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = read(in, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // write may take less than asked: if 40000 of 65536 bytes go out, done is 40000 and the next
    // turn writes the other 25536.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// What stands at name in dst_dir goes, unless it is a real folder. 0 gone (or
// never there), 1 a real folder, -1 it cannot be removed.
int clear_name(int dst_dir, const char* name) {
  struct stat st;
  if (fstatat(dst_dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : -1;
  if (S_ISDIR(st.st_mode)) return 1;
  return unlinkat(dst_dir, name, 0) == 0 || errno == ENOENT ? 0 : -1;
}

// The file stays 0600 until all its bytes are in. fchmod then sets the source's mode free of the
// umask; 0100755 & 07777 drops the type bits and leaves 0755.
bool copy_file(int src_dir, int dst_dir, const char* name, mode_t mode) {
  if (clear_name(dst_dir, name) != 0) return false;
  Fd in(openat(src_dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.fd < 0) return false;
  // O_EXCL: a name planted again since it was cleared is never written through.
  Fd out(openat(dst_dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.fd < 0) return false;
  return copy_bytes(in.fd, out.fd) && fchmod(out.fd, mode & 07777) == 0;
}

bool copy_link(int src_dir, int dst_dir, const char* name) {
  char target[4096];
  ssize_t n = readlinkat(src_dir, name, target, sizeof(target) - 1);
  // readlinkat cuts a long target silently and adds no NUL. A result of 4095 bytes may be cut and
  // is refused, so the longest target copied has 4094. Checking before clear_name leaves the
  // target's entry in place on refusal.
  if (n < 0 || static_cast<size_t>(n) >= sizeof(target) - 1) return false;
  target[n] = '\0';
  if (clear_name(dst_dir, name) != 0) return false;
  return symlinkat(target, dst_dir, name) == 0;
}

bool copy_tree(int src_dir, int dst_dir);

bool copy_folder(int src_dir, int dst_dir, const char* name, mode_t mode) {
  const int there = clear_name(dst_dir, name);
  if (there < 0) return false;
  // 0700 lets the copy write inside even when the source folder is read-only; the source's mode is
  // set after the contents.
  if (there == 0 && mkdirat(dst_dir, name, 0700) != 0) return false;
  Fd src(openat(src_dir, name, kDirFlags));
  Fd dst(openat(dst_dir, name, kDirFlags));
  if (src.fd < 0 || dst.fd < 0) return false;
  return copy_tree(src.fd, dst.fd) && fchmod(dst.fd, mode & 07777) == 0;
}

// Each level of nesting keeps three descriptors open (source, target and the listing's duplicate),
// so the descriptor limit bounds the depth.
bool copy_tree(int src_dir, int dst_dir) {
  return for_each_entry(src_dir, [&](const char* name) {
    struct stat st;
    if (fstatat(src_dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode)) return copy_folder(src_dir, dst_dir, name, st.st_mode);
    if (S_ISREG(st.st_mode)) return copy_file(src_dir, dst_dir, name, st.st_mode);
    if (S_ISLNK(st.st_mode)) return copy_link(src_dir, dst_dir, name);
    return true;  // devices, pipes and sockets are no part of an installation
  });
}

}  // namespace

int fs_beneath_open_dir(const char* root, const char* rel, int* out_fd) {
  if (root == nullptr || rel == nullptr || out_fd == nullptr) return HV_PLAT_FAILED;
  *out_fd = -1;
  // No O_NOFOLLOW here: root itself may be a link, and only the parts of rel are held to real
  // folders.
  int fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return HV_PLAT_FAILED;
  const std::string path(rel);
  size_t pos = 0;
  // For "a/b" the first turn takes "a" and sets pos to 2, the second takes "b" and sets pos to 4,
  // past the end. "a//b" gives an empty part and fails.
  while (pos < path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (!plain_name(part.c_str())) {
      close(fd);
      return HV_PLAT_FAILED;
    }
    const int next = openat(fd, part.c_str(), kDirFlags);
    close(fd);
    if (next < 0) return HV_PLAT_FAILED;
    fd = next;
  }
  *out_fd = fd;
  return HV_PLAT_OK;
}

int fs_beneath_remove_file(int dir_fd, const char* name) {
  if (dir_fd < 0 || !plain_name(name)) return HV_PLAT_FAILED;
  struct stat st;
  if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return HV_PLAT_FAILED;
  return unlinkat(dir_fd, name, 0) == 0 ? HV_PLAT_OK : HV_PLAT_FAILED;
}

int fs_beneath_open_file(int dir_fd, const char* name, int* out_fd) {
  if (out_fd == nullptr) return HV_PLAT_FAILED;
  *out_fd = -1;
  if (dir_fd < 0 || !plain_name(name)) return HV_PLAT_FAILED;
  // O_NONBLOCK keeps the open from hanging on a pipe that has no writer. The type is then read
  // from the descriptor, so it describes the very file that was opened.
  Fd fd(openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (fd.fd < 0 || fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return HV_PLAT_FAILED;
  *out_fd = fd.fd;
  // Ownership passes to the caller; without this the destructor would close the descriptor just
  // handed out.
  fd.fd = -1;
  return HV_PLAT_OK;
}

int fs_beneath_exists(int dir_fd, const char* name) {
  if (dir_fd < 0 || !plain_name(name)) return 0;
  struct stat st;
  return fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? 1 : 0;
}

// An entry whose status cannot be read is skipped and does not fail the listing. The name passed
// to fn belongs to the directory stream, so fn must copy it to keep it.
int fs_beneath_list_files(int dir_fd, FsBeneathNameFn fn, void* user) {
  if (dir_fd < 0 || fn == nullptr) return HV_PLAT_FAILED;
  return for_each_entry(dir_fd,
                        [&](const char* name) {
                          struct stat st;
                          if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                            fn(name, user);
                          return true;
                        })
             ? HV_PLAT_OK
             : HV_PLAT_FAILED;
}

int fs_install_tree(const char* from, const char* to) {
  if (from == nullptr || to == nullptr || from[0] == '\0' || to[0] == '\0') return HV_PLAT_FAILED;
  Fd src(open(from, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (src.fd < 0) return HV_PLAT_FAILED;
  // Only the last part of to is made; its parent must exist. EEXIST may also mean a file, which
  // the O_DIRECTORY open below refuses.
  if (mkdir(to, 0755) != 0 && errno != EEXIST) return HV_PLAT_FAILED;
  Fd dst(open(to, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dst.fd < 0) return HV_PLAT_FAILED;
  return copy_tree(src.fd, dst.fd) ? HV_PLAT_OK : HV_PLAT_FAILED;
}

}  // namespace plat
