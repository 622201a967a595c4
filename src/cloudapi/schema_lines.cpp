#include "cloudapi/internal/schema_lines.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "comm/comm_config.h"
#include "util/hvwlog.h"

namespace cloudapi {

std::vector<char> LayOutLines(const char* const* lines, int width) {
  size_t count = 0;
  while (lines[count] != nullptr) ++count;
  const size_t w = static_cast<size_t>(width);
  std::vector<char> table((count + 1) * w, '\0');
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&table[i * w], lines[i], std::min(std::strlen(lines[i]), w - 1));
  }
  std::memcpy(&table[count * w], "EOF", 4);
  return table;
}

std::vector<const char*> SpliceLines(const char* const* lines, const SchemaPart* parts, size_t count) {
  std::vector<const char*> out;
  for (const char* const* l = lines; *l != nullptr; ++l) {
    const SchemaPart* part = nullptr;
    for (size_t i = 0; (*l)[0] == '=' && i < count; ++i) {
      if (std::strcmp(*l + 1, parts[i].name) == 0) part = &parts[i];
    }
    if (part == nullptr) {
      out.push_back(*l);
      continue;
    }
    for (const char* const* p = part->lines; *p != nullptr; ++p) out.push_back(*p);
  }
  out.push_back(nullptr);
  return out;
}

namespace {

// A line its slot would cut changes what the schema says: refused whole.
bool LinesFit(const char* const* lines, int width) {
  for (const char* const* l = lines; l != nullptr && *l != nullptr; ++l) {
    if (std::strlen(*l) >= static_cast<size_t>(width)) {
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "Schema line longer than its %d-byte slot: %.40s...\n", width, *l);
      return false;
    }
  }
  return true;
}

// A table laid out before and the text it was laid out from (each line and
// its terminating NUL, one after another).
struct KeptTable {
  std::string text;
  std::shared_ptr<const std::vector<char>> table;
};

bool SameText(const char* const* lines, const std::string& text) {
  size_t at = 0;
  for (const char* const* l = lines; *l != nullptr; ++l) {
    const size_t n = std::strlen(*l) + 1;
    if (text.size() - at < n || std::memcmp(text.data() + at, *l, n) != 0) return false;
    at += n;
  }
  return at == text.size();
}

// The lines laid out as LayOutLines does. A schema's lines are the same text
// at every context's start, and laying a table out clears and writes all of
// its slots (megabytes for the largest): the tables are kept by the lines'
// address and width and taken again while the lines still hold the text they
// were laid out from. Lines that changed are laid out again. Thread-safe.
std::shared_ptr<const std::vector<char>> LaidOut(const char* const* lines, int width) {
  static std::mutex lock;
  static auto* kept = new std::map<std::pair<const char* const*, int>, KeptTable>();  // never freed
  constexpr size_t kMostKept = 48;  // a few dozen schema texts; others are not kept
  std::lock_guard<std::mutex> guard(lock);
  auto it = kept->find({lines, width});
  if (it != kept->end() && SameText(lines, it->second.text)) return it->second.table;
  auto table = std::make_shared<const std::vector<char>>(LayOutLines(lines, width));
  if (it == kept->end() && kept->size() >= kMostKept) return table;
  KeptTable& entry = (*kept)[{lines, width}];
  entry.text.clear();
  for (const char* const* l = lines; *l != nullptr; ++l) entry.text.append(*l, std::strlen(*l) + 1);
  entry.table = table;
  return table;
}

}  // namespace

int LoadSchemaLines(CommConfig* schema, const char* const* comms, int commWidth, const char* const* messages,
                    int messageWidth) {
  if (schema == nullptr || comms == nullptr) return -1;
  if (!LinesFit(comms, commWidth) || !LinesFit(messages, messageWidth)) return -1;
  const std::shared_ptr<const std::vector<char>> commTable = LaidOut(comms, commWidth);
  if (messages == nullptr) return schema->LoadFromMemory(commTable->data(), nullptr, commWidth, 0);
  const std::shared_ptr<const std::vector<char>> messageTable = LaidOut(messages, messageWidth);
  return schema->LoadFromMemory(commTable->data(), messageTable->data(), commWidth, messageWidth);
}

int ReloadSchemaMessageLines(CommConfig* schema, const char* const* messages, int messageWidth) {
  if (schema == nullptr || messages == nullptr || !LinesFit(messages, messageWidth)) return -1;
  const std::shared_ptr<const std::vector<char>> messageTable = LaidOut(messages, messageWidth);
  return schema->ReloadMessages(messageTable->data(), messageWidth);
}

const char* const* MessageLinesOfLanguage(const MessageLanguageLines& lines, int language) {
  if (language == kMessageLanguageGerman && lines.german != nullptr) return lines.german;
  if (language == kMessageLanguageChinese && lines.chinese != nullptr) return lines.chinese;
  return lines.english;
}

}  // namespace cloudapi
