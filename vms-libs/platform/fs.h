// File-system calls of the platform layer: status, directories, listings with a
// name pattern, a rename that never replaces, free space, low-level descriptors
// and the removal of everything below a folder (symlinks are never followed).
// Thread-safe; a DirListing belongs to one caller. The free-space source and the
// write-fault source are injectable for tests; an installer owns its source and
// removes it before freeing it. A failed call keeps its errno as the thread's
// last error (plat::last_error, platform/result.h) for the caller's log line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/scoped_source.h"

namespace plat {

struct FileStatus {
  int is_dir;         // 1 for a directory
  int is_symlink;     // 1 for a symbolic link (only from fs_lstat)
  int64_t size;       // bytes
  int64_t created_s;  // birth time in epoch seconds; the last-write time when the fs has none
  int64_t modified_s;
};

// HV_PLAT_OK or HV_PLAT_FAILED. fs_stat follows symbolic links, fs_lstat does not.
int fs_stat(const char* path, FileStatus* out);
int fs_lstat(const char* path, FileStatus* out);
// 1 when a name exists (a dangling symbolic link counts), else 0.
int fs_exists(const char* path);
// One directory with mode 0755; HV_PLAT_OK or HV_PLAT_FAILED (also when it already exists).
int fs_mkdir(const char* path);
// HV_PLAT_OK or HV_PLAT_FAILED.
int fs_remove_file(const char* path);
int fs_remove_dir(const char* path);
// Renames from to to, failing (HV_PLAT_FAILED) when to already exists.
int fs_rename_noreplace(const char* from, const char* to);

// Free bytes available to the process on the file system holding path.
int fs_disk_free(const char* path, int64_t* free_bytes);

class DiskFreeSource {
 public:
  virtual ~DiskFreeSource() = default;
  // HV_PLAT_OK with the free bytes, or HV_PLAT_FAILED.
  virtual int FreeBytes(const char* path, int64_t* free_bytes) = 0;
};
// nullptr restores the real query.
void fs_set_disk_free_source(DiskFreeSource* source);

using ScopedDiskFreeSource = ScopedSource<DiskFreeSource, &fs_set_disk_free_source>;

// Writes to files (fs_file_write, fs_fd_write) ask this source first, so a test
// can make a write fail (a full disk) or tear (only part of it stored).
class WriteFaultSource {
 public:
  virtual ~WriteFaultSource() = default;
  // How many of the len bytes this write stores: len for all, fewer for a torn
  // write, a negative value for a write that fails with nothing stored: the
  // negated errno it fails with (-ENOSPC a full disk, -EACCES a refusal), -1 EIO.
  virtual int64_t Allow(size_t len) = 0;
};
// nullptr restores plain writes.
void fs_set_write_fault_source(WriteFaultSource* source);

using ScopedWriteFaultSource = ScopedSource<WriteFaultSource, &fs_set_write_fault_source>;

// Writes len bytes to a stdio stream: the number of bytes written, fewer than
// len on a write error or a short write (the stream's error flag is then set
// for real errors).
size_t fs_file_write(FILE* file, const void* data, size_t len);

// Directory listing filtered by a shell pattern on the entry name (fnmatch).
// "." and ".." are listed like any other entry. Entries are described without
// following symbolic links.
struct DirEntry {
  int is_dir;
  char name[256];
  int64_t size;
  int64_t time;  // birth time, or the last-write time when the fs has none
};
struct DirListing;

// HV_PLAT_OK and a listing, or HV_PLAT_FAILED when the folder cannot be opened.
int fs_dir_open(const char* dir, const char* name_pattern, DirListing** out);
// HV_PLAT_OK with the next matching entry, HV_PLAT_FAILED at the end.
int fs_dir_next(DirListing* listing, DirEntry* out);
void fs_dir_close(DirListing* listing);

// Removes every file, link and folder below dir (dir itself stays), without
// following symbolic links or crossing into another file system's mount.
// on_error (may be null) is called for each entry that cannot be removed; the
// walk goes on. HV_PLAT_OK, or HV_PLAT_FAILED when dir cannot be walked at all.
typedef void (*FsRemoveErrorFn)(const char* path, int is_dir, void* user);
int fs_remove_tree_below(const char* dir, FsRemoveErrorFn on_error, void* user);

// Low-level descriptors. fs_fd_open: write 0 opens read-only; write 1 opens
// write-only, creating (mode 0644) but not truncating. The descriptor, or -1.
// Descriptors are closed with fd_close (platform/fd.h).
int fs_fd_open(const char* path, int write);
// Bytes moved, or -1 on an error.
int64_t fs_fd_read(int fd, void* buf, size_t len);
int64_t fs_fd_write(int fd, const void* data, size_t len);
// origin 0 start, 1 current, 2 end; the new position or -1.
int64_t fs_fd_seek(int fd, int64_t offset, int origin);
// HV_PLAT_OK with the size of an open file, or HV_PLAT_FAILED.
int fs_fd_size(int fd, int64_t* size);

}  // namespace plat
