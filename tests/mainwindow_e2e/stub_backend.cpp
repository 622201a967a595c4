// Stand-in of the local back end for the main window's tests: writes its
// process id to app.pid beside itself, as the back end does, and answers the
// bridge's health request on 127.0.0.1:8100 when it carries the status token
// that the program left in status.token.
#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString dir = QCoreApplication::applicationDirPath();
  QFile pid(dir + "/app.pid");
  if (!pid.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  pid.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n");
  pid.close();

  QFile tokenFile(dir + "/status.token");
  tokenFile.open(QIODevice::ReadOnly);
  const QByteArray health = "GET /api/v1/vms/" + tokenFile.readAll().trimmed() + "/users/current ";
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 8100);
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = server.nextPendingConnection()) {
      QObject::connect(s, &QTcpSocket::readyRead, [s, health] {
        QByteArray head = s->readAll();
        QByteArray body = head.startsWith(health) ? "{\"result\":{\"user\":\"local\"}}" : "";
        s->write((body.isEmpty() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n") +
                 QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
      });
      QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  return app.exec();
}
