// AES-128 helper: one-shot encryption and decryption in ECB, CBC, CFB (128-bit
// feedback) or OFB mode with a padding selector, and a streaming decryption.
// Reentrant; a decryption context belongs to one caller at a time. Settings,
// contexts and buffers are owned by the caller; aes_context_release frees what
// aes_decrypt_begin allocated.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int32_t {
  kAesEcb = 0,
  kAesCbc = 1,
  kAesCfb = 2,
  kAesOfb = 3,
};

enum : int32_t {
  kAesPadPkcs7 = 0,  // the cipher library's PKCS#7 padding
  kAesPadNone = 1,   // no padding; ECB and CBC then need whole blocks
  // 2, 3 and 4 are accepted names that add or remove nothing; others are refused.
};

struct AesSettings {
  char key[17];  // 16 key bytes and a terminator; a zero first byte means no key
  char iv[17];   // 16 IV bytes and a terminator
  int32_t mode;
  int32_t padding;
};

struct AesDecryptContext {
  int32_t padding;
  void* cipher_ctx;    // the library's cipher context
  const void* cipher;  // the selected cipher
};

// out holds at least len + 16 bytes. Bytes written, or -1.
int aes_encrypt(const AesSettings* settings, const void* data, int len, unsigned char* out);
// out holds at least len + 16 bytes. Bytes written, or -1.
int aes_decrypt(const AesSettings* settings, const void* data, int len, unsigned char* out);
// Prepares ctx (zeroed or released before). 0, or -1.
int aes_decrypt_begin(const AesSettings* settings, AesDecryptContext* ctx);
// Feeds len bytes; out holds at least len + 16 bytes. Bytes written, or -1.
int aes_decrypt_step(const void* data, int len, unsigned char* out, AesDecryptContext* ctx);
// The final block; out holds at least 16 bytes. Bytes written, or -1.
int aes_decrypt_end(unsigned char* out, AesDecryptContext* ctx);
// Frees the library context and forgets the cipher. 0, or -1.
int aes_context_release(AesDecryptContext* ctx);
