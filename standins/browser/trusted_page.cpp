#include "browser/trusted_page.h"

#include <QFile>
#include <QSslError>
#include <QWebEngineCertificateError>

TrustedPage::TrustedPage(const QString& ca_path, QObject* parent) : QWebEnginePage(parent) {
  QFile f(ca_path);
  if (f.open(QIODevice::ReadOnly)) ca_ = QSslCertificate(f.readAll(), QSsl::Pem);
}

bool TrustedPage::certificateError(const QWebEngineCertificateError& error) {
  const QString host = error.url().host();
  QList<QSslCertificate> chain = error.certificateChain();
  if (ca_.isNull() || chain.isEmpty() || (host != "localhost" && host != "127.0.0.1")) return false;
  if (chain.last() != ca_) chain.append(ca_);
  // Verified with the host name; the only problem allowed is that the root (our CA,
  // pinned above) is not in the system store.
  for (const QSslError& e : QSslCertificate::verify(chain, host)) {
    if (e.error() != QSslError::SelfSignedCertificateInChain || e.certificate() != ca_) return false;
  }
  return true;
}
