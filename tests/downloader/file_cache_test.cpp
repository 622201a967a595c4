// HvFileCache and the file utilities.
#include "hvdownloader/file_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <set>
#include <string>

#include "hvdownloader/download_files.h"
#include "platform/clock.h"
#include "temp_dir_support.h"
#include "util/md5.h"

namespace {

namespace stdfs = std::filesystem;
using dltest::FakeDiskFree;
using dltest::TempDir;
using dltest::WriteBytes;

// Works out independently of the cache where a key's file belongs: the folder, a slash and the MD5
// of the key's bytes in hex. Tests use it to check the disk itself, not just what the index
// answers.
std::string CachePathOf(const std::string& dir, const char* key) {
  // 32 hex digits and the terminating zero that the string append below relies on.
  char hex[33];
  md5_hex(key, std::strlen(key), hex);
  return dir + "/" + hex;
}

class FileCacheTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs on a cache that did not
  // initialise.
  void SetUp() override {
    cacheDir_ = tmp_.Sub("cache");
    ASSERT_EQ(cache_.Init(cacheDir_.c_str()), 0);
  }
  // A source file of n bytes outside the cache, moved in under key.
  int AddBytes(const char* key, size_t n) {
    // The counter gives each source its own name, so a source left behind by a refused add is not
    // overwritten by the next call.
    const std::string src = tmp_.Sub(std::string("src-") + std::to_string(counter_++));
    WriteBytes(src, n);
    return cache_.AddFile(src.c_str(), key, 0);
  }
  // A null buffer of size 0 asks about the index without wanting the path back.
  bool Cached(const char* key) { return cache_.Lookup(nullptr, 0, key) == 0; }

  // Declared before cache_, so it is destroyed after it and the folder outlives the cache that
  // works in it.
  TempDir tmp_;
  std::string cacheDir_;
  HvFileCache cache_;
  int counter_ = 0;
};

TEST_F(FileCacheTest, LookupWritesPathEvenWhenAbsent) {
  char path[512] = "";
  // The result says whether the key is cached; the path is filled in either way, so a caller can
  // learn where the file would go.
  EXPECT_EQ(cache_.Lookup(path, sizeof(path), "http://host/a.jpg"), -1);
  EXPECT_EQ(std::string(path), CachePathOf(cacheDir_, "http://host/a.jpg"));
  EXPECT_EQ(cache_.Lookup(path, sizeof(path), nullptr), -1);

  ASSERT_EQ(AddBytes("http://host/a.jpg", 10), 0);
  EXPECT_EQ(cache_.Lookup(path, sizeof(path), "http://host/a.jpg"), 0);
  EXPECT_TRUE(stdfs::exists(path));
  EXPECT_EQ(cache_.GetTotalBytes(), 10);
}

// The name on disk is a hash of the key, so slashes and dots in the key never become part of a
// path.
TEST_F(FileCacheTest, KeysWithPathTextStayInsideTheFolder) {
  const char* key = "../../etc/passwd";
  ASSERT_EQ(AddBytes(key, 4), 0);
  char path[512];
  ASSERT_EQ(cache_.Lookup(path, sizeof(path), key), 0);
  EXPECT_EQ(stdfs::path(path).parent_path(), stdfs::path(cacheDir_));
  EXPECT_EQ(stdfs::path(path).filename().string().size(), 32u);
}

