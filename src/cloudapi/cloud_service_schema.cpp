/*
 * Builds the schema's comm and message parts as flat buffers of fixed-width lines and hands them
 * to a CommConfig. Both parts go through LayOut, which gives each line its own slot and closes the
 * table with EOF. The comm part does not depend on the language, so a language switch rebuilds and
 * replaces the messages alone.
 */
#include "cloudapi/cloud_service_schema.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "cloudapi/internal/cloud_service_messages.h"
#include "comm/comm_config.h"

namespace cloudapi_internal {
extern const char* const kCloudServiceCommLines[];
}  // namespace cloudapi_internal

namespace cloudapi {
namespace {

// Copies no terminator: it relies on the table being zero-filled and on leaving at least the
// slot's last byte untouched.
void PutLine(std::vector<char>* table, size_t slot, const char* line) {
  // Every line is shorter than its slot (checked by the schema test).
  std::memcpy(&(*table)[slot * kCloudServiceLineWidth], line,
              std::min(std::strlen(line), static_cast<size_t>(kCloudServiceLineWidth) - 1));
}

// Allocates one slot more than there are lines, for EOF. The seven message lines give 8 * 256 =
// 2048 bytes, with EOF at offset 1792.
std::vector<char> LayOut(const std::vector<std::string>& lines) {
  std::vector<char> table((lines.size() + 1) * kCloudServiceLineWidth, '\0');
  for (size_t i = 0; i < lines.size(); ++i) PutLine(&table, i, lines[i].c_str());
  PutLine(&table, lines.size(), "EOF");
  return table;
}

}  // namespace

std::vector<char> CloudServiceCommTable() {
  std::vector<std::string> lines;
  for (const char* const* l = cloudapi_internal::kCloudServiceCommLines; *l != nullptr; ++l) lines.emplace_back(*l);
  return LayOut(lines);
}

std::vector<char> CloudServiceMessageTable(int language) {
  if (language < 0 || language >= kCloudServiceLanguageCount) language = 0;
  const cloudapi_internal::AliasMessages& m = cloudapi_internal::kCloudServiceAliasMessages[language];
  // The 3 in the start line counts the modifyAlias rows, so change both together.
  return LayOut({"", "start propertyErrorMessage 3", std::string("modifyAlias alias -2 1 ") + m.invalid,
                 std::string("modifyAlias alias -4 1 ") + m.length, std::string("modifyAlias alias -8 1 ") + m.spaces,
                 "end propertyErrorMessage", ""});
}

int LoadCloudServiceSchema(CommConfig* schema, int language) {
  if (schema == nullptr) return -1;
  // Laid out once for the process: every context loads the same comm table.
  static const std::vector<char> comms = CloudServiceCommTable();
  const std::vector<char> messages = CloudServiceMessageTable(language);
  return schema->LoadFromMemory(comms.data(), messages.data(), kCloudServiceLineWidth, kCloudServiceLineWidth);
}

int ReloadCloudServiceMessages(CommConfig* schema, int language) {
  if (schema == nullptr) return -1;
  const std::vector<char> messages = CloudServiceMessageTable(language);
  return schema->ReloadMessages(messages.data(), kCloudServiceLineWidth);
}

}  // namespace cloudapi
