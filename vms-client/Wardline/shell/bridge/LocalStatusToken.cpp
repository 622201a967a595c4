/*
 * Draws a random token and stores it as one line of a file, which the read side finds under the
 * same name.
 */
#include "shell/bridge/LocalStatusToken.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

QString makeLocalStatusToken() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QString out;
  // Padding to 8 digits keeps the length fixed: 0x1a becomes "0000001a".
  for (quint32 w : words) out += QString("%1").arg(w, 8, 16, QChar('0'));
  return out;
}

bool writeSecretFile(const QString& path, const QString& secret) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // Owner-only before the secret is written.
  if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return false;
  f.write(secret.toUtf8() + "\n");
  // A failed write above surfaces here: commit() then returns false and leaves the old file in
  // place.
  return f.commit();
}

bool writeLocalStatusToken(const QString& serverDir, const QString& token) {
  return writeSecretFile(serverDir + "/status.token", token);
}

QString readLocalStatusToken(const QString& serverDir) {
  QFile f(serverDir + "/status.token");
  if (!f.open(QIODevice::ReadOnly)) return QString();
  // trimmed() takes off the line end that writeSecretFile adds.
  return QString::fromUtf8(f.readLine(256)).trimmed();
}

QString programServerDir() { return QCoreApplication::applicationDirPath() + "/server"; }
