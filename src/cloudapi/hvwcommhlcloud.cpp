#include "cloudapi/hvwcommhlcloud.h"

#include <cstring>

#include "util/bounded_copy.h"

HVWCOMMHLCLOUD::HVWCOMMHLCLOUD(const CommConfig* schema, const char* defaultHost, const char* host,
                               int32_t port) {
  (void)defaultHost;
  CreateEngine(schema, host, port, kCloudProtocolWord, 0);
}

int HVWCOMMHLCLOUD::Reinit(const CommConfig* schema, const char* host, int32_t port) {
  CreateEngine(schema, host, port, kCloudProtocolWord, 0);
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

int HVWCOMMHLCLOUD::SplitWithBar(char (*out)[COMMHL_JOIN_TEXT_LEN], int outCap, int* count, const char* text) {
  if (out == nullptr || count == nullptr || text == nullptr) return -1;
  char buf[COMMHL_JOIN_TEXT_LEN];
  str_copy_bounded(buf, sizeof buf, text);
  *count = 0;
  const char* p = buf;
  while (*p != '\0') {
    while (*p == '|') ++p;  // consecutive bars count as one
    if (*p == '\0') break;
    const char* end = std::strchr(p, '|');
    const size_t n = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    if (*count < outCap) str_copy_bounded_n(out[*count], COMMHL_JOIN_TEXT_LEN, p, n);
    ++*count;
    p += n;
  }
  return 0;
}
