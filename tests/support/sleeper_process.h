// Test support: a copy of a helper program started from a chosen path with the
// argument "sleep"; it prints "ready" and stays until its input closes or it
// is ended. Killed and reaped when the object goes. GUI or test thread only.
#pragma once
#include <QProcess>
#include <QString>

#include <filesystem>
#include <string>

namespace testsupport {

class SleeperProcess {
 public:
  SleeperProcess(const std::string& program, const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(program, path, std::filesystem::copy_options::overwrite_existing);
    proc_.setWorkingDirectory(QString::fromStdString(std::filesystem::path(path).parent_path().string()));
    proc_.start(QString::fromStdString(path), {"sleep"});
    ok_ = proc_.waitForStarted() && proc_.waitForReadyRead();
  }
  ~SleeperProcess() {
    if (proc_.state() != QProcess::NotRunning) {
      proc_.kill();
      proc_.waitForFinished();
    }
  }
  SleeperProcess(const SleeperProcess&) = delete;
  SleeperProcess& operator=(const SleeperProcess&) = delete;

  bool ok() const { return ok_; }
  int pid() const { return static_cast<int>(proc_.processId()); }
  bool Running() const { return proc_.state() == QProcess::Running; }
  // Waits for the end: the child's exit is the handshake.
  bool Ended() { return proc_.state() == QProcess::NotRunning || proc_.waitForFinished(10000); }

 private:
  QProcess proc_;
  bool ok_ = false;
};

}  // namespace testsupport
