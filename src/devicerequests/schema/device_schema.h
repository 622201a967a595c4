// The device protocol's dictionary (DevCommConfig without its message tables):
// every module the devices speak, its sections and keys with types and limits.
// The data is device_schema.tsv in this folder, carried into the program at build
// time; each row is one dictionary line, a tab and the note that fixed it.
// Thread-safety: pure functions over constant data; the process's laid-out
// table is built once and read-only after. The caller owns every schema.
#pragma once
#include <string>
#include <vector>

class CommConfig;

namespace devicerequests {

constexpr int kDeviceSchemaLineWidth = 256;

// The dictionary's text as kept in the tree (rows with their notes).
const char* DeviceSchemaText();

// Lays a dictionary text out as the loader's table: one 256-byte NUL-padded slot
// per line (the part before the tab, trailing blanks cut), comment and empty rows
// left out, "EOF" last. -1 with a log line when a line does not fit its slot,
// which the loader would otherwise cut silently; 0 otherwise.
int LayOutSchemaTable(const char* text, std::vector<char>* table);

// The program's dictionary laid out once for the process and never changed
// after: every schema the process loads reads this one table. Empty (logged
// once) when the dictionary does not lay out.
const std::vector<char>& DeviceSchemaTable();

// Loads the dictionary into a fresh schema, with the given message tables when
// messages is not null (lines of messageWidth bytes). 0, or -1 when the table does
// not lay out or the loader refuses it.
int LoadDeviceSchema(CommConfig* schema, const char* messages = nullptr, int messageWidth = 0);

}  // namespace devicerequests
