/*
 * Maps string keys to files in one folder: the MD5 of a key, written as hex, is the file name, and
 * the raw digest identifies its node in files_. Init sets dir_, sweeps leftovers and rebuilds the
 * index from the folder, so it has to come before the keyed calls. Those take lock_ once and then
 * work through the digest and ...Locked helpers, which expect it held. files_ and totalBytes_
 * change together, because AddFile decides from that sum whether a new file fits and what to
 * evict.
 */
#include "hvdownloader/file_cache.h"

#include <cstring>
#include <new>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/result.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/file_util.h"
#include "util/md5.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Upper-case digits are refused because NodePath writes lower case. The loop ends at the first
// character that is not hex, the terminator included, so name[32] is read only once 32 digits
// precede it.
bool is_cache_name(const char* name) {
  for (int i = 0; i < 32; ++i) {
    if (!is_lower_hex(name[i])) return false;
  }
  return name[32] == '\0';
}

// "<32 hex>_<seconds>.tmp": a download into the cache that never finished.
bool is_stale_temp_name(const char* name) {
  for (int i = 0; i < 32; ++i) {
    if (!is_lower_hex(name[i])) return false;
  }
  const char* p = name + 32;
  // At least one digit must follow the underscore, and nothing may follow the suffix: "_12.tmp"
  // passes, "_.tmp" and "_12.tmp.bak" do not.
  if (*p++ != '_') return false;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') ++p;
  return std::strcmp(p, ".tmp") == 0;
}

}  // namespace

HvFileCache::HvFileCache() : dir_{}, maxBytes_(0), maxAgeDays_(0), evictOldest_(0), totalBytes_(0), lock_(nullptr) {}

HvFileCache::~HvFileCache() { Destroy(); }

int HvFileCache::Init(const char* dir) {
  if (dir == nullptr || dir[0] == '\0') return -1;
  if (mkdir_p(dir) != 0) return -1;
  if (str_copy_field(dir_, dir) != 0) return -1;
  // -1 means no limit. Limits set before Init are lost, so callers set them afterwards.
  maxBytes_ = -1;
  maxAgeDays_ = -1;
  evictOldest_ = 0;
  if (lock_ == nullptr && sem_create_mutex(&lock_) != 0) return -1;
  {
    SemGuard guard(&lock_);  // a second Init starts from an empty index
    files_.deleteAllItems();
    totalBytes_ = 0;
  }
  DeleteStaleTempFiles();
  return Scan();
}

// The pattern only narrows the listing; the name check decides, so a .tmp file with any other name
// survives.
void HvFileCache::DeleteStaleTempFiles() {
  char pattern[kFilePathMax];
  if (str_format_bounded(pattern, sizeof(pattern), "%s/*.tmp", dir_) != 0) return;
  DirIterator it;
  if (it.First(pattern) != 0) return;
  do {
    if (it.isDir || !is_stale_temp_name(it.name)) continue;
    char path[kFilePathMax];
    if (str_format_bounded(path, sizeof(path), "%s/%s", dir_, it.name) == 0) {
      plat::fs_remove_file(path);
    }
  } while (it.Next() == 0);
}

int HvFileCache::Scan() {
  char pattern[kFilePathMax];
  if (str_format_bounded(pattern, sizeof(pattern), "%s/*", dir_) != 0) return -1;
  if (listing_.First(pattern) != 0) return -1;
  SemGuard guard(&lock_);
  do {
    // Only whole cache names count; anything else in the folder is left alone.
    if (listing_.isDir || !is_cache_name(listing_.name)) continue;
    HvFileNode node{};
    if (hex_decode_strict(listing_.name, 32, node.digest) != 0) continue;
    // A digest indexed twice would also count its size twice in totalBytes_.
    if (FindByDigest(node.digest) >= 0) continue;
    node.size = listing_.size;
    node.time = listing_.time;
    if (files_.addCopy(node) == 0) totalBytes_ += node.size;
  } while (listing_.Next() == 0);
  listing_.Close();
  return 0;
}

int HvFileCache::NodePath(const unsigned char digest[16], char* out, size_t cap) const {
  char hex[33];
  hex_encode_lower(digest, 16, hex);
  return str_format_bounded(out, cap, "%s/%s", dir_, hex) == 0 ? 0 : -1;
}

