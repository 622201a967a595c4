// The system helpers over fixture files, the start-at-log-in entry and the
// single-instance lock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/autostart.h"
#include "platform/sys_info.h"
#include "shell/system/SystemHelpers.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

// Fixture text goes through this function into a fresh temporary folder, and the helpers are then
// handed that path or find the folder through an XDG variable that ScopedEnv sets. Opening the
// stream truncates, so a table can reuse one file name for row after row, and the unnamed stream
// closes at the end of its statement, before the path is returned to be read. The CPU and lock
// tests depend on the order of their calls, because those helpers keep something from one call to
// the next.
std::string Write(const TempDir& dir, const std::string& name, const std::string& text) {
  std::string path = dir.Sub(name);
  std::ofstream(path) << text;
  return path;
}

TEST(SystemHelpers, CpuUsageFromProcStatTable) {
  TempDir dir;
  struct Case {
    const char* stat;
    int expected;
  };
  // Each line is read after the previous one: usage is over the difference.
  const Case cases[] = {
      {"cpu  125 0 125 750 0 0 0 0 0 0\ncpu0 1 2 3 4\n", 25},  // since boot
      {"cpu  250 0 250 1000 0 0 0 0 0 0\n", 50},               // 250 busy of 500
      {"cpu  250 0 250 1000 500 0 0 0 0 0\n", 0},              // iowait counts idle
      {"cpu  250 0 250 1000 500 0 0 0 0 0\n", 100},            // no time passed
      {"intr 1 2 3\n", 0},                                     // no cpu line
      {"cpu  x 0 0\n", 0},                                     // not a number
  };
  // The rows cannot be reordered, and no earlier call in this process may have taken a reading.
  // Row one has 250 busy of 1000, so 25. Row two sums to 1500, which is 500 more, of which 250 is
  // idle, so 50. In row three the 500 new units are all iowait, so 0.
  for (const Case& c : cases) {
    std::string path = Write(dir, "stat", c.stat);
    EXPECT_EQ(cpuUsagePercentFrom(path.c_str()), c.expected) << c.stat;
  }
  // A file that cannot be opened reads as 0, the same answer as for a text without a usable cpu
  // line.
  EXPECT_EQ(cpuUsagePercentFrom(dir.Sub("missing").c_str()), 0);
}

TEST(SystemHelpers, MemoryFromMeminfoTable) {
  TempDir dir;
  struct Case {
    const char* text;
    int load;
    uint64_t total_kb;
    uint64_t avail_kb;
    int rc;
  };
  // The load is the share that is not available: (1000 - 250) / 1000 gives 75. Without
  // MemAvailable the second row adds 100 + 50 + 350 to get 500, so 50.
  const Case cases[] = {
      {"MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 250 kB\n", 75, 1000, 250, 0},
      // Older kernels: free + buffers + cached.
      {"MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 350 kB\n", 50, 1000, 500, 0},
      {"MemFree: 100 kB\n", 0, 0, 0, -1},
      {"MemTotal: 99999999999999999999999 kB\n", 0, 0, 0, -1},  // overflow refused
  };
  for (const Case& c : cases) {
    std::string path = Write(dir, "meminfo", c.text);
    plat::MemInfo m{};
    EXPECT_EQ(plat::sys_read_meminfo(path.c_str(), &m), c.rc) << c.text;
    EXPECT_EQ(memoryLoadPercentFrom(path.c_str()), c.load) << c.text;
    // The sizes are compared only after a successful read; on failure the table fixes just the -1
    // and a load of 0.
    if (c.rc == 0) {
      EXPECT_EQ(m.total_kb, c.total_kb);
      EXPECT_EQ(m.available_kb, c.avail_kb);
    }
  }
}

