/*
 * Wraps the system's file calls for paths, streams, descriptors, folder listings and tree removal,
 * turning most system errors into results through record_errno. Two process-wide sources can stand
 * in for the system: one answers fs_disk_free, the other limits or fails the writes of
 * fs_file_write and fs_fd_write through AllowedWrite. A listing runs from fs_dir_open through
 * repeated fs_dir_next to fs_dir_close, which frees it. Tree removal hands its callback to the
 * nftw visitor through a thread-local pointer.
 */
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/result.h"

namespace plat {

namespace {

// Only the pointers are kept, so a source must outlive every call that may have loaded it. The
// release store pairs with the acquire load: a thread that sees the pointer also sees the finished
// object. Null restores the system's behaviour.
std::atomic<DiskFreeSource*> g_disk_free_source{nullptr};
std::atomic<WriteFaultSource*> g_write_fault_source{nullptr};

// The bytes of a write of len that the fault source lets through (all without
// one); -1 for a write that fails.
int64_t AllowedWrite(size_t len) {
  WriteFaultSource* s = g_write_fault_source.load(std::memory_order_acquire);
  if (s == nullptr) return static_cast<int64_t>(len);
  int64_t allow = s->Allow(len);
  if (allow < 0) {
    // -1 reads as an input/output error; -ENOSPC and the like name their own.
    errno = allow < -1 && allow > -4096 ? static_cast<int>(-allow) : EIO;
    return -1;
  }
  // allow is not negative here, so the cast is exact. For len 100, an allowance of 40 gives 40 and
  // one of 500 gives 100.
  return static_cast<uint64_t>(allow) < len ? allow : static_cast<int64_t>(len);
}

void fill_status(const struct statx& sx, FileStatus* out) {
  out->is_dir = S_ISDIR(sx.stx_mode) ? 1 : 0;
  out->is_symlink = S_ISLNK(sx.stx_mode) ? 1 : 0;
  out->size = static_cast<int64_t>(sx.stx_size);
  out->modified_s = static_cast<int64_t>(sx.stx_mtime.tv_sec);
  // Not every file system keeps a birth time; the mask tells whether statx filled it in.
  out->created_s = (sx.stx_mask & STATX_BTIME) ? static_cast<int64_t>(sx.stx_btime.tv_sec) : out->modified_s;
}

int status_at(int dirfd, const char* path, int flags, FileStatus* out) {
  if (path == nullptr || out == nullptr) return HV_PLAT_FAILED;
  struct statx sx;
  if (statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return record_errno();
  fill_status(sx, out);
  return HV_PLAT_OK;
}

}  // namespace

int fs_stat(const char* path, FileStatus* out) { return status_at(AT_FDCWD, path, 0, out); }

int fs_lstat(const char* path, FileStatus* out) { return status_at(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, out); }

// lstat looks at the link itself, so a link whose target is gone still exists. Any failure, such
// as a folder that may not be searched, also reads as 0.
int fs_exists(const char* path) {
  struct stat st;
  return (path != nullptr && lstat(path, &st) == 0) ? 1 : 0;
}

int fs_mkdir(const char* path) {
  if (path == nullptr) return HV_PLAT_FAILED;
  return mkdir(path, 0755) == 0 ? HV_PLAT_OK : record_errno();
}

int fs_remove_file(const char* path) {
  if (path == nullptr) return HV_PLAT_FAILED;
  return unlink(path) == 0 ? HV_PLAT_OK : record_errno();
}

int fs_remove_dir(const char* path) {
  if (path == nullptr) return HV_PLAT_FAILED;
  return rmdir(path) == 0 ? HV_PLAT_OK : record_errno();
}

int fs_rename_noreplace(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return HV_PLAT_FAILED;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return HV_PLAT_OK;
  // EINVAL comes from a file system without the flag, ENOSYS from a kernel without the call. Any
  // other error, EEXIST among them, is the real answer.
  if (errno != EINVAL && errno != ENOSYS) return record_errno();
  // A file system without the flag: link refuses an existing target for files.
  struct stat st;
  if (lstat(from, &st) != 0) return record_errno();
  if (!S_ISDIR(st.st_mode)) {
    // link makes the second name and refuses a taken one in a single step, so nothing is
    // overwritten. The file has both names until the unlink.
    if (link(from, to) != 0) return record_errno();
    unlink(from);
    return HV_PLAT_OK;
  }
  // Folders cannot be hard-linked. The check is needed because a plain rename silently replaces an
  // empty folder at to.
  if (lstat(to, &st) == 0) return result_from_errno(EEXIST);
  return rename(from, to) == 0 ? HV_PLAT_OK : record_errno();
}

int fs_disk_free(const char* path, int64_t* free_bytes) {
  if (path == nullptr || free_bytes == nullptr) return HV_PLAT_FAILED;
  if (DiskFreeSource* s = g_disk_free_source.load(std::memory_order_acquire)) {
    return s->FreeBytes(path, free_bytes);
  }
  struct statvfs vfs;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 bytes give 4096000.
  if (statvfs(path, &vfs) != 0) return record_errno();
  *free_bytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  return HV_PLAT_OK;
}

void fs_set_disk_free_source(DiskFreeSource* source) { g_disk_free_source.store(source, std::memory_order_release); }

void fs_set_write_fault_source(WriteFaultSource* source) {
  g_write_fault_source.store(source, std::memory_order_release);
}

// A count below len means the source allowed less or the stream failed. A full count says only
// that the stream took the bytes; buffered ones can still fail at the flush.
size_t fs_file_write(FILE* file, const void* data, size_t len) {
  if (file == nullptr || (data == nullptr && len > 0)) return 0;
  int64_t allowed = AllowedWrite(len);
  if (allowed < 0) record_errno();
  if (allowed <= 0) return 0;
  const size_t put = fwrite(data, 1, static_cast<size_t>(allowed), file);
  if (put < static_cast<size_t>(allowed)) record_errno();
  return put;
}

struct DirListing {
  DIR* dir;
  char pattern[256];
};

int fs_dir_open(const char* dir, const char* name_pattern, DirListing** out) {
  if (dir == nullptr || name_pattern == nullptr || out == nullptr) return HV_PLAT_FAILED;
  *out = nullptr;
  // A longer pattern would be cut by the copy below and match other names, so it is refused; 255
  // characters is the most.
  if (std::strlen(name_pattern) >= sizeof(DirListing::pattern)) return HV_PLAT_FAILED;
  DIR* d = opendir(dir[0] == '\0' ? "." : dir);
  if (d == nullptr) return record_errno();
  DirListing* l = new (std::nothrow) DirListing;
  if (l == nullptr) {
    closedir(d);
    return HV_PLAT_FAILED;
  }
  l->dir = d;
  std::snprintf(l->pattern, sizeof(l->pattern), "%s", name_pattern);
  *out = l;
  return HV_PLAT_OK;
}

// HV_PLAT_FAILED marks the end of the folder as well as a read error. With no fnmatch flags a '*'
// also matches a leading dot, so the pattern "*" returns "." and ".." too.
int fs_dir_next(DirListing* listing, DirEntry* out) {
  if (listing == nullptr || out == nullptr) return HV_PLAT_FAILED;
  for (;;) {
    struct dirent* e = readdir(listing->dir);
    if (e == nullptr) return HV_PLAT_FAILED;
    if (fnmatch(listing->pattern, e->d_name, 0) != 0) continue;
    FileStatus st = {};
    if (status_at(dirfd(listing->dir), e->d_name, AT_SYMLINK_NOFOLLOW, &st) != HV_PLAT_OK) {
      continue;  // vanished between readdir and the status query
    }
    out->is_dir = st.is_dir;
    std::snprintf(out->name, sizeof(out->name), "%s", e->d_name);
    out->size = st.size;
    // The creation time, or the modification time where the file system has none.
    out->time = st.created_s;
    return HV_PLAT_OK;
  }
}

void fs_dir_close(DirListing* listing) {
  if (listing == nullptr) return;
  closedir(listing->dir);
  delete listing;
}

namespace {

struct RemoveWalk {
  FsRemoveErrorFn on_error;
  void* user;
};
// nftw passes no user pointer; each walk runs on one thread.
thread_local RemoveWalk* t_remove_walk = nullptr;

// With FTW_DEPTH a folder arrives as FTW_DP after its contents, or as FTW_DNR when it cannot be
// read. An entry that stays makes the rmdir of each folder above it fail too, so on_error can be
// called for a whole chain of parents.
int remove_one(const char* path, const struct stat* sb, int type, struct FTW* ftw) {
  if (ftw->level == 0) return 0;  // the folder itself stays
  const bool is_dir = (type == FTW_DP || type == FTW_DNR);
  const int rc = is_dir ? rmdir(path) : unlink(path);
  if (rc != 0 && t_remove_walk != nullptr && t_remove_walk->on_error != nullptr) {
    t_remove_walk->on_error(path, is_dir ? 1 : 0, t_remove_walk->user);
  }
  return 0;  // keep walking
}

}  // namespace

// HV_PLAT_OK says that the walk ran to its end; entries that could not be removed are reported
// through on_error alone.
int fs_remove_tree_below(const char* dir, FsRemoveErrorFn on_error, void* user) {
  if (dir == nullptr || dir[0] == '\0') return HV_PLAT_FAILED;
  RemoveWalk walk{on_error, user};
  // on_error may itself remove another tree on this thread. Restoring the saved pointer gives the
  // outer walk its own callback back.
  RemoveWalk* saved = t_remove_walk;
  t_remove_walk = &walk;
  // FTW_PHYS: links are removed as links, never followed. FTW_DEPTH: contents
  // before their folder. FTW_MOUNT: never reach into another mounted file system.
  const int rc = nftw(dir, remove_one, 16, FTW_PHYS | FTW_DEPTH | FTW_MOUNT);
  t_remove_walk = saved;
  return rc == 0 ? HV_PLAT_OK : HV_PLAT_FAILED;
}

int fs_fd_open(const char* path, int write) {
  if (path == nullptr) return -1;
  // There is no O_TRUNC: an existing file keeps its bytes, and writing starts over them at offset
  // 0.
  const int fd = write ? open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644) : open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) record_errno();
  return fd;
}

