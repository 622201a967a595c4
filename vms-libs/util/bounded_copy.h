// The one bounded copy for fixed-size character fields, and a checked snprintf.
// Both always terminate the destination and report truncation. Thread-safe.
#pragma once
#include <cstddef>

// 0 copied whole, 1 cut to fit (still terminated), -1 null destination or capacity 0.
// A null source copies an empty text.
int str_copy_bounded(char* dst, size_t cap, const char* src);
// Copies at most n bytes of src (stops at a zero byte); same results.
int str_copy_bounded_n(char* dst, size_t cap, const char* src, size_t n);
// As str_copy_bounded, but a cut never splits a UTF-8 character: the text ends
// before the lead byte of the character that does not fit whole.
int str_copy_bounded_utf8(char* dst, size_t cap, const char* src);
// 0 written whole, 1 cut to fit, -1 null destination, capacity 0 or format error.
int str_format_bounded(char* dst, size_t cap, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

template <size_t N>
inline int str_copy_field_utf8(char (&dst)[N], const char* src) {
  return str_copy_bounded_utf8(dst, N, src);
}

template <size_t N>
inline int str_copy_field(char (&dst)[N], const char* src) {
  return str_copy_bounded(dst, N, src);
}
