// The small helpers of the cloud reply readers and the capability decoders:
// bar lists, numbers of JSON members, text lookup and the app-version pick.
#include "cloudapi/hvwcommhlcloud.h"

#include <cstring>
#include <limits>

#include "cloudapi/reply_reader.h"
#include "comm/hv_json.h"
#include "util/bounded_copy.h"
#include "util/num_parse.h"

namespace {

// A whole decimal text; out of range clamps to the nearer bound, anything else 0.
int64_t TextNumber(const char* text, int64_t min, int64_t max) {
  int64_t v = 0;
  const int rc = num_parse_i64_text(text, min, max, &v);
  return rc == NUM_PARSE_OK || rc == NUM_PARSE_RANGE ? v : 0;
}

}  // namespace

int HVWCOMMHLCLOUD::SplitWithBar(char (*out)[COMMHL_JOIN_TEXT_LEN], int outCap, int* count, const char* text) {
  if (out == nullptr || count == nullptr || text == nullptr) return -1;
  char buf[COMMHL_JOIN_TEXT_LEN];
  str_copy_bounded(buf, sizeof buf, text);
  *count = 0;
  const char* p = buf;
  while (*p != '\0' && *count < outCap) {
    while (*p == '|') ++p;  // consecutive bars count as one
    if (*p == '\0') break;
    const char* end = std::strchr(p, '|');
    const size_t n = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    str_copy_bounded_n(out[*count], COMMHL_JOIN_TEXT_LEN, p, n);
    ++*count;
    p += n;
  }
  return 0;
}

int32_t HVWCOMMHLCLOUD::JsonToInt(const cJSON* item) {
  if (cJSON_IsString(item)) {
    return static_cast<int32_t>(
        TextNumber(item->valuestring, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  }
  return hv_json_int32(item);  // a number by its value, true 1, anything else 0
}

int64_t HVWCOMMHLCLOUD::JsonToInt64(const cJSON* item) {
  if (cJSON_IsString(item)) {
    return TextNumber(item->valuestring, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  }
  return hv_json_int64(item);
}

double HVWCOMMHLCLOUD::JsonToDouble(const cJSON* item) {
  if (cJSON_IsString(item)) {
    // The JSON parser reads the number whatever the locale's decimal point.
    cJSON* number = hv_json_parse(item->valuestring);
    const double v = cJSON_IsNumber(number) ? number->valuedouble : 0.0;
    cJSON_Delete(number);
    return v;
  }
  return cJSON_IsNumber(item) ? item->valuedouble : 0.0;
}

int HVWCOMMHLCLOUD::IndexOfString(const char* const* list, const char* text) {
  if (list == nullptr || text == nullptr) return -1;
  for (int i = 0; list[i] != nullptr; ++i) {
    if (std::strcmp(list[i], text) == 0) return i;
  }
  return -1;
}

int HVWCOMMHLCLOUD::FindAppVersionIndex(const cJSON* array, int even) {
  if (!cJSON_IsArray(array)) return -1;
  int best = -1;
  int64_t bestCode = -1;
  int index = 0;
  const cJSON* entry = nullptr;
  cJSON_ArrayForEach(entry, array) {
    const int64_t code = cloudapi::JsonInt(entry, "versionCode", 0);
    const bool wanted = even != 0 ? code % 2 == 0 : code % 2 != 0;
    if (wanted && code > bestCode) {
      bestCode = code;
      best = index;
    }
    ++index;
  }
  return best;
}
