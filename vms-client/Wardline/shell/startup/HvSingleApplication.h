// The program's application object and its single-instance test. The first
// instance holds the named lock and listens on a local socket, both in the
// runtime folder private to this user; a later one forwards its first argument
// there and ends. A lock that cannot be opened is a failed start, never "first".
// GUI thread only.
#pragma once
#include <QApplication>
#include <QString>

class QLocalServer;
class QWidget;

class HvSingleApplication : public QApplication {
  Q_OBJECT

 public:
  static constexpr const char* kMutexName = "Halvern Omnel Config Tool.exe";
  static constexpr const char* kServerName = "Halvern Omnel Config Tool Server";
  enum { kConnectWaitMs = 500, kWriteWaitMs = 30000 };

  HvSingleApplication(int& argc, char** argv);
  ~HvSingleApplication() override;

  bool isRunning() const { return running; }
  // The lock could not be opened: this start must end without a window.
  bool lockFailed() const { return lockFailed_; }
  void activateMainWindow();

  QWidget* mainWindow = nullptr;

 private slots:
  void _newLocalConnection();

 private:
  void checkRunningInstance(const char* text);
  void startLocalServer();

  bool running = false;
  bool lockFailed_ = false;
  QLocalServer* localServer = nullptr;
  QString serverName;
};
