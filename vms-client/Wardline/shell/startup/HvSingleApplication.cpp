#include "shell/startup/HvSingleApplication.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTextStream>
#include <QWidget>

#include "shell/mainwindow/Wardline.h"
#include "shell/system/SystemHelpers.h"

HvSingleApplication::HvSingleApplication(int& argc, char** argv)
    : QApplication(argc, argv), serverName(kServerName) {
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
  if (!isProcessMutexHeld(kMutexName)) {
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
  connect(localServer, SIGNAL(newConnection()), this, SLOT(_newLocalConnection()));
  if (localServer->listen(serverName)) return;
  if (localServer->serverError() == QAbstractSocket::AddressInUseError) {
    // We hold the lock, so the name can only be left over from a killed instance.
    QLocalServer::removeServer(serverName);
    localServer->listen(serverName);
  }
}

void HvSingleApplication::_newLocalConnection() {
  QLocalSocket* socket = localServer->nextPendingConnection();
  if (socket == nullptr) return;
  if (socket->waitForReadyRead(kReadWaitMs)) {
    QTextStream stream(socket);
    stream.readAll();  // the forwarded text is not used
  }
  for (QWidget* w : topLevelWidgets()) {
    if (auto* wardline = qobject_cast<Wardline*>(w)) wardline->raiseMainWindow();
  }
  delete socket;
}
