// The main window's rules: hit test, first-show geometry, loading percentage,
// front-end address, storage and day folders, pid files and process ending.
#include <gtest/gtest.h>

#include <QProcess>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/process_end.h"
#include "shell/mainwindow/WardlineRules.h"
#include "support/temp_dir.h"

namespace {

TEST(WardlineRules, BorderHitTestTable) {
  // QRect's right and bottom lie inside the rectangle: 100 + 800 - 1 = 899 and 200 + 600 - 1 =
  // 799. In the table 1 to 4 are top, bottom, left and right, and 5 to 8 the corners, which win
  // over the edges they join.
  const QRect w(100, 200, 800, 600);  // x2 = 899, y2 = 799
  struct Case {
    QPoint p;
    int region;
  };
  const Case cases[] = {
      {{899 - 3, 799 - 3}, 8},  // 3 px inside bottom-right
      {{899 - 8, 799 - 8}, 0},  // 8 px inside every edge: drag
      {{100 + 3, 200 + 3}, 5}, {{100 + 3, 799 - 3}, 7}, {{899 - 3, 200 + 3}, 6}, {{899 - 3, 500}, 4},
      {{500, 799 - 3}, 2},     {{500, 200 + 3}, 1},     {{100 + 3, 500}, 3},     {{500, 500}, 0},
      {{100, 500}, 0},  // on the edge line itself: strict inequalities
      {{50, 50}, 0},    // outside the window
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hitTestBorder(w, c.p), c.region) << c.p.x() << "," << c.p.y();
  }
}

TEST(WardlineRules, FirstShowGeometryTable) {
  struct Case {
    QRect available;
    double scale;
    // True when the window opens on screen 0; only there is a size too large for the available
    // area clamped to it.
    bool first;
    int x, y, w, h, min_w, min_h;
  };
  // The size is 1280 by 654 times the scale, cut to whole pixels and centred. At 1.25 that is 1600
  // by 817, so x = (1920 - 1600) / 2 = 160 and y = (1080 - 817) / 2 = 131. At 2 the 2560 by 1308
  // exceeds the screen, so the available size becomes both the size and the minimum; otherwise the
  // minimum stays 0.
  const Case cases[] = {
      {{0, 0, 1920, 1040}, 1.5, true, 0, 29, 1920, 981, 0, 0},
      {{0, 0, 1920, 1040}, 1, true, 320, 193, 1280, 654, 0, 0},
      {{0, 0, 1920, 1080}, 1.25, true, 160, 131, 1600, 817, 0, 0},
      {{0, 0, 1280, 720}, 1.5, true, 0, 0, 1280, 720, 1280, 720},       // clamped on screen 0
      {{1920, 0, 1280, 720}, 1.5, false, 1600, -130, 1920, 981, 0, 0},  // not on screen 0
      {{0, 0, 1920, 1040}, 2, true, 0, 0, 1920, 1040, 1920, 1040},
  };
  for (const Case& c : cases) {
    FirstShowGeometry g = firstShowGeometry(c.available, c.scale, c.first);
    EXPECT_EQ(g.x, c.x);
    EXPECT_EQ(g.y, c.y);
    EXPECT_EQ(g.width, c.w);
    EXPECT_EQ(g.height, c.h);
    EXPECT_EQ(g.min_width, c.min_w);
    EXPECT_EQ(g.min_height, c.min_h);
  }
}

TEST(WardlineRules, LoadingPercentEndsAt99) {
  int p = 0;
  // More ticks than the 99 that steps of one need, so the end value is also fed back in many
  // times.
  for (int tick = 0; tick < 150; ++tick) p = nextLoadingPercent(p);
  EXPECT_EQ(p, 99);
  EXPECT_EQ(nextLoadingPercent(98), 99);
  EXPECT_EQ(nextLoadingPercent(99), 99);
}

TEST(WardlineRules, FrontEndAddressTable) {
  const QString tail = "?tempKey=1&language=en_US&vmsId=5c8f1a7e39b64d02a1e6c7f83b9d0e4a";
  struct Case {
    QString line;
    QString base;
  };
  const Case cases[] = {
      {"", "https://127.0.0.1:8100/index.html#/vms/device"},
      // The back end listens on 127.0.0.1 only: "localhost" could reach a listener on [::1].
      {"https://localhost:8100/index.html#/vms/other", "https://127.0.0.1:8100/index.html#/vms/other"},
      {"https://127.0.0.1:8100/x", "https://127.0.0.1:8100/x"},
      // Anything that leaves the local back end is refused.
      {"https://evil.example/", "https://127.0.0.1:8100/index.html#/vms/device"},
      {"https://localhost:8100.evil.example/", "https://127.0.0.1:8100/index.html#/vms/device"},
      {"https://127.0.0.1:8100.evil.example/", "https://127.0.0.1:8100/index.html#/vms/device"},
      {"http://localhost:8100/", "https://127.0.0.1:8100/index.html#/vms/device"},
      {"file:///etc/passwd", "https://127.0.0.1:8100/index.html#/vms/device"},
  };
  for (const Case& c : cases) EXPECT_EQ(frontEndAddress(c.line), c.base + tail) << c.line.toStdString();
}

