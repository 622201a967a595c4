/*
 * Checks a file against an expected hex digest. The length of the expected text picks the
 * algorithm, the whole file is hashed, and the two hex texts are compared digit by digit. Anything
 * that stops the hashing gives -1, so a caller can tell it from a real mismatch, 0.
 */
#include "util/file_digest.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

#include "util/encoding.h"
#include "util/md5.h"

namespace {

bool IsHex(const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

int Sha256FileHex(const char* path, char out[65]) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    return -1;
  }
  std::vector<char> buf(65536);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last read usually comes up short and fails the stream, yet gcount still holds its bytes:
    // 70000 bytes arrive as 65536, then 4464.
    if (in.gcount() > 0) EVP_DigestUpdate(ctx, buf.data(), static_cast<size_t>(in.gcount()));
  }
  unsigned char digest[32];
  unsigned int len = 0;
  int ok = EVP_DigestFinal_ex(ctx, digest, &len);
  EVP_MD_CTX_free(ctx);
  if (ok != 1 || in.bad() || len != 32) return -1;
  return hex_encode_lower(digest, 32, out);
}

}  // namespace

int file_digest_matches(const char* path, const char* expected_hex) {
  if (path == nullptr || expected_hex == nullptr) return -1;
  size_t n = std::strlen(expected_hex);
  if ((n != 32 && n != 64) || !IsHex(expected_hex, n)) return -1;
  char actual[65] = {};
  int r = n == 32 ? md5_file_hex(path, actual) : Sha256FileHex(path, actual);
  if (r != 0) return -1;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(expected_hex[i])) != actual[i]) return 0;
  }
  return 1;
}
