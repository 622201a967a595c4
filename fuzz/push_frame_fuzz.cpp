// The push connection's stream: frames of a two-byte big-endian length and a
// JSON text, cut from the input as the push reader cuts them from its buffer
// (a frame longer than the buffer is skipped), each parsed as a notification
// of the message-centre comm and its values read back.
#include <cstdint>
#include <string>
#include <vector>

#include "comm/comm_config.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_push_link.h"
#include "comm/data/comm_test_schemas.h"
#include "comm/hvwcommunication.h"

namespace {

struct PushSchema {
  PushSchema() {
    table = commtest::MakeTable(
        {"start comm 4 8 4 8", "login 3", "heartbeat 3", "pushMsg 3", "end comm", "start comm login",
         "deviceIds 1 c 0 64", "token 1 c 0 64", "end comm login", "start comm heartbeat", "end comm heartbeat",
         "start comm pushMsg", "id 3 l - -", "error_code 3 i - -", "title 2 c 0 64", "end comm pushMsg"},
        256);
    if (schema.LoadFromMemory(table.data(), nullptr, 256, 0) != 0) __builtin_trap();
  }
  std::vector<char> table;
  CommConfig schema;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PushSchema push;
  HVWCOMMUNICATION engine;
  if (engine.Init(&push.schema, "127.0.0.1", 443, "") != 0) return 0;
  engine.SetProtocol(HVWCOMM_PROTOCOL_HTTPS | HVWCOMM_PROTOCOL_BUSINESS_MSGCENTER, 0);
  size_t pos = 0;
  for (int frames = 0; frames < 64 && pos + 2 <= size; ++frames) {
    const size_t len = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
    pos += 2;
    if (len > COMM_PUSH_BUFFER_LEN - 3) {  // skipped as it arrives
      pos += len;
      continue;
    }
    if (len > size - pos) break;  // the rest of the frame never came
    std::string text(reinterpret_cast<const char*>(data + pos), len);
    pos += len;
    CommMethod* m = comm_method_new();
    if (engine.ParseMethod(m, "", "pushMsg") == 0) {
      m->commId = HVWCOMMUNICATION::NewCommID();
      m->notification = 1;
      m->iMethodType = 0;
      engine.ParseResponse(text.c_str(), m);
      char title[65];
      int64_t id = 0;
      engine.GetValueChar(title, sizeof title, "title", m->commId, "pushMsg");
      engine.GetValueLong(&id, "id", m->commId, "pushMsg");
    }
    comm_method_delete(m);
  }
  return 0;
}
