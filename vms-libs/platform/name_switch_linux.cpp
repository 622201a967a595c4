#include "platform/internal/name_switch.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dir_safety.h"
#include "platform/internal/line_blanks.h"

// How the C library of Debian 12 (glibc 2.36) reads the configuration, as
// measured by loading test files over it and watching which sources a look-up
// asks (scripts/nss-reading):
// - It reads line by line up to each line end; a last line with no line end is
//   dropped unread. It reads a line only up to a NUL byte in it.
// - Blanks are spaces, tabs, carriage returns, vertical tabs and form feeds,
//   in every locale tried (C, de_DE, tr_TR; UTF-8 and 8-bit).
// - A line names its database from its first non-blank to the next blank or
//   ':', matched exactly ("GROUP" is no database); a line of a name that is no
//   database of the C library's (aliases ethers group gshadow hosts initgroups
//   netgroup networks passwd protocols publickey rpc services shadow) is
//   skipped unread. That is all there is of comments: a line whose name begins
//   with '#' is skipped, but a '#' after the name is read like any other
//   character ("passwd: files # ldap" asks "files", "#" and "ldap").
// - Blanks and colons after the name are skipped ("passwd files", "passwd ::
//   files" are passwd lines); a service runs to the next blank or '[' (so
//   "files:ldap" and "]" are services).
// - "[...]" after a service is an action item: one or more STATUS=ACTION,
//   each status perhaps after '!' (with no blank after it), blanks around '=',
//   a blank or the ']' right after each action. The words are SUCCESS,
//   NOTFOUND, UNAVAIL, TRYAGAIN and RETURN, CONTINUE, MERGE in any case, but
//   compared in the process's locale: under a Turkish or Azeri one a small i
//   does not match ("continue", "unavail" and "tryagain" are no words there).
// - An action item it cannot read, in a line of any of its databases (left
//   open, empty, an unknown word, a blank after '!', any other character right
//   after an action), makes it drop the whole configuration: no source for any
//   database, and an enumeration then runs with none.
// - A '[' where a service is expected (first in the list, or right after an
//   action item) ends the line's list there: the rest is not read.
// - The last line of a database is the one that counts, an empty one too
//   ("group:" leaves no source for groups); a database with no line gets a
//   built-in default (files); initgroups with no line takes group's list.
// The lists are whole when the last passwd line, the last group line and the
// last initgroups line (where there is one) each name at least one source and
// only "files" and "systemd", and every line of a database reads in every
// locale. What the C library reads in part or by its defaults (a '[' that ends
// a list, no line, a NUL byte) is refused too: another build may read it
// otherwise.

