// MD5 (RFC 1321) of a buffer, a stream or a file. Our own code, no state between
// calls; every function is reentrant. A context belongs to its caller.
#pragma once
#include <cstddef>
#include <cstdint>

struct Md5Context {
  uint32_t bits[2];         // bit count, low word first
  uint32_t state[4];        // chaining words A B C D
  unsigned char block[64];  // pending input
};

void md5_init(Md5Context* ctx);
void md5_update(Md5Context* ctx, const void* data, size_t len);
void md5_final(unsigned char digest[16], Md5Context* ctx);

int md5_buffer(const void* data, size_t len, unsigned char digest[16]);  // 0
int md5_hex(const void* data, size_t len, char out[33]);                 // 0
// Whole file in 1024-byte pieces; -1 (out untouched) when it cannot be opened, else 0.
int md5_file_hex(const char* path, char out[33]);
