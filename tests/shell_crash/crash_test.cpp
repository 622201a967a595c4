// The crash handler: a child program that faults leaves a private dump file and
// a crash report in the log; the dump name follows the platform/tag/time form.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <cstring>

#include "platform/crash.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

TEST(CrashName, ComposedFromPathPlatformTagAndTime) {
  const plat::CrashTime t{2026, 1, 2, 3, 4, 5};
  struct Case {
    const char* path;
    const char* tag;
    const char* expected;
  };
  const Case cases[] = {
      {"/x/log/crash.dmp", "2.1.7", "/x/log/crash_x64_2.1.7_2026-01-02 03-04-05.dmp"},
      {"/x/log/crash.dmp", "", "/x/log/crash_x64_2026-01-02 03-04-05.dmp"},
      {"/x/a.b/crash.old.dmp", "1.0.0", "/x/a.b/crash.old_x64_1.0.0_2026-01-02 03-04-05.dmp"},
      // No '.' in the file name: the dot of a folder is left alone, "dmp" is added.
      {"/x/a.b/crash", "1.0.0", "/x/a.b/crash_x64_1.0.0_2026-01-02 03-04-05.dmp"},
  };
  for (const Case& c : cases) {
    char out[plat::kCrashPathSize];
    ASSERT_EQ(plat::crash_compose_name(c.path, "x64", c.tag, t, out, sizeof(out)), 0);
    EXPECT_STREQ(out, c.expected);
  }
  char small[20];
  EXPECT_EQ(plat::crash_compose_name("/x/log/crash.dmp", "x64", "", t, small, sizeof(small)), -1);
  EXPECT_STREQ(small, "");
}

TEST(CrashName, LocalTimeFromEpoch) {
  struct Case {
    int64_t epoch;
    int64_t offset;
    plat::CrashTime t;
  };
  const Case cases[] = {
      {0, 0, {1970, 1, 1, 0, 0, 0}},
      {1797195909, 0, {2026, 12, 13, 21, 5, 9}},
      {1797195909, 3 * 3600, {2026, 12, 14, 0, 5, 9}},
      {951782400, 0, {2000, 2, 29, 0, 0, 0}},  // leap day
      {0, -1, {1969, 12, 31, 23, 59, 59}},
  };
  for (const Case& c : cases) {
    plat::CrashTime t = plat::crash_time_from_epoch(c.epoch, c.offset);
    EXPECT_EQ(t.year, c.t.year) << c.epoch;
    EXPECT_EQ(t.month, c.t.month) << c.epoch;
    EXPECT_EQ(t.day, c.t.day) << c.epoch;
    EXPECT_EQ(t.hour, c.t.hour) << c.epoch;
    EXPECT_EQ(t.minute, c.t.minute) << c.epoch;
    EXPECT_EQ(t.second, c.t.second) << c.epoch;
  }
}

struct ChildCase {
  const char* name;
  const char* tag;
  const char* fault;
  const char* name_pattern;
};

void PrintTo(const ChildCase& c, std::ostream* os) { *os << c.name; }

class CrashChild : public ::testing::TestWithParam<ChildCase> {};

