/*
 * Computes SHA-1 and HMAC-SHA1 with OpenSSL into a local buffer, then writes the digest as
 * lower-case hex. When the library fails or the length is not 20 bytes, out becomes an empty text.
 */
#include "util/sha1_hmac.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

#include "util/encoding.h"

namespace {
constexpr size_t kSha1Size = 20;
}

// A null argument returns 0 before out is touched.
int hmac_sha1_hex(char* out, const char* key, const char* text) {
  if (!out || !key || !text) return 0;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  const size_t key_len = std::strlen(key);
  // An empty key is a valid HMAC key; hand the library a real zero-length buffer.
  static const unsigned char kEmpty[1] = {0};
  const void* key_bytes = key_len ? static_cast<const void*>(key) : kEmpty;
  if (!HMAC(EVP_sha1(), key_bytes, static_cast<int>(key_len), reinterpret_cast<const unsigned char*>(text),
            std::strlen(text), md, &md_len) ||
      md_len != kSha1Size) {
    // OpenSSL keeps errors in a per-thread queue; one left here could be taken for the failure of
    // a later call.
    ERR_clear_error();
    out[0] = '\0';
    return 0;
  }
  hex_encode_lower(md, md_len, out);
  return static_cast<int>(2 * kSha1Size);
}

int sha1_hex(char* out, const void* data, size_t len) {
  // Null data is accepted when len is 0 and hashes as the empty message.
  if (!out || (!data && len > 0)) return -1;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  static const unsigned char kEmpty[1] = {0};
  if (EVP_Digest(len ? data : kEmpty, len, md, &md_len, EVP_sha1(), nullptr) != 1 || md_len != kSha1Size) {
    ERR_clear_error();
    out[0] = '\0';
    return -1;
  }
  hex_encode_lower(md, md_len, out);
  return 0;
}
