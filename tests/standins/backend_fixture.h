// A back-end stand-in started for one test in a fresh folder (port 0, control port
// 0 unless the test asks for none, a known status token), with its control
// endpoint and a TLS configuration that trusts its CA. GUI-thread only.
#pragma once
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <memory>

#include "standin_process.h"
#include "support/temp_dir.h"

namespace standins_test {

// The program's VMS id, which the status socket and the utility paths name.
constexpr char kBackendVmsId[] = "5c8f1a7e39b64d02a1e6c7f83b9d0e4a";

inline QByteArray ReadFileText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

class BackendFixture {
 public:
  static constexpr const char* kToken = "7f3a9c";

  // False when the stand-in did not come up. A CA given (PEM certificate and key)
  // is the one the stand-in finds at its start and keeps, so a test that trusts it
  // already need not wait for the stand-in to know what to trust.
  bool Start(const QByteArray& ca_pem = {}, const QByteArray& ca_key_pem = {}) {
    if (!WriteText(dir_ + "/status.token", kToken, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return false;
    if (!ca_pem.isEmpty() && (!WriteText(dir_ + "/ca.key", ca_key_pem, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
                              !WriteText(dir_ + "/ca.pem", ca_pem, QFileDevice::ReadOwner | QFileDevice::WriteOwner))) {
      return false;
    }
    QStringList args = {"--dir", dir_, "--port", "0"};
    if (control_) args << "--control-port" << "0";
    args << extra_args_;
    proc_.Start(HV_BACKEND_EXE, args);
    // Written last by the stand-in: the ports are open once it is there.
    if (!UntilFileOrEnd(dir_ + "/app.pid", &proc_.process())) return false;
    port_ = ReadFileText(dir_ + "/port").toInt();
    if (!control_) return port_ > 0;
    control_port_ = ReadFileText(dir_ + "/control.port").toInt();
    return port_ > 0 && control_port_ > 0;
  }
  // Before Start: no control endpoint, as the program folder starts the back end.
  void WithoutControl() { control_ = false; }
  // Before Start: further arguments (other deadlines).
  void WithArgs(const QStringList& args) { extra_args_ = args; }

  int port() const { return port_; }

  // One request over plain HTTP on the back end's port (a fresh connection,
  // closed after the reply), with the X-Token header when token is not null;
  // the whole reply, head and body (empty when none came).
  QByteArray Call(const QByteArray& method, const QByteArray& path, const QByteArray& token,
                  const QByteArray& body = {}) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
    if (!socket.waitForConnected(5000)) return QByteArray();
    QByteArray request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!token.isNull()) request += "X-Token: " + token + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    QByteArray reply;
    while (socket.waitForReadyRead(5000)) reply += socket.readAll();
    return reply;
  }
  // The status code of a reply Call returned (0 for none).
  static int StatusOf(const QByteArray& reply) { return reply.mid(9, 3).toInt(); }
  static QByteArray BodyOf(const QByteArray& reply) { return reply.mid(reply.indexOf("\r\n\r\n") + 4); }
  qint64 pid() { return proc_.process().processId(); }
  // The stand-in's folder (there before Start, for files it should find).
  const QString& dir() const { return dir_; }

  QSslConfiguration Tls() const {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    conf.setCaCertificates(QSslCertificate::fromPath(dir_ + "/ca.pem"));
    return conf;
  }

  // One control request; the reply body (empty on failure).
  QByteArray Control(const QByteArray& method, const QString& path, const QByteArray& body = {}) {
    QNetworkRequest req(QUrl(QString("http://127.0.0.1:%1%2").arg(control_port_).arg(path)));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply> reply(nam_.sendCustomRequest(req, method, body));
    UntilSignal(reply.get(), &QNetworkReply::finished, [&]() { return reply->isFinished(); });
    return reply->readAll();
  }

 private:
  static bool WriteText(const QString& path, const QByteArray& text, QFileDevice::Permissions perms) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(perms)) return false;
    return f.write(text) == text.size();
  }

  testsupport::TempDir tmp_{"standins"};
  StandinProcess proc_;
  QString dir_ = QString::fromStdString(tmp_.path());
  int port_ = 0;
  int control_port_ = 0;
  bool control_ = true;
  QStringList extra_args_;
  QNetworkAccessManager nam_;
};

}  // namespace standins_test
