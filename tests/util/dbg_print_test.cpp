/*
 * Tests the debug printer, whose mode, level and open file outlast a single call, so the fixture
 * resets them around every test that uses it. Those tests capture stdout around their prints and,
 * where a log was opened, read it back from disk to compare. The clock test needs no folder and
 * swaps in a fake time source instead.
 */
#include "util/internal/dbg_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"

namespace {

// A fresh folder under $TMPDIR for the print's file, removed at the end.
struct DbgPrintFixture : testing::Test {
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X characters in place, so dir holds the real folder name
    // afterwards.
    dir = std::string(base != nullptr ? base : "/tmp") + "/dbgprintXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir.data()));
    dbg_reset();
  }
  void TearDown() override {
    // Reset comes before the removal because a test that ends early can leave its log open.
    dbg_reset();
    std::filesystem::remove_all(dir);
  }
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir;
};

TEST_F(DbgPrintFixture, FileModePrintsToBoth) {
  const std::string path = dir + "/dbg.log";
  ASSERT_NE(nullptr, dbg_open_file(path.c_str()));
  EXPECT_EQ(DBG_MODE_FILE, dbg_mode());
  testing::internal::CaptureStdout();
  // The result counts the formatted text once, 14 characters here, though it goes to two places.
  const int n = dbg_print(1, 2, "FileModePrintsToBoth", 4, 5, 6, "value %d of %s\n", 42, "x");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ("value 42 of x\n", out) << "no prefix, stamp or line end is added";
  EXPECT_EQ(static_cast<int>(out.size()), n);

  dbg_close();
  EXPECT_EQ(DBG_MODE_FILE, dbg_mode()) << "closing keeps the mode";
  EXPECT_EQ("value 42 of x\n", ReadFile(path));

  testing::internal::CaptureStdout();
  dbg_print(0, 0, "", 0, 0, 0, "after close\n");
  EXPECT_EQ("after close\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ("value 42 of x\n", ReadFile(path)) << "the file no longer receives text";
}

TEST_F(DbgPrintFixture, UnwritablePathStillPrintsToStdout) {
  const std::string path = dir + "/missing/sub/dbg.log";
  EXPECT_EQ(nullptr, dbg_open_file(path.c_str()));
  EXPECT_EQ(DBG_MODE_FILE, dbg_mode());
  testing::internal::CaptureStdout();
  EXPECT_EQ(3, dbg_print(0, 0, "t", 0, 0, 0, "%s", "abc"));
  EXPECT_EQ("abc", testing::internal::GetCapturedStdout());
}

TEST_F(DbgPrintFixture, ReopeningTruncatesAndResetClears) {
  const std::string path = dir + "/dbg.log";
  ASSERT_NE(nullptr, dbg_open_file(path.c_str()));
  testing::internal::CaptureStdout();
  dbg_print(0, 0, "t", 0, 0, 0, "first\n");
  // Opening the same path again empties it, which is why only "second" is expected below.
  ASSERT_NE(nullptr, dbg_open_file(path.c_str()));  // closes the first stream
  dbg_print(0, 0, "t", 0, 0, 0, "second\n");
  testing::internal::GetCapturedStdout();
  dbg_set_level(4);
  EXPECT_EQ(4, dbg_level());
  EXPECT_EQ(0, dbg_reset());
  EXPECT_EQ(DBG_MODE_NONE, dbg_mode());
  EXPECT_EQ(0, dbg_level());
  EXPECT_EQ("second\n", ReadFile(path));
  EXPECT_EQ(0, dbg_open_console());
  EXPECT_EQ(DBG_MODE_CONSOLE, dbg_mode());
}

TEST(DbgPrintTest, NowFollowsTheWallClock) {
  // 1700000000123 ms splits into 1700000000 whole seconds and 123 ms; the remainder is returned
  // and also stored as 123 * 1000 microseconds.
  plat::FakeClock clock(1000, 1700000000123LL);
  plat::ScopedClockSource use(&clock);
  dbg_timestamp stamp{};
  EXPECT_EQ(123, dbg_now(&stamp));
  EXPECT_EQ(1700000000, stamp.seconds);
  EXPECT_EQ(123000, stamp.microseconds);
}

}  // namespace