namespace plat {

namespace {

const char* const kDatabases[] = {"aliases",  "ethers", "group",     "gshadow",   "hosts", "initgroups", "netgroup",
                                  "networks", "passwd", "protocols", "publickey", "rpc",   "services",   "shadow"};

// The databases the account and group lists come from.
enum Judged { kPasswd, kGroup, kInitgroups, kJudgedCount };
const char* const kJudgedNames[kJudgedCount] = {"passwd", "group", "initgroups"};

// The C library's own words of an action item (the capital I as it has it).
const char* const kStatuses[] = {"SUCCESS", "NOTFOUND", "UNAVAIL", "TRYAGAIN"};
const char* const kActions[] = {"RETURN", "CONTINUE", "MERGE"};

// The sources whose enumeration lists every entry they answer for: the files
// themselves, and systemd's user database, whose services are judged apart.
// compat is not one: its "+" lines take in the accounts of another service
// (NIS by default), which need not enumerate.
const char* const kWholeSources[] = {"files", "systemd"};

// systemd's user-database services, each a socket in /run/systemd/userdb that
// nss-systemd asks, known to list every record they answer for, as systemd's
// documentation describes them (nss-systemd(8), systemd-userdbd.service(8),
// userdbctl(1), the NEWS of systemd 239 and 249):
// - io.systemd.DynamicUser: the service manager's users of DynamicUser=, "all
//   users (and their groups)", which nss-systemd enumerates;
// - io.systemd.Home: systemd-homed's users, "all users (and their groups)
//   belonging to home directories managed by that service", browsable with
//   userdbctl;
// - io.systemd.Multiplexer: systemd-userdbd asking all the other services in
//   the folder and forwarding what they answer: whole when each of them is,
//   and each is judged here on its own;
// - io.systemd.NameServiceSwitch: systemd-userdbd's view of the C library's
//   own records, which come from the sources judged in the configuration;
// - io.systemd.DropIn: systemd-userdbd's view of the JSON records in
//   /etc/userdb, /run/userdb, /run/host/userdb and /usr/lib/userdb, files
//   listed whole (nss-systemd reads these folders itself too).
// Not known to: io.systemd.Machine (systemd-machined "synthesizes records for
// all users/groups used by a container that employs user namespacing": made
// up for the IDs asked after, not listed), and every service not of systemd's
// own (a directory service may answer look-ups alone: a group and its other
// member found by name, the whole list without them).
const char* const kWholeUserDbServices[] = {"io.systemd.DynamicUser", "io.systemd.Home", "io.systemd.Multiplexer",
                                            "io.systemd.NameServiceSwitch", "io.systemd.DropIn"};

template <size_t N>
int index_of(const std::string& word, const char* const (&words)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (word == words[i]) return static_cast<int>(i);
  }
  return -1;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

size_t skip_blanks(const std::string& line, size_t at) {
  while (at < line.size() && is_line_blank(line[at])) ++at;
  return at;
}

// How a word of an action item reads.
enum WordRead {
  kWordNone,         // no word the C library knows: it drops the configuration
  kWordRead,         // the word, in every locale
  kWordLocaleBound,  // the word only where a small i is the capital I's
};

// Whether line[at, end) is one of words in any case.
template <size_t N>
WordRead read_word(const std::string& line, size_t at, size_t end, const char* const (&words)[N]) {
  for (const char* word : words) {
    if (end - at != std::strlen(word)) continue;
    WordRead read = kWordRead;
    for (size_t i = 0; read != kWordNone && word[i] != '\0'; ++i) {
      const char c = line[at + i];
      if (c == word[i]) continue;
      if (c == 'i' && word[i] == 'I') {
        read = kWordLocaleBound;
      } else if (!(c >= 'a' && c <= 'z' && c - 'a' + 'A' == word[i])) {
        read = kWordNone;
      }
    }
    if (read != kWordNone) return read;
  }
  return kWordNone;
}

// What reading one database line gives.
enum LineRead {
  kLineRead,
  kLineDropsAll,              // an action item the C library cannot read
  kLineDropsAllInSomeLocale,  // one it cannot read in some locale
};

// An action item from its '[': *at goes past its ']'.
LineRead read_action_item(const std::string& line, size_t* at) {
  size_t p = *at + 1;
  bool any = false;
  LineRead read = kLineRead;
  for (;;) {
    p = skip_blanks(line, p);
    if (p >= line.size()) return kLineDropsAll;
    if (line[p] == ']') break;
    if (line[p] == '!') ++p;
    size_t end = p;
    while (end < line.size() && is_letter(line[end])) ++end;
    const WordRead status = read_word(line, p, end, kStatuses);
    p = skip_blanks(line, end);
    if (status == kWordNone || p >= line.size() || line[p] != '=') return kLineDropsAll;
    p = skip_blanks(line, p + 1);
    end = p;
    while (end < line.size() && is_letter(line[end])) ++end;
    const WordRead action = read_word(line, p, end, kActions);
    if (action == kWordNone || end >= line.size() || !(is_line_blank(line[end]) || line[end] == ']')) {
      return kLineDropsAll;
    }
    if (status == kWordLocaleBound || action == kWordLocaleBound) read = kLineDropsAllInSomeLocale;
    p = end;
    any = true;
  }
  *at = p + 1;
  return any ? read : kLineDropsAll;
}

// The last line of a database.
struct ServiceList {
  size_t line = 0;  // its number from 1; 0: the database has no line
  std::vector<std::string> services;
  bool cut = false;  // a '[' where a service is expected ended it
};

// The services of a line from at; *list gets them.
LineRead read_services(const std::string& line, size_t at, ServiceList* list) {
  bool after_service = false;
  for (;;) {
    at = skip_blanks(line, at);
    if (at >= line.size()) return kLineRead;
    if (line[at] == '[') {
      if (!after_service) {
        list->cut = true;
        return kLineRead;
      }
      const LineRead read = read_action_item(line, &at);
      if (read != kLineRead) return read;
      after_service = false;
      continue;
    }
    size_t end = at;
    while (end < line.size() && !is_line_blank(line[end]) && line[end] != '[') ++end;
    list->services.push_back(line.substr(at, end - at));
    after_service = true;
    at = end;
  }
}

NameSwitchReading refused(int why, const std::string& detail) {
  NameSwitchReading reading;
  reading.why = why;
  reading.detail = detail;
  return reading;
}

std::string at_line(size_t number) { return std::string(kNameSwitchPath) + " line " + std::to_string(number); }

}  // namespace

NameSwitchReading name_switch_read(const std::string& config) {
  ServiceList last[kJudgedCount];
  size_t number = 0;
  for (size_t start = 0;;) {
    const size_t stop = config.find('\n', start);
    if (stop == std::string::npos) break;
    ++number;
    const std::string line = config.substr(start, stop - start);
    start = stop + 1;
    if (line.find('\0') != std::string::npos) {
      return refused(kDirGroupConfigUnread,
                     at_line(number) + ": a NUL byte, where the C library stops reading the line");
    }
    size_t at = skip_blanks(line, 0);
    size_t end = at;
    while (end < line.size() && !is_line_blank(line[end]) && line[end] != ':') ++end;
    const std::string name = line.substr(at, end - at);
    if (index_of(name, kDatabases) < 0) continue;
    while (end < line.size() && (is_line_blank(line[end]) || line[end] == ':')) ++end;
    ServiceList list;
    list.line = number;
    const LineRead read = read_services(line, end, &list);
    if (read == kLineDropsAll) {
      return refused(kDirGroupConfigUnread, at_line(number) +
                                                ": an action item the C library cannot read, so it ignores the "
                                                "whole file and has no source for accounts and groups");
    }
    if (read == kLineDropsAllInSomeLocale) {
      return refused(kDirGroupConfigUnread, at_line(number) +
                                                ": an action word with a small i, which the C library cannot read "
                                                "under a Turkish locale, where it then ignores the whole file");
    }
    const int judged = index_of(name, kJudgedNames);
    if (judged >= 0) last[judged] = list;
  }
  NameSwitchReading reading;
  for (int j = 0; j < kJudgedCount; ++j) {
    const ServiceList& list = last[j];
    const std::string database = kJudgedNames[j];
    // initgroups without a line takes group's, judged already.
    if (list.line == 0 && j == kInitgroups) continue;
    if (list.line == 0) {
      return refused(kDirGroupConfigUnread, std::string(kNameSwitchPath) + " has no " + database +
                                                " line, so the C library takes a default of its own");
    }
    if (list.cut) {
      return refused(kDirGroupConfigUnread, at_line(list.line) +
                                                ": a '[' where a source is expected, so the C "
                                                "library reads the " +
                                                database + " line only up to it");
    }
    if (list.services.empty()) {
      return refused(kDirGroupConfigUnread,
                     at_line(list.line) + ": the last " + database + " line names no source, so there is none");
    }
    for (const std::string& service : list.services) {
      if (index_of(service, kWholeSources) < 0) return refused(kDirGroupSourceNotWhole, database + ": " + service);
      if (service == "systemd") reading.systemd_named = true;
    }
  }
  return reading;
}

bool user_db_services_whole(const std::vector<std::string>& services, std::string* not_whole) {
  for (const std::string& service : services) {
    if (index_of(service, kWholeUserDbServices) < 0) {
      *not_whole = service;
      return false;
    }
  }
  return true;
}

}  // namespace plat
