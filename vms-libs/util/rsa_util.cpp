#include "util/rsa_util.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fs.h"
#include "platform/private_file.h"
#include "platform/result.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/hvwlog.h"

namespace {

const char kPublicLabel[] = "PUBLIC KEY";
const char kPrivateLabel[] = "PRIVATE KEY";
const char kPublicBegin[] = "-----BEGIN PUBLIC KEY-----";
const char kPublicEnd[] = "-----END PUBLIC KEY-----";
const char kPrivateBegin[] = "-----BEGIN PRIVATE KEY-----";
const char kPrivateEnd[] = "-----END PRIVATE KEY-----";

constexpr size_t kPublicWork = 512;
constexpr size_t kPrivateWork = 1024;
constexpr size_t kDecodeBlock = 144;
constexpr int kKeyBits = 1024;
constexpr size_t kMaxKeyFile = 16384;

void rsa_say(const char* msg) { std::fputs(msg, stdout); }

// A key file may be encrypted; never prompt on a terminal for its password.
int rsa_no_password(char*, int, int, void*) { return 0; }

// Copies key_text into work, wrapping a bare body in armour. false when the
// text (or its armoured form) does not fit.
bool rsa_prepare_key(const char* key_text, bool is_public, char* work, size_t cap) {
  const size_t len = strnlen(key_text, cap);
  if (len >= cap) return false;
  const char* begin = is_public ? kPublicBegin : kPrivateBegin;
  const char* end = is_public ? kPublicEnd : kPrivateEnd;
  if (std::strstr(key_text, begin) || std::strstr(key_text, end)) {
    std::memcpy(work, key_text, len + 1);
    return true;
  }
  return pem_wrap(is_public ? 1 : 0, key_text, work, cap) == 0;
}

bool rsa_is_b64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

bool rsa_key_fits_format(EVP_PKEY* key) {
  return key && EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA && EVP_PKEY_get_size(key) == static_cast<int>(kRsaBlockSize);
}

// Copies the text of a memory stream into out. false when it does not fit.
bool rsa_bio_text(BIO* bio, char* out, size_t cap) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  if (n <= 0 || static_cast<size_t>(n) >= cap) return false;
  std::memcpy(out, data, static_cast<size_t>(n));
  out[n] = '\0';
  return true;
}

// Writes both PEM texts of a pair. 0 or -1.
int rsa_pem_texts(EVP_PKEY* key, char* public_pem, size_t public_cap, char* private_pem, size_t private_cap) {
  BIO* pub = BIO_new(BIO_s_mem());
  BIO* priv = BIO_new(BIO_s_secmem());
  bool ok = pub && priv && PEM_write_bio_PUBKEY(pub, key) == 1 &&
            PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
            rsa_bio_text(pub, public_pem, public_cap) && rsa_bio_text(priv, private_pem, private_cap);
  BIO_free(pub);
  BIO_free(priv);
  if (!ok) {
    ERR_clear_error();
    if (public_pem && public_cap) public_pem[0] = '\0';
    if (private_pem && private_cap) OPENSSL_cleanse(private_pem, private_cap);
  }
  return ok ? 0 : -1;
}

}  // namespace

int pem_wrap(int is_public, const char* body, char* out, size_t out_cap) {
  if (!body || !out) return -1;
  const char* label = is_public ? kPublicLabel : kPrivateLabel;
  std::string pem = std::string("-----BEGIN ") + label + "-----\n";
  size_t in_line = 0;
  for (const char* p = body; *p; ++p) {
    // A body copied with its own line breaks is re-flowed.
    if (*p == '\n' || *p == '\r' || *p == ' ' || *p == '\t') continue;
    pem.push_back(*p);
    if (++in_line == 64) {
      pem.push_back('\n');
      in_line = 0;
    }
  }
  if (in_line) pem.push_back('\n');
  pem += std::string("-----END ") + label + "-----";
  const bool fits = pem.size() < out_cap;
  if (fits) std::memcpy(out, pem.c_str(), pem.size() + 1);
  OPENSSL_cleanse(&pem[0], pem.size());
  return fits ? 0 : -1;
}