TEST_F(FileCacheTest, SizeLimitRefusesOrEvictsOldest) {
  ASSERT_EQ(AddBytes("k1", 50), 0);
  ASSERT_EQ(AddBytes("k2", 30), 0);
  ASSERT_EQ(cache_.GetTotalBytes(), 80);
  // 80 bytes are held, so 30 more would make 110 and break this limit.
  cache_.SetMaxBytes(100);

  // No eviction: refused, nothing changes, the source stays.
  const std::string src = tmp_.Sub("new");
  WriteBytes(src, 30);
  EXPECT_EQ(cache_.AddFile(src.c_str(), "k3", 0), -2);
  EXPECT_TRUE(stdfs::exists(src));
  EXPECT_EQ(cache_.GetTotalBytes(), 80);
  EXPECT_EQ(cache_.GetFileCount(), 2);

  // Eviction: the oldest (first of equal times) goes until 30 + total <= 100.
  cache_.SetEvictOldest(1);
  // The refused source is used again. Dropping k1 leaves 30, and 30 + 30 = 60 fits, so k2 must
  // survive.
  EXPECT_EQ(cache_.AddFile(src.c_str(), "k3", 0), 0);
  EXPECT_FALSE(Cached("k1"));
  EXPECT_FALSE(stdfs::exists(CachePathOf(cacheDir_, "k1")));
  EXPECT_TRUE(Cached("k2"));
  EXPECT_TRUE(Cached("k3"));
  EXPECT_EQ(cache_.GetTotalBytes(), 60);
  // A successful add moves the source, unlike the refusal above.
  EXPECT_FALSE(stdfs::exists(src));
}

TEST_F(FileCacheTest, EvictionRefusesHopelessFilesBeforeDeletingAnything) {
  ASSERT_EQ(AddBytes("k1", 40), 0);
  ASSERT_EQ(AddBytes("k2", 40), 0);
  cache_.SetEvictOldest(1);
  cache_.SetMaxBytes(100);
  // Even an empty cache could not take 101 bytes under a limit of 100, so evicting k1 and k2 would
  // lose them for nothing.
  EXPECT_EQ(AddBytes("big", 101), -2);  // larger than the limit
  EXPECT_EQ(cache_.GetFileCount(), 2);

  // A negative limit switches the size check off, leaving free disk space to decide. The most that
  // eviction could offer is 10 + 80 = 90 bytes, one short of the 91 asked for.
  cache_.SetMaxBytes(-1);
  FakeDiskFree disk(10);
  plat::ScopedDiskFreeSource scoped(&disk);
  EXPECT_EQ(AddBytes("big", 91), -2);  // larger than free space + total
  EXPECT_EQ(cache_.GetFileCount(), 2);
  // The fake goes on answering 10 after k1 is deleted, so the cache has to count k1's 40 bytes as
  // freed itself.
  EXPECT_EQ(AddBytes("fits", 50), 0);  // 10 free + k1 evicted -> 50
  EXPECT_FALSE(Cached("k1"));
  EXPECT_TRUE(Cached("k2"));
}

TEST_F(FileCacheTest, DiskFullWithoutEvictionAndUnansweredQuery) {
  FakeDiskFree disk(5);
  plat::ScopedDiskFreeSource scoped(&disk);
  EXPECT_EQ(AddBytes("k", 6), -2);
  disk.Set(-1);  // the query fails: no space
  EXPECT_EQ(AddBytes("k", 1), -2);
  // Exactly as much space as the file needs is enough.
  disk.Set(6);
  EXPECT_EQ(AddBytes("k", 6), 0);
}

TEST_F(FileCacheTest, AddFileNeverReplacesAnIndexedKey) {
  ASSERT_EQ(AddBytes("k", 10), 0);
  const std::string src = tmp_.Sub("again");
  WriteBytes(src, 20);
  // A key already held gives -1, as a missing source does below; -2 is kept for lack of room.
  EXPECT_EQ(cache_.AddFile(src.c_str(), "k", 0), -1);
  EXPECT_TRUE(stdfs::exists(src));
  EXPECT_EQ(stdfs::file_size(CachePathOf(cacheDir_, "k")), 10u);
  EXPECT_EQ(cache_.GetTotalBytes(), 10);
  EXPECT_EQ(cache_.AddFile(tmp_.Sub("missing").c_str(), "other", 0), -1);
}

