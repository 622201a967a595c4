// HvFileCache: a folder of downloaded files named by the lower-case hex MD5 of
// their key, with an in-memory index, optional size limit, maximum age and
// oldest-first eviction. Every public operation takes the cache lock except the
// index helpers (FindByDigest, IndexOfOldest, RemoveAt, DeleteNodeFile), which
// callers use while owning the cache. The cache owns its index and nodes; file
// names never come from outside (keys are hashed), so no path leaves the folder.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hvdownloader/download_files.h"
#include "util/hv_array_list.h"
#include "util/sem.h"

struct HvFileNode {
  unsigned char digest[16];
  int64_t size;
  int64_t time;  // creation time in seconds since 1970
};

typedef HvArrayList<HvFileNode> HvFileList;

class HvFileCache {
 public:
  HvFileCache();
  ~HvFileCache();
  HvFileCache(const HvFileCache&) = delete;
  HvFileCache& operator=(const HvFileCache&) = delete;

  // Creates dir, resets the limits, deletes leftover partial downloads and
  // indexes the files named by exactly 32 hex digits. 0, or -1.
  int Init(const char* dir);
  // Writes the key's cache path into outPath (outCap bytes) when given, cached
  // or not; 0 when the key is indexed, else -1.
  int Lookup(char* outPath, size_t outCap, const char* key);
  // Moves sourcePath into the cache as the file of key (or indexes the cache
  // file in place with alreadyInCache). 0; -1 on failure or an already indexed
  // key; -2 when it does not fit.
  int AddFile(const char* sourcePath, const char* key, int alreadyInCache);
  // 0, or -1 for a null or unknown key; the file is deleted (already gone is fine).
  int Remove(const char* key);
  // -3 when newKey is cached; else the rename's result (0 or -1). The index
  // follows only a rename that happened.
  int RenameKey(const char* oldKey, const char* newKey);
  // Deletes every file of the folder and empties the index; FileDeleteAllInDir's result.
  int Clear();
  // Deletes the files at least days whole days old; -1 when a removal failed.
  int PurgeOlderThan(int32_t days);

  // Index helpers (no lock).
  int RemoveAt(int32_t index);
  int DeleteNodeFile(const HvFileNode* node);
  int FindByDigest(const unsigned char digest[16]) const;
  int IndexOfOldest() const;
  static int KeyDigest(const char* key, unsigned char out[16]);

  void SetMaxBytes(int64_t maxBytes);
  void SetMaxAgeDays(int32_t days);
  void SetEvictOldest(int32_t evict);
  int64_t GetMaxBytes() const { return maxBytes_; }
  int32_t GetMaxAgeDays() const { return maxAgeDays_; }
  int64_t GetTotalBytes() const { return totalBytes_; }
  int32_t GetFileCount() const { return files_.count(); }
  const char* GetDir() const { return dir_; }

  // Closes the listing and the lock and frees the index.
  void Destroy();

 private:
  int Scan();
  void DeleteStaleTempFiles();
  int NodePath(const unsigned char digest[16], char* out, size_t cap) const;
  int LookupLocked(char* outPath, size_t outCap, const char* key);
  int PurgeOlderThanLocked(int32_t days);
  void RemoveNodeAt(int32_t index);

  char dir_[kFilePathMax];
  int64_t maxBytes_;
  int32_t maxAgeDays_;
  int32_t evictOldest_;
  int64_t totalBytes_;
  HvFileList files_;
  DirIterator listing_;
  HVSEM lock_;
};
