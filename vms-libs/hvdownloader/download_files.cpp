/*
 * Implements the path helpers and a folder listing that the batch and summary functions share.
 * DirIterator holds one open platform listing and the fields of its current entry: First splits
 * the pattern, opens the listing and loads an entry, and Next overwrites the same fields, so
 * callers must copy what they need before advancing. The functions that take a caller's iterator
 * close it when the entries run out. Unique names are found by probing the disk and are not
 * reserved.
 */
#include "hvdownloader/download_files.h"

#include <cstring>

#include "platform/fs.h"
#include "platform/result.h"
#include "util/bounded_copy.h"
#include "util/file_util.h"

namespace {

constexpr int kCopyChunk = 10240;
constexpr int kUniqueNameMaxTries = 100000;

// Splits "folder/pattern" (or "folder\\pattern") into its two halves.
bool split_pattern(const char* pattern, char* dir, size_t dir_cap, char* name, size_t name_cap) {
  const char* sep = nullptr;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') sep = p;
  }
  if (sep == nullptr) {
    if (str_copy_bounded(dir, dir_cap, ".") != 0) return false;
    if (str_copy_bounded(name, name_cap, pattern) != 0) return false;
  } else {
    const size_t len = static_cast<size_t>(sep - pattern);
    if (str_copy_bounded_n(dir, dir_cap, pattern, len == 0 ? 1 : len) != 0) return false;
    if (str_copy_bounded(name, name_cap, sep + 1) != 0) return false;
  }
  // "*.*" names every entry, with or without a dot.
  if (std::strcmp(name, "*.*") == 0) str_copy_bounded(name, name_cap, "*");
  return true;
}

bool is_dot_entry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

}  // namespace

DirIterator::DirIterator() : isDir(0), name{}, size(0), time(0), handle(nullptr) {}

DirIterator::~DirIterator() { Close(); }

int DirIterator::First(const char* pattern) {
  // Closing first keeps a reused iterator from leaking its old listing, even when the new pattern
  // is then rejected.
  Close();
  if (pattern == nullptr) return -1;
  char dir[kFilePathMax];
  char name_pattern[kFilePathMax];
  if (!split_pattern(pattern, dir, sizeof(dir), name_pattern, sizeof(name_pattern))) return -1;
  if (plat::fs_dir_open(dir, name_pattern, &handle) != HV_PLAT_OK) {
    handle = nullptr;
    return -1;
  }
  if (Next() != 0) {
    Close();
    return -1;
  }
  return 0;
}

int DirIterator::Next() {
  if (handle == nullptr) return -1;
  plat::DirEntry e;
  if (plat::fs_dir_next(handle, &e) != HV_PLAT_OK) return -1;
  isDir = e.is_dir ? kFileAttrDirectory : 0;
  str_copy_field(name, e.name);
  size = e.size;
  time = e.time;
  return 0;
}

void DirIterator::Close() {
  if (handle != nullptr) plat::fs_dir_close(handle);
  // Cleared so that a second Close, or the destructor after an explicit one, does nothing.
  handle = nullptr;
}

int FileExists(const char* path) { return plat::fs_exists(path); }

int FileCopy(const char* source, const char* target) {
  if (source == nullptr || target == nullptr) return -1;
  file_handle in{};
  file_handle out{};
  if (file_open(source, "r", 1, &in) != 0) return -1;
  if (file_open(target, "w", 1, &out) != 0) {
    file_close(&in);
    return -1;
  }
  // One buffer per thread keeps 10 KB off the stack and lets several threads copy at once.
  static thread_local char buf[kCopyChunk];
  int rc = 0;
  for (;;) {
    const int n = file_read(buf, kCopyChunk, &in);
    // -2 marks the end of the input and leaves rc at 0; other negative counts and short writes are
    // errors.
    if (n == -2) break;
    if (n < 0 || file_write(buf, n, &out) != n) {
      rc = -1;
      break;
    }
  }
  file_close(&in);
  if (file_close(&out) != 0) rc = -1;  // a failed flush loses data
  return rc;
}

int FileDeleteAllInDir(const char* dir) {
  if (dir == nullptr) return -1;
  char pattern[kFilePathMax];
  if (str_format_bounded(pattern, sizeof(pattern), "%s/*", dir) != 0) return -1;
  DirIterator it;
  // "*" always lists "." and "..", so only an unlistable folder fails here.
  if (it.First(pattern) != 0) return -1;
  do {
    if (it.isDir || is_dot_entry(it.name)) continue;
    char path[kFilePathMax];
    if (str_format_bounded(path, sizeof(path), "%s/%s", dir, it.name) != 0) break;
    plat::fs_remove_file(path);
  } while (it.Next() == 0);
  it.Close();
  return 0;
}

