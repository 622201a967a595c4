// RingBuf, the byte ring (typed BE/LE reads and writes, search, file and
// ring-to-ring copies), and ElemRing, the typed element ring. No locks: one
// thread uses a ring at a time or its owner guards it. A ring owns storage it
// allocated itself; storage supplied to init stays the caller's.
#pragma once
#include <cstdint>
#include <cstdio>

struct monitor;

enum { RINGBUF_SCRATCH_SIZE = 376 };

struct RingBuf {
  uint8_t* data = nullptr;
  uint8_t scratch[RINGBUF_SCRATCH_SIZE] = {};
  uint8_t* view = nullptr;
  int32_t size = 0;
  int32_t read = 0;
  int32_t write = 0;
  int32_t totalWritten = 0;
  int32_t totalRead = 0;
  monitor* writeEvent = nullptr;
  monitor* readEvent = nullptr;
  int32_t ownsData = 0;  // 1 when ringbuf_init allocated the storage
};

// Set-up and state. Results 0 / -1 unless noted.
int ringbuf_init(void* storage, int32_t read, int32_t write, int32_t size, RingBuf* r);
// Caller-supplied storage is never freed, only forgotten.
int ringbuf_reset(int freeStorage, RingBuf* r);
int ringbuf_set_write_event(monitor* m, RingBuf* r);
int ringbuf_set_read_event(monitor* m, RingBuf* r);
int32_t ringbuf_used(const RingBuf* r);
int32_t ringbuf_used_contiguous(const RingBuf* r);
int32_t ringbuf_free_space(const RingBuf* r);
int32_t ringbuf_free_contiguous(const RingBuf* r);
int32_t ringbuf_total_written(const RingBuf* r);
int32_t ringbuf_total_read(const RingBuf* r);
uint8_t* ringbuf_read_ptr(RingBuf* r);  // null when empty
uint8_t* ringbuf_write_ptr(RingBuf* r);
uint8_t* ringbuf_ptr_at(int32_t offset, RingBuf* r);
uint8_t* ringbuf_ptr_back(int32_t n, RingBuf* r);
int32_t ringbuf_contiguous_at(int32_t offset, const RingBuf* r);
int32_t ringbuf_offset_of(int32_t index, const RingBuf* r);

// Writing. ringbuf_write is all or nothing.
int ringbuf_write(const void* source, int32_t n, RingBuf* r);
int32_t ringbuf_write_some(const void* source, int32_t n, RingBuf* r);
int ringbuf_commit_write(int32_t n, RingBuf* r);
int ringbuf_unwrite(int32_t n, RingBuf* r);

// Reading. peek/peek_at trust the caller that n bytes are stored.
int ringbuf_consume(int32_t n, RingBuf* r);
int ringbuf_peek(void* destination, int32_t n, const RingBuf* r);
int ringbuf_peek_at(void* destination, int32_t n, int32_t offset, const RingBuf* r);
int ringbuf_peek_checked(void* destination, int32_t n, const RingBuf* r);
int ringbuf_read(void* destination, int32_t n, RingBuf* r);
uint8_t ringbuf_byte_at(int32_t offset, const RingBuf* r);
// Copies up to and including the first NUL, at most capacity bytes; returns the
// count copied (the used count, or capacity, when no NUL lies within).
int32_t ringbuf_peek_string(char* destination, int32_t capacity, const RingBuf* r);
int ringbuf_read_string(char* destination, int32_t capacity, RingBuf* r);

// Linear views through the scratch area (at most RINGBUF_SCRATCH_SIZE bytes;
// larger requests give null).
uint8_t* ringbuf_view(int32_t n, RingBuf* r);
uint8_t* ringbuf_view_at(int32_t offset, int32_t n, RingBuf* r);
uint8_t* ringbuf_contig_at(int32_t offset, int32_t n, RingBuf* r);
int ringbuf_copy_at(int32_t offset, int32_t n, void* destination, const RingBuf* r);

// Search; offsets from the read index, -1 when not found. Nothing consumed.
int32_t ringbuf_find(const void* pattern, int32_t length, int32_t window, const RingBuf* r);
int32_t ringbuf_find_all(const void* pattern, int32_t length, const RingBuf* r);
int32_t ringbuf_find_str(const char* text, const RingBuf* r);
int32_t ringbuf_find_str_in(const char* text, int32_t window, const RingBuf* r);
// Length of the longest tail of the first window bytes equal to a prefix of text.
int32_t ringbuf_tail_match(const char* text, int32_t window, const RingBuf* r);

// Copies between rings and files.
int32_t ringbuf_copy_to(const RingBuf* source, int32_t n, RingBuf* target);
int ringbuf_copy_tail_from(int32_t back, int32_t n, RingBuf* target, const RingBuf* source);
int32_t ringbuf_fill_from_file(FILE* file, int32_t n, RingBuf* r);
// Writes up to n stored bytes and consumes the ones the file took: the count
// written, fewer on a failed or short write (the rest stays in the ring).
int32_t ringbuf_drain_to_file(FILE* file, int32_t n, RingBuf* r);
// The same without consuming.
int32_t ringbuf_peek_to_file(FILE* file, int32_t n, const RingBuf* r);

