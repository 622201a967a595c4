// The frames the WebSocket bridge takes from the front end, as the WebSocket
// layer hands them over: the payload decoded as UTF-8 with every byte-order
// mark kept as U+FEFF, and a payload that is no UTF-8 never handed over (the
// socket closes instead). Any such text is read for a finished download. A text
// that reads as a JSON object alone reads the same inside the downloadFile frame
// the browser builds around it, unless it is led by a byte-order mark: a reader
// skips one mark before a whole text, and inside a frame the mark is no JSON,
// so such a frame never reports a download. Also the frames the bridge sends:
// one around any JSON data is a JSON object again.
#include <cstdint>
#include <string>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "fuzz_input.h"
#include "shell/bridge/BridgeFrames.h"
#include "util/json_keys.h"
#include "websocket_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string raw = in.Rest();
  QString frame;
  if (!fuzz::DecodeAsWebSocketText(raw, &frame)) return 0;  // never reaches the bridge
  // Every reading below starts from the decoded text, as the bridge's does.
  const QByteArray text = frame.toUtf8();
  isCompletedDownloadFrame(frame);

  // Qt's reader leaks on a key named twice even in a text it then refuses: the
  // checks below read only what the bridge's own guard lets through.
  if (json_text_duplicate_keys(text.constData(), static_cast<size_t>(text.size())) != 0) return 0;

  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return 0;
  const QString wrapped = "{\"message\":\"downloadFile\",\"data\":" + frame + "}";
  if (frame.startsWith(QChar(0xFEFF))) {
    // The mark the reader skipped alone stands where a value must: no frame.
    if (isCompletedDownloadFrame(wrapped)) __builtin_trap();
    return 0;
  }
  // The data goes in as the text it came as: Qt's own writer (toJson) leaks a
  // document holding a key twice, and the bridge never writes one it read.
  const bool completed = doc.object().value(QStringLiteral("isCompleted")).toBool(false);
  if (isCompletedDownloadFrame(wrapped) != completed) __builtin_trap();
  const QJsonDocument sent = QJsonDocument::fromJson(bridgeFrameOf("updateFilePath", frame).toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !sent.isObject() ||
      sent.object().value("data").toObject() != doc.object()) {
    __builtin_trap();
  }
  return 0;
}
