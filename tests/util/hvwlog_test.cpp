/*
 * Checks the process-wide log by setting its filter, sinks and time mode, printing, and comparing
 * the result with what the chosen sink received: a file read back, captured stdout or stderr, or a
 * memory log dumped as text or saved as raw words. The settings outlive a single test, so the
 * fixture resets them before and after each of its tests and keeps files in a fresh folder. Tests
 * that depend on the time install a fake clock before they print. Opening a file or enabling the
 * memory log also selects that sink alone, so a mix of sinks has to be set afterwards.
 */
#include "util/hvwlog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "util/internal/fourcc.h"

namespace {

namespace fs = std::filesystem;

// The file stamp of a wall time: local date and time, four-digit year.
std::string hvwlog_test_local_prefix(int64_t ms) {
  // Expected stamps go through the local time zone too, so the tests do not depend on the zone
  // they run in. The result is 20 characters, 11 for the date and 9 for the time with their
  // spaces, and later tests cut lines at that offset.
  plat::CalendarTime t;
  plat::local_time_of(ms, &t);
  char buf[64];
  snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d ", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return std::string(buf);
}

std::string hvwlog_test_read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every test starts from a reset log and a fresh temp folder, and leaves the
// log reset (console only) for the other test files.
class HvwlogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hvwlog_reset();
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("hvwlog_test_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The reset comes first so that the log no longer writes into the folder when it is removed.
    // The error_code form of remove_all reports a failed cleanup without throwing.
    hvwlog_reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }
  // Opens a log file, switches the sinks to it and returns its path.
  std::string OpenLog(const char* name = "log.txt") {
    const std::string p = PathOf(name);
    EXPECT_EQ(hvwlog_open_file(p.c_str()), 0);
    return p;
  }

  fs::path dir_;
};

TEST_F(HvwlogTest, FilterPassesErrorsAlwaysAndOthersByModuleAndLevel) {
  const std::string path = OpenLog();
  hvwlog_set_level(3);
  hvwlog_set_module(1, 5);
  // The first argument switches the module's bit on or off. The mask has 32 bits, so modules 1, 33
  // and 65 share one; -27 & 31 is 5, where -27 % 32 would stay negative.
  hvwlog_set_module(1, 33);  // module 33 is bit 1
  struct Case {
    int module, level;
    bool printed;
  } cases[] = {
      {7, 1, true},  {7, 2, true},   {7, 3, false},  // levels 1 and 2 bypass the mask
      {5, 3, true},  {5, 4, false},                  // above the max level
      {37, 3, true},                                 // 37 mod 32 = 5
      {1, 3, true},  {33, 3, true},  {65, 3, true},  // bit 1
      {2, 3, false}, {-27, 3, true},                 // taken as module & 31: bit 5
  };
  std::string expected;
  for (const Case& c : cases) {
    // The cheap query answers what the filter does.
    EXPECT_EQ(c.printed ? 1 : 0, hvwlog_enabled(c.module, c.level)) << c.module << " " << c.level;
    hvwlog_print(c.module, c.level, "m%d l%d\n", c.module, c.level);
    if (c.printed) expected += "m" + std::to_string(c.module) + " l" + std::to_string(c.level) + "\n";
  }
  // Clearing 33 clears the shared bit, so module 1 is off again. Module 5 keeps its bit, and its
  // message below is stopped by the lower level alone.
  hvwlog_set_module(0, 33);
  hvwlog_print(1, 3, "cleared\n");
  hvwlog_set_level(2);
  hvwlog_print(5, 3, "level 3 over max 2\n");
  EXPECT_EQ(hvwlog_test_read_file(path), expected);
}

