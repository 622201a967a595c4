// The list keys of a module summary (ModuleSpec) as both of its readers take
// them: a device's own reply and a cloud device row. Words of a list set bits
// of a field, or set a field to 1; version lists fill 8 texts and a count.
// Constant tables; the offsets are those of the packed block.
#pragma once
#include <cstddef>
#include <cstdint>

namespace devicereaders {

struct SpecWord {
  const char* name;
  int32_t bit;
};
struct SpecBitsList {
  const char* key;
  size_t offset;
  const SpecWord* words;
  size_t count;
};
// A word of the list `key` that sets the field at offset to 1.
struct SpecFlagWord {
  const char* key;
  const char* word;
  size_t offset;
};
struct SpecVersionList {
  const char* key;
  size_t offset;
  size_t count_offset;
};

constexpr size_t kSpecBitsListCount = 12;
constexpr size_t kSpecFlagWordCount = 5;
constexpr size_t kSpecVersionListCount = 3;
extern const SpecBitsList kSpecBitsLists[kSpecBitsListCount];
extern const SpecFlagWord kSpecFlagWords[kSpecFlagWordCount];  // "events", then "ai_enhance_range"
extern const SpecVersionList kSpecVersionLists[kSpecVersionListCount];

}  // namespace devicereaders
