// Test support: runs the desktop program as a child process inside a private
// home (HOME, XDG_* and TMPDIR point into a TempDir), reads its log file and
// console output. Qt's QProcess; one object per running program.
#pragma once
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace testsupport {

// Waits for a whole program: its start under the sanitizers, with the context's
// first start (stores, keys), can take many seconds on a loaded machine.
template <typename F>
bool WaitForProgram(F done) {
  for (int round = 0; round < 9; ++round) {
    if (WaitFor(done)) return true;
  }
  return false;
}

// The newest log file of the program whose data folder this is (ending in
// "/"), empty when there is none; and its text.
inline QString NewestLogFile(const QString& dataFolder) {
  QDir log(dataFolder + "log");
  QStringList files = log.entryList({"*.log"}, QDir::Files, QDir::Time);
  return files.isEmpty() ? QString() : log.filePath(files.first());
}
inline QString NewestLogText(const QString& dataFolder) {
  QString path = NewestLogFile(dataFolder);
  if (path.isEmpty()) return QString();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

// The private home of one or more program runs.
class WardlineHome {
 public:
  WardlineHome() : dir_("wardline") {
    QDir().mkpath(Path("run"));
    QFile::setPermissions(Path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("HOME", Path(""));
    env_.insert("XDG_DATA_HOME", Path("data"));
    env_.insert("XDG_CONFIG_HOME", Path("config"));
    env_.insert("XDG_DOCUMENTS_DIR", Path("Documents"));
    env_.insert("XDG_RUNTIME_DIR", Path("run"));
    env_.insert("TMPDIR", Path(""));
    env_.remove("DBUS_SESSION_BUS_ADDRESS");
    if (!env_.contains("QT_QPA_PLATFORM")) env_.insert("QT_QPA_PLATFORM", "offscreen");
  }

  QString Path(const QString& rel) const { return QString::fromStdString(dir_.path()) + "/" + rel; }
  QString DataFolder() const { return Path("data/Halvern/Omnel Config Tool/"); }
  QProcessEnvironment& Env() { return env_; }

  // The newest log file of the program, empty when there is none.
  QString LogFile() const { return NewestLogFile(DataFolder()); }
  QString LogText() const { return NewestLogText(DataFolder()); }

  // Waits until done() holds (it looks at the log), for as long as
  // WaitForProgram would. It looks again each time the log folder, or a folder
  // on its way that the program has yet to make, changes: no polling of the
  // file, which would take the processor from the program under test.
  template <typename F>
  bool WaitForLog(F done) const {
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) return WaitForProgram(done);
    const QStringList folders = {Path(""), Path("data"), Path("data/Halvern"), DataFolder(), DataFolder() + "log"};
    const auto watch = [&] {
      for (const QString& folder : folders) {
        ::inotify_add_watch(fd, QFile::encodeName(folder).constData(),
                            IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR);
      }
    };
    watch();  // before the first look: a change after it is not missed
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool held = done();
    while (!held) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left)) > 0) {
        char events[4096];
        while (::read(fd, events, sizeof(events)) > 0) {
        }
        watch();  // folders the program has made since
      }
      held = done();
    }
    ::close(fd);
    return held;
  }
  bool WaitForLogText(const QString& text) const {
    return WaitForLog([&] { return LogText().contains(text); });
  }

 private:
  TempDir dir_;
  QProcessEnvironment env_;
};

// One run of the program; killed when the object goes if still running.
class WardlineRun {
 public:
  WardlineRun(WardlineHome& home, const QStringList& args = {},
              const QString& program = QString::fromUtf8(WARDLINE_EXE)) {
    proc_.setProcessEnvironment(home.Env());
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    proc_.start(program, args);
    proc_.waitForStarted(10000);
  }
  ~WardlineRun() {
    if (proc_.state() != QProcess::NotRunning) {
      proc_.kill();
      proc_.waitForFinished(10000);
    }
  }
  QProcess& Process() { return proc_; }
  // Everything the program printed so far.
  QString Output() {
    proc_.waitForReadyRead(0);
    out_ += QString::fromUtf8(proc_.readAll());
    return out_;
  }
  bool WaitForOutput(const QString& text) {
    return WaitForProgram([&] {
      proc_.waitForReadyRead(20);
      return Output().contains(text);
    });
  }
  bool WaitForExit(int* code) {
    bool done = proc_.waitForFinished(30000);
    if (done && code != nullptr) *code = proc_.exitStatus() == QProcess::NormalExit ? proc_.exitCode() : -1;
    return done;
  }
  qint64 Pid() const { return proc_.processId(); }
  // Asks the program to end (SIGTERM) and waits for it.
  bool Terminate() {
    proc_.terminate();
    return proc_.waitForFinished(30000);
  }

 private:
  QProcess proc_;
  QString out_;
};

}  // namespace testsupport
