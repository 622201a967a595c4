// HMAC-SHA1 and SHA-1 digests as lower-case hex text (request signatures).
// Reentrant: no state is shared between calls. The caller owns out, which
// holds at least kSha1HexSize bytes.
#pragma once
#include <cstddef>

constexpr size_t kSha1HexSize = 41;  // 40 hex characters and the terminator

// HMAC-SHA1 (RFC 2104) of the bytes of text under the bytes of key (each up to
// its terminator). Result 40, or 0 when an argument is null or the digest fails.
int hmac_sha1_hex(char* out, const char* key, const char* text);
// SHA-1 of len bytes. 0, or -1 when an argument is null or the digest fails.
int sha1_hex(char* out, const void* data, size_t len);
