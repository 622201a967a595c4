// The text a WebSocket text frame carrying some bytes reaches its receiver as:
// Qt's WebSocket layer decodes a message as UTF-8 keeping every byte-order mark
// as U+FEFF (QString::fromUtf8 drops a leading one), and refuses a payload that
// is no UTF-8 (it closes the connection; the receiver never sees a text).
// Header-only, for the targets that read what the bridge receives.
#pragma once
#include <string>

#include <QString>
#include <QTextCodec>

namespace fuzz {

// False when the socket refuses the bytes (*text is then no text it delivers).
inline bool DecodeAsWebSocketText(const std::string& raw, QString* text) {
  QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull | QTextCodec::IgnoreHeader);
  *text = QTextCodec::codecForName("UTF-8")->toUnicode(raw.data(), static_cast<int>(raw.size()), &state);
  return state.invalidChars == 0 && state.remainingChars == 0;
}

}  // namespace fuzz
