// The one checked number parser for texts from peers, files and schemas: the
// whole text (or the given length) must be a number, the value must lie in the
// caller's range, and the outcome is a result code. Stateless and thread-safe.
#pragma once
#include <cstddef>
#include <cstdint>

enum NumParseResult : int {
  NUM_PARSE_OK = 0,
  NUM_PARSE_EMPTY = -1,   // null or empty text
  NUM_PARSE_SYNTAX = -2,  // a character that is not part of the number
  NUM_PARSE_RANGE = -3,   // a number outside [min, max]; *out holds the nearer bound
};

// Decimal with an optional leading '-' (only when min < 0); no blanks, no '+'.
// On NUM_PARSE_OK *out is the value; on NUM_PARSE_RANGE the bound it passed
// (so a caller that clamps can use it); otherwise *out is untouched.
int num_parse_i64(const char* text, size_t len, int64_t min, int64_t max, int64_t* out);
// Unsigned decimal, no sign.
int num_parse_u64(const char* text, size_t len, uint64_t max, uint64_t* out);
// Hexadecimal digits without a prefix.
int num_parse_hex_u64(const char* text, size_t len, uint64_t max, uint64_t* out);

// For numbers embedded in longer texts (a status word, a name suffix): the
// optional '-' and the decimal digits at the start of text are the number's
// text, checked as above; *used (may be null) gets their length. A text that
// does not start with a digit gives NUM_PARSE_SYNTAX.
int num_parse_i64_prefix(const char* text, int64_t min, int64_t max, int64_t* out, size_t* used);

// Terminated-text forms.
int num_parse_i64_text(const char* text, int64_t min, int64_t max, int64_t* out);
int num_parse_i32_text(const char* text, int32_t min, int32_t max, int32_t* out);
int num_parse_u32_text(const char* text, uint32_t max, uint32_t* out);

// 64-bit helpers for combining peer numbers: the result is clamped to the range.
int64_t num_clamp_i64(int64_t v, int64_t min, int64_t max);
int64_t num_add_clamped(int64_t a, int64_t b);
int64_t num_mul_clamped(int64_t a, int64_t b);
