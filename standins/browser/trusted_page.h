// A web page that accepts the local back end's certificate when its chain ends in
// the back end's own CA (read from server/ca.pem), and refuses every other
// certificate error. GUI-thread only.
#pragma once
#include <QSslCertificate>
#include <QWebEnginePage>

class TrustedPage : public QWebEnginePage {
  Q_OBJECT
 public:
  TrustedPage(const QString& ca_path, QObject* parent);

 protected:
  bool certificateError(const QWebEngineCertificateError& error) override;

 private:
  QSslCertificate ca_;
};
