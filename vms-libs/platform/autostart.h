// Start at log-in: an XDG autostart entry "<config home>/autostart/<id>.desktop"
// whose Exec line runs the program. The entry id is the value name with blanks
// and '/' turned into '-'. Thread-safe for distinct names.
#pragma once
#include <cstddef>

namespace plat {

// Longest program path (terminator included) that counts as a set value.
constexpr size_t kAutostartMaxPathBytes = 260;

// enable 1: writes the entry (program path quoted as the desktop-entry rules
// require), replacing an older one atomically; enable 0: removes it (absent
// counts as done). HV_PLAT_OK, or HV_PLAT_FAILED when the folder or file cannot be written.
int autostart_write(const char* name, const char* program_path, int enable);
// 1 when the entry exists and its Exec program path (unquoted) fits in
// kAutostartMaxPathBytes, its path then copied to out when out is given;
// 0 otherwise (missing, unreadable, too long, malformed).
int autostart_read(const char* name, char* out, size_t cap);
// The entry's file name ("<id>.desktop") into out. HV_PLAT_OK, or HV_PLAT_FAILED for an empty
// name or a name that does not fit.
int autostart_entry_name(const char* name, char* out, size_t cap);

}  // namespace plat
