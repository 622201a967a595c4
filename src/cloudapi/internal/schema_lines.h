// A request schema written as one text per line, laid out as the fixed-width
// line tables the schema loader reads, and loaded. LayOutLines builds a table
// on each call; the loads keep the tables they laid out for the next load of
// the same lines (thread-safe).
#pragma once
#include <cstddef>
#include <vector>

class CommConfig;

namespace cloudapi {

// The lines (a null-terminated array) as a table of width-byte lines ending with
// "EOF". A line is cut to width - 1 characters (the schema tests keep every line
// shorter).
std::vector<char> LayOutLines(const char* const* lines, int width);
// A named run of lines a schema text repeats (a group several comms share); a
// line "=name" in the text stands for it.
struct SchemaPart {
  const char* name;
  const char* const* lines;  // null-terminated
};
// The lines (null-terminated) with every "=name" line replaced by that part's
// lines; the result ends with a null too. A name no part has stays as it is.
std::vector<const char*> SpliceLines(const char* const* lines, const SchemaPart* parts, size_t count);

// Loads the comm part and the message part (null: none) into a fresh schema.
// 0, -1 when a line does not fit its slot (nothing loaded), or the loader's
// negative result.
int LoadSchemaLines(CommConfig* schema, const char* const* comms, int commWidth, const char* const* messages,
                    int messageWidth);
// Replaces a loaded schema's messages with these lines (a language switch). 0;
// -1 when a line does not fit its slot or the table does not parse (the
// messages in use are kept).
int ReloadSchemaMessageLines(CommConfig* schema, const char* const* messages, int messageWidth);

// The interface languages that have cloud message tables of their own; every
// other language reads the English lines.
constexpr int kMessageLanguageGerman = 3;
constexpr int kMessageLanguageChinese = 12;  // "ch": Traditional Chinese
struct MessageLanguageLines {
  const char* const* english;
  const char* const* german;
  const char* const* chinese;
};
const char* const* MessageLinesOfLanguage(const MessageLanguageLines& lines, int language);

}  // namespace cloudapi
