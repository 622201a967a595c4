/*
 * Turns a text key into a visible text, asking the application's registered lookup first, then the
 * built-in English table, and falling back to the key itself. The callback and its user pointer
 * live in one process-wide slot and change together under its mutex, so a reader never pairs one
 * with the other's predecessor.
 */
#include "devicemodel/internal/text_keys.h"

#include <cstring>
#include <mutex>

#include "util/bounded_copy.h"

namespace {

struct TextLookupSlot {
  std::mutex mu;
  IPCTextLookup lookup = nullptr;  // guarded by mu
  void* user = nullptr;            // guarded by mu
};

TextLookupSlot& text_slot() {
  static TextLookupSlot slot;
  return slot;
}

struct EnglishText {
  const char* key;
  const char* text;
};

// The keys the SDK itself turns into visible texts.
constexpr EnglishText kEnglishTexts[] = {
    {"PREVIEW_GROUP", "Group"},
};

}  // namespace

void ipc_text_set_lookup(IPCTextLookup lookup, void* user) {
  TextLookupSlot& s = text_slot();
  std::lock_guard<std::mutex> g(s.mu);
  s.lookup = lookup;
  s.user = user;
}

int ipc_text_get(const char* key, char* out, size_t cap) {
  if (key == nullptr || out == nullptr || cap == 0) return -1;
  {
    TextLookupSlot& s = text_slot();
    std::lock_guard<std::mutex> g(s.mu);
    // The callback runs with the mutex held, so it must not call back into these two functions. A
    // non-zero result falls through to the English table.
    if (s.lookup != nullptr && s.lookup(key, out, cap, s.user) == 0) {
      out[cap - 1] = '\0';
      return 0;
    }
  }
  for (const EnglishText& t : kEnglishTexts) {
    if (strcmp(t.key, key) == 0) return str_copy_bounded_utf8(out, cap, t.text);
  }
  return str_copy_bounded_utf8(out, cap, key);
}
