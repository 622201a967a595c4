// A back-end stand-in started for one test in a fresh folder (port 0, control port
// 0, a known status token), with its control endpoint and a TLS configuration that
// trusts its CA. GUI-thread only.
#pragma once
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslSocket>
#include <memory>

#include "standin_process.h"
#include "support/temp_dir.h"

namespace standins_test {

inline QByteArray ReadFileText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

class BackendFixture {
 public:
  static constexpr const char* kToken = "7f3a9c";

  // False when the stand-in did not come up.
  bool Start() {
    dir_ = QString::fromStdString(tmp_.path());
    QFile token(dir_ + "/status.token");
    if (!token.open(QIODevice::WriteOnly)) return false;
    token.write(kToken);
    token.close();
    proc_.Start(HV_BACKEND_EXE, {"--dir", dir_, "--port", "0", "--control-port", "0"});
    const bool up =
        Until([this]() { return QFile::exists(dir_ + "/app.pid") || proc_.process().state() == QProcess::NotRunning; });
    if (!up || !QFile::exists(dir_ + "/app.pid")) return false;
    port_ = ReadFileText(dir_ + "/port").toInt();
    control_port_ = ReadFileText(dir_ + "/control.port").toInt();
    return port_ > 0 && control_port_ > 0;
  }

  int port() const { return port_; }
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
    Until([&]() { return reply->isFinished(); });
    return reply->readAll();
  }

 private:
  testsupport::TempDir tmp_{"standins"};
  StandinProcess proc_;
  QString dir_;
  int port_ = 0;
  int control_port_ = 0;
  QNetworkAccessManager nam_;
};

}  // namespace standins_test
