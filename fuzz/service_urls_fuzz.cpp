// The cloud's service-address reply as the account request object reads it:
// the reply text is captured into the engine's value store under a finished
// "requestUrl" request, then the addresses are read. Every endpoint ends with a
// host and a port of 1 to 65535: an address the reply spoils (port 0, 65536,
// trailing text, a broken IPv6 literal) counts as absent and the default applies.
#include <cstdint>
#include <cstring>
#include <string>

#include "cloudapi/cloud_account_schema.h"
#include "cloudapi/hvwcommhlcloud.h"
#include "comm/comm_config.h"
#include "comm/internal/comm_method.h"
#include "comm/hvwcommunication.h"
#include "fuzz_input.h"

namespace {

struct Schema {
  Schema() {
    if (cloudapi::LoadCloudAccountSchema(&config) != 0) __builtin_trap();
  }
  CommConfig config;
};

bool Terminated(const char* text, size_t cap) { return std::memchr(text, '\0', cap) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Schema schema;
  fuzz::Input in(data, size);
  const std::string reply = in.Rest();
  HVWCOMMHLCLOUD cloud(&schema.config, "", "127.0.0.1", 443);
  HVWCOMMUNICATION* engine = cloud.GetComm();
  if (engine == nullptr) return 0;
  CommMethod* m = comm_method_new();
  if (engine->ParseMethod(m, "", "requestUrl") == 0) {
    m->commId = HVWCOMMUNICATION::NewCommID();
    engine->ParseResponse(reply.c_str(), m);
    IPCServiceUrls_s urls;
    if (cloud.OnGetServiceUrls(m->commId, &urls, "127.0.0.1") != 0) __builtin_trap();
    for (const IPCServiceEndpoint* ep : {&urls.deviceManager, &urls.msg, &urls.msgPush, &urls.wifi, &urls.msgAlarm}) {
      if (ep->port < 1 || ep->port > 65535) __builtin_trap();
      if (!Terminated(ep->host, sizeof ep->host) || ep->host[0] == '\0') __builtin_trap();
    }
  }
  comm_method_delete(m);
  return 0;
}
