/*
 * Hands the cloud account's comm and message lines to the shared schema helpers, each kind with
 * its own line width; a load takes both kinds, a reload only messages, so it needs a schema
 * already loaded.
 */
#include "cloudapi/cloud_account_schema.h"

#include "cloudapi/internal/schema_lines.h"

namespace cloudapi_internal {
// No size is declared here and no count is passed on, so the entries themselves must mark where an
// array ends.
extern const char* const kCloudAccountCommLines[];
extern const char* const kCloudAccountMessageLines[];
extern const char* const kCloudAccountMessageLinesDe[];
extern const char* const kCloudAccountMessageLinesZhTw[];
}  // namespace cloudapi_internal

namespace cloudapi {

std::vector<char> CloudAccountCommTable() {
  return LayOutLines(cloudapi_internal::kCloudAccountCommLines, kSchemaLineWidth);
}

std::vector<char> CloudAccountMessageTable() {
  return LayOutLines(cloudapi_internal::kCloudAccountMessageLines, kMessageLineWidth);
}

int LoadCloudAccountSchema(CommConfig* schema) {
  return LoadSchemaLines(schema, cloudapi_internal::kCloudAccountCommLines, kSchemaLineWidth,
                         cloudapi_internal::kCloudAccountMessageLines, kMessageLineWidth);
}

int ReloadCloudAccountMessages(CommConfig* schema, int language) {
  // Filled by position with entries of one type: two swapped would still compile, but give a
  // language the wrong texts.
  const MessageLanguageLines lines = {cloudapi_internal::kCloudAccountMessageLines,
                                      cloudapi_internal::kCloudAccountMessageLinesDe,
                                      cloudapi_internal::kCloudAccountMessageLinesZhTw};
  return ReloadSchemaMessageLines(schema, MessageLinesOfLanguage(lines, language), kMessageLineWidth);
}

}  // namespace cloudapi
