#include "shell/startup/HvSingleApplication.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTextStream>
#include <QWidget>

#include "shell/mainwindow/Wardline.h"
#include "shell/startup/AppGlobals.h"
#include "shell/startup/LocalArgumentReader.h"
#include "shell/system/SystemHelpers.h"
#include "util/hvwlog.h"

HvSingleApplication::HvSingleApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The socket is a path in the private runtime folder: a bare name would land in
  // the shared temporary folder, where another user could take it first.
  char folder[512] = {};
  if (getPrivateRuntimeFolder(folder, sizeof(folder)) == 0) {
    serverName = QString::fromLocal8Bit(folder) + "/" + kServerName;
  }
  checkRunningInstance(argc > 1 ? argv[1] : nullptr);
}

HvSingleApplication::~HvSingleApplication() = default;

void HvSingleApplication::activateMainWindow() {
  if (mainWindow == nullptr) return;
  mainWindow->show();
  mainWindow->raise();
  mainWindow->activateWindow();
}

void HvSingleApplication::checkRunningInstance(const char* text) {
  running = false;
  const int held = serverName.isEmpty() ? -1 : isProcessMutexHeld(kMutexName);
  if (held < 0) {
    lockFailed_ = true;
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "HvSingleApplication:: the single-instance lock cannot be opened\n");
    return;
  }
  if (held == 0) {
    startLocalServer();
    return;
  }
  running = true;
  QLocalSocket socket;
  socket.connectToServer(serverName, QIODevice::ReadWrite);
  if (!socket.waitForConnected(kConnectWaitMs)) return;
  QTextStream stream(&socket);
  stream << QString::fromUtf8(text != nullptr ? text : "");
  stream.flush();
  socket.flush();
  socket.waitForBytesWritten(kWriteWaitMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectWaitMs);
}

void HvSingleApplication::startLocalServer() {
  localServer = new QLocalServer(this);
  localServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(localServer, SIGNAL(newConnection()), this, SLOT(_newLocalConnection()));
  if (localServer->listen(serverName)) return;
  if (localServer->serverError() == QAbstractSocket::AddressInUseError) {
    // We hold the lock, so the name can only be left over from a killed instance.
    QLocalServer::removeServer(serverName);
    localServer->listen(serverName);
  }
}

void HvSingleApplication::_newLocalConnection() {
  // Each sender is read as its bytes come: a silent one never holds up the window.
  while (QLocalSocket* socket = localServer->nextPendingConnection()) {
    auto* reader = new LocalArgumentReader(socket, LocalArgumentReader::kReadWaitMs, this);
    connect(reader, &LocalArgumentReader::signalDone, this, [this](bool accepted, const QByteArray&) {
      if (!accepted) return;  // the forwarded text is not used; an over-long one raises nothing
      // Only the finished window is raised (mainWindow is set once its
      // constructor is done). A start arriving while it is still being built
      // (the splash screen's repaints process events) raises nothing: showing
      // the half-built window would reach its texts before its gauges exist,
      // and the window is shown by its own start right after anyway.
      if (auto* wardline = qobject_cast<Wardline*>(mainWindow)) {
        wardline->raiseMainWindow();
      } else {
        hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "HvSingleApplication:: a start came while the window is built\n");
      }
    });
  }
}