TEST_F(FileCacheTest, PurgeByAge) {
  ASSERT_EQ(AddBytes("a", 1), 0);
  ASSERT_EQ(AddBytes("b", 2), 0);
  ASSERT_EQ(AddBytes("c", 3), 0);
  {
    // Ten days later: files of at least 20 days stay, at least 5 days go.
    plat::FakeClock clock(1000, plat::wall_epoch_ms() + 10LL * 86400 * 1000);
    // The shifted clock applies until the closing brace, so the files added after the block get
    // their age from the real time again.
    plat::ScopedClockSource scoped(&clock);
    EXPECT_EQ(cache_.PurgeOlderThan(20), 0);
    EXPECT_EQ(cache_.GetFileCount(), 3);
    EXPECT_EQ(cache_.PurgeOlderThan(5), 0);
    EXPECT_EQ(cache_.GetFileCount(), 0);
  }
  ASSERT_EQ(AddBytes("a", 1), 0);
  ASSERT_EQ(AddBytes("b", 2), 0);
  // With a limit of 0 days even files added a moment ago are old enough.
  EXPECT_EQ(cache_.PurgeOlderThan(0), 0);  // every file, including each that moves up
  EXPECT_EQ(cache_.GetFileCount(), 0);
  EXPECT_EQ(cache_.GetTotalBytes(), 0);
  EXPECT_TRUE(stdfs::is_empty(cacheDir_));
}

TEST_F(FileCacheTest, RenameKeyMovesFileAndRefusesCachedTarget) {
  ASSERT_EQ(AddBytes("old", 4), 0);
  ASSERT_EQ(AddBytes("taken", 5), 0);
  EXPECT_EQ(cache_.RenameKey("old", "taken"), -3);
  EXPECT_TRUE(Cached("old"));
  // The two files differ in size, so 5 bytes here shows that the refused rename did not overwrite
  // the target with the 4 bytes of "old".
  EXPECT_EQ(stdfs::file_size(CachePathOf(cacheDir_, "taken")), 5u);

  EXPECT_EQ(cache_.RenameKey("old", "new"), 0);
  EXPECT_FALSE(Cached("old"));
  EXPECT_TRUE(Cached("new"));
  EXPECT_EQ(stdfs::file_size(CachePathOf(cacheDir_, "new")), 4u);

  // No file to rename: -1, and the index does not claim the new key.
  EXPECT_EQ(cache_.RenameKey("gone", "elsewhere"), -1);
  EXPECT_FALSE(Cached("elsewhere"));
}

TEST_F(FileCacheTest, RemoveAndClear) {
  ASSERT_EQ(AddBytes("a", 1), 0);
  ASSERT_EQ(AddBytes("b", 2), 0);
  stdfs::remove(CachePathOf(cacheDir_, "b"));  // already gone: the node still goes
  EXPECT_EQ(cache_.Remove("b"), 0);
  EXPECT_EQ(cache_.Remove("b"), -1);
  EXPECT_EQ(cache_.Remove(nullptr), -1);
  // The index gives back the 2 bytes it had recorded for b, although the file was gone from disk:
  // 3 - 2 = 1.
  EXPECT_EQ(cache_.GetTotalBytes(), 1);
  ASSERT_EQ(AddBytes("c", 3), 0);
  // Two entries are held, so position 5 is out of range and must remove nothing.
  EXPECT_EQ(cache_.RemoveAt(5), -1);
  EXPECT_EQ(cache_.Clear(), 0);
  EXPECT_EQ(cache_.GetFileCount(), 0);
  EXPECT_EQ(cache_.GetTotalBytes(), 0);
  EXPECT_TRUE(stdfs::is_empty(cacheDir_));
}

