#include "platform/private_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dir_safety.h"
#include "platform/fs.h"
#include "platform/random.h"
#include "platform/result.h"
#include "platform/sleep.h"

namespace plat {

namespace {

constexpr mode_t kWiderThanOwner = S_IRWXG | S_IRWXO;

// Drops group and other rights of the open regular file: read and write at
// most. HV_PLAT_OK or HV_PLAT_FAILED.
int narrow_open(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return record_errno();
  if (!S_ISREG(st.st_mode)) return result_from_errno(EINVAL);
  const mode_t keep = S_IRUSR | S_IWUSR;
  if ((st.st_mode & ~keep & 0777) == 0) return HV_PLAT_OK;
  return fchmod(fd, st.st_mode & keep) == 0 ? HV_PLAT_OK : record_errno();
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
  // Another user who may write the folder could take or swap any name in it.
  const int r = dir_safety_check_fd(fd, kDirOwnerUserOrSuperuser, nullptr);
  if (r != HV_PLAT_OK) {
    close(fd);
    return r;
  }
  *dir_fd = fd;
  return HV_PLAT_OK;
}

std::atomic<PublishHooks*> g_hooks{nullptr};

void reached(PublishStep step) {
  PublishHooks* h = g_hooks.load(std::memory_order_acquire);
  if (h != nullptr) h->Reached(step);
}

constexpr size_t kUniqueDigits = 16;
constexpr char kUniqueEnd[] = ".part";

// "<name>.<16 hex digits>.part": the name a file takes before its own.
std::string unique_name(const std::string& name) {
  unsigned char bits[kUniqueDigits / 2];
  if (random_bytes(bits, sizeof bits) != HV_PLAT_OK) return std::string();
  char suffix[kUniqueDigits + 1];
  for (size_t i = 0; i < sizeof bits; ++i) std::snprintf(suffix + 2 * i, 3, "%02x", bits[i]);
  return name + "." + suffix + kUniqueEnd;
}

bool is_unique_of(const char* entry, const std::string& name) {
  const size_t len = std::strlen(entry);
  const size_t end_len = sizeof kUniqueEnd - 1;
  if (len != name.size() + 1 + kUniqueDigits + end_len || name.compare(0, name.size(), entry, name.size()) != 0 ||
      entry[name.size()] != '.' || std::strcmp(entry + len - end_len, kUniqueEnd) != 0) {
    return false;
  }
  for (size_t i = name.size() + 1; i < name.size() + 1 + kUniqueDigits; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(entry[i]))) return false;
  }
  return true;
}

// Removes the unique files of name that writers killed on their way left: only
// regular files of this user (a link or another user's file stays). The caller
// holds the folder's lock alone, so no writer of them is alive.
void sweep_stale(int dir_fd, const std::string& name) {
  const int list_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return;
  DIR* listing = fdopendir(list_fd);
  if (listing == nullptr) {
    close(list_fd);
    return;
  }
  const uid_t me = geteuid();
  while (const dirent* e = readdir(listing)) {
    if (!is_unique_of(e->d_name, name)) continue;
    struct stat st;
    if (fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == me) unlinkat(dir_fd, e->d_name, 0);
  }
  closedir(listing);
}

// Every writer holds a shared lock on the folder (its own open of it) from
// before its file exists until the file has its name or is gone; the lock goes
// with the writer, however it ends. A publish that gets the lock alone first
// clears what dead writers left. Neither the sweep nor the lock is needed for
// the publish itself: a file system without locks publishes all the same.
// Anyone who may read the folder may lock it too, so no lock is ever waited
// for: the exclusive one is only tried, and the shared one is tried for a few
// milliseconds (the time a sweep of ours holds the folder) before the publish
// goes on without it. Without the shared lock a sweep of ours could only
// remove this writer's unique file while it waits to be renamed: the publish
// then fails and changes nothing. The sweep is left to a later publish.
constexpr int kSharedLockTries = 20;
constexpr uint32_t kSharedLockPause_ms = 1;

