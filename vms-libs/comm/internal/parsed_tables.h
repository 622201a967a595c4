// The comm registries parsed from memory tables in this process, by the table's
// text: a schema loaded again from the same text (every context of a process
// loads the same device and cloud tables) takes the registry parsed first
// instead of parsing it again. A registry is read-only once parsed, so sharing
// it is safe. Thread-safe (one lock); entries live until the process ends, and
// only the first few tables are kept.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct CommInfo;
struct CommMessageTables;

namespace commcfg {

struct ParsedTable {
  int32_t maxComm = 0;
  std::shared_ptr<const std::vector<CommInfo>> comms;
};

// The key of a memory table: its slot width and its slots up to and including
// the end slot, read in place (the view lives as long as the table).
struct TableKey {
  int width = 0;
  std::string_view slots;
};
TableKey KeyOfTable(const char* table, int width);
// true with the registry parsed from exactly this table, false when none was.
bool FindParsedTable(const TableKey& key, ParsedTable* out);
// Keeps (a copy of the key and) a registry that parsed without error for the
// next load of the same table.
void KeepParsedTable(const TableKey& key, const ParsedTable& parsed);

// The message tables parsed from a memory table against one registry (their
// comm, key and group numbers are that registry's). Message tables are
// read-only once parsed (a schema switches language by taking other tables),
// so the schemas of a process that load the same messages against the same
// registry share them. The entry holds the registry, so its address names no
// other registry while the entry lives.
bool FindParsedMessages(const std::vector<CommInfo>* comms, const TableKey& key,
                        std::shared_ptr<const CommMessageTables>* out);
// Keeps tables that parsed without error.
void KeepParsedMessages(const std::shared_ptr<const std::vector<CommInfo>>& comms, const TableKey& key,
                        const std::shared_ptr<const CommMessageTables>& tables);

}  // namespace commcfg