int HvFileCache::KeyDigest(const char* key, unsigned char out[16]) {
  if (key == nullptr || out == nullptr) return -1;
  md5_buffer(key, std::strlen(key), out);
  return 0;
}

int HvFileCache::LookupLocked(char* outPath, size_t outCap, const char* key) {
  unsigned char digest[16];
  if (KeyDigest(key, digest) != 0) return -1;
  if (outPath != nullptr && outCap > 0) {
    // A path that does not fit becomes an empty string. The return value still depends on the
    // index alone; the disk is not consulted.
    if (NodePath(digest, outPath, outCap) != 0) outPath[0] = '\0';
  }
  return FindByDigest(digest) >= 0 ? 0 : -1;
}

int HvFileCache::Lookup(char* outPath, size_t outCap, const char* key) {
  if (key == nullptr) return -1;
  SemGuard guard(&lock_);
  return LookupLocked(outPath, outCap, key);
}

int HvFileCache::AddFile(const char* sourcePath, const char* key, int alreadyInCache) {
  if (key == nullptr || sourcePath == nullptr) return -1;
  SemGuard guard(&lock_);
  unsigned char digest[16];
  KeyDigest(key, digest);
  // A rename on this platform may replace, so a second node for a name is
  // refused here rather than by the file system.
  if (FindByDigest(digest) >= 0) return -1;
  char target[kFilePathMax];
  if (NodePath(digest, target, sizeof(target)) != 0) return -1;

  file_info info{};
  if (file_stat_info(&info, sourcePath) != 0 || info.flags != 0) return -1;
  const int64_t size = info.size;
  int64_t free_bytes = FileDiskFree(dir_);

  if (evictOldest_) {
    // Tests whether the file could fit even with the cache emptied, so a hopeless request evicts
    // nothing.
    if (size > free_bytes + totalBytes_ || (maxBytes_ >= 0 && size > maxBytes_)) return -2;
    // With a limit of 100, 90 bytes held and a new file of 30, evicting a 15-byte file leaves 75 +
    // 30 = 105, still too much; evicting another of 10 leaves 65 + 30 = 95, which fits.
    while (size > free_bytes || (maxBytes_ >= 0 && size + totalBytes_ > maxBytes_)) {
      const int oldest = IndexOfOldest();
      if (oldest < 0) return -2;  // the drive shrank under us: nothing left to evict
      // The size is read first because the node is gone after RemoveNodeAt, which also lowers
      // totalBytes_.
      const int64_t freed = files_.get(oldest)->size;
      DeleteNodeFile(files_.get(oldest));
      RemoveNodeAt(oldest);
      free_bytes += freed;
    }
  } else if (size > free_bytes || (maxBytes_ >= 0 && size + totalBytes_ > maxBytes_)) {
    return -2;
  }

  // Runs before the new node is added, so the file being added is not itself judged by age.
  if (maxAgeDays_ >= 0) PurgeOlderThanLocked(maxAgeDays_);

  if (!alreadyInCache && plat::fs_rename_noreplace(sourcePath, target) != HV_PLAT_OK) return -1;

  // Indexed only after the move succeeded, so a failed rename leaves no node without a file.
  HvFileNode node{};
  std::memcpy(node.digest, digest, sizeof(digest));
  node.size = size;
  node.time = info.created;
  if (files_.addCopy(node) != 0) return -1;
  totalBytes_ += size;
  return 0;
}

int HvFileCache::Remove(const char* key) {
  if (key == nullptr) return -1;
  SemGuard guard(&lock_);
  unsigned char digest[16];
  KeyDigest(key, digest);
  const int index = FindByDigest(digest);
  if (index < 0) return -1;
  // The path is derived from the node's digest, so the file is deleted before the node. The result
  // is ignored: a file already gone must not keep its node.
  DeleteNodeFile(files_.get(index));
  RemoveNodeAt(index);
  return 0;
}

int HvFileCache::RenameKey(const char* oldKey, const char* newKey) {
  if (oldKey == nullptr || newKey == nullptr) return -1;
  SemGuard guard(&lock_);
  // Uses the ...Locked form because the lock is already held. Renaming a cached key to itself also
  // ends here with -3.
  if (LookupLocked(nullptr, 0, newKey) == 0) return -3;
  unsigned char old_digest[16];
  unsigned char new_digest[16];
  KeyDigest(oldKey, old_digest);
  KeyDigest(newKey, new_digest);
  char old_path[kFilePathMax];
  char new_path[kFilePathMax];
  if (NodePath(old_digest, old_path, sizeof(old_path)) != 0 || NodePath(new_digest, new_path, sizeof(new_path)) != 0) {
    return -1;
  }
  if (plat::fs_rename_noreplace(old_path, new_path) != HV_PLAT_OK) return -1;
  const int index = FindByDigest(old_digest);
  // Only the digest changes; size, time and totalBytes_ stay valid because the content is the
  // same.
  if (index >= 0) std::memcpy(files_.get(index)->digest, new_digest, sizeof(new_digest));
  return 0;
}