// 0 is the end of the file. A read may return fewer bytes than len, so a caller that needs them
// all must loop.
int64_t fs_fd_read(int fd, void* buf, size_t len) {
  ssize_t n;
  do {
    n = read(fd, buf, len);
  } while (n < 0 && errno == EINTR);
  if (n < 0) record_errno();
  return n < 0 ? -1 : static_cast<int64_t>(n);
}

int64_t fs_fd_write(int fd, const void* data, size_t len) {
  int64_t allowed = AllowedWrite(len);
  if (allowed < 0) return record_errno();
  // A smaller allowance reaches the caller as an ordinary short write.
  len = static_cast<size_t>(allowed);
  ssize_t n;
  do {
    n = write(fd, data, len);
  } while (n < 0 && errno == EINTR);
  if (n < 0) record_errno();
  return n < 0 ? -1 : static_cast<int64_t>(n);
}

int64_t fs_fd_seek(int fd, int64_t offset, int origin) {
  // An origin other than 1 or 2 counts from the start. Offset -10 with origin 2 in a 100-byte file
  // lands on 90.
  const int whence = origin == 1 ? SEEK_CUR : (origin == 2 ? SEEK_END : SEEK_SET);
  const off_t r = lseek(fd, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int fs_fd_size(int fd, int64_t* size) {
  if (size == nullptr) return HV_PLAT_FAILED;
  struct stat st;
  if (fstat(fd, &st) != 0) return record_errno();
  *size = static_cast<int64_t>(st.st_size);
  return HV_PLAT_OK;
}

}  // namespace plat
