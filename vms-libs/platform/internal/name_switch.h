// Reading the name service switch's configuration (nsswitch.conf) for the
// judging of a data folder's path: whether the account and group lists the C
// library enumerates are whole. Private to the platform layer; pure, thread-safe.
#pragma once
#include <string>

namespace plat {

// Whether every service the configuration names for "passwd", "group" and
// "initgroups" lists all its entries ("files", "systemd"), with at least one
// named for passwd and for group. Action items ("[NOTFOUND=return]") name no
// service; a line that cannot be read as the C library reads it refuses.
bool name_switch_lists_whole(const std::string& config);

}  // namespace plat