int HvFileCache::Clear() {
  SemGuard guard(&lock_);
  int rc = 0;
  if (dir_[0] != '\0' && FileExists(dir_)) rc = FileDeleteAllInDir(dir_);
  files_.deleteAllItems();
  totalBytes_ = 0;
  return rc;
}

int HvFileCache::PurgeOlderThan(int32_t days) {
  SemGuard guard(&lock_);
  return PurgeOlderThanLocked(days);
}

int HvFileCache::PurgeOlderThanLocked(int32_t days) {
  const int64_t now = plat::wall_epoch_ms() / 1000;
  int rc = 0;
  for (int32_t i = 0; i < files_.count();) {
    HvFileNode* node = files_.get(i);
    // Integer division counts whole days: an age of 172799 seconds is 1 day and stays with days =
    // 2, while 172800 seconds is 2 days and goes.
    const int64_t age_days = (now - node->time) / kSecondsPerDay;
    if (age_days >= days) {
      // A failed delete is reported but does not stop the pass, and the node leaves the index
      // either way.
      if (DeleteNodeFile(node) != 0) rc = -1;
      RemoveNodeAt(i);  // the next node moves into slot i and is examined too
    } else {
      ++i;
    }
  }
  return rc;
}

// Drops the index entry only; the file stays on disk unless the caller runs DeleteNodeFile first.
int HvFileCache::RemoveAt(int32_t index) {
  if (files_.get(index) == nullptr) return -1;
  RemoveNodeAt(index);
  return 0;
}

void HvFileCache::RemoveNodeAt(int32_t index) {
  HvFileNode* node = files_.get(index);
  if (node == nullptr) return;
  totalBytes_ -= node->size;
  files_.removeAt(index);
}

int HvFileCache::DeleteNodeFile(const HvFileNode* node) {
  if (node == nullptr) return -1;
  char path[kFilePathMax];
  if (NodePath(node->digest, path, sizeof(path)) != 0) return -1;
  return plat::fs_remove_file(path) == HV_PLAT_OK ? 0 : -1;
}

int HvFileCache::FindByDigest(const unsigned char digest[16]) const {
  if (digest == nullptr) return -1;
  for (int32_t i = 0; i < files_.count(); ++i) {
    const HvFileNode* node = files_.get(i);
    if (node != nullptr && std::memcmp(node->digest, digest, 16) == 0) return i;
  }
  return -1;
}

int HvFileCache::IndexOfOldest() const {
  int best = -1;
  for (int32_t i = 0; i < files_.count(); ++i) {
    const HvFileNode* node = files_.get(i);
    if (node == nullptr) continue;
    // The strict comparison lets the lowest index win among equal times. An empty index yields -1.
    if (best < 0 || node->time < files_.get(best)->time) best = i;
  }
  return best;
}

void HvFileCache::SetMaxBytes(int64_t maxBytes) {
  SemGuard guard(&lock_);
  // Any negative value means no limit, while 0 is a real limit that only empty files meet. Nothing
  // is evicted here; the next AddFile applies the new value.
  maxBytes_ = maxBytes < 0 ? -1 : maxBytes;
}

void HvFileCache::SetMaxAgeDays(int32_t days) {
  SemGuard guard(&lock_);
  maxAgeDays_ = days < 0 ? -1 : days;
}

void HvFileCache::SetEvictOldest(int32_t evict) {
  SemGuard guard(&lock_);
  evictOldest_ = evict ? 1 : 0;
}

// Takes no lock, since it closes the lock itself, so no other thread may still be using the cache.
// Nulling lock_ keeps the destructor from closing it again after an explicit Destroy.
void HvFileCache::Destroy() {
  listing_.Close();
  files_.free(1);
  totalBytes_ = 0;
  if (lock_ != nullptr) sem_close(&lock_);
  lock_ = nullptr;
}
