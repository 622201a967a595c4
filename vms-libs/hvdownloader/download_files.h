// File utilities of the downloader and the file cache: directory listing by
// pattern, copying, emptying a folder, collision-free names, the folder of a
// path, free space and summaries over a listing. Stateless and thread-safe; a
// DirIterator belongs to one caller. Patterns are a folder, a separator ('/' or
// '\\') and a shell name pattern ("*.*" lists every entry, as "*" does).
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {
struct DirListing;
}

enum { kFileAttrDirectory = 16, kFilePathMax = 260 };

// One entry of a listing as delivered to callers.
struct DirEntryInfo {
  int32_t isDir;  // kFileAttrDirectory or 0
  char name[kFilePathMax];
  int64_t size;
  int64_t time;  // creation time, or the last-write time when there is none
};

class DirIterator {
 public:
  DirIterator();
  ~DirIterator();
  DirIterator(const DirIterator&) = delete;
  DirIterator& operator=(const DirIterator&) = delete;

  // Opens a listing and loads its first entry; -1 (nothing open) when nothing matches.
  int First(const char* pattern);
  // Loads the next entry; -1 at the end.
  int Next();
  void Close();
  bool IsOpen() const { return handle != nullptr; }

  int32_t isDir;
  char name[kFilePathMax];
  int64_t size;
  int64_t time;
  plat::DirListing* handle;
};

// 1 when a file, folder or link of that name exists, else 0.
int FileExists(const char* path);
// Copies in 10240-byte pieces; 0, or -1 when an open, a read or a write fails
// (a partial target may remain).
int FileCopy(const char* source, const char* target);
// Removes every entry of dir that is not a folder (links are removed, never
// followed). -1 for a null argument or an unlistable folder, else 0.
int FileDeleteAllInDir(const char* dir);
// out (out_cap bytes) = path when the name is free, else the first free
// "name(n).ext" or "name(n)" for n = 1, 2, ...; only a '.' in the last path
// component starts an extension. 0, or -1 when no name fits into out.
int FileMakeUniqueName(const char* path, char* out, size_t out_cap);
// out (kFilePathMax bytes) = path cut at its last '/', else at its last '\\',
// else empty; that folder is created. 0.
int FileDirOfPath(const char* path, char* out);
// Free bytes of the file system holding dir, or -1 when the query fails.
int64_t FileDiskFree(const char* dir);
// Sum of the sizes of the non-folder entries; an open listing is continued
// after its current entry; the listing is closed at the end. -1 on failure.
int64_t FileDirTotalSize(const char* pattern, DirIterator* listing);
// Names (kFilePathMax bytes each) of the sub-folders with the smallest time
// (below 0x7FFFFFFF) and the largest time (above 0); -1 when the listing cannot
// be opened or either name is missing, else 0.
int FileOldestNewestSubdir(const char* pattern, char* oldestOut, char* newestOut, DirIterator* listing);
// Up to capacity non-folder entries; a full batch returns at once with the
// listing left open so that the next call continues; otherwise the listing is
// closed. The count, or -1 for null arguments or an unlistable folder.
int FileListFiles(const char* pattern, DirEntryInfo* out, int capacity, DirIterator* listing);
