// The value-added service schema: every comm of the business cloud services
// (cloud storage, service packages, sharing and friends, visitor and face
// albums, doorbell rings, custom voices, app configuration and the business
// token) with its keys and limits, and its property-error messages in each of
// the 23 interface languages. Read-only data; the tables are built on each call.
#pragma once
#include <vector>

class CommConfig;

namespace cloudapi {

constexpr int kCloudServiceLineWidth = 256;
// Interface languages, in the context's language-index order (0 English).
constexpr int kCloudServiceLanguageCount = 23;

// The comm part as a table of 256-byte lines ending with "EOF".
std::vector<char> CloudServiceCommTable();
// The property-error messages of one interface language as 256-byte lines
// ending with "EOF"; an index outside 0..22 gives English.
std::vector<char> CloudServiceMessageTable(int language);
// Loads the comms and the language's messages into a fresh schema object. 0, or
// the loader's negative result.
int LoadCloudServiceSchema(CommConfig* schema, int language);
// Replaces the messages of a loaded schema with another language's (on a
// language switch). 0, or the loader's negative result.
int ReloadCloudServiceMessages(CommConfig* schema, int language);

}  // namespace cloudapi
