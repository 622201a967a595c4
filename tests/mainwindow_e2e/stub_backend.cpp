// Stand-in of the local back end for the main window's tests: writes its
// process id to app.pid beside itself, as the back end does, and answers the
// bridge's health request over TLS (cert.pem and key.pem beside it) on
// 127.0.0.1:8100 when it carries the status token that the program left in
// status.token.
#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

namespace {

// Every connection speaks TLS with the stand-in's certificate.
class TlsServer : public QTcpServer {
 public:
  TlsServer(const QSslCertificate& cert, const QSslKey& key) : cert_(cert), key_(key) {}

 protected:
  void incomingConnection(qintptr descriptor) override {
    auto* s = new QSslSocket(this);
    if (!s->setSocketDescriptor(descriptor)) {
      delete s;
      return;
    }
    s->setLocalCertificate(cert_);
    s->setPrivateKey(key_);
    addPendingConnection(s);
    s->startServerEncryption();
  }

 private:
  QSslCertificate cert_;
  QSslKey key_;
};

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString dir = QCoreApplication::applicationDirPath();
  QFile pid(dir + "/app.pid");
  if (!pid.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  pid.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n");
  pid.close();

  const QByteArray health = "GET /api/v1/vms/" + FileBytes(dir + "/status.token").trimmed() + "/users/current ";
  TlsServer server(QSslCertificate(FileBytes(dir + "/cert.pem")), QSslKey(FileBytes(dir + "/key.pem"), QSsl::Ec));
  server.listen(QHostAddress::LocalHost, 8100);
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = server.nextPendingConnection()) {
      QObject::connect(s, &QTcpSocket::readyRead, [s, health] {
        QByteArray head = s->readAll();
        QByteArray body = head.startsWith(health) ? "{\"result\":{\"user\":\"local\"}}" : "";
        s->write((body.isEmpty() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n") +
                 QByteArray("Content-Length: ") + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                 body);
        s->disconnectFromHost();
      });
      QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  return app.exec();
}
