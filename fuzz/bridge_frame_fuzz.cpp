// The frames the WebSocket bridge takes from the front end: any text is read
// for a finished download, and a downloadFile frame the browser builds around
// any data reads the same way as the data alone says. Also the frames the
// bridge sends: one around any JSON data is a JSON object again.
#include <cstdint>
#include <string>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "fuzz_input.h"
#include "json_keys.h"
#include "shell/bridge/BridgeFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string text = in.Rest();
  if (fuzz::JsonKeyTwice(text)) return 0;
  const QString frame = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
  isCompletedDownloadFrame(frame);

  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return 0;
  // The data goes in as the text it came as: Qt's own writer (toJson) leaks a
  // document holding a key twice, and the bridge never writes one it read.
  const QString json = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
  const bool completed = doc.object().value(QStringLiteral("isCompleted")).toBool(false);
  if (isCompletedDownloadFrame("{\"message\":\"downloadFile\",\"data\":" + json + "}") != completed) {
    __builtin_trap();
  }
  const QJsonDocument sent = QJsonDocument::fromJson(bridgeFrameOf("updateFilePath", json).toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !sent.isObject() ||
      sent.object().value("data").toObject() != doc.object()) {
    __builtin_trap();
  }
  return 0;
}
