/*
 * Small helpers over a ReplyReader: one turns a time sent as text into a number, the other copies
 * list elements into buffers the caller supplies.
 */
#include "cloudapi/internal/cloud_service_reply.h"

#include <cstring>

#include "util/num_parse.h"

namespace cloudservice {

namespace {
// The widest time text the schema allows, with its terminator.
constexpr size_t kTimeTextLen = 65;
}  // namespace

int TextTime(const cloudapi::ReplyReader& r, const char* key, int64_t* out) {
  char text[kTimeTextLen] = "";
  const int rc = r.Text(key, text);
  int64_t value = 0;
  // Text that does not parse becomes 0, so out is written even when the read failed.
  if (num_parse_i64_text(text, INT64_MIN, INT64_MAX, &value) != NUM_PARSE_OK) value = 0;
  *out = value;
  return rc;
}

int ReadTextList(const cloudapi::ReplyReader& r, const char* key, char* const* texts, size_t cap, int32_t count) {
  int rc = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (texts[i] != nullptr) rc |= r.At(nullptr, i).Text(key, texts[i], cap);
  }
  return rc;
}

}  // namespace cloudservice