TEST(WardlineRules, OverrideFileFirstLineOnly) {
  testsupport::TempDir dir;
  // The unnamed stream closes at the end of this statement, so both lines are on disk before the
  // read. A missing file reads as empty text, which frontEndAddress turns into the default
  // address.
  std::ofstream(dir.Sub("url.txt")) << "https://localhost:8100/a\nhttps://localhost:8100/b\n";
  EXPECT_EQ(readFrontEndOverride(QString::fromStdString(dir.Sub("url.txt"))), "https://localhost:8100/a");
  EXPECT_EQ(readFrontEndOverride(QString::fromStdString(dir.Sub("none.txt"))), "");
}

TEST(WardlineRules, StorageAndDayFolderTable) {
  EXPECT_EQ(normalizeStorageFolder("/rec//data"), "/rec/data");
  // As text the input is D:\rec\\data: backslashes become slashes and the doubled one collapses.
  EXPECT_EQ(normalizeStorageFolder("D:\\rec\\\\data"), "D:/rec/data");
  const QDate date(2024, 1, 31);
  // With or without a closing slash the result is the same and ends in one; month and day are
  // padded to two digits.
  EXPECT_EQ(dayFolder("/rec/", date), "/rec/20240131/");
  EXPECT_EQ(dayFolder("/rec", date), "/rec/20240131/");
}

TEST(WardlineRules, JsonObjectTextIsCompact) {
  EXPECT_EQ(jsonObjectText("url", "https://a/#/x?y=1&z=2"), "{\"url\":\"https://a/#/x?y=1&z=2\"}");
  // Quotes inside a value are escaped, while the slashes stay as they are.
  EXPECT_EQ(jsonObjectText("filePath", "/a \"b\"/"), "{\"filePath\":\"/a \\\"b\\\"/\"}");
}

TEST(ProcessEnd, PidTextTable) {
  struct Case {
    const char* text;
    int rc;
    int32_t pid;
  };
  // One line ending may follow the digits, nothing else. 0 and 1 are refused though they are
  // numbers: to kill, 0 means the caller's own process group, and 1 is the init process.
  // 2147483648 is one more than int32_t holds.
  const Case cases[] = {
      {"4711\n", 0, 4711},    {"4711\r\n", 0, 4711}, {"4711", 0, 4711}, {"0", -1, 0},   {"1", -1, 0},
      {"abc", -1, 0},         {"", -1, 0},           {"-5", -1, 0},     {"12a", -1, 0}, {" 12", -1, 0},
      {"99999999999", -1, 0}, {"2147483648", -1, 0},
  };
  for (const Case& c : cases) {
    int32_t pid = 0;
    EXPECT_EQ(plat::pid_parse_strict(c.text, std::strlen(c.text), &pid), c.rc) << c.text;
    if (c.rc == 0) {
      EXPECT_EQ(pid, c.pid) << c.text;
    }
  }
}

TEST(ProcessEnd, EndsOnlyProgramsFromTheFolder) {
  testsupport::TempDir dir;
  std::string own = dir.Sub("server");
  std::filesystem::create_directories(own);
  // A copy, so that the same program runs once from inside the folder and once from outside; only
  // the place of the executable differs.
  std::filesystem::copy_file("/bin/sleep", own + "/sleep");

  QProcess ours, other;
  ours.start(QString::fromStdString(own + "/sleep"), {"1000"});
  other.start("/bin/sleep", {"1000"});
  // Both must be running before their ids are read, as processId is 0 until then.
  ASSERT_TRUE(ours.waitForStarted(10000));
  ASSERT_TRUE(other.waitForStarted(10000));
  const auto ours_pid = static_cast<int32_t>(ours.processId());
  const auto other_pid = static_cast<int32_t>(other.processId());

  EXPECT_EQ(plat::process_runs_from(other_pid, own.c_str()), 0);
  // The refusal is -1, and the process outside the folder has to survive it.
  EXPECT_EQ(plat::process_end_in_folder(other_pid, own.c_str(), 5000), -1);
  EXPECT_EQ(other.state(), QProcess::Running);
  // A folder whose name only begins like ours is another folder.
  EXPECT_EQ(plat::process_runs_from(ours_pid, (own + "/../serv").c_str()), 0);
  // "serv" is the beginning of "server", so a bare comparison of leading characters would wrongly
  // match; the folder name has to end where the path's part ends.
  EXPECT_EQ(plat::process_runs_from(ours_pid, dir.Sub("serv").c_str()), 0);

  // The same process now answers 1, which shows that the zeros above came from the folder and not
  // from a process already gone.
  EXPECT_EQ(plat::process_runs_from(ours_pid, own.c_str()), 1);
  EXPECT_EQ(plat::process_end_in_folder(ours_pid, own.c_str(), 5000), 0);
  EXPECT_TRUE(ours.waitForFinished(10000));
  // Nothing above may have ended this one, so it is ended and waited for here rather than sleeping
  // on for its 1000 seconds.
  other.kill();
  other.waitForFinished(10000);
}

}  // namespace
