/*
 * Parses the text into a cJSON tree and visits its containers from a stack, collecting each
 * object's names in a fresh set; the first name that fails to insert ends both loops.
 */
#include "util/json_keys.h"

#include <cjson/cJSON.h>

#include <set>
#include <string>
#include <vector>

int json_text_duplicate_keys(const char* text, size_t len) {
  if (text == nullptr) return -1;
  cJSON* root = cJSON_ParseWithLength(text, len);
  if (root == nullptr) return -1;
  // An explicit stack: a deeply nested text must not run the stack out.
  std::vector<const cJSON*> todo{root};
  int found = 0;
  while (!todo.empty() && found == 0) {
    const cJSON* node = todo.back();
    todo.pop_back();
    std::set<std::string> names;
    for (const cJSON* c = node->child; c != nullptr; c = c->next) {
      if (cJSON_IsObject(node) && c->string != nullptr && !names.insert(c->string).second) {
        found = 1;
        break;
      }
      // Arrays are pushed too, because objects nested in them need the same check.
      if (c->child != nullptr) todo.push_back(c);
    }
  }
  cJSON_Delete(root);
  return found;
}
