#include "shell/bridge/BridgeFrames.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "shell/common/ShellCommon.h"
#include "util/json_keys.h"

QString bridgeFrameOf(const QString& message, const QString& data) {
  // One substitution pass: a "%1" inside the data (a folder name) stays as it is.
  return QStringLiteral("{\"message\":\"%1\", \"data\":%2}")
      .arg(message, data.isEmpty() ? QStringLiteral("\"\"") : data);
}

bool readBridgeFrame(const QString& frame, QJsonObject* out) {
  const QByteArray bytes = frame.toUtf8();
  if (json_text_duplicate_keys(bytes.constData(), static_cast<size_t>(bytes.size())) != 0) return false;
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
  *out = doc.object();
  return true;
}

bool isCompletedDownloadFrame(const QString& frame) {
  QJsonObject o;
  if (!readBridgeFrame(frame, &o)) return false;
  return o.value("message").toString() == "downloadFile" &&
         o.value("data").toObject().value("isCompleted").toBool(false);
}

FrontEndRequest readFrontEndMessage(const QString& message) {
  // The whole message is converted for the log only when the line is written.
  if (hvwlog_enabled(kHvShellLogModule, HVLOG_INFO)) {
    hvwlog_print(kHvShellLogModule, HVLOG_INFO, "receive message: %s\n", message.toUtf8().constData());
  }
  return isCompletedDownloadFrame(message) ? FrontEndRequest::kDownloadDone : FrontEndRequest::kNothing;
}
