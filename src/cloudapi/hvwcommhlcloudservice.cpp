/*
 * Binds the service class to its engine and holds the helpers of namespace cloudservice: a length
 * check for share ids, a decimal text for times, and a POST with the class's time-out.
 */
#include "cloudapi/hvwcommhlcloudservice.h"

#include <cinttypes>
#include <cstring>

#include "cloudapi/internal/cloud_service_request.h"
#include "util/bounded_copy.h"

HvWCommHLCloudService::HvWCommHLCloudService(const CommConfig* schema, const char* host, int32_t port) {
  CreateEngine(schema, host, port, kCloudServiceProtocolWord, 0);
}

int HvWCommHLCloudService::Reinit(const CommConfig* schema, const char* host, int32_t port) {
  CreateEngine(schema, host, port, kCloudServiceProtocolWord, 0);
  return 0;
}

namespace cloudservice {

namespace {
constexpr int32_t kPostMethod = 5;
}  // namespace

// A null id passes, as it stands for the caller's own device; exactly kShareIdMax characters still
// fit.
bool ShareIdFits(const char* shareId) {
  return shareId == nullptr || strlen(shareId) <= HvWCommHLCloudService::kShareIdMax;
}

std::string TimeText(int64_t ms) {
  // The longest value, -9223372036854775808, takes 20 characters and the terminator, so 24 bytes
  // never cut it.
  char text[24];
  str_format_bounded(text, sizeof text, "%" PRId64, ms);
  return text;
}

int Post(cloudapi::RequestValues& v, const char* path, const char* tmpl, msgq* queue, const char* shareId) {
  return v.Path(kPostMethod, path, tmpl, queue, HvWCommHLCloudService::kTimeoutMs, shareId);
}

}  // namespace cloudservice
