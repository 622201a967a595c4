/*
 * Fetches one value of a reply as text, parses it into a JSON tree the RowDocument owns, and looks
 * nodes up by key path. At finds the node, and Count and Child build on it. The Item helpers then
 * turn a node into a number, table index or text, accepting null so lookups can be chained
 * unchecked. Nodes point into the tree and die with the RowDocument.
 */
#include "devicereaders/internal/cloud_row_document.h"

#include <cstring>
#include <string>

#include "cloudapi/hvwcommhlcloud.h"
#include "comm/hv_json.h"
#include "comm/hvwcommhl.h"
#include "comm/hvwcommunication.h"
#include "util/bounded_copy.h"

namespace devicereaders {

namespace {
constexpr size_t kMaxDepth = 4;  // the deepest path a decoder names
}  // namespace

RowDocument::RowDocument(HVWCOMMUNICATION* engine, int32_t comm_id, const char* key, const char* group,
                         const char* comm, int32_t index) {
  if (engine == nullptr || key == nullptr) return;
  std::string text;
  fetched_ = engine->GetValueStringInGroupByIndex(&text, index, key, group, comm_id, comm) == 0 ? 0 : -1;
  if (fetched_ == 0 && !text.empty()) doc_ = hv_json_parse(text.c_str());
  root_ = doc_;
}

RowDocument::~RowDocument() { cJSON_Delete(doc_); }

// The length check guards the fixed keys array: a path of five keys yields null and is not cut to
// four.
const cJSON* RowDocument::At(JsonPath path) const {
  if (root_ == nullptr || path.size() == 0 || path.size() > kMaxDepth) return nullptr;
  const char* keys[kMaxDepth];
  size_t n = 0;
  for (const char* k : path) keys[n++] = k;
  return HVWCOMMHL::JsonPathGet(root_, static_cast<int>(n), keys);
}

int32_t RowDocument::Count(JsonPath path) const {
  const cJSON* item = At(path);
  return item != nullptr ? cJSON_GetArraySize(item) : 0;
}

// Also works on an object, where k picks the k-th member and its name stays readable for
// ItemMatches.
const cJSON* RowDocument::Child(JsonPath path, int32_t k) const {
  const cJSON* item = At(path);
  return item != nullptr && k >= 0 ? cJSON_GetArrayItem(item, k) : nullptr;
}

int32_t ItemInt(const cJSON* item) { return item != nullptr ? HVWCOMMHLCLOUD::JsonToInt(item) : 0; }

int32_t ItemWord(const cJSON* item, const char* const* words) {
  if (!cJSON_IsString(item)) return -1;
  return HVWCOMMHLCLOUD::IndexOfString(words, item->valuestring);
}

// Index 0 is a valid word, hence the test for >= 0 before falling back to the number.
int32_t ItemIntOrWord(const cJSON* item, const char* const* words) {
  const int32_t word = ItemWord(item, words);
  return word >= 0 ? word : ItemInt(item);
}

// Returns 1 on success; otherwise *out keeps its value, so a caller can preset a default.
int ItemRealText(const cJSON* item, double* out) {
  if (!cJSON_IsString(item) || item->valuestring[0] == '\0') return 0;
  // The JSON parser reads the number whatever the locale's decimal point and
  // only when the whole text is one.
  cJSON* number = hv_json_parse(item->valuestring);
  const bool ok = cJSON_IsNumber(number);
  if (ok) *out = number->valuedouble;
  cJSON_Delete(number);
  return ok ? 1 : 0;
}

double ItemReal(const cJSON* item) { return item != nullptr ? HVWCOMMHLCLOUD::JsonToDouble(item) : 0.0; }

void ItemText(const cJSON* item, char* out, size_t cap) {
  if (out == nullptr || cap == 0) return;
  str_copy_bounded(out, cap, cJSON_IsString(item) ? item->valuestring : "");
}

// Compares the node's text, then its key: "mode":"auto" matches both "auto" and "mode". Array
// elements have no key.
int ItemMatches(const cJSON* item, const char* word) {
  if (item == nullptr || word == nullptr) return 0;
  if (cJSON_IsString(item) && std::strcmp(item->valuestring, word) == 0) return 1;
  return item->string != nullptr && std::strcmp(item->string, word) == 0 ? 1 : 0;
}

}  // namespace devicereaders
