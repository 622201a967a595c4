// deployment.ini as the program reads it: the text is loaded as a settings
// file, every key the context reads is taken (ports by the port rule), and the
// pinned-root table is registered. What was refused must stay refused: no value
// holds a NUL byte (a line with one is dropped whole), every port is 1..65535,
// and every pattern registered is the whole value the settings hold.
#include <cstdint>
#include <cstring>
#include <string>

#include "context/deployment_settings.h"
#include "context/ipc_app_context.h"
#include "fuzz_input.h"

namespace {

class CheckingRegistry : public IPCRootRegistry {
 public:
  explicit CheckingRegistry(const DeploymentSettings& s) : settings_(s) {}
  int AddDomain(const char* pattern, const char* r1, const char* r2, const char* r3) override {
    if (pattern == nullptr || r1 == nullptr) __builtin_trap();
    if (std::strcmp(pattern, "*") == 0) return 0;
    // The pattern handed on is one of the settings' values, whole.
    bool whole = false;
    for (int n = 1; n <= deployment_keys::kMaxPins; ++n) {
      const std::string& v = settings_.Get(deployment_keys::PinPattern(n));
      if (v == pattern && v.size() == std::strlen(pattern)) whole = true;
    }
    if (!whole) __builtin_trap();
    for (const char* r : {r1, r2, r3}) {
      if (r != nullptr && std::strlen(r) > DeploymentSettings::kMaxFileBytes) __builtin_trap();
    }
    return 0;
  }

 private:
  const DeploymentSettings& settings_;
};

const char* const kPortKeys[] = {"server.cloud.port",    "server.vms.port",      "server.shop.port",
                                 "server.business.port", "server.msgalarm.port", "server.msgalarm.test_port"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  DeploymentSettings s;
  // Relative root paths resolve against a folder that does not exist.
  s.LoadText(in.Rest(), "/nonexistent/omnel-fuzz");
  for (int n = 1; n <= deployment_keys::kMaxPins; ++n) {
    for (const std::string& key : {deployment_keys::PinPattern(n), deployment_keys::PinRoots(n)}) {
      if (s.Get(key).find('\0') != std::string::npos) __builtin_trap();
      s.ResolveAgainst(key, s.Get(key));
    }
  }
  for (const char* key : kPortKeys) {
    const int32_t port = s.GetPort(key, 443);
    if (port < 1 || port > 65535) __builtin_trap();
  }
  for (const char* key : {"server.cloud.host", "token.findpwd", "client.platform", "app_platform"}) {
    if (s.Get(key).find('\0') != std::string::npos) __builtin_trap();
  }
  CheckingRegistry registry(s);
  IPCAppContext::RegisterPinnedRoots(&registry, s);
  return 0;
}
