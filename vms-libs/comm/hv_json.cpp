#include "comm/hv_json.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/bounded_copy.h"
#include "util/num_parse.h"

namespace {

struct Literal {
  const char* start;
  size_t length;
};

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Number literals of text[0, end) outside strings, in document order.
void ScanLiterals(const char* text, const char* end, std::vector<Literal>* out) {
  const char* p = text;
  while (p < end) {
    char c = *p;
    if (c == '"') {
      ++p;
      while (p < end && *p != '"') {
        if (*p == '\\' && p + 1 < end) ++p;
        ++p;
      }
      ++p;
      continue;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      const char* s = p;
      while (p < end && IsNumberChar(*p)) ++p;
      out->push_back({s, static_cast<size_t>(p - s)});
      continue;
    }
    ++p;
  }
}

void CollectNumbers(cJSON* item, std::vector<cJSON*>* out) {
  for (; item != nullptr; item = item->next) {
    if (cJSON_IsNumber(item)) out->push_back(item);
    if (item->child != nullptr) CollectNumbers(item->child, out);
  }
}

char* CopyLiteral(const char* s, size_t n) {
  char* copy = static_cast<char*>(cJSON_malloc(n + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, s, n);
  copy[n] = '\0';
  return copy;
}

cJSON* AttachLiterals(cJSON* root, const char* text, const char* end) {
  if (root == nullptr) return nullptr;
  std::vector<Literal> literals;
  literals.reserve(16);  // a reply's numbers, mostly, without growing
  ScanLiterals(text, end, &literals);
  std::vector<cJSON*> numbers;
  numbers.reserve(literals.size());
  CollectNumbers(root, &numbers);
  // cJSON keeps member and element order, so both lists line up; if they ever do
  // not, the numbers keep their double.
  if (literals.size() != numbers.size()) return root;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i]->valuestring != nullptr) continue;
    numbers[i]->valuestring = CopyLiteral(literals[i].start, literals[i].length);
  }
  return root;
}

