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
#include <vector>

struct CommInfo;

namespace commcfg {

struct ParsedTable {
  int32_t maxComm = 0;
  std::shared_ptr<const std::vector<CommInfo>> comms;
};

// The key of a memory table: its slot width and its slots up to and including
// the end slot.
std::string TableText(const char* table, int width);
// true with the registry parsed from exactly this text, false when none was.
bool FindParsedTable(const std::string& text, ParsedTable* out);
// Keeps a registry that parsed without error for the next load of the text.
void KeepParsedTable(const std::string& text, const ParsedTable& parsed);

}  // namespace commcfg
