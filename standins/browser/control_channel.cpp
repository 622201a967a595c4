/*
 * Takes text lines from local clients, hands each to Run and writes back its one-line answer. The
 * two sending commands answer with what BridgeClient returns, so a send without a connection gives
 * "error".
 */
#include "browser/control_channel.h"

#include <QCoreApplication>
#include <QLocalSocket>

#include "browser/bridge_client.h"

ControlChannel::ControlChannel(BridgeClient* bridge, QObject* parent) : QObject(parent), bridge_(bridge) {
  connect(&server_, &QLocalServer::newConnection, this, &ControlChannel::OnConnection);
}

bool ControlChannel::Listen(const QString& name) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  // On Unix a socket file left by a crashed run would make listen fail.
  QLocalServer::removeServer(name);
  return server_.listen(name);
}

void ControlChannel::OnConnection() {
  while (QLocalSocket* s = server_.nextPendingConnection()) {
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    connect(s, &QLocalSocket::readyRead, this, [this, s]() {
      // One readyRead may bring several lines or half of one; the half waits in the buffer for its
      // line end.
      while (s->canReadLine()) {
        const QByteArray line = s->readLine().trimmed();
        s->write(Run(line) + "\n");
        s->flush();
      }
    });
  }
}

QByteArray ControlChannel::Run(const QByteArray& line) {
  const int space = line.indexOf(' ');
  const QByteArray cmd = space < 0 ? line : line.left(space);
  const QByteArray arg = space < 0 ? QByteArray() : line.mid(space + 1);
  bool ok = false;
  if (cmd == "downloadFile") {
    ok = bridge_->SendDownloadFile(arg);
  } else if (cmd == "send") {
    ok = bridge_->SendRaw(QString::fromUtf8(arg));
  } else if (cmd == "disconnect") {
    bridge_->Abandon();
    ok = true;
  } else if (cmd == "quit") {
    QCoreApplication::quit();
    ok = true;
  } else if (cmd == "environment") {
    // A variable set to empty text still answers "ok ", unlike an unset one.
    if (qEnvironmentVariableIsSet(arg.constData())) return "ok " + qgetenv(arg.constData());
  }
  return ok ? "ok" : "error";
}
