#include "comm/internal/parsed_tables.h"

#include <map>
#include <mutex>
#include <utility>

#include "comm/comm_config.h"
#include "comm/internal/comm_config_internal.h"

namespace commcfg {
namespace {

std::mutex& TablesLock() {
  static std::mutex lock;
  return lock;
}
// By slot width, then by the slots' bytes; a lookup compares the caller's
// table in place (a device dictionary is a megabyte: no copy per load).
using TablesOfWidth = std::map<std::string, ParsedTable, std::less<>>;

// Under TablesLock(); never freed: the process's contexts may load again at any time.
std::map<int, TablesOfWidth>& Tables() {
  static auto* tables = new std::map<int, TablesOfWidth>();
  return *tables;
}

size_t KeptCount() {
  size_t n = 0;
  for (const auto& of_width : Tables()) n += of_width.second.size();
  return n;
}

}  // namespace

TableKey KeyOfTable(const char* table, int width) {
  TableKey key;
  if (table == nullptr || width <= 0) return key;
  const size_t w = static_cast<size_t>(width);
  size_t slots = 1;  // the end slot
  while (!IsEndSlot(table + (slots - 1) * w, width)) ++slots;
  // The same bytes cut into slots of another width are another table.
  key.width = width;
  key.slots = std::string_view(table, slots * w);
  return key;
}

bool FindParsedTable(const TableKey& key, ParsedTable* out) {
  std::lock_guard<std::mutex> guard(TablesLock());
  auto of_width = Tables().find(key.width);
  if (of_width == Tables().end()) return false;
  auto it = of_width->second.find(key.slots);
  if (it == of_width->second.end()) return false;
  *out = it->second;
  return true;
}

void KeepParsedTable(const TableKey& key, const ParsedTable& parsed) {
  // A program loads a handful of tables; a process that loads table after
  // table (a fuzzer) must not keep every one of them.
  constexpr size_t kMostKept = 32;
  std::lock_guard<std::mutex> guard(TablesLock());
  if (KeptCount() >= kMostKept) return;
  Tables()[key.width].emplace(std::string(key.slots), parsed);
}

}  // namespace commcfg
