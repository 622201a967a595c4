// The debugger-output sink of the operating system. On Linux the text goes to
// standard error in one write, so concurrent callers never interleave within a
// message. Thread-safe; the caller keeps the text.
#pragma once

namespace plat {

// Writes text (terminated) as it stands; nothing for null.
void debug_output_write(const char* text);

}  // namespace plat
