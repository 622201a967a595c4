// File handles, mkdir_p, base names, HvFileDeleteUtil and the bit reader.
#include "util/file_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/gate.h"
#include "support/temp_dir.h"
#include "util/internal/bit_reader.h"

namespace {

namespace stdfs = std::filesystem;

// A fresh folder under $TMPDIR, removed with everything in it at the end.
class FileUtilTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body. That matters because an empty dir_
    // would turn Path("x") into "/x", at the root of the file system.
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
  }
  std::string Path(const std::string& rel) const { return dir_ + "/" + rel; }
  static void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
  }
  // A file that cannot be opened reads as an empty string, so a match with a text that is not
  // empty also proves that the file exists.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  testsupport::TempDir tmp_{"fileutil"};
  std::string dir_;
};

using MkdirPTest = FileUtilTempDir;

TEST_F(MkdirPTest, CreatesNestedPathsAndAcceptsExistingOnes) {
  const std::string nested = Path("a/b/c");
  EXPECT_EQ(mkdir_p(nested.c_str()), 0);
  EXPECT_TRUE(stdfs::is_directory(Path("a")));
  EXPECT_TRUE(stdfs::is_directory(Path("a/b")));
  EXPECT_TRUE(stdfs::is_directory(nested));
  // Everything exists: still 0; a trailing separator is harmless.
  EXPECT_EQ(mkdir_p(nested.c_str()), 0);
  EXPECT_EQ(mkdir_p((nested + "/").c_str()), 0);
  EXPECT_EQ(mkdir_p(""), 0);
  EXPECT_EQ(mkdir_p(nullptr), -1);
}

// Starts that make the same folders at once: the one that finds a folder made
// a moment ago by another treats it as made.
TEST_F(MkdirPTest, FoldersMadeMeanwhileByAnotherCountAsMade) {
  constexpr int kStarts = 8;
  for (int round = 0; round < 40; ++round) {
    // Each round takes a new top folder, r0, r1 and so on, so the threads race for four missing
    // levels again; reusing one path would leave only the first round with anything to create.
    const std::string nested = Path("r" + std::to_string(round) + "/data/devices/keys");
    testsupport::Gate start;
    std::atomic<int> failures{0};
    std::vector<std::thread> starts;
    for (int i = 0; i < kStarts; ++i) {
      starts.emplace_back([&] {
        start.Wait();
        if (mkdir_p(nested.c_str()) != 0) ++failures;
      });
    }
    start.Open();
    // Joining comes before the check because ASSERT_EQ may return from the test, and destroying a
    // thread that is still joinable ends the program. The threads also hold references to this
    // round's locals.
    for (std::thread& t : starts) t.join();
    ASSERT_EQ(failures.load(), 0) << "round " << round;
    EXPECT_TRUE(stdfs::is_directory(nested));
  }
}

TEST_F(MkdirPTest, FileInTheWayOrOverlongPathFails) {
  WriteFile(Path("x"), "file");
  EXPECT_EQ(mkdir_p(Path("x/y/z").c_str()), -1);
  EXPECT_EQ(mkdir_p(Path("x").c_str()), -1);  // a file is not a directory
  EXPECT_FALSE(stdfs::exists(Path("x/y")));
  const std::string longpath = Path(std::string(300, 'n'));
  EXPECT_EQ(mkdir_p(longpath.c_str()), -1);
}

// Either kind of slash separates, and the last one wins whichever kind it is. A path that ends in
// a separator gives an empty name and still succeeds; a path with none fails.
TEST(PathBaseNameTest, TakesTextAfterLastSeparator) {
  struct Case {
    const char* path;
    int rc;
    const char* name;
  } cases[] = {
      {"c:\\dir\\file.txt", 0, "file.txt"},
      {"/var/data/file.bin", 0, "file.bin"},
      {"mixed\\dir/last", 0, "last"},
      {"dir/", 0, ""},
      {"plainname", -1, ""},
  };
  for (const Case& c : cases) {
    char out[260] = "";
    EXPECT_EQ(path_base_name(c.path, out), c.rc) << c.path;
    if (c.rc == 0) {
      EXPECT_STREQ(out, c.name) << c.path;
    }
  }
  char out[260];
  EXPECT_EQ(path_base_name(nullptr, out), -1);
  EXPECT_EQ(path_base_name("a/b", nullptr), -1);
}

using FileHandleTest = FileUtilTempDir;

