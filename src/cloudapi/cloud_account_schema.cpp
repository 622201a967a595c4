#include "cloudapi/cloud_account_schema.h"

#include <algorithm>
#include <cstring>

#include "comm/comm_config.h"

namespace cloudapi_internal {
extern const char* const kCloudAccountCommLines[];
extern const char* const kCloudAccountMessageLines[];
}  // namespace cloudapi_internal

namespace cloudapi {
namespace {

std::vector<char> LayOut(const char* const* lines, int width) {
  size_t count = 0;
  while (lines[count] != nullptr) ++count;
  std::vector<char> table((count + 1) * static_cast<size_t>(width), '\0');
  for (size_t i = 0; i < count; ++i) {
    // Every line is shorter than its slot (checked by the schema test).
    std::memcpy(&table[i * static_cast<size_t>(width)], lines[i],
                std::min(std::strlen(lines[i]), static_cast<size_t>(width) - 1));
  }
  std::memcpy(&table[count * static_cast<size_t>(width)], "EOF", 4);
  return table;
}

}  // namespace

std::vector<char> CloudAccountCommTable() {
  return LayOut(cloudapi_internal::kCloudAccountCommLines, kSchemaLineWidth);
}

std::vector<char> CloudAccountMessageTable() {
  return LayOut(cloudapi_internal::kCloudAccountMessageLines, kMessageLineWidth);
}

int LoadCloudAccountSchema(CommConfig* schema) {
  if (schema == nullptr) return -1;
  const std::vector<char> comms = CloudAccountCommTable();
  const std::vector<char> messages = CloudAccountMessageTable();
  return schema->LoadFromMemory(comms.data(), messages.data(), kSchemaLineWidth, kMessageLineWidth);
}

}  // namespace cloudapi
