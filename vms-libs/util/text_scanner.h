// The text scanner over a bytestream: skips a configurable set of blank
// characters and reads numbers, words and delimited fields. Never moves pos
// past limit and never reads past limit. Not thread-safe (one owner).
// mem_find is the byte-pattern search the scanner is built on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "util/bytestream.h"

// The first occurrence of pattern in buf, or null. An empty pattern matches at buf.
const unsigned char* mem_find(const void* buf, size_t len, const void* pattern, size_t plen);

// Up to 8 blank characters (n above 8 counts as 8).
void bytestream_set_skip_set(const char* chars, int32_t n, bytestream* bs);
// Up to 4 delimiter bytes.
void bytestream_set_delimiter(const void* bytes, int32_t n, bytestream* bs);
void bytestream_skip_blanks(bytestream* bs);
// Index (from data) of the first delimiter at or after pos ending within
// limit; -1 when none; an empty delimiter matches at pos.
int32_t bytestream_find_delimiter(const bytestream* bs);
// pos = found index + delimiter length; pos stays when there is none.
void bytestream_skip_past_delimiter(bytestream* bs);
// Offset from pos of text when it starts before the end of the next
// delimiter; -1 otherwise, also when no delimiter follows.
int32_t bytestream_find_before_delimiter(const char* text, const bytestream* bs);
// Offset from pos of text within the terminated text at pos (bounded by
// limit); -1 when pos = limit or it is not there.
int32_t bytestream_find_text_offset(const char* text, const bytestream* bs);
// Moves pos just behind the first occurrence of text in data[pos..limit): 0;
// -1 when pos = limit or text is not there.
int bytestream_skip_past_text(const char* text, bytestream* bs);
// Blanks, then up to 15 decimal digits (no sign); a value above INT32_MAX is
// stored as INT32_MAX. 0, or -1 when there is no digit.
int bytestream_scan_int(int32_t* out, bytestream* bs);
// Blanks, then up to 31 characters of '0'-'9' and '.'; -1 when that is no number.
int bytestream_scan_float(float* out, bytestream* bs);
// Blanks, then up to 15 hex digits; -1 when there is none.
int bytestream_scan_hex(uint64_t* out, bytestream* bs);
int bytestream_scan_text_int(int32_t* out, const char* text, bytestream* bs);
int bytestream_scan_text_cstring(char* out, int32_t size, const char* text, bytestream* bs);
// Blanks, then text (letter case ignored) with at least one byte after it
// before limit: pos moves past it, 0; else -1.
int bytestream_expect_text(const char* text, bytestream* bs);
// Blanks, then copies bytes until stop, size - 1 bytes or limit, terminates
// out and moves past them and one byte more (within limit). 0 when at least
// one byte was copied, else -1.
int bytestream_scan_until(char* out, int32_t size, char stop, bytestream* bs);
