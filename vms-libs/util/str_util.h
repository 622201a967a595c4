// Text helpers over terminated byte texts: number/size/version parsing and printing,
// case, tokens, replacement, code-page conversions (ANSI = UTF-8, wide = UTF-16) and
// UTF-8 checks. Caller-owned buffers, sized by the caller unless a size is passed;
// nothing allocates beyond a call, nothing logs. All functions are reentrant.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- numbers, sizes, versions
// "0x"/"0X" prefix: hexadecimal, any other character after it gives 0; otherwise a
// decimal as atoi reads it (clamped to the 32-bit range). Null gives 0.
int32_t str_to_int(const char* text);
// The checked reading of a decimal integer: optional '-', digits, the whole text
// consumed and in range. 0 and *out set, or -1 (out untouched).
int str_parse_int64(const char* text, int64_t* out);
// "1.5M" -> 1572864, "10kb" -> 10240, "2g" -> 2147483648; -1 for null.
int64_t str_parse_size(const char* text);
// Room str_size_text needs, terminator included.
constexpr size_t kStrSizeTextCap = 32;
// "1023B", "1.00KB", "1024.00MB", "1.00GB"; out holds kStrSizeTextCap bytes. 0.
int str_size_text(int64_t bytes, char* out);
// 1 when dotted version a is the same as or later than b, else -1.
int str_version_compare(const char* a, const char* b);
int str_is_decimal(const char* text);  // 1 for a non-empty text of '0'-'9' only

// ---- case, tokens, patterns
int str_to_lower_in_place(char* text);  // -1 for null, else 0
int str_to_upper_in_place(char* text);
int str_to_lower(const char* text, char* out);
int str_to_upper(const char* text, char* out);
// Skips white space at *cursor, copies the next token into out (which must hold the
// longest token) and moves *cursor past it; -1 for a null cursor or no token, else 0.
int str_next_token(const char** cursor, char* out);
// The same into out of cap bytes; -1 (out emptied, cursor still moved past the
// token) when the token does not fit.
int str_next_token_bounded(const char** cursor, char* out, size_t cap);
// Copies the next token into out and returns the number of white-space characters
// before it; -1 for null or no token.
int str_token_offset(const char* text, char* out);
int str_not_empty(const char* text);  // 1 for a non-null, non-empty text
// Every non-overlapping pattern, left to right, replaced; empty pattern copies.
// -1 for a null argument, else 0.
int str_replace_all(const char* text, char* out, const char* pattern, const char* replacement);
// text with sep after every group of `every` characters (never first or last), into
// out of size bytes; -1 when size is 0, an argument is null or it does not fit.
int str_insert_every(const char* text, const char* sep, int every, char* out, size_t size);
int str_copy_to_dot(char* out, const char* text);  // characters before the first '.'; 0
// 1 when within len bytes a '}' closes the outermost '{' (quotes not considered).
int str_json_object_complete(const char* text, size_t len);

// ---- code pages: results count units written with the terminator, 0 on failure.
// out must have room for the converted text.
int str_ansi_to_wide(const char* text, char16_t* out);
int str_ansi_to_utf8(const char* text, char* out);
int str_ansi_to_utf8_in_place(char* text);
int str_local_to_utf8(const char* text, char* out);
int str_wide_to_ansi(const char16_t* text, char* out);
int str_wide_to_utf8(const char16_t* text, char* out);
int str_utf8_to_ansi(const char* text, char* out);
int str_utf8_to_ansi_in_place(char* text);
int str_utf8_to_wide(const char* text, char16_t* out);

// ---- UTF-8
// 1 and the character count when the text follows the lead/continuation pattern
// (a character cut off by the end is accepted); 0 otherwise, count untouched.
int str_utf8_check_count(const char* text, int* count_out);
// Code points into out (one per character, lead byte decides the length); returns
// their number. A character cut off by the end is dropped. "" yields one 0 and 1.
int str_utf8_decode(const char* text, uint32_t* out);
