// The blanks of a line of a system configuration text (nsswitch.conf, the X
// resource database), as the C library's isspace takes them less the line
// end. Private to the platform layer; pure.
#pragma once

namespace plat {

inline bool is_line_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace plat
