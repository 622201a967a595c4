#include "backend/backend_identity.h"

#include <QFile>
#include <QSaveFile>

#include "loopback/test_ca.h"

namespace {

constexpr int kCaDays = 3650;
constexpr int kServerDays = 397;

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const std::string& text, QFileDevice::Permissions perms) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.setPermissions(perms);
  f.write(text.data(), static_cast<qint64>(text.size()));
  return f.commit();
}

}  // namespace

BackendIdentity LoadOrCreateIdentity(const QString& dir) {
  BackendIdentity id;
  const QString ca_path = dir + "/ca.pem";
  const QString key_path = dir + "/ca.key";
  standin::TestCert stored;
  stored.cert_pem = ReadAll(ca_path).toStdString();
  stored.key_pem = ReadAll(key_path).toStdString();
  standin::TestCa ca = standin::TestCa::FromPem(stored, kServerDays);
  if (!ca.ok()) {
    ca = standin::TestCa::Create("Omnel local back end CA", kCaDays);
    if (!ca.ok()) {
      id.error = "cannot create the CA";
      return id;
    }
    // The key first: a readable certificate without its key would be replaced again.
    if (!WriteFile(key_path, ca.identity().key_pem, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !WriteFile(
            ca_path, ca.cert_pem(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
      id.error = "cannot write the CA files in " + dir;
      return id;
    }
    ca = standin::TestCa::FromPem(ca.identity(), kServerDays);
  }
  standin::TestCert server = ca.Issue("localhost", {"localhost"}, {"127.0.0.1"});
  id.ca = QSslCertificate(QByteArray::fromStdString(ca.cert_pem()), QSsl::Pem);
  id.cert = QSslCertificate(QByteArray::fromStdString(server.cert_pem), QSsl::Pem);
  id.key = QSslKey(QByteArray::fromStdString(server.key_pem), QSsl::Ec, QSsl::Pem);
  if (id.ca.isNull() || id.cert.isNull() || id.key.isNull()) id.error = "cannot issue the server certificate";
  return id;
}
