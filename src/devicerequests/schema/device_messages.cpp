/*
 * Turns one text of per-language message blocks into fixed-width lines and hands a schema the
 * block of the interface language. LayOutDeviceMessages parses a text in one pass, and
 * DeviceMessages does this once for the built-in text and keeps the result. DeviceMessageBlockFor
 * goes from a language index through the block map to a line pointer, with English as the
 * fallback, and the two loading functions pass that pointer on. The pointer leads into the table's
 * own vector, so it holds only while that table lives unchanged.
 */
#include "devicerequests/schema/device_messages.h"

#include <cstring>
#include <string>

#include "comm/comm_config.h"
#include "devicerequests/schema/device_schema.h"
#include "util/hvwlog.h"

namespace devicerequests_internal {
extern const char* const kDeviceMessagesText;
}  // namespace devicerequests_internal

namespace devicerequests {
namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
// Position of English in kBlockNames. The layout refuses a text without this block and lookups
// fall back on it, so it must move if the names are reordered.
constexpr int kEnglishBlock = 0;

// The blocks in the order they are stored.
constexpr const char* kBlockNames[kDeviceMessageBlockCount] = {
    "English",
    "Spanish (Latin America)",
    "Vietnamese",
    "Turkish",
    "Chinese (traditional)",
    "Thai",
    "Spanish",
    "Russian",
    "Portuguese",
    "Korean",
    "Japanese",
    "Italian",
    "German",
    "Arabic",
    "Portuguese (Brazil)",
    "French",
    "Ukrainian",
    "Hungarian",
    "Slovak",
    "Bulgarian",
    "Czech",
    "Polish",
    "Serbian",
    "Romanian",
};

// The stored block of each interface language index; the interface lists its
// languages in another order, and nothing selects the Arabic block (13).
constexpr int kBlockOfLanguage[kDeviceLanguageCount] = {
    0,   // English
    14,  // Portuguese (Brazil)
    15,  // French
    12,  // German
    11,  // Italian
    10,  // Japanese
    9,   // Korean
    1,   // Spanish (Latin America)
    8,   // Portuguese
    7,   // Russian
    6,   // Spanish
    5,   // Thai
    4,   // Chinese (traditional)
    3,   // Turkish
    2,   // Vietnamese
    16,  // Ukrainian
    17,  // Hungarian
    18,  // Slovak
    19,  // Bulgarian
    20,  // Czech
    21,  // Polish
    22,  // Serbian
    23,  // Romanian
};

constexpr char kLanguageWord[] = "language ";

// Exact match, case and blanks included: "language english" or a trailing blank gives -1, which
// the layout refuses.
int BlockByName(const std::string& name) {
  for (int b = 0; b < kDeviceMessageBlockCount; ++b)
    if (name == kBlockNames[b]) return b;
  return -1;
}

// The new line is zero-filled before the copy, so "EOF" leaves 509 NUL bytes behind it. The caller
// keeps length below the width. The position is kept as an index because resize may move the
// buffer.
void AppendLine(std::vector<char>* lines, const char* text, size_t length) {
  const size_t at = lines->size();
  lines->resize(at + kDeviceMessageLineWidth, '\0');
  std::memcpy(&(*lines)[at], text, length);
}

}  // namespace

int DeviceMessageBlockOfLanguage(int32_t language) {
  return language >= 0 && language < kDeviceLanguageCount ? kBlockOfLanguage[language] : -1;
}

const char* DeviceMessageBlockName(int block) {
  return block >= 0 && block < kDeviceMessageBlockCount ? kBlockNames[block] : nullptr;
}

const char* DeviceMessagesText() { return devicerequests_internal::kDeviceMessagesText; }

