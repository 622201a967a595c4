#include "comm/internal/parsed_tables.h"

#include <map>
#include <mutex>

#include "comm/comm_config.h"

namespace commcfg {
namespace {

std::mutex& TablesLock() {
  static std::mutex lock;
  return lock;
}
// Under TablesLock(); never freed: the process's contexts may load again at any time.
std::map<std::string, ParsedTable>& Tables() {
  static auto* tables = new std::map<std::string, ParsedTable>();
  return *tables;
}

}  // namespace

std::string TableText(const char* table, int width) {
  CommLineSource src;
  if (src.OpenMemory(table, width) != 0) return std::string();
  char line[COMM_LINE_LEN];
  size_t slots = 1;  // the end slot
  while (src.ReadLine(line) == 0) ++slots;
  // The same bytes cut into slots of another width are another table.
  return std::to_string(width) + ':' + std::string(table, slots * static_cast<size_t>(width));
}

bool FindParsedTable(const std::string& text, ParsedTable* out) {
  std::lock_guard<std::mutex> guard(TablesLock());
  auto it = Tables().find(text);
  if (it == Tables().end()) return false;
  *out = it->second;
  return true;
}

void KeepParsedTable(const std::string& text, const ParsedTable& parsed) {
  // A program loads a handful of tables; a process that loads table after
  // table (a fuzzer) must not keep every one of them.
  constexpr size_t kMostKept = 32;
  std::lock_guard<std::mutex> guard(TablesLock());
  if (Tables().size() >= kMostKept) return;
  Tables().emplace(text, parsed);
}

}  // namespace commcfg
