/*
 * Encrypts whole buffers and decrypts whole or piecewise with AES-128 through OpenSSL's EVP
 * interface. Piecewise decryption runs aes_decrypt_begin, any number of aes_decrypt_step calls,
 * aes_decrypt_end and aes_context_release, with the cipher state kept in the AesDecryptContext;
 * aes_decrypt puts one buffer through the same sequence. Results are byte counts, or -1 on
 * failure, and most failures also print a line to stdout.
 */
#include "util/internal/aes_util.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstdio>

namespace {

void aes_say(const char* msg) { std::fputs(msg, stdout); }

// Each mode uses a 128-bit key, so OpenSSL reads 16 bytes from the key field. ECB takes no IV; the
// other three read 16 bytes of it.
const EVP_CIPHER* aes_cipher_of(int32_t mode) {
  switch (mode) {
    case kAesEcb:
      return EVP_aes_128_ecb();
    case kAesCbc:
      return EVP_aes_128_cbc();
    case kAesCfb:
      return EVP_aes_128_cfb128();
    case kAesOfb:
      return EVP_aes_128_ofb();
    default:
      return nullptr;
  }
}

bool aes_padding_known(int32_t padding) { return padding >= 0 && padding <= 4; }

const unsigned char* aes_bytes(const char* field) { return reinterpret_cast<const unsigned char*>(field); }

}  // namespace

// The caller sizes out: with PKCS#7 in ECB or CBC mode the result is up to 16 bytes longer than
// the input, so 16 bytes become 32.
int aes_encrypt(const AesSettings* s, const void* data, int len, unsigned char* out) {
  if (!s || s->key[0] == '\0' || !data || !out || len <= 0) {
    aes_say("AES encrypt invalid parameter\n");
    return -1;
  }
  const EVP_CIPHER* cipher = aes_cipher_of(s->mode);
  if (!cipher) {
    aes_say("AES invalid mode\n");
    return -1;
  }
  if (!aes_padding_known(s->padding)) {
    aes_say("AES encrypt unknown padding\n");
    return -1;
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int result = -1;
  int n1 = 0;
  int n2 = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx, cipher, nullptr, aes_bytes(s->key), aes_bytes(s->iv)) != 1) {
    aes_say("EVP_EncryptInit_ex AES failed\n");
  } else {
    // Without padding, ECB and CBC accept only multiples of 16 bytes and the final call fails
    // otherwise. CFB and OFB take any length either way.
    EVP_CIPHER_CTX_set_padding(ctx, s->padding == kAesPadPkcs7 ? 1 : 0);
    if (EVP_EncryptUpdate(ctx, out, &n1, static_cast<const unsigned char*>(data), len) != 1) {
      // The final block goes behind what the update wrote. For 20 bytes in CBC with PKCS#7, n1 is
      // 16 and n2 is 16.
      aes_say("EVP_EncryptUpdate AES failed\n");
    } else if (EVP_EncryptFinal_ex(ctx, out + n1, &n2) != 1) {
      aes_say("EVP_EncryptFinal_ex AES failed\n");
    } else {
      result = n1 + n2;
    }
  }
  EVP_CIPHER_CTX_free(ctx);
  // OpenSSL's error queue belongs to the thread; entries left here could be mistaken for the
  // failure of a later, unrelated call.
  ERR_clear_error();
  return result;
}

int aes_decrypt_begin(const AesSettings* s, AesDecryptContext* ctx) {
  if (!s || !ctx) {
    aes_say("AES decrypt Invalid parameter\n");
    return -1;
  }
  // Cleared before anything can fail, so that aes_context_release finds no stale pointer after a
  // failed begin.
  ctx->cipher_ctx = nullptr;
  ctx->cipher = nullptr;
  ctx->padding = s->padding;
  const EVP_CIPHER* cipher = aes_cipher_of(s->mode);
  if (!cipher) {
    aes_say("AES invalid mode\n");
    return -1;
  }
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  if (!c || EVP_DecryptInit_ex(c, cipher, nullptr, aes_bytes(s->key), aes_bytes(s->iv)) != 1) {
    // Accepts null, which covers the case where the allocation itself failed.
    EVP_CIPHER_CTX_free(c);
    ERR_clear_error();
    aes_say("EVP_DecryptInit_ex AES failed\n");
    return -1;
  }
  EVP_CIPHER_CTX_set_padding(c, s->padding == kAesPadPkcs7 ? 1 : 0);
  ctx->cipher_ctx = c;
  ctx->cipher = cipher;
  return 0;
}

// Returns the bytes written by this step, and 0 is no error: with padding on, OpenSSL holds back
// the last full block until more data or the end arrives. The caller moves out forward by each
// result.
int aes_decrypt_step(const void* data, int len, unsigned char* out, AesDecryptContext* ctx) {
  if (!data || !out || len <= 0 || !ctx || !ctx->cipher_ctx) {
    aes_say("AES decrypt Invalid data parameter\n");
    return -1;
  }
  int n = 0;
  if (EVP_DecryptUpdate(static_cast<EVP_CIPHER_CTX*>(ctx->cipher_ctx), out, &n, static_cast<const unsigned char*>(data),
                        len) != 1) {
    ERR_clear_error();
    aes_say("EVP_DecryptUpdate AES failed\n");
    return -1;
  }
  return n;
}

int aes_decrypt_end(unsigned char* out, AesDecryptContext* ctx) {
  if (!out || !ctx || !ctx->cipher_ctx) return -1;
  int n = 0;
  // Fails when the padding is malformed or, in ECB and CBC, when the total input was not a whole
  // number of blocks.
  if (EVP_DecryptFinal_ex(static_cast<EVP_CIPHER_CTX*>(ctx->cipher_ctx), out, &n) != 1) {
    ERR_clear_error();
    return -1;
  }
  if (!aes_padding_known(ctx->padding)) {
    aes_say("AES decrypt unknown padding\n");
    return -1;
  }
  return n;
}

// Frees the state even when the reset reports failure. The pointers are cleared afterwards, so a
// second release does nothing and returns 0.
int aes_context_release(AesDecryptContext* ctx) {
  if (!ctx) return -1;
  int r = 0;
  if (ctx->cipher_ctx) {
    EVP_CIPHER_CTX* c = static_cast<EVP_CIPHER_CTX*>(ctx->cipher_ctx);
    if (EVP_CIPHER_CTX_reset(c) != 1) r = -1;
    EVP_CIPHER_CTX_free(c);
  }
  ctx->cipher_ctx = nullptr;
  ctx->cipher = nullptr;
  return r;
}

int aes_decrypt(const AesSettings* s, const void* data, int len, unsigned char* out) {
  if (!data || !out || len <= 0) {
    aes_say("AES decrypt Invalid data parameter\n");
    return -1;
  }
  // Null pointers from the start, because begin returns without touching the context when s is
  // null and the release below still runs.
  AesDecryptContext ctx{0, nullptr, nullptr};
  int result = -1;
  if (aes_decrypt_begin(s, &ctx) == 0) {
    const int n1 = aes_decrypt_step(data, len, out, &ctx);
    const int n2 = n1 >= 0 ? aes_decrypt_end(out + n1, &ctx) : -1;
    if (n1 >= 0 && n2 >= 0) result = n1 + n2;
  }
  aes_context_release(&ctx);
  return result;
}
