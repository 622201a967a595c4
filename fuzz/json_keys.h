// Qt 5's JSON reader (QJsonDocument::fromJson) leaks when an object holds one
// key twice with an object or array value: a fault of the library, not of the
// code under test. Targets that hand input to it skip such input, found with
// the SDK's own reader.
#pragma once
#include <set>
#include <string>

#include <QString>

#include "comm/hv_json.h"

namespace fuzz {

inline bool KeyTwice(const cJSON* item, int depth = 0) {
  if (item == nullptr || depth > 2000) return false;
  // Names compare as Qt reads them: bytes that are no UTF-8 become one mark.
  std::set<QString> names;
  for (const cJSON* c = item->child; c != nullptr; c = c->next) {
    if (cJSON_IsObject(item) && c->string != nullptr && !names.insert(QString::fromUtf8(c->string)).second) return true;
    if (KeyTwice(c, depth + 1)) return true;
  }
  return false;
}

// True when some object of the JSON text (any nesting) holds a key twice.
inline bool JsonKeyTwice(const std::string& text) {
  cJSON* root = hv_json_parse_length(text.data(), text.size());
  const bool twice = KeyTwice(root);
  cJSON_Delete(root);
  return twice;
}

}  // namespace fuzz