// Typed reads (consume when the whole width is stored; always return 0).
int ringbuf_read_u8(uint8_t* out, RingBuf* r);
int ringbuf_read_u8(int8_t* out, RingBuf* r);
int ringbuf_read_be16(uint16_t* out, RingBuf* r);
int ringbuf_read_be16(int16_t* out, RingBuf* r);
int ringbuf_read_le16(uint16_t* out, RingBuf* r);
int ringbuf_read_le16(int16_t* out, RingBuf* r);
int ringbuf_read_be32(uint32_t* out, RingBuf* r);
int ringbuf_read_be32(int32_t* out, RingBuf* r);
int ringbuf_read_le32(uint32_t* out, RingBuf* r);
int ringbuf_read_le32(int32_t* out, RingBuf* r);
int ringbuf_read_be64(uint64_t* out, RingBuf* r);
int ringbuf_read_le64(uint64_t* out, RingBuf* r);
int ringbuf_read_be16_array(uint16_t* out, int32_t count, RingBuf* r);
int ringbuf_read_le16_array(uint16_t* out, int32_t count, RingBuf* r);
int ringbuf_read_be32_array(uint32_t* out, int32_t count, RingBuf* r);
int ringbuf_read_le32_array(uint32_t* out, int32_t count, RingBuf* r);
// 2 x count 32-bit words, converted one by one and stored in order.
int ringbuf_read_be32_pairs(uint32_t* out, int32_t count, RingBuf* r);
int ringbuf_read_le32_pairs(uint32_t* out, int32_t count, RingBuf* r);

// Typed peeks (nothing consumed).
int ringbuf_peek_u8(uint8_t* out, const RingBuf* r);
int ringbuf_peek_u8(int8_t* out, const RingBuf* r);
int ringbuf_peek_be16(uint16_t* out, const RingBuf* r);
int ringbuf_peek_be16(int16_t* out, const RingBuf* r);
int ringbuf_peek_le16(uint16_t* out, const RingBuf* r);
int ringbuf_peek_le16(int16_t* out, const RingBuf* r);
int ringbuf_peek_be32(uint32_t* out, const RingBuf* r);
int ringbuf_peek_be32(int32_t* out, const RingBuf* r);
int ringbuf_peek_le32(uint32_t* out, const RingBuf* r);
int ringbuf_peek_le32(int32_t* out, const RingBuf* r);
int ringbuf_peek_be64(uint64_t* out, const RingBuf* r);
int ringbuf_peek_le64(uint64_t* out, const RingBuf* r);
int ringbuf_peek_be32_at(uint32_t* out, int32_t offset, const RingBuf* r);
int ringbuf_peek_u8_at(uint8_t* out, int32_t offset, const RingBuf* r);

// Typed writes: all or nothing, -1 when the value does not fit.
int ringbuf_write_u8(uint8_t value, RingBuf* r);
int ringbuf_write_be16(uint16_t value, RingBuf* r);
int ringbuf_write_le16(uint16_t value, RingBuf* r);
int ringbuf_write_be32(uint32_t value, RingBuf* r);
int ringbuf_write_le32(uint32_t value, RingBuf* r);
int ringbuf_write_be64(uint64_t value, RingBuf* r);
int ringbuf_write_le64(uint64_t value, RingBuf* r);

// ElemRing: element types.
enum {
  ELEMRING_U8 = 0,
  ELEMRING_I8 = 1,
  ELEMRING_U16 = 2,
  ELEMRING_I16 = 3,
  ELEMRING_I32 = 4,
  ELEMRING_U32 = 5,
};

struct ElemRing {
  int32_t type = 0;
  int32_t elemSize = 0;
  uint8_t* data = nullptr;
  int32_t capacity = 0;
  int32_t read = 0;
  int32_t write = 0;
  int32_t shortReadMode = 0;  // 0 refuse, 1 deliver what is stored, else deliver n
  int32_t ownsData = 0;
};

int elemring_init(void* storage, int32_t type, int32_t elemSize, int32_t read, int32_t write, int32_t capacity,
                  ElemRing* r);
int elemring_reset(int freeStorage, ElemRing* r);
int elemring_set_short_read_mode(int32_t mode, ElemRing* r);
int32_t elemring_used(const ElemRing* r);
int32_t elemring_used_contiguous(const ElemRing* r);
int32_t elemring_free_space(const ElemRing* r);
int32_t elemring_free_contiguous(const ElemRing* r);
int32_t elemring_contiguous_at(int32_t offset, const ElemRing* r);
int elemring_write(const void* source, int32_t n, ElemRing* r);
int elemring_commit_write(int32_t n, ElemRing* r);
int elemring_unwrite(int32_t n, ElemRing* r);
int elemring_consume(int32_t n, ElemRing* r);
// Copies from the front without consuming; returns the count copied or -1.
int32_t elemring_read(void* destination, int32_t n, const ElemRing* r);
uint8_t* elemring_write_ptr(ElemRing* r);
uint8_t* elemring_read_ptr(ElemRing* r);
uint8_t* elemring_ptr_at(int32_t offset, ElemRing* r);
uint8_t* elemring_ptr_back(int32_t n, ElemRing* r);
uint32_t elemring_value_at(int32_t offset, const ElemRing* r);
int32_t elemring_fill_from_file(FILE* file, int32_t n, ElemRing* r);
// Elements written (a torn element counts as not written and stays stored).
int32_t elemring_drain_to_file(FILE* file, int32_t n, ElemRing* r);
int32_t elemring_peek_to_file(FILE* file, int32_t n, const ElemRing* r);
