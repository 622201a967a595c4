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
  QString LogFile() const {
    QDir log(DataFolder() + "log");
    QStringList files = log.entryList({"*.log"}, QDir::Files, QDir::Time);
    return files.isEmpty() ? QString() : log.filePath(files.first());
  }
  QString LogText() const {
    QString path = LogFile();
    if (path.isEmpty()) return QString();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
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