int FileMakeUniqueName(const char* path, char* out, size_t out_cap) {
  if (path == nullptr || out == nullptr || out_cap == 0) return -1;
  if (!FileExists(path)) return str_copy_bounded(out, out_cap, path) == 0 ? 0 : -1;
  const char* last_sep = nullptr;
  const char* last_dot = nullptr;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') last_sep = p;
    if (*p == '.') last_dot = p;
  }
  // A dot in a folder name starts no extension: in "v1.2/clip" the last dot lies before the slash,
  // so the number goes to the end, as in "v1.2/clip(1)".
  if (last_dot != nullptr && last_sep != nullptr && last_dot < last_sep) last_dot = nullptr;
  const size_t stem_len = last_dot ? static_cast<size_t>(last_dot - path) : std::strlen(path);
  // For "a.mp4" stem_len is 1, which gives "a(1).mp4", then "a(2).mp4" if that is taken too. The
  // loop ends at the first free name, at a name that does not fit, or after the last try.
  for (int n = 1; n <= kUniqueNameMaxTries; ++n) {
    int rc;
    if (last_dot != nullptr) {
      rc = str_format_bounded(out, out_cap, "%.*s(%d).%s", static_cast<int>(stem_len), path, n, last_dot + 1);
    } else {
      rc = str_format_bounded(out, out_cap, "%s(%d)", path, n);
    }
    if (rc != 0) break;
    if (!FileExists(out)) return 0;
  }
  // Emptied so that a caller does not pick up the last name tried, which was taken or did not fit.
  out[0] = '\0';
  return -1;
}

int FileDirOfPath(const char* path, char* out) {
  if (out == nullptr) return 0;
  out[0] = '\0';
  if (path == nullptr) return 0;
  const char* cut = std::strrchr(path, '/');
  if (cut == nullptr) cut = std::strrchr(path, '\\');
  if (cut == nullptr) return 0;
  // The separator itself is dropped: for "rec/day/a.tmp" the length is 7, which gives "rec/day".
  str_copy_bounded_n(out, kFilePathMax, path, static_cast<size_t>(cut - path));
  mkdir_p(out);
  return 0;
}

int64_t FileDiskFree(const char* dir) {
  int64_t free_bytes = 0;
  if (dir == nullptr) return -1;
  // An empty folder, as FileDirOfPath yields for a bare file name, stands for the current
  // directory.
  if (plat::fs_disk_free(dir[0] == '\0' ? "." : dir, &free_bytes) != HV_PLAT_OK) return -1;
  return free_bytes;
}

int64_t FileDirTotalSize(const char* pattern, DirIterator* listing) {
  if (pattern == nullptr || listing == nullptr) return -1;
  int rc;
  if (listing->IsOpen()) {
    rc = listing->Next();
  } else {
    rc = listing->First(pattern);
    if (rc != 0) return -1;
  }
  int64_t total = 0;
  for (; rc == 0; rc = listing->Next()) {
    if (!listing->isDir) total += listing->size;
  }
  listing->Close();
  return total;
}

int FileOldestNewestSubdir(const char* pattern, char* oldestOut, char* newestOut, DirIterator* listing) {
  if (pattern == nullptr || listing == nullptr) return -1;
  if (listing->First(pattern) != 0) return -1;
  char oldest[kFilePathMax] = "";
  char newest[kFilePathMax] = "";
  int64_t oldest_time = 0x7FFFFFFF;
  int64_t newest_time = 0;
  // One pass finds both folders, and the strict comparisons let the first of equal times win. A
  // single sub-folder with time 500 passes both tests and is returned as oldest and newest alike.
  do {
    if (!listing->isDir || is_dot_entry(listing->name)) continue;
    if (listing->time < oldest_time) {
      oldest_time = listing->time;
      str_copy_field(oldest, listing->name);
    }
    if (listing->time > newest_time) {
      newest_time = listing->time;
      str_copy_field(newest, listing->name);
    }
  } while (listing->Next() == 0);
  listing->Close();
  if (oldest[0] == '\0' || newest[0] == '\0') return -1;
  // Written only after both names are known, so a failure leaves the caller's buffers untouched.
  if (oldestOut != nullptr) str_copy_bounded(oldestOut, kFilePathMax, oldest);
  if (newestOut != nullptr) str_copy_bounded(newestOut, kFilePathMax, newest);
  return 0;
}

int FileListFiles(const char* pattern, DirEntryInfo* out, int capacity, DirIterator* listing) {
  if (pattern == nullptr || out == nullptr || listing == nullptr || capacity <= 0) return -1;
  int rc;
  // The current entry already went out as the last one of a full batch, so the listing moves on
  // with Next; First would start over. With capacity 2 and three files the calls return 2, then 1.
  // With exactly two files they return 2, then 0, and the second call closes the listing.
  if (listing->IsOpen()) {
    rc = listing->Next();
  } else {
    rc = listing->First(pattern);
    if (rc != 0) return -1;
  }
  int count = 0;
  for (; rc == 0; rc = listing->Next()) {
    if (listing->isDir) continue;
    DirEntryInfo& e = out[count];
    e.isDir = listing->isDir;
    str_copy_field(e.name, listing->name);
    e.size = listing->size;
    e.time = listing->time;
    if (++count == capacity) return count;  // listing stays open for the next batch
  }
  listing->Close();
  return count;
}