TEST_F(HvwlogTest, FileLinesCarryLocalTimeAndConsoleLinesDoNot) {
  plat::FakeClock clock(1000, 1772694489000LL);  // early March 2026
  plat::ScopedClockSource use(&clock);
  const std::string path = OpenLog();
  hvwlog_set_time_prefix(1);
  hvwlog_set_time_mode(HVWLOG_TIME_LOCAL);
  hvwlog_set_sinks(HVWLOG_SINK_CONSOLE | HVWLOG_SINK_FILE);
  testing::internal::CaptureStdout();
  hvwlog_print(1, 1, "first %d\n", 1);
  clock.AdvanceMs(61000);
  hvwlog_print(1, 2, "second\n");
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "first 1\nsecond\n");

  const std::string want = hvwlog_test_local_prefix(1772694489000LL) + "first 1\n" +
                           hvwlog_test_local_prefix(1772694489000LL + 61000) + "second\n";
  EXPECT_EQ(hvwlog_test_read_file(path), want);
  EXPECT_EQ(want.substr(4, 1), "-") << "four-digit year";
  // Two stamps of 20 characters, 8 for the first text and 7 for the second, newlines included,
  // make 55, which rules out a field printed without its leading zero.
  EXPECT_EQ(want.size(), 2 * 20 + 8 + 7u) << "two-digit fields";
}

// Each file line carries the local time of its own wall second, whether the
// clock moves on by a millisecond across a second or is set back.
TEST_F(HvwlogTest, FileStampFollowsTheWallSecondOfEachLine) {
  // The five lines fall at .998, .999, the next full second, an hour earlier and that next second
  // again. A stamp kept from the line before would be wrong at the third, fourth and fifth.
  const int64_t start = 1772694489998LL;
  plat::FakeClock clock(1000, start);
  plat::ScopedClockSource use(&clock);
  const std::string path = OpenLog();
  hvwlog_set_time_prefix(1);
  hvwlog_set_time_mode(HVWLOG_TIME_LOCAL);
  std::string want;
  const struct {
    int64_t wall_ms;
    const char* text;
  } lines[] = {{start, "a\n"}, {start + 1, "b\n"}, {start + 2, "c\n"}, {start - 3600000, "d\n"}, {start + 2, "e\n"}};
  for (const auto& l : lines) {
    clock.SetWallMs(l.wall_ms);
    hvwlog_print(1, 1, "%s", l.text);
    want += hvwlog_test_local_prefix(l.wall_ms) + l.text;
  }
  EXPECT_EQ(hvwlog_test_read_file(path), want);
  EXPECT_NE(hvwlog_test_local_prefix(start + 1), hvwlog_test_local_prefix(start + 2)) << "the case crosses a second";
}

// A time-stamped file line is one record: a message whose text does not end
// its line (a library's error text) still ends it, so the next record starts
// on a line of its own; a message that ends its line gets no second newline.
TEST_F(HvwlogTest, EveryTimeStampedFileRecordEndsItsLine) {
  plat::FakeClock clock(1000, 1772694489000LL);
  plat::ScopedClockSource use(&clock);
  const std::string path = OpenLog();
  hvwlog_set_time_prefix(1);
  hvwlog_set_time_mode(HVWLOG_TIME_LOCAL);
  hvwlog_print(1, 1, "ssl read failed, ERR_get_error: %lu(%s)", 1ul, "unexpected eof");
  // The newline is in the argument and not in the format, so the log has to look at the finished
  // text to decide whether to add one.
  hvwlog_print(1, 1, "%s", "text that ends its line\n");
  hvwlog_print(1, 1, "next\n");
  std::istringstream lines(hvwlog_test_read_file(path));
  std::vector<std::string> got;
  // The first 20 characters are the stamp. min keeps substr from throwing on a shorter line, and a
  // doubled newline would appear as an extra empty entry.
  for (std::string line; std::getline(lines, line);) got.push_back(line.substr(std::min<size_t>(20, line.size())));
  EXPECT_EQ(got, (std::vector<std::string>{"ssl read failed, ERR_get_error: 1(unexpected eof)",
                                           "text that ends its line", "next"}));
}

