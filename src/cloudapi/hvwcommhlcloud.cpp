/*
 * Creates and recreates the engine of a cloud connection, changes its host and clears its login
 * state.
 */
#include "cloudapi/hvwcommhlcloud.h"

HVWCOMMHLCLOUD::HVWCOMMHLCLOUD(const CommConfig* schema, const char* defaultHost, const char* host, int32_t port)
    : HVWCOMMHLCLOUD(schema, host, port, kCloudProtocolWord) {
  (void)defaultHost;
}

HVWCOMMHLCLOUD::HVWCOMMHLCLOUD(const CommConfig* schema, const char* host, int32_t port, uint32_t protocolWord) {
  CreateEngine(schema, host, port, protocolWord, 0);
}

int HVWCOMMHLCLOUD::Reinit(const CommConfig* schema, const char* host, int32_t port) {
  // The current engine's protocol word is read before CreateEngine runs, so a word given at
  // construction survives; without an engine the cloud default applies.
  CreateEngine(schema, host, port, engine_ != nullptr ? engine_->GetProtocol() : kCloudProtocolWord, 0);
  return 0;
}

int HVWCOMMHLCLOUD::SetServerUrl(const char* url) {
  if (engine_ == nullptr || url == nullptr) return -1;
  return engine_->SetHost(url);
}

int HVWCOMMHLCLOUD::ClearLogin() {
  SetLoginState(0);
  SetToken("");
  return 0;
}