TEST_F(FileHandleTest, StatInfoOfFileAndDirectory) {
  WriteFile(Path("f.dat"), std::string(1234, 'x'));
  file_info info{};
  ASSERT_EQ(file_stat_info(&info, Path("f.dat").c_str()), 0);
  EXPECT_EQ(info.flags, 0);
  EXPECT_STREQ(info.name, "f.dat");
  EXPECT_EQ(info.size, 1234);
  EXPECT_GT(info.created, 0);

  ASSERT_EQ(file_stat_info(&info, dir_.c_str()), 0);
  EXPECT_EQ(info.flags, kFileInfoDirectory);
  EXPECT_EQ(file_stat_info(&info, Path("missing").c_str()), -1);
}

// The file f exists, so the failures with "rb", "" and "a" come from the mode alone, while
// "missing" fails with a valid mode. file_open reports failure as -1 and file_open_new as a null
// pointer.
TEST_F(FileHandleTest, ModeMustBeExactlyROrW) {
  WriteFile(Path("f"), "abc");
  for (int buffered = 0; buffered <= 1; ++buffered) {
    file_handle h{};
    EXPECT_EQ(file_open(Path("f").c_str(), "rb", buffered, &h), -1);
    EXPECT_EQ(file_open(Path("f").c_str(), "", buffered, &h), -1);
    EXPECT_EQ(file_open(Path("missing").c_str(), "r", buffered, &h), -1);
    EXPECT_EQ(file_open_new(Path("f").c_str(), "a", buffered), nullptr);
  }
  EXPECT_EQ(file_close_free(nullptr), 0);
}

TEST_F(FileHandleTest, CopyLoopEndsAtEndOfFileInBothForms) {
  // 25,000 bytes: two whole 10,240-byte pieces and a short last one.
  std::string data;
  // The letters repeat every 26 bytes and 10240 % 26 is 22, so the three pieces start with 'a',
  // 'w' and 's'. A piece written twice or out of place would therefore change the result.
  for (int i = 0; i < 25000; ++i) data.push_back(static_cast<char>('a' + i % 26));
  WriteFile(Path("src"), data);
  for (int buffered = 0; buffered <= 1; ++buffered) {
    SCOPED_TRACE(buffered);
    const std::string dst = Path("dst" + std::to_string(buffered));
    file_handle* in = file_open_new(Path("src").c_str(), "r", buffered);
    file_handle* out = file_open_new(dst.c_str(), "w", buffered);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    file_info info{};
    ASSERT_EQ(file_handle_size(&info, in), 0);
    EXPECT_EQ(info.size, 25000);
    char buf[10240];
    std::vector<int> reads;
    int n;
    while ((n = file_read(buf, sizeof(buf), in)) > 0) {
      reads.push_back(n);
      ASSERT_EQ(file_write(buf, n, out), n);
    }
    // End of file is -2, which also stops a loop that tests for more than 0. n is declared outside
    // the loop so that this last result can be checked.
    EXPECT_EQ(n, -2);
    EXPECT_EQ(reads, (std::vector<int>{10240, 10240, 4520}));
    // Both handles are closed before the copy is read back, since buffered output may reach the
    // file as late as the close.
    EXPECT_EQ(file_close_free(in), 0);
    EXPECT_EQ(file_close_free(out), 0);
    EXPECT_EQ(ReadFile(dst), data);
  }
}

TEST_F(FileHandleTest, DescriptorWriteKeepsExistingContentAndSeekMoves) {
  WriteFile(Path("f"), "0123456789");
  file_handle h{};
  // Unbuffered "w" starts at offset 0 without truncating, so AB replaces 01 and the rest stays;
  // the seek to the end (whence 2) then returns the unchanged length, 10.
  ASSERT_EQ(file_open(Path("f").c_str(), "w", 0, &h), 0);
  EXPECT_EQ(file_write("AB", 2, &h), 2);
  EXPECT_EQ(file_seek(0, 2, &h), 10);
  EXPECT_EQ(file_close(&h), 0);
  EXPECT_EQ(ReadFile(Path("f")), "AB23456789");

  ASSERT_EQ(file_open(Path("f").c_str(), "r", 1, &h), 0);
  EXPECT_EQ(file_seek(4, 0, &h), 4);
  char buf[4];
  EXPECT_EQ(file_read(buf, 4, &h), 4);
  EXPECT_EQ(std::string(buf, 4), "4567");
  EXPECT_EQ(file_close(&h), 0);

  ASSERT_EQ(file_open(Path("f").c_str(), "w", 1, &h), 0);  // buffered "w" truncates
  EXPECT_EQ(file_close(&h), 0);
  EXPECT_EQ(ReadFile(Path("f")), "");
}

using DeleteUtilTest = FileUtilTempDir;

