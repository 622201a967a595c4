// Replies captured into an engine's value store: the input's first byte picks
// the cloud or the device schema, the comm and the reply type; the rest is the
// reply text, parsed and stored as a finished request's reply would be. Every
// stored value is then read back by the keys of the comm.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "comm/comm_config.h"
#include "comm/internal/comm_method.h"
#include "comm/data/comm_test_schemas.h"
#include "comm/hvwcommunication.h"

namespace {

struct Schemas {
  Schemas() {
    cloudTable = commtest::CloudSchema();
    deviceTable = commtest::DeviceSchema();
    if (cloud.LoadFromMemory(cloudTable.data(), nullptr, 256, 0) != 0) __builtin_trap();
    if (device.LoadFromMemory(deviceTable.data(), nullptr, 256, 0) != 0) __builtin_trap();
  }
  std::vector<char> cloudTable, deviceTable;
  CommConfig cloud, device;
};

const char* const kCloudComms[] = {"login", "getDeviceList", "register", "shareDeviceList", "checkPort"};
const char* const kDeviceComms[] = {"network", "image", "users", "system"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Schemas schemas;
  fuzz::Input in(data, size);
  const uint8_t pick = in.Byte();
  const bool onDevice = (pick & 1) != 0;
  const char* comm = onDevice ? kDeviceComms[(pick >> 1) % 4] : kCloudComms[(pick >> 1) % 5];
  const std::string text = in.Rest();

  HVWCOMMUNICATION engine;
  if (engine.Init(onDevice ? &schemas.device : &schemas.cloud, "10.0.0.9", 80, "") != 0) return 0;
  engine.SetProtocol(onDevice ? 0x20002 : 0x40004, onDevice ? 1 : 0);
  CommMethod* m = comm_method_new();
  if (engine.ParseMethod(m, "", comm) == 0) {
    m->commId = HVWCOMMUNICATION::NewCommID();
    m->iMethodType = (pick >> 4) % 4;
    engine.ParseResponse(text.c_str(), m);
    const CommConfig* schema = onDevice ? &schemas.device : &schemas.cloud;
    const int commIdx = schema->GetCommIndex(comm);
    const CommInfo* info = schema->GetComm(commIdx);
    for (int k = 0; info != nullptr && k < info->KeyCount(); ++k) {
      std::string value;
      engine.GetValueString(&value, info->keys[static_cast<size_t>(k)].name, m->commId, comm);
    }
  }
  comm_method_delete(m);
  return 0;
}
