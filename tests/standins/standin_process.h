// Test support for the stand-in tests: a Qt application for the test process,
// event-pumping waits on a condition, and a started stand-in process that is killed
// when the object goes. GUI-thread only.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace standins_test {

inline QCoreApplication* App() {
  static int argc = 1;
  static char name[] = "standins_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return app;
}

// Runs the event loop until done() holds; false after 20 s (a hung stand-in).
inline bool Until(const std::function<bool()>& done) {
  App();
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 20000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Runs the event loop until done() holds, woken by the sender's signal rather than
// by looking again and again; false after 20 s (a hung stand-in).
template <typename Sender, typename Signal>
bool UntilSignal(Sender* sender, Signal signal, const std::function<bool()>& done) {
  App();
  if (done()) return true;
  QEventLoop loop;
  QObject::connect(sender, signal, &loop, [&]() {
    if (done()) loop.quit();
  });
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

// Runs the event loop until the file exists or the process has ended, woken by the
// changes of the file's folder and the process's end; true when the file is there.
// False after 20 s (a hung stand-in).
inline bool UntilFileOrEnd(const QString& path, QProcess* process) {
  App();
  QFileSystemWatcher watcher({QFileInfo(path).absolutePath()});
  const auto done = [&]() { return QFile::exists(path) || process->state() == QProcess::NotRunning; };
  if (!done()) {
    QEventLoop loop;
    const auto look = [&]() {
      if (done()) loop.quit();
    };
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, look);
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, look);
    QObject::connect(process, &QProcess::errorOccurred, &loop, look);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // A change between the first look and the loop's start is queued, not lost.
    loop.exec();
  }
  return QFile::exists(path);
}

class StandinProcess {
 public:
  StandinProcess() = default;
  ~StandinProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // What the stand-in prints goes to the test's own output unless the caller
  // reads it (QProcess::MergedChannels).
  void Start(const QString& program, const QStringList& args,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
             QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) {
    App();
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(channels);
    process_.start(program, args);
  }
  QProcess& process() { return process_; }

 private:
  QProcess process_;
};

}  // namespace standins_test
