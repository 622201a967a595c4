// Test support for the stand-in tests: a Qt application for the test process, an
// event-pumping wait on a condition, and a started stand-in process that is killed
// when the object goes. GUI-thread only.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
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

class StandinProcess {
 public:
  StandinProcess() = default;
  ~StandinProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  void Start(const QString& program, const QStringList& args,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    App();
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(program, args);
  }
  QProcess& process() { return process_; }

 private:
  QProcess process_;
};

}  // namespace standins_test
