// What the WebSocket bridge does with a message from a connected front end, as
// the WebSocket layer hands it over (decoded text, every byte-order mark kept;
// bytes that are no UTF-8 never handed over): the bridge's own reading, its
// receive log line written. A finished download is reported only for a message
// that the SDK's JSON reader, read on its own, sees as one: a "downloadFile"
// object whose data says "isCompleted": true. Every other message asks nothing.
#include <cjson/cJSON.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <QByteArray>
#include <QString>

#include "fuzz_input.h"
#include "shell/bridge/BridgeFrames.h"
#include "shell/common/ShellCommon.h"
#include "util/hvwlog.h"
#include "websocket_text.h"

namespace {

// The receive line of every message goes to a file of the run's own folder,
// started afresh now and then so a long search does not fill the disk.
void LogEveryMessage() {
  static int runs = 0;
  if (runs++ % 4096 != 0) return;
  static const std::string path = fuzz::TempFolder() + "/bridge.log";
  if (hvwlog_open_file(path.c_str()) != 0) __builtin_trap();
  hvwlog_set_module(1, kHvShellLogModule);
  hvwlog_set_level(HVLOG_INFO);
}

bool ReadsAsFinishedDownload(const QByteArray& text) {
  cJSON* root = cJSON_ParseWithLength(text.constData(), static_cast<size_t>(text.size()));
  const cJSON* message = cJSON_GetObjectItemCaseSensitive(root, "message");
  const cJSON* data = cJSON_GetObjectItemCaseSensitive(root, "data");
  const bool done = cJSON_IsObject(root) && cJSON_IsString(message) &&
                    std::strcmp(message->valuestring, "downloadFile") == 0 && cJSON_IsObject(data) &&
                    cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(data, "isCompleted"));
  cJSON_Delete(root);
  return done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string raw = in.Rest();
  QString message;
  if (!fuzz::DecodeAsWebSocketText(raw, &message)) return 0;  // never reaches the bridge
  LogEveryMessage();
  if (readFrontEndMessage(message) == FrontEndRequest::kDownloadDone && !ReadsAsFinishedDownload(message.toUtf8())) {
    __builtin_trap();
  }
  return 0;
}
