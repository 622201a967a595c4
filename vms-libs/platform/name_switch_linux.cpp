#include "platform/internal/name_switch.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/internal/line_blanks.h"

// How the C library (glibc 2.36) reads a line, and what is decided here where
// it is unsure or has changed between versions:
// - blanks are spaces, tabs, carriage returns, vertical tabs and form feeds;
// - a line whose first character after its blanks is '#' is a comment; a '#'
//   further on starts no comment (the C library takes "# ldap" on a line as
//   two more services), so its word counts as a service and refuses;
// - the database name runs to the first blank or ':', then blanks and colons
//   are skipped ("passwd files" is a passwd line too); the C library matches
//   the name exactly, here any case counts, so no spelling it might read is
//   missed;
// - a service name runs to the next blank or '['; "[...]" after a service is
//   an action item; one before any service, an unclosed one or one holding
//   anything but STATUS=ACTION pairs makes the C library drop the whole
//   configuration, and refuses here;
// - the C library takes the last line of a database (before 2.33 the first)
//   and drops a last line with no line end: here every line of the database
//   counts, whatever the version;
// - with no service named for passwd or group the C library takes a default
//   that has changed between versions: refused.

namespace plat {

namespace {

// Whether line[at, end) is word (lower case), in any case when fold.
bool same_word(const std::string& line, size_t at, size_t end, const char* word, bool fold) {
  const size_t n = std::strlen(word);
  if (end - at != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = line[at + i];
    if (fold && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

bool one_of(const std::string& line, size_t at, size_t end, const char* const* words, bool fold) {
  for (; *words != nullptr; ++words) {
    if (same_word(line, at, end, *words, fold)) return true;
  }
  return false;
}

const char* const kStatuses[] = {"success", "notfound", "unavail", "tryagain", nullptr};
const char* const kActions[] = {"return", "continue", "merge", nullptr};
// The services whose enumeration lists every entry they answer for: the files
// themselves, and systemd's user database (dynamic users, homed users), which
// enumerates its records. compat is not one: its "+" lines take in the
// accounts of another service (NIS by default), which need not enumerate.
const char* const kWholeServices[] = {"files", "systemd", nullptr};

// A word of letters from at; end gets where it stops.
size_t word_end(const std::string& line, size_t at) {
  while (at < line.size() && ((line[at] >= 'a' && line[at] <= 'z') || (line[at] >= 'A' && line[at] <= 'Z'))) ++at;
  return at;
}

size_t skip_blanks(const std::string& line, size_t at) {
  while (at < line.size() && is_line_blank(line[at])) ++at;
  return at;
}

// An action item from its '[': *at goes past its ']'. False when it is not one
// the C library reads.
bool action_item(const std::string& line, size_t* at) {
  size_t p = *at + 1;
  bool any = false;
  for (;;) {
    p = skip_blanks(line, p);
    if (p >= line.size()) return false;
    if (line[p] == ']') break;
    if (line[p] == '!') p = skip_blanks(line, p + 1);
    size_t end = word_end(line, p);
    if (!one_of(line, p, end, kStatuses, true)) return false;
    p = skip_blanks(line, end);
    if (p >= line.size() || line[p] != '=') return false;
    p = skip_blanks(line, p + 1);
    end = word_end(line, p);
    if (!one_of(line, p, end, kActions, true)) return false;
    p = end;
    any = true;
  }
  *at = p + 1;
  return any;
}

// The services of one database line from at: false when one does not list
// all its entries or the line is not read whole; *named counts them.
bool services_list_whole(const std::string& line, size_t at, int* named) {
  bool after_service = false;
  for (;;) {
    at = skip_blanks(line, at);
    if (at >= line.size()) return true;
    if (line[at] == '[') {
      if (!after_service || !action_item(line, &at)) return false;
      after_service = false;
      continue;
    }
    size_t end = at;
    while (end < line.size() && !is_line_blank(line[end]) && line[end] != '[') ++end;
    // A service is a library's name ("libnss_files.so.2"): its case counts.
    if (!one_of(line, at, end, kWholeServices, false)) return false;
    ++*named;
    after_service = true;
    at = end;
  }
}

}  // namespace

bool name_switch_lists_whole(const std::string& config) {
  int passwd_named = 0;
  int group_named = 0;
  int initgroups_named = 0;
  size_t start = 0;
  while (start < config.size()) {
    size_t stop = config.find('\n', start);
    if (stop == std::string::npos) stop = config.size();
    const std::string line = config.substr(start, stop - start);
    start = stop + 1;
    size_t at = skip_blanks(line, 0);
    if (at >= line.size() || line[at] == '#') continue;
    size_t end = at;
    while (end < line.size() && !is_line_blank(line[end]) && line[end] != ':') ++end;
    int* named = same_word(line, at, end, "passwd", true)       ? &passwd_named
                 : same_word(line, at, end, "group", true)      ? &group_named
                 : same_word(line, at, end, "initgroups", true) ? &initgroups_named
                                                                : nullptr;
    if (named == nullptr) continue;
    while (end < line.size() && (is_line_blank(line[end]) || line[end] == ':')) ++end;
    if (!services_list_whole(line, end, named)) return false;
  }
  return passwd_named > 0 && group_named > 0;
}

}  // namespace plat