TEST(SystemHelpers, OsReleaseTable) {
  TempDir dir;
  struct Case {
    const char* text;
    const char* name;
    const char* version;
    const char* pretty;
  };
  const Case cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
       "VERSION_ID=\"12\"\n",
       "Debian GNU/Linux", "12", "Debian GNU/Linux 12 (bookworm)"},
      {"# comment\nNAME=Arch Linux\nID=arch\n", "Arch Linux", "", ""},
      {"NAME='Single'\nVERSION_ID=1.2\n", "Single", "1.2", ""},
      {"garbage without equals\n", "", "", ""},
  };
  for (const Case& c : cases) {
    std::string path = Write(dir, "os-release", c.text);
    plat::OsRelease os{};
    // A readable file gives 0 even when no line in it can be used; the fields are then empty
    // strings. Only the absent file below gives -1.
    ASSERT_EQ(plat::sys_read_os_release(path.c_str(), &os), 0);
    EXPECT_STREQ(os.name, c.name);
    EXPECT_STREQ(os.version_id, c.version);
    EXPECT_STREQ(os.pretty_name, c.pretty);
  }
  plat::OsRelease os{};
  EXPECT_EQ(plat::sys_read_os_release(dir.Sub("none").c_str(), &os), -1);
}

TEST(SystemHelpers, AutostartRoundTrip) {
  TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", dir.Sub("config"));
  const char* name = "Halvern Omnel Config Tool";
  EXPECT_FALSE(readAutoStart(name));

  struct Case {
    std::string path;
    bool readable;
  };
  const Case cases[] = {
      {"/opt/Omnel Config Tool/wardline", true},
      {"/opt/odd \"quoted\" $HOME `x` 100%/wardline", true},
      {"/" + std::string(258, 'a'), true},   // 259 bytes and the terminator fit
      {"/" + std::string(260, 'a'), false},  // over 260 bytes: not set
  };
  for (const Case& c : cases) {
    // Setting succeeds for the overlong path too; it is the reading back that reports it as not
    // set. The buffer of 300 bytes is larger than the longest path here, so it cuts nothing off
    // itself.
    ASSERT_EQ(setAutoStart(name, c.path.c_str(), true), 0);
    EXPECT_EQ(readAutoStart(name), c.readable) << c.path;
    char back[300] = {};
    if (c.readable) {
      ASSERT_EQ(plat::autostart_read(name, back, sizeof(back)), 1);
      EXPECT_EQ(std::string(back), c.path);
    }
  }
  std::ifstream entry(dir.Sub("config/autostart/Halvern-Omnel-Config-Tool.desktop"));
  EXPECT_TRUE(entry.good());
  ASSERT_EQ(setAutoStart(name, "/opt/x", false), 0);
  EXPECT_FALSE(readAutoStart(name));
  EXPECT_EQ(setAutoStart(name, "/opt/x", false), 0);  // already gone
}

TEST(SystemHelpers, ProcessMutexHeldFalseThenTrue) {
  TempDir dir;
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());
  EXPECT_EQ(isProcessMutexHeld("Omnel test lock/one"), 0);
  // The first call keeps the lock after it returns, so asking again from the same process already
  // finds it held.
  EXPECT_EQ(isProcessMutexHeld("Omnel test lock/one"), 1);
  EXPECT_EQ(isProcessMutexHeld("Omnel test lock/two"), 0);
  // A lock that cannot be opened is no "first instance".
  ASSERT_EQ(symlink(dir.Sub("elsewhere").c_str(), dir.Sub("Omnel test lock_three.lock").c_str()), 0);
  // The slash in the name becomes an underscore in the file name, which is why the link planted
  // above stands in this lock's place.
  EXPECT_EQ(isProcessMutexHeld("Omnel test lock/three"), -1);
}

TEST(SystemHelpers, SpecialFolderIsCreatedOnceAndBounded) {
  TempDir dir;
  ScopedEnv data("XDG_DATA_HOME", dir.Sub("data"));
  char buf[260];
  EXPECT_EQ(getSpecialFolderPath(buf, sizeof(buf), "/Halvern/Omnel Config Tool/", kHvFolderAppData), 0);
  EXPECT_EQ(std::string(buf), dir.Sub("data/Halvern/Omnel Config Tool/"));
  EXPECT_EQ(getSpecialFolderPath(buf, sizeof(buf), "/Halvern/Omnel Config Tool/", kHvFolderAppData), 0);
  char small[8];
  // Eight bytes cannot hold the folder path, and the call fails instead of handing back a
  // shortened one.
  EXPECT_EQ(getSpecialFolderPath(small, sizeof(small), "/x", kHvFolderAppData), -1);
  EXPECT_EQ(getSpecialFolderPath(buf, sizeof(buf), "/x", 99), -1);
}

}  // namespace