bool IsIntegerLiteral(const char* s) {
  const char* p = s;
  if (*p == '-') ++p;
  if (*p == '\0') return false;
  for (; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

int64_t FromDouble(double d) {
  if (d != d) return 0;
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(d);
}

}  // namespace

cJSON* hv_json_parse(const char* text) {
  if (text == nullptr) return nullptr;
  const char* end = nullptr;
  cJSON* root = cJSON_ParseWithOpts(text, &end, 0);
  if (root == nullptr) return nullptr;
  return AttachLiterals(root, text, end != nullptr ? end : text + strlen(text));
}

cJSON* hv_json_parse_length(const char* text, size_t length) {
  if (text == nullptr) return nullptr;
  const char* end = nullptr;
  cJSON* root = cJSON_ParseWithLengthOpts(text, length, &end, 0);
  if (root == nullptr) return nullptr;
  return AttachLiterals(root, text, end != nullptr ? end : text + length);
}

cJSON* hv_json_parse_whole(const char* text, size_t length) {
  if (text == nullptr) return nullptr;
  const char* end = nullptr;
  cJSON* root = cJSON_ParseWithLengthOpts(text, length, &end, 0);
  if (root == nullptr) return nullptr;
  const char* const stop = text + length;
  const char* rest = end != nullptr ? end : stop;
  while (rest < stop && (*rest == ' ' || *rest == '\t' || *rest == '\r' || *rest == '\n')) ++rest;
  if (rest != stop) {
    cJSON_Delete(root);
    return nullptr;
  }
  return AttachLiterals(root, text, end != nullptr ? end : stop);
}

int hv_json_has_exact(const cJSON* item) {
  if (item == nullptr || !cJSON_IsNumber(item) || item->valuestring == nullptr) return 0;
  // A number changed with cJSON_SetNumberValue keeps an old literal: trust the
  // literal only while it still reads as the item's double.
  return strtod(item->valuestring, nullptr) == item->valuedouble ? 1 : 0;
}

int64_t hv_json_int64(const cJSON* item) {
  if (item == nullptr) return 0;
  if (cJSON_IsTrue(item)) return 1;
  if (!cJSON_IsNumber(item)) return 0;
  if (hv_json_has_exact(item) && IsIntegerLiteral(item->valuestring)) {
    int64_t v = 0;  // a literal past the 64-bit range saturates at the limit
    int r = num_parse_i64_text(item->valuestring, INT64_MIN, INT64_MAX, &v);
    return (r == NUM_PARSE_OK || r == NUM_PARSE_RANGE) ? v : 0;
  }
  return FromDouble(item->valuedouble);
}

int hv_json_int64_in(const cJSON* item, int64_t min, int64_t max, int64_t* out) {
  if (out == nullptr || !hv_json_has_exact(item) || !IsIntegerLiteral(item->valuestring)) return -1;
  int64_t v = 0;
  if (num_parse_i64_text(item->valuestring, min, max, &v) != NUM_PARSE_OK) return -1;
  *out = v;
  return 0;
}

int32_t hv_json_int32(const cJSON* item) {
  int64_t v = hv_json_int64(item);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

cJSON* hv_json_create_int64(int64_t value) {
  cJSON* item = cJSON_CreateNumber(static_cast<double>(value));
  if (item == nullptr) return nullptr;
  char text[32];
  str_format_bounded(text, sizeof text, "%" PRId64, value);
  item->valuestring = CopyLiteral(text, strlen(text));
  return item;
}

int hv_json_add_int64(cJSON* object, const char* name, int64_t value) {
  if (object == nullptr || name == nullptr) return -1;
  cJSON* item = hv_json_create_int64(value);
  if (item == nullptr) return -1;
  if (!cJSON_AddItemToObject(object, name, item)) {
    cJSON_Delete(item);
    return -1;
  }
  return 0;
}

cJSON* hv_json_get(const cJSON* object, const char* name) {
  if (object == nullptr || name == nullptr) return nullptr;
  return cJSON_GetObjectItem(object, name);
}

namespace {

// Quotes s byte for byte as cJSON prints a string (a request goes out as cJSON
// would write it): quote, backslash and the five named controls get their
// short escapes, other bytes below 32 \u00xx; everything else, UTF-8
// included, as it is. Written here: a temporary cJSON item per key cost three
// allocations.
void AppendQuoted(std::string* out, const char* s) {
  out->push_back('"');
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s != nullptr ? s : ""); *p != 0; ++p) {
    const unsigned char c = *p;
    if (c > 31 && c != '"' && c != '\\') {
      out->push_back(static_cast<char>(c));
      continue;
    }
    out->push_back('\\');
    // c is never 0 here, so strchr cannot stop at the terminator.
    static const char kNamed[] = "\"\\\b\f\n\r\t";
    static const char kLetter[] = "\"\\bfnrt";
    if (const char* at = strchr(kNamed, c)) {
      out->push_back(kLetter[at - kNamed]);
    } else {
      char hex[8];
      str_format_bounded(hex, sizeof hex, "u%04x", static_cast<unsigned>(c));
      out->append(hex);
    }
  }
  out->push_back('"');
}

void PrintItem(const cJSON* item, std::string* out) {
  if (cJSON_IsObject(item) || cJSON_IsArray(item)) {
    const bool object = cJSON_IsObject(item);
    out->push_back(object ? '{' : '[');
    for (const cJSON* c = item->child; c != nullptr; c = c->next) {
      if (c != item->child) out->push_back(',');
      if (object) {
        AppendQuoted(out, c->string);
        out->push_back(':');
      }
      PrintItem(c, out);
    }
    out->push_back(object ? '}' : ']');
    return;
  }
  if (hv_json_has_exact(item)) {
    out->append(item->valuestring);
    return;
  }
  if (cJSON_IsString(item)) {
    AppendQuoted(out, item->valuestring);
    return;
  }
  if (cJSON_IsTrue(item) || cJSON_IsFalse(item) || cJSON_IsNull(item)) {
    out->append(cJSON_IsTrue(item) ? "true" : cJSON_IsFalse(item) ? "false" : "null");
    return;
  }
  // Other leaves: one item printed alone (cJSON prints the item, not its siblings).
  char* text = cJSON_PrintUnformatted(item);
  if (text != nullptr) out->append(text);
  cJSON_free(text);
}

}  // namespace

std::string hv_json_print(const cJSON* item) {
  std::string out;
  out.reserve(256);  // a request's body, mostly, in one allocation
  if (item != nullptr) PrintItem(item, &out);
  return out;
}