TEST_F(FileCacheTest, StartupScanIndexesOnlyWholeCacheNames) {
  ASSERT_EQ(AddBytes("kept", 7), 0);
  // This key is never added; its hash just supplies a well-formed name for the files below.
  const std::string hex = stdfs::path(CachePathOf(cacheDir_, "partial")).filename().string();
  // A download into the cache that was interrupted, and some foreign files.
  const std::string leftover = cacheDir_ + "/" + hex + "_1700000000.tmp";
  WriteBytes(leftover, 3);
  WriteBytes(cacheDir_ + "/notes.txt", 4);
  // Begins with a valid 32-digit name, but the suffix makes it foreign: neither indexed nor
  // deleted.
  WriteBytes(cacheDir_ + "/" + hex + "-copy", 4);
  WriteBytes(cacheDir_ + "/.hidden", 4);
  // A folder whose name looks exactly like a cache file's; the count of 1 below shows it is not
  // indexed.
  stdfs::create_directory(cacheDir_ + "/0123456789abcdef0123456789abcdef");

  // A second cache on the same folder starts with no index and must rebuild it from the disk in
  // Init.
  HvFileCache again;
  ASSERT_EQ(again.Init(cacheDir_.c_str()), 0);
  EXPECT_EQ(again.GetFileCount(), 1);
  EXPECT_EQ(again.GetTotalBytes(), 7);
  EXPECT_EQ(again.Lookup(nullptr, 0, "kept"), 0);
  EXPECT_EQ(again.Lookup(nullptr, 0, "partial"), -1);
  EXPECT_FALSE(stdfs::exists(leftover));
  EXPECT_TRUE(stdfs::exists(cacheDir_ + "/notes.txt"));
  EXPECT_TRUE(stdfs::exists(cacheDir_ + "/" + hex + "-copy"));
}

TEST(FileCacheInitTest, FailsWhenFolderCannotBeMade) {
  TempDir tmp;
  // A regular file stands where a parent folder would be needed, so creating the folder fails
  // whatever the permissions.
  WriteBytes(tmp.Sub("file"), 1);
  HvFileCache cache;
  EXPECT_EQ(cache.Init(tmp.Sub("file/cache").c_str()), -1);
  EXPECT_EQ(cache.Init(""), -1);
}

// ---- file utilities

TEST(FileUtilsTest, MakeUniqueName) {
  TempDir tmp;
  stdfs::create_directory(tmp.Sub("a"));
  stdfs::create_directory(tmp.Sub("d.ir"));
  WriteBytes(tmp.Sub("a/b.txt"), 1);
  WriteBytes(tmp.Sub("a/b(1).txt"), 1);
  WriteBytes(tmp.Sub("a/b"), 1);
  WriteBytes(tmp.Sub("d.ir/file"), 1);
  // The number goes before the extension of the last path part and rises until the name is free:
  // b.txt and b(1).txt exist, so b(2).txt is given.
  struct Case {
    std::string in, out;
  } cases[] = {
      {tmp.Sub("a/free.txt"), tmp.Sub("a/free.txt")},
      {tmp.Sub("a/b.txt"), tmp.Sub("a/b(2).txt")},
      {tmp.Sub("a/b"), tmp.Sub("a/b(1)")},
      {tmp.Sub("d.ir/file"), tmp.Sub("d.ir/file(1)")},  // a dot in a folder is no extension
  };
  for (const Case& c : cases) {
    char out[512];
    ASSERT_EQ(FileMakeUniqueName(c.in.c_str(), out, sizeof(out)), 0) << c.in;
    EXPECT_EQ(std::string(out), c.out);
  }
  // The new name cannot fit in 8 bytes, and the call must fail rather than give a shortened path.
  char small[8];
  EXPECT_EQ(FileMakeUniqueName(tmp.Sub("a/b.txt").c_str(), small, sizeof(small)), -1);
}

TEST(FileUtilsTest, ListFilesInBatchesContinuesTheListing) {
  TempDir tmp;
  std::set<std::string> expected;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "f" + std::to_string(i) + ".dat";
    // File i holds i + 1 bytes, so a size can be checked from the digit in the name: f3.dat has 4.
    WriteBytes(tmp.Sub(name), static_cast<size_t>(i + 1));
    expected.insert(name);
  }
  stdfs::create_directory(tmp.Sub("subdir"));
  const std::string pattern = tmp.path() + "/*.*";
  // Carries the position from one call to the next, which lets a small buffer walk a long listing.
  DirIterator listing;
  DirEntryInfo out[2];
  std::set<std::string> seen;
  int counts[3];
  for (int call = 0; call < 3; ++call) {
    counts[call] = FileListFiles(pattern.c_str(), out, 2, &listing);
    // The second bound keeps the loop inside out even if a wrong count comes back.
    for (int k = 0; k < counts[call] && k < 2; ++k) {
      seen.insert(out[k].name);
      EXPECT_EQ(out[k].size, out[k].name[1] - '0' + 1);
    }
  }
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(counts[2], 1);
  // The short last batch has reached the end, which closes the listing and leaves it ready for the
  // calls below.
  EXPECT_FALSE(listing.IsOpen());
  EXPECT_EQ(seen, expected);

  EXPECT_EQ(FileDirTotalSize(pattern.c_str(), &listing), 1 + 2 + 3 + 4 + 5);
  EXPECT_EQ(FileListFiles(tmp.Sub("missing/*").c_str(), out, 2, &listing), -1);
  EXPECT_EQ(FileDirTotalSize(tmp.Sub("missing/*").c_str(), &listing), -1);
}