TEST_F(DeleteUtilTest, EmptiesTreeButKeepsTheFolder) {
  ASSERT_EQ(mkdir_p(Path("t/sub/deeper").c_str()), 0);
  WriteFile(Path("t/a.txt"), "a");
  WriteFile(Path("t/noext"), "b");
  WriteFile(Path("t/sub/deeper/c.bin"), "c");
  EXPECT_EQ(HvFileDeleteUtil::DeleteAll((Path("t") + "/").c_str()), 0);
  EXPECT_TRUE(stdfs::is_directory(Path("t")));
  EXPECT_TRUE(stdfs::is_empty(Path("t")));
  // An empty path is refused, while a folder that does not exist counts as already emptied.
  EXPECT_EQ(HvFileDeleteUtil::DeleteAll(""), -1);
  EXPECT_EQ(HvFileDeleteUtil::DeleteAll(Path("none/").c_str()), 0);
}

TEST_F(DeleteUtilTest, SymlinksAreRemovedNotFollowed) {
  // Outside the tree: a folder and a file that links inside point at.
  ASSERT_EQ(mkdir_p(Path("outside/keep").c_str()), 0);
  WriteFile(Path("outside/keep/precious.txt"), "keep me");
  WriteFile(Path("outside/file.txt"), "keep me too");
  ASSERT_EQ(mkdir_p(Path("tree/sub").c_str()), 0);
  WriteFile(Path("tree/sub/x"), "x");
  // One link sits in a subfolder and points at a folder, the other sits at the top and points at a
  // file. A walk that followed dirlink would delete precious.txt.
  stdfs::create_directory_symlink(Path("outside/keep"), Path("tree/sub/dirlink"));
  stdfs::create_symlink(Path("outside/file.txt"), Path("tree/filelink"));

  EXPECT_EQ(HvFileDeleteUtil::DeleteAll((Path("tree") + "/").c_str()), 0);
  EXPECT_TRUE(stdfs::is_empty(Path("tree")));
  EXPECT_EQ(ReadFile(Path("outside/keep/precious.txt")), "keep me");
  EXPECT_EQ(ReadFile(Path("outside/file.txt")), "keep me too");
}

TEST(BitReaderTest, ReadsFieldsAcrossWordBoundaries) {
  // Padded so that refills past the last consumed bit stay inside the buffer.
  const uint8_t data[12] = {0xA5, 0x0F, 0x00, 0x00};
  bit_reader br;
  ASSERT_EQ(bit_reader_init(data, 4, &br), 0);
  EXPECT_EQ(bit_remaining(&br), 32);
  EXPECT_EQ(bit_peek(4, &br), 0xAu);
  EXPECT_EQ(bit_read(4, &br), 0xAu);
  // Bits come from the top of each byte. A5 0F is 1010 0101 0000 1111: after the first four bits,
  // the next eight are 0101 0000, or 0x50, and the bit after them is 1.
  EXPECT_EQ(bit_read(8, &br), 0x50u);
  EXPECT_EQ(bit_read1(&br), 1u);
  EXPECT_EQ(bit_remaining(&br), 19);
  // 13 bits are used by now, so aligning skips three more to reach the byte boundary at 16 and
  // leaves 32 - 16 = 16.
  bit_align(&br);
  EXPECT_EQ(bit_remaining(&br), 16);
  EXPECT_EQ(bit_read(8, &br), 0x00u);
  EXPECT_EQ(bit_read(0, &br), 0u);

  const uint8_t words[12] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  ASSERT_EQ(bit_reader_init(words, 8, &br), 0);
  EXPECT_EQ(bit_read(24, &br), 0x123456u);
  EXPECT_EQ(bit_peek(16, &br), 0x789Au);  // straddles the word boundary
  EXPECT_EQ(bit_read(16, &br), 0x789Au);
  EXPECT_EQ(bit_read(8, &br), 0xBCu);
  EXPECT_EQ(bit_read(8, &br), 0xDEu);
  EXPECT_EQ(bit_remaining(&br), 8);

  ASSERT_EQ(bit_reader_init(words, 8, &br), 0);
  EXPECT_EQ(bit_read(32, &br), 0x12345678u);
  bit_skip(4, &br);
  EXPECT_EQ(bit_read(4, &br), 0xAu);
}

TEST(BitReaderTest, ExpGolombPrefix) {
  const uint8_t data[8] = {0x10, 0xFF};
  bit_reader br;
  bit_reader_init(data, 2, &br);
  // 0x10 starts with three zeros and a 1. If the count took the zeros but left the 1 bit unread,
  // the read below would see 100 and return 4 instead of 0.
  EXPECT_EQ(bit_count_leading_zeros(&br), 3);
  // 0001 0000 -> value 2^3 - 1 + read(3) = 7 + 0.
  EXPECT_EQ(bit_read(3, &br), 0u);
}

}  // namespace
