// The main window on a virtual X display with stand-ins of the back end and the
// browser in a program folder of its own: the stale back end, the port probes,
// the embedding, a browser that never shows a window, and the exit path.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QPixmap>
#include <QScreen>
#include <QTcpServer>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

#include "loopback/test_ca.h"
#include "platform/process_end.h"
#include "shell/QtLeakSuppressions.h"
#include "support/wardline_process.h"

namespace {

using testsupport::WaitForProgram;
using testsupport::WardlineHome;
using testsupport::WardlineRun;

const char kShown[] = "Wardline:: main window shown";

// A program folder: wardline, server/start.sh with the back-end stand-in, and
// H5/cefclientbasic with the browser stand-in. Hard links keep each program's
// own path, so each finds its folder from its executable.
class ProgramFolder {
 public:
  explicit ProgramFolder(WardlineHome& home, bool browserShowsWindow = true) : dir_(home.Path("Omnel Config Tool")) {
    QDir().mkpath(dir_ + "/server");
    QDir().mkpath(dir_ + "/H5");
    Link(WARDLINE_EXE, dir_ + "/wardline");
    Link(STUB_BACKEND_EXE, dir_ + "/server/stub-backend");
    Link(STUB_BROWSER_EXE, dir_ + "/H5/cefclientbasic.bin");
    Script(dir_ + "/server/start.sh", "exec \"$(dirname \"$0\")/stub-backend\"\n");
    Script(dir_ + "/H5/cefclientbasic", QString("exec \"$(dirname \"$0\")/cefclientbasic.bin\"%1 \"$@\"\n")
                                            .arg(browserShowsWindow ? "" : " --no-window"));
    // The back end's own CA, pinned for 127.0.0.1 as the delivered folder pins it:
    // the health request goes only over TLS to that back end.
    const standin::TestCa ca = standin::TestCa::Create("stub back end");
    const standin::TestCert cert = ca.Issue("127.0.0.1", {"localhost"}, {"127.0.0.1"});
    Text(dir_ + "/server/ca.pem", ca.cert_pem());
    Text(dir_ + "/server/cert.pem", cert.cert_pem);
    Text(dir_ + "/server/key.pem", cert.key_pem);
    Text(dir_ + "/deployment.ini", "tls.pin.1.pattern = 127.0.0.1\ntls.pin.1.roots = server/ca.pem\n");
    home.Env().insert("QT_QPA_PLATFORM", "xcb");
  }
  // A failed case may leave its program killed before it ended the back end:
  // whatever back end the folder's pid file names is ended with it.
  ~ProgramFolder() {
    QFile f(Path("server/app.pid"));
    if (!f.open(QIODevice::ReadOnly)) return;
    QByteArray line = f.readLine(32);
    int32_t pid = 0;
    if (plat::pid_parse_strict(line.constData(), static_cast<size_t>(line.size()), &pid) == 0) {
      plat::process_end_in_folder(pid, Path("server").toLocal8Bit().constData(), 5000);
    }
  }
  QString Program() const { return dir_ + "/wardline"; }
  QString Path(const QString& rel) const { return dir_ + "/" + rel; }
  void WritePidFile(const QByteArray& text) {
    QFile f(Path("server/app.pid"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  bool Runs(int64_t pid, const char* sub) const {
    return plat::process_runs_from(static_cast<int32_t>(pid), Path(sub).toLocal8Bit().constData()) == 1;
  }

 private:
  static void Link(const char* from, const QString& to) {
    std::error_code ec;
    std::filesystem::create_hard_link(from, to.toStdString(), ec);
    if (ec) std::filesystem::copy_file(from, to.toStdString(), ec);
  }
  static void Text(const QString& path, const std::string& text) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
  static void Script(const QString& path, const QString& body) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(("#!/bin/sh\n" + body).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QString dir_;
};

int64_t LoggedPid(const QString& log, const QString& pattern) {
  auto m = QRegularExpression(pattern).match(log);
  return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// The log's lines of the program's processes (the back end's and the
// browser's), joined: short enough to stand in a failure message.
std::string ProcessLines(const QString& log) {
  QStringList kept;
  for (const QString& line : log.split('\n')) {
    if (line.contains("BackendProcess::") || line.contains("BrowserProcess::")) kept << line.trimmed();
  }
  return kept.join(" | ").toStdString();
}

std::string LastLines(const QString& text, int n) {
  QStringList lines = text.trimmed().split('\n');
  return lines.mid(std::max(0, static_cast<int>(lines.size()) - n)).join(" | ").toStdString();
}

// Ends a run the way a session end does, which leaves like the exit path.
void EndRun(WardlineRun& run) { run.Terminate(); }

// A back end left from an earlier run is ended before the probes.
TEST(MainWindowE2E, StaleBackendOfTheFolderIsEndedBeforeTheProbes) {
  WardlineHome home;
  ProgramFolder folder(home);
  qint64 stale = 0;
  ASSERT_TRUE(QProcess::startDetached(folder.Path("server/stub-backend"), {}, folder.Path("server"), &stale));
  ASSERT_TRUE(WaitForProgram([&] { return QFile(folder.Path("server/app.pid")).size() > 0; }))
      << "the stale back end " << stale << " wrote no app.pid";
  ASSERT_TRUE(folder.Runs(stale, "server")) << "the stale back end " << stale << " is gone before the start";
  WardlineRun run(home, {}, folder.Program());
  ASSERT_TRUE(home.WaitForLogText(kShown))
      << "not shown; output: " << LastLines(run.Output(), 5) << "; log: " << LastLines(home.LogText(), 8);
  // Every check names what the program logged of its processes: a failure on
  // a loaded runner is read from those few lines.
  const QString log = home.LogText();
  const std::string said = "stale " + std::to_string(stale) + "; " + ProcessLines(log);
  const int ended = log.indexOf(QString("back end %1 ended").arg(stale));
  EXPECT_GE(ended, 0) << said;
  EXPECT_LT(ended, log.indexOf("back end start requested")) << said;
  EXPECT_FALSE(folder.Runs(stale, "server")) << said;
  EndRun(run);
}

// A start over a folder whose pid file names no back end of ours: the start
// logs why, ends nothing and goes on to show its window.
void StartOverPidFile(const QByteArray& text, const char* logged) {
  WardlineHome home;
  ProgramFolder folder(home);
  folder.WritePidFile(text);
  // The start script must not replace the file before the check: no back end here.
  QFile::remove(folder.Path("server/start.sh"));
  WardlineRun run(home, {}, folder.Program());
  ASSERT_TRUE(home.WaitForLogText(kShown));
  EXPECT_TRUE(home.LogText().contains(logged)) << text.toStdString() << home.LogText().toStdString();
  EndRun(run);
}

TEST(MainWindowE2E, PidFileWithoutAProcessIdIsLeftAlone) {
  for (const char* text : {"0\n", "abc\n", "1\n"}) {
    SCOPED_TRACE(text);
    StartOverPidFile(text, "app.pid holds no process id");
  }
}

// Whatever else the pid file names is never ended.
TEST(MainWindowE2E, PidFileNamingAnotherProgramEndsNothing) {
  QProcess unrelated;
  unrelated.start("/bin/sleep", {"1000"});
  ASSERT_TRUE(unrelated.waitForStarted(10000));
  StartOverPidFile(QByteArray::number(unrelated.processId()) + "\n", "is not our back end");
  EXPECT_EQ(unrelated.state(), QProcess::Running);
  unrelated.kill();
  unrelated.waitForFinished(10000);
}

TEST(MainWindowE2E, BusyPort8100IsToastedAndStopsTheProbes) {
  QTcpServer busy8100, busy7568;
  ASSERT_TRUE(busy8100.listen(QHostAddress::Any, 8100));
  ASSERT_TRUE(busy7568.listen(QHostAddress::Any, 7568));
  WardlineHome home;
  ProgramFolder folder(home);
  WardlineRun run(home, {}, folder.Program());
  ASSERT_TRUE(home.WaitForLogText("toast: Port 8100 has been used! Please close the port and restart later."))
      << home.LogText().toStdString();
  EXPECT_TRUE(home.LogText().contains("port 8100 is in use"));
  EXPECT_FALSE(home.LogText().contains("port 7568 is in use"));
  EndRun(run);
}

const char kVmsQuery[] = "?tempKey=1&language=en_US&vmsId=5c8f1a7e39b64d02a1e6c7f83b9d0e4a";

QString Frames(const ProgramFolder& folder) {
  QFile f(folder.Path("H5/cefclientbasic.frames.log"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Where each ended browser's window stood when it was asked to end, a line each.
QString WindowsAtEnd(const ProgramFolder& folder) {
  QFile f(folder.Path("H5/cefclientbasic.end.log"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(MainWindowE2E, FrontEndGetsItsAddressFromTheAllowedOverrideOnly) {
  struct Case {
    const char* file_line;
    const char* expected_base;
  };
  const Case cases[] = {
      {"https://localhost:8100/index.html#/vms/alt", "https://127.0.0.1:8100/index.html#/vms/alt"},
      {"https://elsewhere.example/", "https://127.0.0.1:8100/index.html#/vms/device"},
  };
  for (const Case& c : cases) {
    WardlineHome home;
    ProgramFolder folder(home);
    QFile url(home.Path("url.txt"));  // beside the program folder
    ASSERT_TRUE(url.open(QIODevice::WriteOnly));
    url.write(QByteArray(c.file_line) + "\nhttps://localhost:8100/second-line\n");
    url.close();
    WardlineRun run(home, {}, folder.Program());
    QString expected =
        QString("{\"message\":\"loadUrl\", \"data\":{\"url\":\"%1%2\"}}").arg(c.expected_base, kVmsQuery);
    EXPECT_TRUE(WaitForProgram([&] { return Frames(folder).contains(expected); }))
        << Frames(folder).toStdString() << home.LogText().toStdString();
    EndRun(run);
  }
}

TEST(MainWindowE2E, KilledBrowserIsRestartedAndEmbeddedAgain) {
  WardlineHome home;
  ProgramFolder folder(home);
  WardlineRun run(home, {}, folder.Program());
  // The browser starts before the window is shown: its bridge frames and the
  // embedding of its window come in either order.
  ASSERT_TRUE(WaitForProgram([&] {
    return Frames(folder).contains("loadUrl") && home.LogText().contains("embedded, pid");
  })) << home.LogText().toStdString();
  int64_t first = LoggedPid(home.LogText(), "embedded, pid (\\d+)");
  ASSERT_TRUE(folder.Runs(first, "H5"));
  ::kill(static_cast<pid_t>(first), SIGKILL);
  ASSERT_TRUE(home.WaitForLog([&] { return home.LogText().count("embedded, pid") == 2; }))
      << home.LogText().toStdString();
  QString log = home.LogText();
  int64_t second = LoggedPid(log.mid(log.lastIndexOf("embedded, pid")), "embedded, pid (\\d+)");
  EXPECT_NE(second, first);
  EXPECT_TRUE(folder.Runs(second, "H5"));
  EXPECT_FALSE(log.contains("toast: Start failed"));
  EndRun(run);
  EXPECT_FALSE(folder.Runs(second, "H5"));
  // The killed browser could not tell; the restarted one was let go before its
  // end. Neither window was named once gone.
  EXPECT_EQ(WindowsAtEnd(folder).toStdString(), "released\n");
  EXPECT_FALSE(run.Output().contains("XCB error")) << run.Output().toStdString();
}

TEST(MainWindowE2E, BrowserIsEmbeddedAndBothProcessesEndAtExit) {
  WardlineHome home;
  ProgramFolder folder(home);
  WardlineRun run(home, {}, folder.Program());
  ASSERT_TRUE(home.WaitForLogText("embedded, pid")) << home.LogText().toStdString() << run.Output().toStdString();
  QString log = home.LogText();
  int64_t browser = LoggedPid(log, "browser started, pid (\\d+)");
  EXPECT_EQ(LoggedPid(log, "embedded, pid (\\d+)"), browser);
  EXPECT_TRUE(folder.Runs(browser, "H5"));
  ASSERT_TRUE(WaitForProgram([&] { return QFile(folder.Path("server/app.pid")).size() > 0; }));
  QFile pidFile(folder.Path("server/app.pid"));
  ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
  int64_t backend = pidFile.readLine().trimmed().toLongLong();
  ASSERT_TRUE(WaitForProgram([&] { return folder.Runs(backend, "server"); }));

  // The back end answered the bridge: the front end gets its address and day folder.
  ASSERT_TRUE(WaitForProgram([&] { return Frames(folder).contains("updateFilePath"); }))
      << Frames(folder).toStdString() << home.LogText().toStdString();
  QString frames = Frames(folder);
  EXPECT_TRUE(frames.contains(QString("{\"message\":\"loadUrl\", \"data\":{\"url\":\"%1%2\"}}")
                                  .arg("https://127.0.0.1:8100/index.html#/vms/device", kVmsQuery)))
      << frames.toStdString();
  EXPECT_TRUE(frames.contains(
      QString("{\"message\":\"updateFilePath\", \"data\":{\"filePath\":\"%1\"}}")
          .arg(home.Path("Documents/Halvern/Omnel Config Tool/") + QDate::currentDate().toString("yyyyMMdd") + "/")))
      << frames.toStdString();

  // A picture of the window for review.
  QApplication::processEvents();
  QApplication::primaryScreen()->grabWindow(0).save(SCREENSHOT_PATH);

  ASSERT_TRUE(run.Terminate());
  log = home.LogText();
  EXPECT_TRUE(log.contains("to the front end: close")) << log.toStdString();
  // The browser is ended right after the frame is written, so whether it read
  // the frame first is a race; the program's side is what is checked.
  EXPECT_TRUE(log.contains("Wardline:: closed"));
  EXPECT_FALSE(folder.Runs(browser, "H5"));
  EXPECT_FALSE(folder.Runs(backend, "server"));
  // The program let go of the browser's window before it ended the browser:
  // nothing the program does at exit names a window that is gone.
  EXPECT_EQ(WindowsAtEnd(folder).toStdString(), "released\n") << log.toStdString();
  EXPECT_FALSE(run.Output().contains("XCB error")) << run.Output().toStdString();
}

// Nothing of the program draws with OpenGL: its windows (the browser's held
// one among them) are plain raster windows, so the display's GL driver and the
// compiler it maps are never loaded into it beside the starting browser.
TEST(MainWindowE2E, ProgramLoadsNoGlDriver) {
  WardlineHome home;
  ProgramFolder folder(home);
  WardlineRun run(home, {}, folder.Program());
  ASSERT_TRUE(home.WaitForLogText("embedded, pid")) << home.LogText().toStdString();
  QFile maps(QString("/proc/%1/maps").arg(run.Pid()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QString mapped = QString::fromUtf8(maps.readAll());
  for (const char* library : {"libGLX_mesa", "_dri.so"}) EXPECT_FALSE(mapped.contains(library)) << library;
  EndRun(run);
}

// The give-up at the search's bound (fifteen seconds here) and its toast are
// checked through the search's test seam in shell_mainwindow
// (WardlineWindow.ABrowserWithoutAWindowEndsInTheStartFailedToast).
TEST(MainWindowE2E, BrowserWithoutWindowGivesUpWithoutFreezing) {
  WardlineHome home;
  ProgramFolder folder(home, false);
  WardlineRun run(home, {}, folder.Program());
  ASSERT_TRUE(home.WaitForLogText(kShown));
  // The window answers while it polls for the browser window.
  WardlineRun during(home, {"x"}, folder.Program());
  int code = -1;
  ASSERT_TRUE(during.WaitForExit(&code));
  EXPECT_TRUE(home.WaitForLog([&] { return home.LogText().count("raised by another start") == 1; }));
  EXPECT_FALSE(home.LogText().contains("toast: Start failed"));
  int64_t browser = LoggedPid(home.LogText(), "browser started, pid (\\d+)");
  EndRun(run);
  EXPECT_FALSE(folder.Runs(browser, "H5"));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);  // the screenshot is taken on the same display
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
