// JSON texts from peers through our JSON layer: parse with exact numbers, read
// every number as 32- and 64-bit values, print, and parse the print again. The
// property: what we print reads back to the same tree with the same exact
// integers (a device id must survive a round trip unchanged).
#include <cmath>
#include <cstdint>
#include <string>

#include "comm/hv_json.h"

namespace {

void Same(const cJSON* a, const cJSON* b) {
  if (a == nullptr || b == nullptr) {
    if (a != b) __builtin_trap();
    return;
  }
  // cJSON prints a number it cannot write (infinite) as null.
  if (cJSON_IsNumber(a) && !std::isfinite(a->valuedouble)) {
    if (!cJSON_IsNull(b) && !cJSON_IsNumber(b)) __builtin_trap();
    return;
  }
  if ((a->type & 0xFF) != (b->type & 0xFF)) __builtin_trap();
  if (cJSON_IsNumber(a)) {
    if (hv_json_int64(a) != hv_json_int64(b)) __builtin_trap();
    if (hv_json_int32(a) != hv_json_int32(b)) __builtin_trap();
    if (hv_json_has_exact(a) != hv_json_has_exact(b)) __builtin_trap();
  }
  const cJSON* x = a->child;
  const cJSON* y = b->child;
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next) Same(x, y);
  if (x != y) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cJSON* root = hv_json_parse_length(reinterpret_cast<const char*>(data), size);
  if (root == nullptr) return 0;
  hv_json_get(root, "error_code");
  std::string printed = hv_json_print(root);
  cJSON* again = hv_json_parse(printed.c_str());
  if (again == nullptr) __builtin_trap();
  Same(root, again);
  cJSON_Delete(again);
  cJSON_Delete(root);
  return 0;
}
