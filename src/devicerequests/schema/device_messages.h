// The device protocol's message tables (the part of DevCommConfig after its
// dictionary): per interface language, the texts of a device's own error codes
// and of values the schema checks refuse. The data is device_messages.txt in
// this folder, carried into the program at build time. Blocks are stored in a
// fixed language order that differs from the interface's language indexes; an
// explicit table maps one to the other. Thread-safety: pure functions over
// constant data; a laid-out table belongs to its caller, except the process's
// own, which is built once and read-only after.
#pragma once
#include <cstdint>
#include <vector>

class CommConfig;

namespace devicerequests {

constexpr int kDeviceMessageLineWidth = 512;
constexpr int kDeviceMessageBlockCount = 24;  // blocks in stored order
constexpr int kDeviceLanguageCount = 23;      // interface language indexes 0..22

// The stored block of an interface language index (0 English, 1 Portuguese
// (Brazil), 2 French, 3 German, ...); -1 outside 0..22. No index reaches the
// Arabic block.
int DeviceMessageBlockOfLanguage(int32_t language);
// The language of a stored block ("English", "Spanish (Latin America)", ...);
// null outside 0..23.
const char* DeviceMessageBlockName(int block);

// The tables' text as kept in the tree.
const char* DeviceMessagesText();

// The tables laid out for the loader: 512-byte NUL-padded lines, each block
// ending with "EOF"; start[b] is the first line of stored block b, -1 when the
// text has no block for it.
struct DeviceMessageTable {
  std::vector<char> lines;
  int start[kDeviceMessageBlockCount];
};

// Lays out a tables text: "language <name>" opens a block, comment and empty
// lines are left out. -1 with a log line for an unknown or repeated language, a
// line before the first block, a line too long for the loader, or no English
// block (the one every language falls back to); 0 otherwise.
int LayOutDeviceMessages(const char* text, DeviceMessageTable* out);

// The program's tables laid out once for the process and never changed after
// (every context of the process selects its block from them); null (logged
// once) when they do not lay out.
const DeviceMessageTable* DeviceMessages();

// The first line of the block a language index reads: its own block, or the
// English one with a logged notice while its own is missing (and for an index
// outside 0..22). *block (may be null) receives the stored block used.
const char* DeviceMessageBlockFor(const DeviceMessageTable& table, int32_t language, int* block);

// The device schema of the program: the dictionary with the message block of
// the language. 0, or -1 (logged) when the dictionary or the tables do not load.
int LoadDeviceSchemaWithMessages(CommConfig* schema, const DeviceMessageTable& table, int32_t language);
// Switches a loaded schema's messages to the language's block. 0, or -1.
int SelectDeviceMessages(CommConfig* schema, const DeviceMessageTable& table, int32_t language);

}  // namespace devicerequests
