/*
 * Lays an annotated dictionary text out as fixed-width rows and feeds them to a schema.
 * LayOutSchemaTable parses a text, DeviceSchemaTable runs it once on the built-in text and shares
 * the result, and LoadDeviceSchema passes that table on with optional messages. An empty table
 * signals a failed layout, since a good one holds at least its "EOF" row.
 */
#include "devicerequests/schema/device_schema.h"

#include <cstring>

#include "comm/comm_config.h"
#include "util/hvwlog.h"

namespace devicerequests_internal {
extern const char* const kDeviceSchemaText;
}  // namespace devicerequests_internal

namespace devicerequests {
namespace {

// The device requests log on the engine's module, as their builders do.
constexpr int kLogModule = HVLOG_MODULE_ENGINE;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

const char* DeviceSchemaText() { return devicerequests_internal::kDeviceSchemaText; }

int LayOutSchemaTable(const char* text, std::vector<char>* table) {
  if (text == nullptr || table == nullptr) return -1;
  const size_t width = static_cast<size_t>(kDeviceSchemaLineWidth);
  table->clear();
  int row = 0;
  for (const char* p = text; *p != '\0';) {
    const char* end = std::strchr(p, '\n');
    if (end == nullptr) end = p + std::strlen(p);
    ++row;
    // The dictionary line is what stands before the note.
    const char* tab = static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(end - p)));
    // A row that begins with a tab has only a note, so it becomes empty and is skipped below.
    const char* stop = tab != nullptr ? tab : end;
    while (stop > p && IsBlank(stop[-1])) --stop;
    const char* start = p;
    while (start < stop && IsBlank(*start)) ++start;
    p = *end == '\n' ? end + 1 : end;
    const size_t length = static_cast<size_t>(stop - start);
    if (length == 0 || (length >= 2 && start[0] == '/' && start[1] == '/')) continue;
    // Equality is refused too: 255 characters fit and leave one NUL, 256 would leave none.
    if (length >= width) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "device schema row %d is %zu characters, longer than its %zu-byte slot\n",
                   row, length, width);
      table->clear();
      return -1;
    }
    const size_t at = table->size();
    table->resize(at + width, '\0');
    std::memcpy(&(*table)[at], start, length);
  }
  const size_t at = table->size();
  table->resize(at + width, '\0');
  std::memcpy(&(*table)[at], "EOF", 4);
  return 0;
}

const std::vector<char>& DeviceSchemaTable() {
  // A megabyte laid out row by row: once per process, not once per context.
  static const std::vector<char> table = [] {
    std::vector<char> t;
    // The failure is cached as an empty table, which LoadDeviceSchema tests before it calls the
    // loader.
    if (LayOutSchemaTable(DeviceSchemaText(), &t) != 0) t.clear();
    return t;
  }();
  return table;
}

int LoadDeviceSchema(CommConfig* schema, const char* messages, int messageWidth) {
  if (schema == nullptr) return -1;
  const std::vector<char>& table = DeviceSchemaTable();
  if (table.empty()) return -1;
  // Without messages the width is forced to 0, whatever the caller passed.
  return schema->LoadFromMemory(table.data(), messages, kDeviceSchemaLineWidth, messages != nullptr ? messageWidth : 0);
}

}  // namespace devicerequests
