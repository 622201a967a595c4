// Text code pages. The ANSI code page (and the one of the file functions) is UTF-8:
// ANSI text passes through unchanged but invalid UTF-8 is rejected. Wide text is
// UTF-16 in char16_t. Pure functions over caller buffers; thread-safe.
#pragma once
#include <cstddef>

namespace plat {

// Each conversion writes the converted text and its terminator into out and returns
// the number of units written, terminator included; 0 when the input is not valid
// (or null) or out_cap units are not enough. A null out with out_cap 0 only measures.
size_t utf8_to_utf16(const char* text, char16_t* out, size_t out_cap);
size_t utf16_to_utf8(const char16_t* text, char* out, size_t out_cap);

// ANSI <-> UTF-16 and ANSI <-> UTF-8 for the ANSI code page in use.
size_t ansi_to_utf16(const char* text, char16_t* out, size_t out_cap);
size_t utf16_to_ansi(const char16_t* text, char* out, size_t out_cap);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF).
bool utf8_is_valid(const char* text);

// True when the file functions take ANSI names (always, here).
bool file_names_are_ansi();

}  // namespace plat
