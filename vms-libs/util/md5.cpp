/*
 * Computes MD5 digests incrementally, with one-shot helpers for buffers and files built on the
 * same three calls. A context goes through md5_init, then md5_update as often as needed, then
 * md5_final. Updates collect input in the context's block and run the transform whenever 64 bytes
 * are there, so how the input is split does not change the digest.
 */
#include "util/md5.h"

#include <cstdio>
#include <cstring>

#include "util/encoding.h"

namespace {

const uint32_t kMd5T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

const int kMd5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must be 1 to 31, since a shift by 32 is undefined; the shift table holds 4 to 23.
uint32_t md5_rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void md5_transform(uint32_t state[4], const unsigned char block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    // Assembled byte by byte as little-endian, so neither the host's byte order nor the block's
    // alignment matters.
    x[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) | (uint32_t(block[4 * i + 2]) << 16) |
           (uint32_t(block[4 * i + 3]) << 24);
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    int round = i / 16;
    uint32_t f;
    int g;
    // Each round mixes b, c and d differently and reads the sixteen words in its own order; round
    // 1 starts with words 1, 6 and 11.
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        g = i;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        g = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
        break;
    }
    uint32_t next = b + md5_rotl(a + f + kMd5T[i] + x[g], kMd5Shift[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Added to the old state, not stored over it: this chains each block to the ones before.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void md5_init(Md5Context* ctx) {
  ctx->bits[0] = ctx->bits[1] = 0;
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
  memset(ctx->block, 0, sizeof ctx->block);
}

void md5_update(Md5Context* ctx, const void* data, size_t len) {
  const unsigned char* in = static_cast<const unsigned char*>(data);
  // The fill level of the block is not stored but derived from the bit count, so it must be read
  // before the count grows. After 70 bytes (560 bits) it is 6.
  size_t used = (ctx->bits[0] >> 3) & 63;
  uint64_t bits = (uint64_t(ctx->bits[1]) << 32 | ctx->bits[0]) + (uint64_t(len) << 3);
  ctx->bits[0] = static_cast<uint32_t>(bits);
  ctx->bits[1] = static_cast<uint32_t>(bits >> 32);
  while (len > 0) {
    size_t take = 64 - used < len ? 64 - used : len;
    memcpy(ctx->block + used, in, take);
    used += take;
    in += take;
    len -= take;
    if (used == 64) {
      md5_transform(ctx->state, ctx->block);
      used = 0;
    }
  }
}

void md5_final(unsigned char digest[16], Md5Context* ctx) {
  // The length is saved before padding because the padding also goes through md5_update, which
  // raises the bit count.
  unsigned char length[8];
  for (int i = 0; i < 4; ++i) {
    length[i] = static_cast<unsigned char>(ctx->bits[0] >> (8 * i));
    length[4 + i] = static_cast<unsigned char>(ctx->bits[1] >> (8 * i));
  }
  size_t used = (ctx->bits[0] >> 3) & 63;
  static const unsigned char kPad[64] = {0x80};
  // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. With 3 bytes pending it adds
  // 53; with 60 pending it adds 60 and spills into a second block. At least one byte is added, at
  // most 64, the size of kPad.
  md5_update(ctx, kPad, used < 56 ? 56 - used : 120 - used);
  md5_update(ctx, length, 8);
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<unsigned char>(ctx->state[i] >> (8 * k));
  }
  // Clears the state and leftover input; the context needs md5_init before it is used again.
  memset(ctx, 0, sizeof *ctx);
}

int md5_buffer(const void* data, size_t len, unsigned char digest[16]) {
  Md5Context ctx;
  md5_init(&ctx);
  md5_update(&ctx, data, len);
  md5_final(digest, &ctx);
  return 0;
}

int md5_hex(const void* data, size_t len, char out[33]) {
  unsigned char digest[16];
  md5_buffer(data, len, digest);
  hex_encode_lower(digest, sizeof digest, out);
  return 0;
}

int md5_file_hex(const char* path, char out[33]) {
  if (path == nullptr || out == nullptr) return -1;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return -1;
  Md5Context ctx;
  md5_init(&ctx);
  unsigned char piece[1024];
  size_t n;
  while ((n = fread(piece, 1, sizeof piece, f)) > 0) md5_update(&ctx, piece, n);
  fclose(f);
  unsigned char digest[16];
  md5_final(digest, &ctx);
  hex_encode_lower(digest, sizeof digest, out);
  return 0;
}
