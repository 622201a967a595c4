// Device replies as every reader of the device object takes them. The input's
// first two bytes pick a reader of device_reader_table.h, the next five what its
// caller chooses (channel and device type, row, array size, a selector, a text
// buffer's size; with bit 4 of the channel byte set, eight more bytes give the
// channel and row as any 32-bit values); the rest is the reply text, captured into the device
// object's engine on the delivered dictionary for the reader's modules as a
// finished request's reply would be. The reader then runs over it into zeroed
// records of the caller's size.
#include <cstdint>
#include <cstring>
#include <string>

#include "comm/comm_config.h"
#include "comm/hvwcommunication.h"
#include "comm/internal/comm_method.h"
#include "device_reader_table.h"
#include "devicemodel/hvwcommhlipc.h"
#include "devicerequests/detection_kinds.h"
#include "devicerequests/schema/device_schema.h"
#include "fuzz_input.h"

namespace {

struct Dictionary {
  Dictionary() {
    if (devicerequests::LoadDeviceSchema(&schema) != 0) __builtin_trap();
  }
  CommConfig schema;
};

// The row's modules as a request template names them: the first is the
// request's own, each further one opens with "[".
std::string Template(const fuzz::ReaderRow& row, const fuzz::ReaderKnobs& k, std::string* first) {
  std::string modules = row.modules;
  if (row.kind_module) modules = std::string(detection::ModuleOf(fuzz::Kind(k))) + " " + modules;
  std::string tmpl;
  size_t at = 0;
  while (at < modules.size()) {
    const size_t end = modules.find(' ', at);
    const std::string word = modules.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? modules.size() : end + 1;
    if (word.empty()) continue;
    if (first->empty()) {
      *first = word;
    } else {
      tmpl += " [" + word;
    }
  }
  return tmpl;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Dictionary dictionary;
  fuzz::Input in(data, size);
  const size_t pick = (in.Byte() | static_cast<size_t>(in.Byte()) << 8) % fuzz::kReaderRowCount;
  const fuzz::ReaderRow& row = fuzz::kReaderRows[pick];
  fuzz::ReaderKnobs k;
  const uint8_t where = in.Byte();
  k.channel = (where & 7) % 6 == 0 ? -1 : (where & 7) % 6;
  k.device_type = (where >> 3) & 1;
  k.row = in.Byte() % 65 - 1;
  k.count = in.Byte() % (fuzz::kReaderCountMax + 1);
  k.choice = in.Byte();
  k.cap = 1 + in.Byte() % 64;
  if ((where & 0x10) != 0) {
    // Channel and row as any 32-bit values: four bytes each.
    k.raw = true;
    uint32_t channel = 0, row = 0;
    for (int i = 0; i < 4; ++i) channel |= static_cast<uint32_t>(in.Byte()) << (8 * i);
    for (int i = 0; i < 4; ++i) row |= static_cast<uint32_t>(in.Byte()) << (8 * i);
    k.channel = static_cast<int32_t>(channel);
    k.row = static_cast<int32_t>(row);
  }
  const std::string reply = in.Rest();

  std::string module;
  const std::string tmpl = Template(row, k, &module);
  HVWCOMMHLIPC ipc(nullptr, &dictionary.schema, "127.0.0.1", 80, HVWCOMMHLIPC_PROTOCOL_HTTP);
  HVWCOMMUNICATION* engine = ipc.GetComm();
  if (engine == nullptr) return 0;
  CommMethod* m = comm_method_new();
  if (m == nullptr) return 0;
  // Every row names modules of the dictionary: a row that does not parse is a fault of the table.
  if (engine->ParseMethod(m, tmpl.c_str(), module.c_str()) != 0) __builtin_trap();
  m->commId = HVWCOMMUNICATION::NewCommID();
  if (engine->ParseResponse(reply.c_str(), m) == 0) row.read(&ipc, m->commId, k);
  HVWCOMMUNICATION::ReleaseReplyValues(m->commId);
  comm_method_delete(m);
  return 0;
}
