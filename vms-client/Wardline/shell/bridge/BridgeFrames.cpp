#include "shell/bridge/BridgeFrames.h"

#include <QJsonDocument>
#include <QJsonObject>

QString bridgeFrameOf(const QString& message, const QString& data) {
  // One substitution pass: a "%1" inside the data (a folder name) stays as it is.
  return QStringLiteral("{\"message\":\"%1\", \"data\":%2}")
      .arg(message, data.isEmpty() ? QStringLiteral("\"\"") : data);
}

bool isCompletedDownloadFrame(const QString& frame) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject o = doc.object();
  return o.value("message").toString() == "downloadFile" &&
         o.value("data").toObject().value("isCompleted").toBool(false);
}
