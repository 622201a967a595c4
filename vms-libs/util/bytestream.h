// bytestream: a cursor over a linear byte buffer for binary records and text
// (fixed-width integers in both byte orders, blocks, strings, printf appends).
// Not thread-safe: one owner at a time. The buffer wraps caller memory (caller
// keeps it alive) or is owned (bytestream_init without buf, freed by
// bytestream_release(1, bs)).

// Unchecked readers/writers do not test bounds: callers test
// bytestream_remaining / bytestream_space first. The *_checked forms test.
#pragma once
#include <cstdint>
#include <cstdio>

struct bytestream {
  unsigned char* data;
  int32_t pos;                 // reads and writes happen at data + pos
  int32_t limit;               // end of the readable bytes
  int32_t capacity;            // size of the buffer
  unsigned char delimiter[4];  // field delimiter of the scanner
  int32_t delimiter_len;       // 0-4
  int32_t skip_count;          // 0-8
  unsigned char skip_set[8];   // characters the scanner treats as blanks
};

struct bytestream_u32_pair {
  uint32_t first;
  uint32_t second;
};

// With buf: wraps buf + offset with n - offset readable bytes. Without buf:
// owns a zeroed buffer of capacity bytes, nothing readable. 0, or -1 when the
// buffer cannot be allocated or the sizes are negative (bs is then empty).
int bytestream_init(unsigned char* buf, int32_t offset, int32_t n, int32_t capacity, bytestream* bs);
// With owned != 0 frees the buffer and clears data and capacity; pos = 0.
void bytestream_release(int owned, bytestream* bs);

unsigned char* bytestream_cur(bytestream* bs);
int32_t bytestream_pos(const bytestream* bs);
void bytestream_set_pos(int32_t n, bytestream* bs);
void bytestream_rewind(bytestream* bs);
// pos += n, kept within 0..capacity.
void bytestream_skip(int32_t n, bytestream* bs);
// pos += n, kept within 0..limit.
void bytestream_advance(int32_t n, bytestream* bs);
int32_t bytestream_remaining(const bytestream* bs);  // limit - pos
int32_t bytestream_space(const bytestream* bs);      // capacity - pos
// limit = pos, pos = 0: what was written becomes readable.
void bytestream_flip(bytestream* bs);
// As flip, terminating the text at the old pos; -3 when there is no room.
int bytestream_flip_text(bytestream* bs);
void bytestream_seek_end(bytestream* bs);
// Moves the unread bytes to the front.
void bytestream_compact(bytestream* bs);
// Moves data[from..limit) to data + to; limit and pos shift by to - from.
void bytestream_move(int32_t to, int32_t from, bytestream* bs);

// Readers: advance pos by the bytes consumed. Unchecked unless noted.
uint8_t bytestream_get_u8(bytestream* bs);
uint16_t bytestream_get_be16(bytestream* bs);
uint16_t bytestream_get_le16(bytestream* bs);
uint32_t bytestream_get_be24(bytestream* bs);
uint32_t bytestream_get_le24(bytestream* bs);
uint32_t bytestream_get_be32(bytestream* bs);
uint32_t bytestream_get_le32(bytestream* bs);
uint64_t bytestream_get_be64(bytestream* bs);
uint64_t bytestream_get_le64(bytestream* bs);
double bytestream_get_double(bytestream* bs);  // host (little-endian) order
void bytestream_get_raw4(unsigned char out[4], bytestream* bs);
void bytestream_get_be16_array(uint16_t* values, int32_t n, bytestream* bs);
void bytestream_get_le16_array(uint16_t* values, int32_t n, bytestream* bs);
void bytestream_get_be32_array(uint32_t* values, int32_t n, bytestream* bs);
void bytestream_get_le32_array(uint32_t* values, int32_t n, bytestream* bs);
void bytestream_get_be32_pairs(bytestream_u32_pair* pairs, int32_t n, bytestream* bs);
void bytestream_get_le32_pairs(bytestream_u32_pair* pairs, int32_t n, bytestream* bs);
void bytestream_get_bytes(void* out, int32_t n, bytestream* bs);
// Checked: n, or -1 (pos unchanged) when fewer than n bytes remain.
int32_t bytestream_get_bytes_checked(void* out, int32_t n, bytestream* bs);
// Checked: a big-endian 32-bit length L, then L bytes into out. L, or -1 (pos
// unchanged) when the length or L bytes are not there or L exceeds out_cap.
int32_t bytestream_get_block_be32(void* out, int32_t out_cap, bytestream* bs);
// Checked: -1 when pos = limit; -3 when the text at pos (up to its terminator
// or limit) is size characters or longer; else copies it terminated, moves
// past its terminator (within limit), 0.
int bytestream_get_cstring(char* out, int32_t size, bytestream* bs);

// Writers: append at pos and advance it. Unchecked unless noted.
void bytestream_put_u8(uint8_t v, bytestream* bs);
void bytestream_put_be16(uint16_t v, bytestream* bs);
void bytestream_put_le16(uint16_t v, bytestream* bs);
void bytestream_put_be24(uint32_t v, bytestream* bs);
void bytestream_put_le24(uint32_t v, bytestream* bs);
void bytestream_put_be32(uint32_t v, bytestream* bs);
void bytestream_put_le32(uint32_t v, bytestream* bs);
void bytestream_put_be64(uint64_t v, bytestream* bs);
void bytestream_put_le64(uint64_t v, bytestream* bs);
void bytestream_put_double(double v, bytestream* bs);
int bytestream_put_raw4(const unsigned char bytes[4], bytestream* bs);  // 4
int32_t bytestream_put_cstring(const char* text, bytestream* bs);       // length + 1
void bytestream_put_block_be32(const void* src, int32_t n, bytestream* bs);
void bytestream_put_bytes(const void* src, int32_t n, bytestream* bs);
// Checked: n, or -1 (nothing written) when pos + n would pass capacity.
int32_t bytestream_put_bytes_checked(const void* src, int32_t n, bytestream* bs);
void bytestream_put_bytes_reversed(const void* src, int32_t n, bytestream* bs);
void bytestream_put_fill(uint8_t value, int32_t n, bytestream* bs);
void bytestream_put_zero(bytestream* bs);
// Reads up to n bytes (never more than the space left) from file; the bytes read.
int32_t bytestream_put_from_file(FILE* file, int32_t n, bytestream* bs);
// value -1: reserves four bytes and returns the old pos. Otherwise writes the
// low 32 bits big-endian at offset at (pos unchanged) and returns 4; -1 when
// at..at+4 lies outside the buffer.
int32_t bytestream_put_be32_at(int64_t value, int32_t at, bytestream* bs);
// Writes data[0..pos) to file; the bytes written.
int32_t bytestream_write_to_file(FILE* file, const bytestream* bs);

// Formatted appends, terminated, within capacity - pos bytes: the characters
// added (pos advances by them), or -1 with pos unchanged when they do not fit.
int bytestream_printf(bytestream* bs, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int bytestream_put_text_int(int32_t v, bytestream* bs);
int bytestream_put_text_int64(int64_t v, bytestream* bs);
int bytestream_put_text_double(double v, bytestream* bs);
