// The statistics service's answer to an upload, as the crash-file upload reads
// it: "error_code" 0 lets the dumps it sent be deleted. The property: only a
// well-formed answer acknowledges, that is one JSON object from the first
// byte to the last (white space aside), no object of it naming a key twice,
// and an "error_code" whose number is written as the integer zero. Checked
// here without the reader's own helpers.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "comm/hv_json.h"
#include "statistics/internal/hv_data_statistics_net_service.h"

namespace {

// Some object below item (item included) names a key twice. Iterative: a
// deeply nested answer must not run the stack out.
bool KeyTwice(const cJSON* root) {
  std::vector<const cJSON*> todo{root};
  while (!todo.empty()) {
    const cJSON* node = todo.back();
    todo.pop_back();
    std::set<std::string> names;
    for (const cJSON* c = node->child; c != nullptr; c = c->next) {
      if (cJSON_IsObject(node) && c->string != nullptr && !names.insert(c->string).second) return true;
      todo.push_back(c);
    }
  }
  return false;
}

bool IntegerZeroLiteral(const char* literal) {
  if (literal == nullptr) return false;
  const char* p = literal;
  if (*p == '-') ++p;
  if (*p == '\0') return false;
  for (; *p != '\0'; ++p) {
    if (*p != '0') return false;
  }
  return true;
}

bool Acknowledges(const std::string& reply) {
  const char* end = nullptr;
  cJSON* whole = cJSON_ParseWithLengthOpts(reply.c_str(), reply.size() + 1, &end, 1);
  const bool one_text = whole != nullptr && end == reply.c_str() + reply.size() && cJSON_IsObject(whole);
  cJSON_Delete(whole);
  if (!one_text) return false;
  cJSON* root = hv_json_parse_length(reply.data(), reply.size());
  if (root == nullptr) __builtin_trap();  // the same text cannot read once and not again
  bool ok = !KeyTwice(root);
  int codes = 0;
  const cJSON* code = nullptr;
  for (const cJSON* c = root->child; c != nullptr; c = c->next) {
    if (c->string != nullptr && std::string(c->string) == "error_code") {
      ++codes;
      code = c;
    }
  }
  ok = ok && codes == 1 && cJSON_IsNumber(code) && IntegerZeroLiteral(code->valuestring);
  cJSON_Delete(root);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  int32_t code = 1;
  std::string message = "unset";
  HvDataStatisticsNetService::ParseUploadReply(reply, &code, &message);
  if (code == 0) {
    if (!Acknowledges(reply)) __builtin_trap();
    if (!message.empty()) __builtin_trap();
  }
  if (message.size() > 127) __builtin_trap();
  return 0;
}
