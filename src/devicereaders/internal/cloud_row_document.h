// One capability member of a cloud device row, fetched whole from the value
// store and parsed, and the lookups the capability decoders make in it: paths
// of member names (letter case ignored), children of lists, and the item
// conversions (int, real from text, word position, bounded text, flag words).
// A small value on the decoder's thread; it frees its document.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct cJSON;
class HVWCOMMUNICATION;

namespace devicereaders {

using JsonPath = std::initializer_list<const char*>;

class RowDocument {
 public:
  // Fetches member `key` of row `index` (-1 the single row) of `group` in the
  // reply stored under comm_id and parses it.
  RowDocument(HVWCOMMUNICATION* engine, int32_t comm_id, const char* key, const char* group, const char* comm,
              int32_t index);
  ~RowDocument();
  RowDocument(const RowDocument&) = delete;
  RowDocument& operator=(const RowDocument&) = delete;

  // 0 when the member was in the row, else -1.
  int fetched() const { return fetched_; }
  // The item at the path from the document root; null when absent.
  const cJSON* At(JsonPath path) const;
  // Children of the item at the path (array elements or object members); 0
  // when it has none or is absent.
  int32_t Count(JsonPath path) const;
  const cJSON* Child(JsonPath path, int32_t k) const;

 private:
  const cJSON* root_ = nullptr;
  cJSON* doc_ = nullptr;
  int fetched_ = -1;
};

// Conversions of one item. Int: a text read whole as a decimal number (0 when
// it is not one), a number by its value, true 1, anything else 0.
int32_t ItemInt(const cJSON* item);
// An enumeration: a number or numeric text as ItemInt, a word of the list by
// its position, another text 0. The list ends with a null entry.
int32_t ItemIntOrWord(const cJSON* item, const char* const* words);
// The position of the item's text in the list, -1 when not there or no text.
int32_t ItemWord(const cJSON* item, const char* const* words);
// 1 with *out set when the item is a text holding a decimal real number.
int ItemRealText(const cJSON* item, double* out);
// A real from a text or a number (0 for anything else).
double ItemReal(const cJSON* item);
// The item's text into out (cap bytes, cut, terminated); "" when it has none.
void ItemText(const cJSON* item, char* out, size_t cap);
// 1 when the item's text or its member name equals word exactly.
int ItemMatches(const cJSON* item, const char* word);

}  // namespace devicereaders
