// The cloud account schema: every comm of the cloud account and VMS interfaces and
// of the local back end's utility calls, with its keys and limits, and the English
// message tables. Read-only data; the tables are built on each call.
#pragma once
#include <vector>

class CommConfig;

namespace cloudapi {

constexpr int kSchemaLineWidth = 256;
constexpr int kMessageLineWidth = 512;

// The comm part as a table of 256-byte lines ending with "EOF".
std::vector<char> CloudAccountCommTable();
// The English message tables as 512-byte lines ending with "EOF".
std::vector<char> CloudAccountMessageTable();
// Loads both into a fresh schema object. 0, or the loader's negative result.
int LoadCloudAccountSchema(CommConfig* schema);
// Re-reads a loaded schema's messages from the block of a language (0 to 22).
// German and Traditional Chinese have tables of their own; every other language
// reads the English one. 0, or -1 (the messages in use kept).
int ReloadCloudAccountMessages(CommConfig* schema, int language);

}  // namespace cloudapi