int rsa_public_encrypt_b64(const char* key_text, const void* data, int len, char* out) {
  char work[kPublicWork];
  if (!key_text || !data || !out || len < 1 || len > static_cast<int>(kRsaMaxPlain) ||
      !rsa_prepare_key(key_text, true, work, sizeof work)) {
    rsa_say("Invalid parameter\n");
    return -1;
  }
  BIO* bio = BIO_new_mem_buf(work, -1);
  if (!bio) {
    rsa_say("Failed to BIO new memory buffer\n");
    return -1;
  }
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, rsa_no_password, nullptr);
  BIO_free(bio);
  // Only 1024-bit keys: the stored text is one 128-byte block.
  if (!rsa_key_fits_format(key)) {
    EVP_PKEY_free(key);
    ERR_clear_error();
    rsa_say("Failed to load public key\n");
    return -1;
  }
  unsigned char block[kRsaBlockSize];
  size_t block_len = sizeof block;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  const bool ok =
      ctx && EVP_PKEY_encrypt_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
      EVP_PKEY_encrypt(ctx, block, &block_len, static_cast<const unsigned char*>(data), static_cast<size_t>(len)) > 0;
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
  if (!ok) {
    ERR_clear_error();
    rsa_say("Failed to RSA public encrypt\n");
    return -1;
  }
  return base64_encode_std(block, block_len, out);
}

int rsa_is_block_b64(const char* text) {
  // 128 bytes are 42 groups of three and one of two: 171 characters of the
  // alphabet and one '=' at the end.
  constexpr size_t kLast = kRsaB64Size - 2;
  if (text == nullptr || strnlen(text, kRsaB64Size) != kLast + 1 || text[kLast] != '=') return 0;
  for (size_t i = 0; i < kLast; ++i)
    if (text[i] == '=' || !rsa_is_b64_char(text[i])) return 0;
  unsigned char block[kDecodeBlock];
  return base64_decode_std(text, kRsaB64Size - 1, block, sizeof block) == static_cast<int>(kRsaBlockSize) ? 1 : 0;
}

int rsa_private_decrypt_b64(const char* key_text, const char* b64, int b64_len, unsigned char* out) {
  char work[kPrivateWork];
  if (!key_text || !b64 || !out || b64_len < 1 || b64_len > static_cast<int>(kRsaB64Size) ||
      !rsa_prepare_key(key_text, false, work, sizeof work)) {
    rsa_say("Invalid parameter\n");
    return -1;
  }
  // Whole groups of four, standard alphabet; anything else is a damaged block.
  const size_t used = static_cast<size_t>(b64_len) / 4 * 4;
  bool valid = used > 0;
  for (size_t i = 0; valid && i < used; ++i) valid = rsa_is_b64_char(b64[i]);
  unsigned char block[kDecodeBlock];
  const int block_len = valid ? base64_decode_std(b64, used, block, sizeof block) : -1;
  if (block_len <= 0) {
    OPENSSL_cleanse(work, sizeof work);
    rsa_say("Failed to decode block\n");
    return -1;
  }
  BIO* bio = BIO_new_mem_buf(work, -1);
  if (!bio) {
    OPENSSL_cleanse(work, sizeof work);
    rsa_say("Failed to BIO new memory buffer\n");
    return -1;
  }
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, rsa_no_password, nullptr);
  BIO_free(bio);
  OPENSSL_cleanse(work, sizeof work);
  if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
    EVP_PKEY_free(key);
    ERR_clear_error();
    rsa_say("Failed to load private key\n");
    return -1;
  }
  // Exactly one modulus-sized block; a shorter text never reads past the data.
  size_t plain_len = kRsaBlockSize;
  bool ok = rsa_key_fits_format(key) && block_len == static_cast<int>(kRsaBlockSize);
  EVP_PKEY_CTX* ctx = ok ? EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr) : nullptr;
  ok = ok && ctx && EVP_PKEY_decrypt_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0;
  if (ok) {
    // Newer libraries answer a bad block with random bytes instead of an
    // error; this store needs the error. Older ones ignore the setting.
    unsigned int implicit = 0;
    OSSL_PARAM params[] = {OSSL_PARAM_construct_uint("rsa_pkcs1_implicit_rejection", &implicit),
                           OSSL_PARAM_construct_end()};
    EVP_PKEY_CTX_set_params(ctx, params);
    ok = EVP_PKEY_decrypt(ctx, out, &plain_len, block, kRsaBlockSize) > 0;
  }
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
  if (!ok) {
    ERR_clear_error();
    rsa_say("Failed private decrypt\n");
    return -1;
  }
  return static_cast<int>(plain_len);
}