TEST(FileUtilsTest, DirOfPathCopyAndDeleteAllInDir) {
  TempDir tmp;
  char dir[kFilePathMax];
  EXPECT_EQ(FileDirOfPath("bare.txt", dir), 0);
  EXPECT_STREQ(dir, "");
  const std::string nested = tmp.Sub("x/y/file.bin");
  // Also creates the missing folders x and x/y, which the writes and copies below depend on.
  EXPECT_EQ(FileDirOfPath(nested.c_str(), dir), 0);
  EXPECT_EQ(std::string(dir), tmp.Sub("x/y"));
  EXPECT_TRUE(stdfs::is_directory(dir));

  WriteBytes(tmp.Sub("x/src"), 25000, 'q');
  EXPECT_EQ(FileCopy(tmp.Sub("x/src").c_str(), nested.c_str()), 0);
  EXPECT_EQ(dltest::ReadAll(nested), std::string(25000, 'q'));
  EXPECT_EQ(FileCopy(tmp.Sub("x/none").c_str(), nested.c_str()), -1);

  // Files go, sub-folders and their contents stay, links are not followed.
  WriteBytes(tmp.Sub("outside.txt"), 3);
  // Deleting must remove the link itself and leave its target outside the folder.
  stdfs::create_symlink(tmp.Sub("outside.txt"), tmp.Sub("x/link"));
  EXPECT_EQ(FileDeleteAllInDir(tmp.Sub("x").c_str()), 0);
  EXPECT_FALSE(stdfs::exists(tmp.Sub("x/src")));
  EXPECT_FALSE(stdfs::is_symlink(tmp.Sub("x/link")));
  EXPECT_TRUE(stdfs::exists(tmp.Sub("outside.txt")));
  EXPECT_TRUE(stdfs::exists(nested));
  EXPECT_EQ(FileDeleteAllInDir(tmp.Sub("missing").c_str()), -1);
  EXPECT_EQ(FileDeleteAllInDir(nullptr), -1);

  EXPECT_EQ(FileExists(tmp.Sub("x").c_str()), 1);
  EXPECT_EQ(FileExists(tmp.Sub("nothing").c_str()), 0);
  EXPECT_GT(FileDiskFree(tmp.path().c_str()), 0);
  EXPECT_EQ(FileDiskFree(tmp.Sub("nothing").c_str()), -1);
}

TEST(FileUtilsTest, OldestAndNewestSubdir) {
  TempDir tmp;
  // A single sub-folder is both oldest and newest, whatever the time resolution; the plain file
  // beside it must not count.
  stdfs::create_directory(tmp.Sub("only"));
  WriteBytes(tmp.Sub("file"), 1);
  DirIterator listing;
  char oldest[kFilePathMax];
  char newest[kFilePathMax];
  ASSERT_EQ(FileOldestNewestSubdir((tmp.path() + "/*").c_str(), oldest, newest, &listing), 0);
  EXPECT_STREQ(oldest, "only");
  EXPECT_STREQ(newest, "only");
  TempDir empty;
  EXPECT_EQ(FileOldestNewestSubdir((empty.path() + "/*").c_str(), oldest, newest, &listing), -1);
}

}  // namespace
