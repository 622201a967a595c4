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

struct KeptMessages {
  std::shared_ptr<const std::vector<CommInfo>> comms;
  std::shared_ptr<const CommMessageTables> tables;
};
// By registry and slot width, then by the slots' bytes; under TablesLock(), never freed.
using MessagesOfRegistry = std::map<std::string, KeptMessages, std::less<>>;
std::map<std::pair<const std::vector<CommInfo>*, int>, MessagesOfRegistry>& Messages() {
  static auto* kept = new std::map<std::pair<const std::vector<CommInfo>*, int>, MessagesOfRegistry>();
  return *kept;
}

size_t KeptMessagesCount() {
  size_t n = 0;
  for (const auto& of_registry : Messages()) n += of_registry.second.size();
  return n;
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

bool FindParsedMessages(const std::vector<CommInfo>* comms, const TableKey& key,
                        std::shared_ptr<const CommMessageTables>* out) {
  if (comms == nullptr || key.width <= 0) return false;
  std::lock_guard<std::mutex> guard(TablesLock());
  auto of_registry = Messages().find({comms, key.width});
  if (of_registry == Messages().end()) return false;
  auto it = of_registry->second.find(key.slots);
  if (it == of_registry->second.end()) return false;
  *out = it->second.tables;
  return true;
}

void KeepParsedMessages(const std::shared_ptr<const std::vector<CommInfo>>& comms, const TableKey& key,
                        const std::shared_ptr<const CommMessageTables>& tables) {
  // A few registries in a few languages; as with the registries, a process
  // that loads table after table keeps only the first ones.
  constexpr size_t kMostKept = 64;
  if (comms == nullptr || tables == nullptr || key.width <= 0) return;
  std::lock_guard<std::mutex> guard(TablesLock());
  if (KeptMessagesCount() >= kMostKept) return;
  Messages()[{comms.get(), key.width}].emplace(std::string(key.slots), KeptMessages{comms, tables});
}

}  // namespace commcfg