int rsa_generate_keypair_pem(char* public_pem, size_t public_cap, char* private_pem, size_t private_cap) {
  if (!public_pem || !private_pem || public_cap == 0 || private_cap == 0) return -1;
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(kKeyBits));
  if (!key) {
    ERR_clear_error();
    return -1;
  }
  const int r = rsa_pem_texts(key, public_pem, public_cap, private_pem, private_cap);
  EVP_PKEY_free(key);
  return r;
}

namespace {

// Loads the pair from an existing key file, narrowing wider rights first.
int rsa_keypair_load(const char* path, char* public_pem, size_t public_cap, char* private_pem, size_t private_cap) {
  if (plat::private_file_narrow(path) != HV_PLAT_OK) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR, "#ERROR# Key file %s cannot be made private: %s\n", path,
                 plat::LastErrorText().text);
    return -1;
  }
  std::FILE* f = std::fopen(path, "rbe");
  if (!f) {
    plat::record_errno();
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR, "#ERROR# Key file %s is unreadable: %s\n", path,
                 plat::LastErrorText().text);
    return -1;
  }
  char text[kMaxKeyFile];
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  const bool read_ok = !std::ferror(f) && std::feof(f);
  std::fclose(f);
  if (!read_ok || n == 0) {
    OPENSSL_cleanse(text, sizeof text);
    // An empty file is no key to use, and no key to replace either: the
    // installation's stored credentials were sealed under the one it held.
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR, "#ERROR# Key file %s is %s\n", path, read_ok ? "empty" : "unreadable");
    return -1;
  }
  text[n] = '\0';
  BIO* bio = BIO_new_mem_buf(text, static_cast<int>(n));
  EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, rsa_no_password, nullptr) : nullptr;
  BIO_free(bio);
  OPENSSL_cleanse(text, sizeof text);
  int r = -1;
  if (rsa_key_fits_format(key)) r = rsa_pem_texts(key, public_pem, public_cap, private_pem, private_cap);
  EVP_PKEY_free(key);
  ERR_clear_error();
  if (r != 0) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR, "#ERROR# Key file %s does not hold a whole, usable key\n", path);
  }
  return r;
}

}  // namespace

int rsa_keypair_load_or_create(const char* path, char* public_pem, size_t public_cap, char* private_pem,
                               size_t private_cap) {
  if (!path || !path[0] || !public_pem || !private_pem) return -1;
  // Any entry at the path (a damaged file, a folder, a link) is the
  // installation's key file: it is read or refused, never replaced.
  if (plat::fs_exists(path)) return rsa_keypair_load(path, public_pem, public_cap, private_pem, private_cap);

  if (rsa_generate_keypair_pem(public_pem, public_cap, private_pem, private_cap) != 0) return -1;
  // Owner-only from its first byte, and under its name only once whole: a
  // start that reads it never sees a torn key, and of several starts making
  // one at the same time the first to place its key wins.
  const int placed = plat::private_file_publish(path, private_pem, std::strlen(private_pem), plat::kPublishIfAbsent);
  if (placed == HV_PLAT_OK) return 0;
  const plat::LastErrorText why;
  OPENSSL_cleanse(private_pem, private_cap);
  public_pem[0] = '\0';
  // Another start placed its key first: that one is the installation's pair.
  if (placed == HV_PLAT_EXISTS) return rsa_keypair_load(path, public_pem, public_cap, private_pem, private_cap);
  if (placed == HV_PLAT_UNSAFE_DIR) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR,
                 "#ERROR# Key file %s not written: its folder may be written by others than its owner\n", path);
  } else {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR, "#ERROR# Failed to write the key file %s: %s\n", path, why.text);
  }
  return -1;
}
