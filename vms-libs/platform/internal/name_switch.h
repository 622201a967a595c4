// Reading the name service switch's configuration (nsswitch.conf) as the C
// library reads it, and the services of systemd's user database, for the
// judging of a data folder's path: whether the account and group lists the C
// library enumerates are whole, and if not, why. Private to the platform
// layer; pure, thread-safe.
#pragma once
#include <string>
#include <vector>

namespace plat {

// Where the system keeps the configuration, as the reasons name it.
constexpr char kNameSwitchPath[] = "/etc/nsswitch.conf";

// What the configuration says of the lists.
struct NameSwitchReading {
  // kDirGroupNotJudged when the C library reads passwd, group and initgroups
  // from "files" and "systemd" alone, whatever the locale; else
  // kDirGroupSourceNotWhole (detail: the database and the source, "group:
  // ldap") or kDirGroupConfigUnread (detail: what and where).
  int why = 0;
  std::string detail;
  // Whether "systemd" is a source of passwd, group or initgroups: its user
  // database's services are then sources too.
  bool systemd_named = false;
};

NameSwitchReading name_switch_read(const std::string& config);

// Whether every one of the user database's services (the entries of
// kDirUserDbFolder) is known to list all its records; else not_whole gets the
// first that is not.
bool user_db_services_whole(const std::vector<std::string>& services, std::string* not_whole);

}  // namespace plat
