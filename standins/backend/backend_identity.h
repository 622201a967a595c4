// The back end's TLS identity: a CA made at first start and kept in <dir>/ca.pem and
// <dir>/ca.key (0600), and a server certificate for 127.0.0.1 and localhost issued
// from it at every start (kept in memory only).
#pragma once
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

struct BackendIdentity {
  QSslCertificate ca;
  QSslCertificate cert;
  QSslKey key;
  QString error;
};

BackendIdentity LoadOrCreateIdentity(const QString& dir);
