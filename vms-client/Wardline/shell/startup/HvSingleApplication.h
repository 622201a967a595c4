// The program's application object and its single-instance test. The first
// instance holds the named lock and listens on a local socket; a later one
// forwards its first argument there and ends. GUI thread only.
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
  enum { kConnectWaitMs = 500, kWriteWaitMs = 30000, kReadWaitMs = 1000 };

  HvSingleApplication(int& argc, char** argv);
  ~HvSingleApplication() override;

  bool isRunning() const { return running; }
  void activateMainWindow();

  QWidget* mainWindow = nullptr;

 private slots:
  void _newLocalConnection();

 private:
  void checkRunningInstance(const char* text);
  void startLocalServer();

  bool running = false;
  QLocalServer* localServer = nullptr;
  QString serverName;
};
