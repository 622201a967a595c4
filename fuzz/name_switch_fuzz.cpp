// The name service switch's configuration (nsswitch.conf) as the judging of
// the folders above a data folder reads it: the input is the configuration,
// and the folder above is one of the user's private group (0775, the user
// alone in the group). Whatever the text, the take either makes the data
// folder or refuses with the folder above named and nothing made. A text that
// passes must pass a second, plain reading of the C library's rules (glibc
// 2.36, as measured with scripts/nss-reading), in the C locale and in a
// Turkish one: no line it cannot read, and the last passwd and group lines
// (and initgroups', where there is one) name sources, "files" and "systemd"
// alone. With "systemd" named, a user-database service that does not list its
// records refuses; without, it changes nothing. A text that passes stops
// passing once a line names a service that does not list its entries.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "data_folder_take.h"

namespace {

// Whether the configuration lets the data folder be taken.
bool Taken(const std::string& config, const std::vector<std::string>& user_db = {}) {
  fuzz::TakeSource().config = config;
  fuzz::TakeSource().user_db = user_db;
  return fuzz::TakeBelow();
}

// What the C library makes of a configuration: whether it drops all of it, and
// the list each of passwd, group and initgroups gets from its last line.
struct LibraryView {
  bool dropped = false;
  bool has_line[3] = {};
  std::vector<std::string> sources[3];
};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The C library compares the words of an action item, its own in capitals,
// by their lower case in the process's locale; a Turkish one lowers the
// capital I to a dotless i (written here as '1', which no word holds).
char Lower(char c, bool turkish) {
  if (turkish && c == 'I') return '1';
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool SameWord(const std::string& word, const char* own, bool turkish) {
  std::string::size_type k = 0;
  for (; own[k] != '\0'; ++k) {
    if (k >= word.size() || Lower(word[k], turkish) != Lower(own[k], turkish)) return false;
  }
  return k == word.size();
}

bool OneOf(const std::string& word, std::initializer_list<const char*> own, bool turkish) {
  for (const char* w : own) {
    if (SameWord(word, w, turkish)) return true;
  }
  return false;
}

// Reads an action item; line[*at] is its '['. False: the C library drops all.
bool ActionItem(const std::string& line, size_t* at, bool turkish) {
  size_t i = *at + 1;
  int items = 0;
  auto letters = [&line, &i] {
    std::string w;
    while (i < line.size() && std::isalpha(static_cast<unsigned char>(line[i]))) w += line[i++];
    return w;
  };
  auto blanks = [&line, &i] {
    while (i < line.size() && Blank(line[i])) ++i;
  };
  for (;;) {
    blanks();
    if (i >= line.size()) return false;
    if (line[i] == ']') {
      *at = i + 1;
      return items > 0;
    }
    if (line[i] == '!') ++i;
    if (!OneOf(letters(), {"SUCCESS", "NOTFOUND", "UNAVAIL", "TRYAGAIN"}, turkish)) return false;
    blanks();
    if (i >= line.size() || line[i] != '=') return false;
    ++i;
    blanks();
    if (!OneOf(letters(), {"RETURN", "CONTINUE", "MERGE"}, turkish)) return false;
    if (i >= line.size() || !(Blank(line[i]) || line[i] == ']')) return false;
    ++items;
  }
}

LibraryView ReadAsTheLibrary(const std::string& text, bool turkish) {
  static const char* const kDatabases[] = {"aliases",    "ethers",   "group",    "gshadow", "hosts",
                                           "initgroups", "netgroup", "networks", "passwd",  "protocols",
                                           "publickey",  "rpc",      "services", "shadow"};
  static const char* const kJudged[] = {"passwd", "group", "initgroups"};
  LibraryView view;
  size_t from = 0;
  for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    std::string line = text.substr(from, end - from);
    line = line.substr(0, line.find('\0'));
    size_t i = 0;
    while (i < line.size() && Blank(line[i])) ++i;
    const size_t name_at = i;
    while (i < line.size() && !Blank(line[i]) && line[i] != ':') ++i;
    const std::string name = line.substr(name_at, i - name_at);
    bool database = false;
    for (const char* d : kDatabases) database = database || name == d;
    if (!database) continue;
    while (i < line.size() && (Blank(line[i]) || line[i] == ':')) ++i;
    std::vector<std::string> sources;
    bool after_source = false;
    while (i < line.size()) {
      if (Blank(line[i])) {
        ++i;
      } else if (line[i] != '[') {
        const size_t at = i;
        while (i < line.size() && !Blank(line[i]) && line[i] != '[') ++i;
        sources.push_back(line.substr(at, i - at));
        after_source = true;
      } else if (!after_source) {
        break;  // the rest of the line is not read
      } else if (!ActionItem(line, &i, turkish)) {
        view.dropped = true;
        return view;
      } else {
        after_source = false;
      }
    }
    for (int d = 0; d < 3; ++d) {
      if (name == kJudged[d]) {
        view.has_line[d] = true;
        view.sources[d] = sources;
      }
    }
  }
  return view;
}

bool FilesAndSystemdAlone(const std::vector<std::string>& sources) {
  for (const std::string& s : sources) {
    if (s != "files" && s != "systemd") return false;
  }
  return !sources.empty();
}

bool NamesSystemd(const LibraryView& view) {
  for (const auto& sources : view.sources) {
    for (const std::string& s : sources) {
      if (s == "systemd") return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string config(reinterpret_cast<const char*>(data), size);
  if (!Taken(config)) return 0;
  const LibraryView view = ReadAsTheLibrary(config, false);
  for (bool turkish : {false, true}) {
    const LibraryView seen = turkish ? ReadAsTheLibrary(config, true) : view;
    if (seen.dropped || !seen.has_line[0] || !seen.has_line[1]) __builtin_trap();
    if (!FilesAndSystemdAlone(seen.sources[0]) || !FilesAndSystemdAlone(seen.sources[1])) __builtin_trap();
    if (seen.has_line[2] && !FilesAndSystemdAlone(seen.sources[2])) __builtin_trap();
  }
  if (Taken(config, {"io.systemd.Multiplexer", "com.example.Directory"}) == NamesSystemd(view)) __builtin_trap();
  if (Taken(config + "\npasswd: ldap\n") || Taken(config + "\ngroup:\tsss\n") ||
      Taken(config + "\ninitgroups files winbind\n") || Taken(config + "\ngroup:\n")) {
    __builtin_trap();
  }
  return 0;
}