int LayOutDeviceMessages(const char* text, DeviceMessageTable* out) {
  if (text == nullptr || out == nullptr) return -1;
  out->lines.clear();
  // -1 means not seen yet; both the repeat check below and DeviceMessageBlockFor rely on it.
  for (int& s : out->start) s = -1;
  // The loader reads the first 255 characters of a line: a longer one would be
  // cut silently, so it is refused here.
  const size_t max_length = static_cast<size_t>(COMM_LINE_LEN - 1);
  const size_t width = static_cast<size_t>(kDeviceMessageLineWidth);
  int row = 0;
  int block = -1;
  // Drops what was laid out so far, so a lookup in a refused table gives null and not half a
  // block.
  auto fail = [out]() {
    out->lines.clear();
    for (int& s : out->start) s = -1;
    return -1;
  };
  for (const char* p = text; *p != '\0';) {
    const char* end = std::strchr(p, '\n');
    if (end == nullptr) end = p + std::strlen(p);
    ++row;
    const char* stop = end;
    if (stop > p && stop[-1] == '\r') --stop;
    const char* start = p;
    // Advanced before any continue below. A last line without a newline leaves p on the final NUL,
    // which ends the loop.
    p = *end == '\n' ? end + 1 : end;
    const size_t length = static_cast<size_t>(stop - start);
    // "//" counts anywhere in the line, not just at its start, so a message text cannot contain
    // it.
    if (length == 0 || std::string(start, length).find("//") != std::string::npos) continue;
    if (length > std::strlen(kLanguageWord) && std::strncmp(start, kLanguageWord, std::strlen(kLanguageWord)) == 0) {
      const std::string name(start + std::strlen(kLanguageWord), stop);
      const int b = BlockByName(name);
      if (b < 0 || out->start[b] >= 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "device messages row %d: language \"%s\" unknown or repeated\n", row,
                     name.c_str());
        return fail();
      }
      if (block >= 0) AppendLine(&out->lines, "EOF", 3);
      block = b;
      out->start[b] = static_cast<int>(out->lines.size() / width);
      continue;
    }
    if (block < 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "device messages row %d stands before the first language\n", row);
      return fail();
    }
    if (length > max_length) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "device messages row %d is %zu characters, longer than the loader reads\n",
                   row, length);
      return fail();
    }
    AppendLine(&out->lines, start, length);
  }
  // No language line follows the last block, so its end mark is written here.
  if (block >= 0) AppendLine(&out->lines, "EOF", 3);
  if (out->start[kEnglishBlock] < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "device messages have no English block\n");
    return fail();
  }
  return 0;
}

// The static is initialised once, even with several threads calling. A failure is kept as null
// too, so the layout is not tried again.
const DeviceMessageTable* DeviceMessages() {
  static const DeviceMessageTable* const table = []() -> const DeviceMessageTable* {
    static DeviceMessageTable laid_out;
    return LayOutDeviceMessages(DeviceMessagesText(), &laid_out) == 0 ? &laid_out : nullptr;
  }();
  return table;
}

const char* DeviceMessageBlockFor(const DeviceMessageTable& table, int32_t language, int* block) {
  int b = DeviceMessageBlockOfLanguage(language);
  // The range test comes first, so start is not indexed with -1. Language 3 maps to block 12
  // (German); if start[12] is -1, block 0 is used instead.
  if (b < 0 || table.start[b] < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "device messages: no block for language %d (%s), English shown\n",
                 static_cast<int>(language), b >= 0 ? kBlockNames[b] : "unknown");
    b = kEnglishBlock;
  }
  if (block != nullptr) *block = b;
  // Reached with a table whose layout failed: English itself has no start.
  if (table.start[b] < 0) return nullptr;
  return table.lines.data() + static_cast<size_t>(table.start[b]) * kDeviceMessageLineWidth;
}

int LoadDeviceSchemaWithMessages(CommConfig* schema, const DeviceMessageTable& table, int32_t language) {
  if (schema == nullptr) return -1;
  const char* messages = DeviceMessageBlockFor(table, language, nullptr);
  if (messages == nullptr || LoadDeviceSchema(schema, messages, kDeviceMessageLineWidth) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "device schema or its messages (language %d) did not load\n",
                 static_cast<int>(language));
    return -1;
  }
  return 0;
}

// Hands over message lines alone, without the dictionary, so the schema must have been loaded
// before.
int SelectDeviceMessages(CommConfig* schema, const DeviceMessageTable& table, int32_t language) {
  if (schema == nullptr) return -1;
  const char* messages = DeviceMessageBlockFor(table, language, nullptr);
  if (messages == nullptr || schema->ReloadMessages(messages, kDeviceMessageLineWidth) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "device messages of language %d did not load\n", static_cast<int>(language));
    return -1;
  }
  return 0;
}

}  // namespace devicerequests