void hold_folder(int dir_fd, const std::string& name) {
  if (flock(dir_fd, LOCK_EX | LOCK_NB) == 0) sweep_stale(dir_fd, name);
  for (int tries = 0; tries < kSharedLockTries; ++tries) {
    if (flock(dir_fd, LOCK_SH | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    sleep_ms(kSharedLockPause_ms);
  }
}

// The file being written: unnamed, or under its unique name.
struct Writing {
  int fd = -1;
  std::string unique;         // empty while the file has no name
  bool link_refused = false;  // an unnamed file that could not be given a name
};

// Creates the unique file beside name: owner-only, never through a link, never
// an existing file. HV_PLAT_OK or HV_PLAT_FAILED (the system error kept).
int create_unique(int dir_fd, const std::string& name, Writing* w) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    w->unique = unique_name(name);
    if (w->unique.empty()) return HV_PLAT_FAILED;
    w->fd = openat(dir_fd, w->unique.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (w->fd >= 0) return HV_PLAT_OK;
    if (errno != EEXIST) break;
  }
  w->unique.clear();
  return record_errno();
}

// The file to write: one of no name where the file system has them (a writer
// killed while it writes leaves nothing) and unnamed is asked, else a unique name.
int open_file(int dir_fd, const std::string& name, bool unnamed, Writing* w) {
  PublishHooks* h = g_hooks.load(std::memory_order_acquire);
  if (unnamed && (h == nullptr || h->UnnamedFiles())) {
    w->fd = openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0600);
    if (w->fd >= 0) return HV_PLAT_OK;
    // What file systems without unnamed files (and kernels without the flag) say.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return record_errno();
  }
  return create_unique(dir_fd, name, w);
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

// Gives an unnamed file the name target; 0, or -1 with errno (EEXIST for a
// taken name).
int link_unnamed(int fd, int dir_fd, const char* target) {
  PublishHooks* h = g_hooks.load(std::memory_order_acquire);
  if (h != nullptr && !h->UnnamedLinks()) {
    errno = ENOENT;
    return -1;
  }
  char self[48];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, self, dir_fd, target, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  // Without /proc: the descriptor itself, which the superuser may link.
  return linkat(fd, "", dir_fd, target, AT_EMPTY_PATH);
}

int taken() {
  result_from_errno(EEXIST);
  return HV_PLAT_EXISTS;
}

// Moves the unique file to name. HV_PLAT_OK, HV_PLAT_EXISTS or HV_PLAT_FAILED.
int rename_unique(int dir_fd, const std::string& unique, const std::string& name, bool replace) {
  if (replace) return renameat(dir_fd, unique.c_str(), dir_fd, name.c_str()) == 0 ? HV_PLAT_OK : record_errno();
  if (renameat2(dir_fd, unique.c_str(), dir_fd, name.c_str(), RENAME_NOREPLACE) == 0) return HV_PLAT_OK;
  if (errno != EINVAL && errno != ENOSYS) return errno == EEXIST ? taken() : record_errno();
  // A file system without the flag: a hard link refuses a taken name too.
  if (linkat(dir_fd, unique.c_str(), dir_fd, name.c_str(), 0) != 0) return errno == EEXIST ? taken() : record_errno();
  unlinkat(dir_fd, unique.c_str(), 0);
  return HV_PLAT_OK;
}

// Gives the written file its name. HV_PLAT_OK, HV_PLAT_EXISTS or HV_PLAT_FAILED;
// w->unique names what is left to remove on a failure.
int place(int dir_fd, Writing* w, const std::string& name, bool replace) {
  if (!w->unique.empty()) return rename_unique(dir_fd, w->unique, name, replace);
  if (!replace) {
    if (link_unnamed(w->fd, dir_fd, name.c_str()) == 0) return HV_PLAT_OK;
    if (errno == EEXIST) return taken();
    w->link_refused = true;
    return record_errno();
  }
  // A link never replaces a name: the file takes a unique one first, then
  // replaces the name in one rename.
  for (int attempt = 0;; ++attempt) {
    w->unique = unique_name(name);
    if (w->unique.empty()) return HV_PLAT_FAILED;
    if (link_unnamed(w->fd, dir_fd, w->unique.c_str()) == 0) break;
    const int err = errno;
    w->unique.clear();
    w->link_refused = err != EEXIST;
    if (err != EEXIST || attempt == 7) return result_from_errno(err);
  }
  reached(kPublishLinked);
  return rename_unique(dir_fd, w->unique, name, true);
}

}  // namespace

