/*
 * Loads or makes the CA under dir, issues a fresh loopback server certificate from it and turns
 * the PEM texts into Qt's types; a caller tells failure by a non-empty error field.
 */
#include "backend/backend_identity.h"

#include "loopback/ca_store.h"

namespace {

constexpr int kCaDays = 3650;
constexpr int kServerDays = 397;

}  // namespace

BackendIdentity LoadOrCreateIdentity(const QString& dir) {
  BackendIdentity id;
  std::string error;
  const standin::TestCa ca = standin::LoadOrCreateCa((dir + "/ca.pem").toStdString(), (dir + "/ca.key").toStdString(),
                                                     "Omnel local back end CA", kCaDays, kServerDays, &error);
  if (!ca.ok()) {
    id.error = QString::fromStdString(error);
    return id;
  }
  standin::TestCert server = ca.Issue("localhost", {"localhost"}, {"127.0.0.1"});
  id.ca = QSslCertificate(QByteArray::fromStdString(ca.cert_pem()), QSsl::Pem);
  id.cert = QSslCertificate(QByteArray::fromStdString(server.cert_pem), QSsl::Pem);
  // QSslKey must be told the algorithm, so this needs Issue to hand out EC keys; another kind
  // would give a null key and the error below.
  id.key = QSslKey(QByteArray::fromStdString(server.key_pem), QSsl::Ec, QSsl::Pem);
  if (id.ca.isNull() || id.cert.isNull() || id.key.isNull()) id.error = "cannot issue the server certificate";
  return id;
}