TEST_F(HvwlogTest, ConsoleGetsEpochSecondsInModeOneOnly) {
  plat::FakeClock clock(1000, 1700000000999LL);
  plat::ScopedClockSource use(&clock);
  hvwlog_set_time_prefix(1);
  struct Case {
    int32_t mode;
    std::string want;
  } cases[] = {{HVWLOG_TIME_EPOCH, "1700000000 x\n"}, {HVWLOG_TIME_LOCAL, "x\n"}, {0, "x\n"}};
  for (const Case& c : cases) {
    hvwlog_set_time_mode(c.mode);
    testing::internal::CaptureStdout();
    hvwlog_print(1, 1, "x\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.want) << c.mode;
  }
}

TEST_F(HvwlogTest, LongMessageReachesTheDebuggerOutputWhole) {
  hvwlog_use_debugger();
  EXPECT_EQ(hvwlog_sinks(), (uint32_t)HVWLOG_SINK_DEBUGGER);
  const std::string long_text(700, 'q');
  // With the brackets and the newline the messages are 258 and 703 characters long. Debugger
  // output is captured from stderr, and level 2 needs no module bit.
  for (const std::string& text : {std::string(255, 's'), long_text}) {
    testing::internal::CaptureStderr();
    hvwlog_print(3, 2, "<%s>\n", text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "<" + text + ">\n");
  }
}

TEST_F(HvwlogTest, MemoryLogKeepsWholeRecordsAndDropsWhenFull) {
  // There is room for three records of two argument words. The fourth and fifth messages are
  // dropped, so the oldest records stay and none is overwritten.
  ASSERT_EQ(hvwlog_enable_memory(3, 2), 0);
  EXPECT_EQ(hvwlog_sinks(), (uint32_t)HVWLOG_SINK_MEMORY);
  for (int i = 1; i <= 5; ++i) hvwlog_print(1, 1, "pair %d %d\n", i, -i);
  const std::string dump = PathOf("dump.txt");
  ASSERT_EQ(hvwlog_dump_memory(dump.c_str()), 0);
  EXPECT_EQ(hvwlog_test_read_file(dump),
            "Memory Log Numbers = 3\n"
            "Time = 0: 0; LogInfo = 1, -1, \n"
            "Time = 0: 0; LogInfo = 2, -2, \n"
            "Time = 0: 0; LogInfo = 3, -3, \n");
  const std::string raw = PathOf("raw.bin");
  ASSERT_EQ(hvwlog_save_memory(raw.c_str()), 0);
  const std::string bytes = hvwlog_test_read_file(raw);
  // Each record holds two time words and two argument words of 4 bytes, which makes 48 bytes for
  // three records. Bytes 8 to 15 are the arguments of the first, 1 and -1; the explicit length 8
  // is needed because the expected text contains zero bytes.
  ASSERT_EQ(bytes.size(), 3 * 4 * 4u);
  EXPECT_EQ(bytes.substr(8, 8), std::string("\0\0\0\1\xff\xff\xff\xff", 8)) << "big-endian words";
}

TEST_F(HvwlogTest, MemoryLogAppendsBehindTheLastRecordDumped) {
  ASSERT_EQ(hvwlog_enable_memory(4, 1), 0);
  hvwlog_print(1, 1, "%d", 10);
  hvwlog_print(1, 1, "%d", 20);
  testing::internal::CaptureStdout();
  ASSERT_EQ(hvwlog_dump_memory(nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Memory Log Numbers = 2\nTime = 0: 0; LogInfo = 10, \nTime = 0: 0; LogInfo = 20, \n");
  // Dumping does not consume records: the next message goes behind them and the second dump shows
  // all three.
  hvwlog_print(1, 1, "%d", 30);
  testing::internal::CaptureStdout();
  ASSERT_EQ(hvwlog_dump_memory(nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Memory Log Numbers = 3\nTime = 0: 0; LogInfo = 10, \nTime = 0: 0; LogInfo = 20, \n"
            "Time = 0: 0; LogInfo = 30, \n");
}

// Reads the argument words of one memory record (N = 3) written by log().
std::vector<uint32_t> hvwlog_test_words_of(const std::function<void()>& log, const std::string& raw) {
  // The memory log made here has room for one record, so each call starts from a reset log.
  hvwlog_reset();
  EXPECT_EQ(hvwlog_enable_memory(1, 3), 0);
  log();
  EXPECT_EQ(hvwlog_save_memory(raw.c_str()), 0);
  const std::string b = hvwlog_test_read_file(raw);
  std::vector<uint32_t> words;
  // The first 8 bytes are the two time words. The casts to unsigned char matter where char is
  // signed: a byte such as 0xFD would otherwise spread ones into the higher bytes.
  for (size_t i = 8; i + 4 <= b.size(); i += 4) {
    words.push_back((uint32_t)(unsigned char)b[i] << 24 | (uint32_t)(unsigned char)b[i + 1] << 16 |
                    (uint32_t)(unsigned char)b[i + 2] << 8 | (uint32_t)(unsigned char)b[i + 3]);
  }
  return words;
}

TEST_F(HvwlogTest, MemoryLogReadsOnlyThePassedArgumentsEachWithItsType) {
  // An argument has to be fetched with the type its conversion names, or the ones behind it shift.
  // Doubles lose their fraction (2.75 gives 2, -3.9 gives -3), a 64-bit value keeps its low half
  // (0x100000005 gives 5), and 1e30 is held at the 32-bit maximum. A star takes an argument and a
  // word of its own, %% and %m take none, and unused words are 0.
  struct Case {
    const char* name;
    std::function<void()> log;
    std::vector<uint32_t> want;  // 0xDEAD marks a word not checked (a pointer)
  } cases[] = {
      {"fewer than N", [] { hvwlog_print(1, 1, "%d\n", 7); }, {7, 0, 0}},
      {"no conversion", [] { hvwlog_print(1, 1, "plain\n"); }, {0, 0, 0}},
      {"percent sign", [] { hvwlog_print(1, 1, "100%% %d %u\n", 5, 6u); }, {5, 6, 0}},
      {"double then int", [] { hvwlog_print(1, 1, "%.1f %d\n", 2.75, 9); }, {2, 9, 0}},
      {"negative double", [] { hvwlog_print(1, 1, "%-5.2f\n", -3.9); }, {0xFFFFFFFDu, 0, 0}},
      {"star width", [] { hvwlog_print(1, 1, "%*d %lld\n", 4, 11, 0x100000005LL); }, {4, 11, 5}},
      {"pointer", [] { hvwlog_print(1, 1, "%s %d\n", "x", 3); }, {0xDEAD, 3, 0}},
      {"error text", [] { hvwlog_print(1, 1, "%m %d\n", 8); }, {8, 0, 0}},
      {"small types",
       [] { hvwlog_print(1, 1, "%c%hhd%zu\n", 'a', (signed char)-1, (size_t)12); },
       {97, 0xFFFFFFFFu, 12}},
      {"long double", [] { hvwlog_print(1, 1, "%Lf %d\n", (long double)1e30, 4); }, {0xFFFFFFFFu, 4, 0}},
  };
  const std::string raw = PathOf("words.bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> got = hvwlog_test_words_of(c.log, raw);
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      if (c.want[i] != 0xDEAD) {
        EXPECT_EQ(got[i], c.want[i]) << "word " << i;
      }
    }
  }
}

TEST_F(HvwlogTest, MemoryTimeWordsFollowTheMode) {
  plat::FakeClock clock(1000, 1700000012345LL);  // 32 s past the minute in UTC, 345 ms
  plat::ScopedClockSource use(&clock);
  // 1700000012345 ms is 1700000012 s and 345 ms, and 1700000012 % 60 is 32. System mode stores the
  // milliseconds and the second of the minute, epoch mode the seconds and 0; without the prefix
  // both words stay 0.
  struct Case {
    int prefix;
    int32_t mode;
    std::string want;
  } cases[] = {
      {1, HVWLOG_TIME_SYSTEM, "Time = 345: 32; LogInfo = 1, \n"},
      {1, HVWLOG_TIME_EPOCH, "Time = 1700000012: 0; LogInfo = 1, \n"},
      {1, 2, "Time = 0: 0; LogInfo = 1, \n"},
      {0, HVWLOG_TIME_EPOCH, "Time = 0: 0; LogInfo = 1, \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    hvwlog_reset();
    ASSERT_EQ(hvwlog_enable_memory(1, 1), 0);
    hvwlog_set_time_prefix(c.prefix);
    hvwlog_set_time_mode(c.mode);
    hvwlog_print(1, 1, "%d\n", 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(hvwlog_dump_memory(nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Memory Log Numbers = 1\n" + c.want);
  }
}

TEST_F(HvwlogTest, DumpAndSaveNeedTheMemoryLogAsOnlySink) {
  ASSERT_EQ(hvwlog_enable_memory(2, 1), 0);
  hvwlog_print(1, 1, "%d", 1);
  hvwlog_set_sinks(HVWLOG_SINK_MEMORY | HVWLOG_SINK_CONSOLE);
  testing::internal::CaptureStdout();
  EXPECT_EQ(hvwlog_dump_memory(nullptr), -1);
  EXPECT_EQ(hvwlog_dump_memory(PathOf("d.txt").c_str()), -1);
  EXPECT_EQ(hvwlog_save_memory(PathOf("s.bin").c_str()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists(PathOf("d.txt")));
  EXPECT_FALSE(fs::exists(PathOf("s.bin")));

  // With other sinks too, close keeps the memory log.
  hvwlog_close();
  hvwlog_set_sinks(HVWLOG_SINK_MEMORY);
  // The folder "no" does not exist, so neither call can open its file. The dump after them shows
  // that the failures left the record in place.
  const std::string missing = (dir_ / "no" / "such.txt").string();
  EXPECT_EQ(hvwlog_dump_memory(missing.c_str()), -1);
  EXPECT_EQ(hvwlog_save_memory(missing.c_str()), -1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(hvwlog_dump_memory(nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Memory Log Numbers = 1\nTime = 0: 0; LogInfo = 1, \n");

  // With the memory log alone, close frees it; later messages go nowhere.
  hvwlog_close();
  hvwlog_print(1, 1, "%d", 2);
  testing::internal::CaptureStdout();
  ASSERT_EQ(hvwlog_dump_memory(nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Memory Log Numbers = 0\n");
}

TEST_F(HvwlogTest, OpenFileSelectsTheFileSinkEvenWhenItFails) {
  hvwlog_set_sinks(HVWLOG_SINK_CONSOLE | HVWLOG_SINK_DEBUGGER);
  const std::string missing = (dir_ / "no" / "log.txt").string();
  // The failed open still replaces console and debugger with the file sink, so the next message
  // does not fall back to the console.
  EXPECT_EQ(hvwlog_open_file(missing.c_str()), -1);
  EXPECT_EQ(hvwlog_sinks(), (uint32_t)HVWLOG_SINK_FILE);
  testing::internal::CaptureStdout();
  hvwlog_print(1, 1, "lost quietly\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  const std::string first = OpenLog("a.txt");
  hvwlog_print(1, 1, "one\n");
  const std::string second = OpenLog("b.txt");  // the first file is closed, not leaked
  hvwlog_print(1, 1, "two\n");
  hvwlog_close();
  hvwlog_print(1, 1, "after close\n");
  EXPECT_EQ(hvwlog_test_read_file(first), "one\n");
  EXPECT_EQ(hvwlog_test_read_file(second), "two\n");
  EXPECT_EQ(hvwlog_reset(), 0);
  EXPECT_EQ(hvwlog_sinks(), (uint32_t)HVWLOG_SINK_CONSOLE);
}

TEST_F(HvwlogTest, DumpHelpersPrintRowsOfBitsBytesAndMaps) {
  // Bits print lowest first: 0x01 puts its 1 at the left, 0x80 at the right. The bitmap is 16 bits
  // wide, so its rows are 01 80 and FF 00; the charmap shows a star for a byte that is not 0. A
  // count of 0 or -1 leaves just the closing newline.
  const unsigned char data[] = {0x01, 0x80, 0xFF, 0x00};
  struct Case {
    const char* name;
    std::function<void()> dump;
    std::string want;
  } cases[] = {
      {"bits", [&] { hvwlog_dump_bits(1, 3, 2, data); }, "1 0 0 0 0 0 0 0 \n0 0 0 0 0 0 0 1 \n\n"},
      {"bits none", [&] { hvwlog_dump_bits(1, 3, 0, data); }, "\n"},
      {"bit rows", [&] { hvwlog_dump_bit_rows(1, 3, 2, 1, data + 1); }, "0 0 0 0 0 0 0 1 1 1 1 1 1 1 1 1 \n\n"},
      {"bits chars", [&] { hvwlog_dump_bits_chars(1, 3, 2, data); }, "*.......\n.......*\n\n"},
      {"bitmap", [&] { hvwlog_dump_bitmap(1, 3, 16, 2, data); }, "Bitmap\n*..............*\n********........\n\n"},
      {"bytes", [&] { hvwlog_dump_bytes(1, 3, 4, data); }, "1 128 255 0 \n\n"},
      {"bytes none", [&] { hvwlog_dump_bytes(1, 3, -1, data); }, "\n"},
      {"byte rows", [&] { hvwlog_dump_byte_rows(1, 3, 2, 2, data); }, "1 128 \n255 0 \n\n"},
      {"charmap", [&] { hvwlog_dump_charmap(1, 3, 2, 2, data); }, "Charmap\n**\n*.\n\n"},
  };
  // Level 3 depends on the mask, so module 1 must be enabled. Module 2 is not, and its dump at the
  // end writes nothing, not even the closing newline.
  hvwlog_set_module(1, 1);
  hvwlog_set_level(3);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "dump" + std::to_string(n++) + ".txt";
    const std::string path = OpenLog(name.c_str());
    c.dump();
    hvwlog_close();
    EXPECT_EQ(hvwlog_test_read_file(path), c.want);
  }
  // The dumps obey the filter like any message.
  const std::string path = OpenLog("filtered.txt");
  hvwlog_dump_bytes(2, 3, 4, data);
  EXPECT_EQ(hvwlog_test_read_file(path), "");
}

TEST_F(HvwlogTest, ConcurrentMessagesStayWhole) {
  const std::string path = OpenLog();
  hvwlog_set_time_prefix(1);
  hvwlog_set_time_mode(HVWLOG_TIME_LOCAL);
  const int kThreads = 4, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) hvwlog_print(6, 2, "thread %d line %d end\n", t, i);
    });
  }
  for (std::thread& th : threads) th.join();
  hvwlog_close();
  std::istringstream lines(hvwlog_test_read_file(path));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    ASSERT_GT(line.size(), 20u);
    // The text must start right behind the 20-character stamp and finish with its own ending, so
    // two messages mixed in one line would show. The order of the threads is left open, and the
    // total of 800 catches lost lines.
    EXPECT_EQ(line.find("thread "), 20u) << line;
    EXPECT_EQ(line.substr(line.size() - 4), " end") << line;
  }
  EXPECT_EQ(count, kThreads * kEach);
}

TEST(FourCC, PacksFirstCharacterLowestAndKeepsEachToItsByte) {
  EXPECT_EQ(fourcc_make('a', 'b', 'c', 'd'), 0x64636261u);
  // Where char is signed, '\xE9' is negative, and widening it without a mask would set the three
  // upper bytes to FF.
  EXPECT_EQ(fourcc_make('\xE9', 'b', 'c', 'd'), 0x646362E9u) << "a high byte does not spill";
  const char x[] = "H264", y[] = "H264", z[] = "H265";
  EXPECT_EQ(fourcc_equal(x, y), 1);
  EXPECT_EQ(fourcc_equal(x, z), 0);
  EXPECT_EQ(fourcc_equal(x, nullptr), 0);
  testing::internal::CaptureStdout();
  fourcc_print(fourcc_make('H', '2', '6', '5'));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "H265");
  plat::FakeClock clock(1000, 1700000000999LL);
  plat::ScopedClockSource use(&clock);
  EXPECT_EQ(fourcc_time_now(), 1700000000);
}

}  // namespace