void private_file_set_hooks(PublishHooks* hooks) { g_hooks.store(hooks, std::memory_order_release); }

namespace {

// One way of writing the file and giving it its name: unnamed at first, or
// under its unique name. On a failure the file it made is gone.
int write_and_place(int dir_fd, const std::string& name, const void* data, size_t len, int flags, bool unnamed,
                    Writing* w) {
  int r = open_file(dir_fd, name, unnamed, w);
  if (r != HV_PLAT_OK) return r;
  reached(kPublishOpened);
  r = write_whole(w->fd, data, len, (flags & kPublishReadable) != 0 ? 0644 : 0600);
  if (r == HV_PLAT_OK) reached(kPublishSynced);
  // A named file is closed before it takes its name (a late write error
  // still stops it); an unnamed one is linked through its descriptor.
  if (!w->unique.empty()) {
    if (close(w->fd) != 0 && r == HV_PLAT_OK) r = record_errno();
    w->fd = -1;
  }
  if (r == HV_PLAT_OK) r = place(dir_fd, w, name, (flags & kPublishReplace) != 0);
  if (w->fd >= 0) close(w->fd);
  w->fd = -1;
  if (r != HV_PLAT_OK && !w->unique.empty()) {
    // Only the file this call made (the kept error stays the one reported).
    const int err = errno;
    unlinkat(dir_fd, w->unique.c_str(), 0);
    errno = err;
  }
  return r;
}

}  // namespace

int private_file_publish(const char* path, const void* data, size_t len, int flags) {
  if (path == nullptr || path[0] == '\0' || (data == nullptr && len > 0)) return result_from_errno(EINVAL);
  int dir_fd = -1;
  std::string name;
  int r = open_publish_dir(path, &dir_fd, &name);
  if (r != HV_PLAT_OK) return r;
  hold_folder(dir_fd, name);
  Writing w;
  r = write_and_place(dir_fd, name, data, len, flags, true, &w);
  if (r != HV_PLAT_OK && w.link_refused) {
    // An unnamed file that cannot be named (no /proc, and no right to link a
    // descriptor) is dropped; the text goes out again under a unique name.
    w = Writing();
    r = write_and_place(dir_fd, name, data, len, flags, false, &w);
  }
  if (r == HV_PLAT_OK) {
    reached(kPublishPlaced);
    // The name itself must last a crash too. Some file systems refuse to sync a
    // folder; the file is in place all the same.
    fsync(dir_fd);
    reached(kPublishDone);
  }
  // Closing the folder lets its lock go.
  close(dir_fd);
  return r;
}

int private_file_make(const char* path) {
  if (path == nullptr || path[0] == '\0') return HV_PLAT_FAILED;
  // O_NOFOLLOW refuses a planted link; without O_EXCL an existing file opens.
  const int fd = open(path, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) return record_errno();
  const int r = narrow_open(fd);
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
  const int r = narrow_open(fd);
  close(fd);
  return r;
}

int private_is_owner_only(const char* path) {
  struct stat st;
  if (path == nullptr || stat(path, &st) != 0) return 0;
  return (st.st_mode & kWiderThanOwner) == 0 ? 1 : 0;
}

}  // namespace plat