TEST_P(CrashChild, FaultWritesPrivateDumpAndReport) {
  const ChildCase& c = GetParam();
  TempDir dir;
  QString folder = QString::fromStdString(dir.path());
  QString log = folder + "/program.log";
  QFile(log).open(QIODevice::WriteOnly);  // the program's log exists before any fault
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The sanitizer must not take the fault before our handler does.
  // Nor give each thread an alternate stack of its own: the program must do that.
  env.insert("ASAN_OPTIONS", "allow_user_segv_handler=1:handle_segv=0:handle_abort=0:detect_leaks=0:use_sigaltstack=0");
  child.setProcessEnvironment(env);
  child.start(QString::fromUtf8(CRASH_CHILD_EXE),
              {folder + "/crash.dmp", QString::fromUtf8(c.tag), log, QString::fromUtf8(c.fault)});
  ASSERT_TRUE(child.waitForFinished(30000));
  EXPECT_TRUE(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);

  QStringList dumps = QDir(folder).entryList({"*.dmp"}, QDir::Files);
  ASSERT_EQ(dumps.size(), 1) << dumps.join(",").toStdString();
  EXPECT_TRUE(QRegularExpression(c.name_pattern).match(dumps[0]).hasMatch()) << dumps[0].toStdString();
  QFileInfo info(folder + "/" + dumps[0]);
  EXPECT_EQ(info.permissions() &
                (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOwner),
            QFile::Permissions());

  QFile report(log);
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(report.readAll());
  EXPECT_TRUE(text.contains("CrashInfo: \r\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("ErrorCode: ")) << text.toStdString();
  EXPECT_TRUE(text.contains("CallStack: \r\n")) << text.toStdString();
  // Source file and line are never known to the handler.
  EXPECT_TRUE(text.contains("(File: N/A @Line N/A)")) << text.toStdString();
  EXPECT_TRUE(text.contains("() : [" CRASH_CHILD_EXE "] (File: N/A @Line N/A)\r\n")) << text.toStdString();
  // A signal raised by the program itself has no fault address; a real fault has.
  EXPECT_EQ(text.contains("pcAddress: N/A\r\n"), std::string(c.fault) == "segv" || std::string(c.fault) == "abort")
      << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CrashChild,
    ::testing::Values(
        ChildCase{"SegvWithTag", "2.1.7", "segv",
                  "^crash_x64_2\\.1\\.7_\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.dmp$"},
        ChildCase{"SegvWithoutTag", "", "segv", "^crash_x64_\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.dmp$"},
        ChildCase{"NullWrite", "3.0.1", "null",
                  "^crash_x64_3\\.0\\.1_\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.dmp$"},
        ChildCase{"Abort", "1.0.0", "abort", "^crash_x64_1\\.0\\.0_\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.dmp$"},
        // A stack overflow in another thread: only a stack of that thread's own
        // can run the handler.
        ChildCase{"StackOverflowInOurThread", "1.0.0", "thread-overflow",
                  "^crash_x64_1\\.0\\.0_\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.dmp$"},
        ChildCase{"StackOverflowInQtThread", "1.0.0", "qthread-overflow",
                  "^crash_x64_1\\.0\\.0_\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.dmp$"}),
    [](const ::testing::TestParamInfo<ChildCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(CrashInfoText, CodeAddressAndFlagsAsEightHexDigits) {
  siginfo_t info{};
  info.si_code = SEGV_MAPERR;
  info.si_addr = reinterpret_cast<void*>(static_cast<uintptr_t>(0x123456789ABCull));  // above 4 GiB
  struct Case {
    int sig;
    const siginfo_t* info;
    const char *code, *address, *flags;
  };
  const Case cases[] = {
      {SIGSEGV, &info, "0000000B", "56789ABC", "00000001"},
      {SIGABRT, &info, "00000006", "N/A", "00000001"},  // a raised signal carries no address
      {SIGSEGV, nullptr, "0000000B", "N/A", "N/A"},
  };
  for (const Case& c : cases) {
    const plat::CrashInfo ci = plat::formatCrashInfo(c.sig, c.info);
    EXPECT_STREQ(ci.code, c.code);
    EXPECT_STREQ(ci.address, c.address);
    EXPECT_STREQ(ci.flags, c.flags);
  }
}

TEST(CrashInfoText, StackWalkNamesThisProgramAndLeavesUnknownsAsNA) {
  static plat::CrashFrame frames[8];
  const int n = plat::walkCallStack(nullptr, frames, 8);
  ASSERT_GT(n, 0);
  EXPECT_STREQ(frames[0].file, "N/A");
  EXPECT_STREQ(frames[0].line, "N/A");
  bool ours = false;
  for (int i = 0; i < n; ++i) ours = ours || std::strstr(frames[i].module, "shell_crash_tests") != nullptr;
  EXPECT_TRUE(ours);
  EXPECT_GE(plat::getDisplayAdapterCount(), 0);
}

}  // namespace
