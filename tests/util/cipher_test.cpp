// RSA text helpers and the installation key file, HMAC-SHA1/SHA-1, AES-128.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "util/hvwlog.h"
#include "util/internal/aes_util.h"
#include "util/rsa_util.h"
#include "util/sha1_hmac.h"

namespace {

namespace cipherfs = std::filesystem;

std::string CipherArmourBody(const std::string& pem) {
  std::string body;
  size_t start = pem.find('\n') + 1;
  size_t end = pem.find("-----END");
  for (size_t i = start; i < end; ++i) {
    if (pem[i] != '\n') body.push_back(pem[i]);
  }
  return body;
}

// Two pairs generated once per run: the store's and a stranger's.
class RsaCipherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(rsa_generate_keypair_pem(pub_, sizeof pub_, priv_, sizeof priv_), 0);
    ASSERT_EQ(rsa_generate_keypair_pem(other_pub_, sizeof other_pub_, other_priv_, sizeof other_priv_), 0);
  }
  static char pub_[640];
  static char priv_[1280];
  static char other_pub_[640];
  static char other_priv_[1280];
};
char RsaCipherTest::pub_[640];
char RsaCipherTest::priv_[1280];
char RsaCipherTest::other_pub_[640];
char RsaCipherTest::other_priv_[1280];

TEST_F(RsaCipherTest, GeneratedPairHasTheStoredForms) {
  EXPECT_EQ(std::strncmp(pub_, "-----BEGIN PUBLIC KEY-----\n", 27), 0);
  EXPECT_EQ(std::strncmp(priv_, "-----BEGIN PRIVATE KEY-----\n", 28), 0);
  EXPECT_STRNE(pub_, other_pub_);
}

TEST_F(RsaCipherTest, EncryptLengthsAndRoundTrip) {
  struct Case {
    int len;
    int result;
    const char* printed;
  };
  const Case cases[] = {
      {1, 172, ""},
      {117, 172, ""},
      {118, -1, "Invalid parameter\n"},
      {0, -1, "Invalid parameter\n"},
      {-5, -1, "Invalid parameter\n"},
  };
  unsigned char data[200];
  for (size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<unsigned char>(i * 7 + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.len);
    char b64[kRsaB64Size + 8];
    testing::internal::CaptureStdout();
    const int n = rsa_public_encrypt_b64(pub_, data, c.len, b64);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    ASSERT_EQ(n, c.result);
    if (n < 0) continue;
    EXPECT_EQ(std::strlen(b64), 172u);
    unsigned char plain[kRsaBlockSize];
    ASSERT_EQ(rsa_private_decrypt_b64(priv_, b64, n, plain), c.len);
    EXPECT_EQ(std::memcmp(plain, data, static_cast<size_t>(c.len)), 0);
  }
}

TEST_F(RsaCipherTest, BareBase64KeysWorkLikeArmouredOnes) {
  const std::string pub_body = CipherArmourBody(pub_);
  const std::string priv_body = CipherArmourBody(priv_);
  ASSERT_EQ(pub_body.find('-'), std::string::npos);
  char b64[kRsaB64Size];
  ASSERT_EQ(rsa_public_encrypt_b64(pub_body.c_str(), "secret", 7, b64), 172);
  unsigned char plain[kRsaBlockSize];
  ASSERT_EQ(rsa_private_decrypt_b64(priv_body.c_str(), b64, 172, plain), 7);
  EXPECT_STREQ(reinterpret_cast<char*>(plain), "secret");
}

TEST_F(RsaCipherTest, DecryptRefusesWrongKeyAndDamagedText) {
  char b64[kRsaB64Size];
  ASSERT_EQ(rsa_public_encrypt_b64(pub_, "secret", 7, b64), 172);
  std::string flipped = b64;
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  std::string bad_chars = b64;
  bad_chars[20] = '*';
  struct Case {
    const char* name;
    const char* key;
    std::string text;
    const char* printed;
  };
  const Case cases[] = {
      {"other key", other_priv_, b64, "Failed private decrypt\n"},
      {"damaged block", priv_, flipped, "Failed private decrypt\n"},
      {"short block", priv_, std::string(b64, 168), "Failed private decrypt\n"},
      {"not base64", priv_, bad_chars, "Failed to decode block\n"},
      {"too long", priv_, std::string(b64) + "AA", "Invalid parameter\n"},
      {"empty", priv_, "", "Invalid parameter\n"},
      {"public key given", pub_, b64, "Failed to load private key\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char plain[kRsaBlockSize] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(rsa_private_decrypt_b64(c.key, c.text.c_str(), static_cast<int>(c.text.size()), plain), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }
}

TEST_F(RsaCipherTest, ABlockIsKnownByItsTextAlone) {
  char b64[kRsaB64Size];
  ASSERT_EQ(rsa_public_encrypt_b64(other_pub_, "secret", 7, b64), 172);
  std::string bad_char = b64;
  bad_char[30] = '*';
  const struct {
    const char* name;
    std::string text;
    int block;
  } cases[] = {
      {"a block of any key", b64, 1},
      {"one character short", std::string(b64, 171), 0},
      {"one character more", std::string(b64) + "A", 0},
      {"not base64", bad_char, 0},
      {"padding inside", std::string(b64, 100) + "=" + std::string(b64 + 101), 0},
      {"plain text", "admin", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(rsa_is_block_b64(c.text.c_str()), c.block) << c.name;
  EXPECT_EQ(rsa_is_block_b64(nullptr), 0);
}

TEST_F(RsaCipherTest, EncryptRefusesUnusableKeys) {
  const std::string too_long(512, 'A');
  struct Case {
    const char* name;
    std::string key;
    const char* printed;
  };
  const Case cases[] = {
      {"longer than its work buffer", too_long, "Invalid parameter\n"},
      {"not a key", "bm90IGEga2V5", "Failed to load public key\n"},
      {"private key as public", priv_, "Invalid parameter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char b64[kRsaB64Size];
    testing::internal::CaptureStdout();
    EXPECT_EQ(rsa_public_encrypt_b64(c.key.c_str(), "x", 2, b64), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(rsa_public_encrypt_b64(nullptr, "x", 2, nullptr), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid parameter\n");
}

TEST(PemWrap, ArmourLinesOf64) {
  const std::string body(100, 'Q');
  char out[256];
  ASSERT_EQ(pem_wrap(1, body.c_str(), out, sizeof out), 0);
  EXPECT_EQ(std::string(out), "-----BEGIN PUBLIC KEY-----\n" + std::string(64, 'Q') + "\n" + std::string(36, 'Q') +
                                  "\n-----END PUBLIC KEY-----");
  ASSERT_EQ(pem_wrap(0, "QUJD", out, sizeof out), 0);
  EXPECT_STREQ(out, "-----BEGIN PRIVATE KEY-----\nQUJD\n-----END PRIVATE KEY-----");
  EXPECT_EQ(pem_wrap(1, nullptr, out, sizeof out), -1);
  EXPECT_EQ(pem_wrap(1, body.c_str(), nullptr, 0), -1);
  EXPECT_EQ(pem_wrap(1, body.c_str(), out, 40), -1);
}

// A fresh folder under $TMPDIR, removed at the end.
class RsaKeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/keyfile-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
    path_ = dir_ + "/nvram_key.pem";
  }
  void TearDown() override {
    std::error_code ec;
    cipherfs::remove_all(dir_, ec);
  }
  cipherfs::perms Perms() const { return cipherfs::status(path_).permissions() & cipherfs::perms::mask; }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : cipherfs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
  std::string path_;
  char pub_[640] = {};
  char priv_[1280] = {};
};

TEST_F(RsaKeyFileTest, CreatedOnceOwnerOnlyThenLoaded) {
  ASSERT_EQ(rsa_keypair_load_or_create(path_.c_str(), pub_, sizeof pub_, priv_, sizeof priv_), 0);
  EXPECT_EQ(Perms(), cipherfs::perms::owner_read | cipherfs::perms::owner_write);
  EXPECT_EQ(Names(), std::vector<std::string>{"nvram_key.pem"});  // nothing written beside it stays
  std::ifstream in(path_);
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, priv_);

  char pub2[640];
  char priv2[1280];
  ASSERT_EQ(rsa_keypair_load_or_create(path_.c_str(), pub2, sizeof pub2, priv2, sizeof priv2), 0);
  EXPECT_STREQ(pub2, pub_);
  EXPECT_STREQ(priv2, priv_);

  // The loaded pair still opens what the first one sealed.
  char b64[kRsaB64Size];
  ASSERT_EQ(rsa_public_encrypt_b64(pub_, "pw", 3, b64), 172);
  unsigned char plain[kRsaBlockSize];
  EXPECT_EQ(rsa_private_decrypt_b64(priv2, b64, 172, plain), 3);
}

TEST_F(RsaKeyFileTest, WidePermissionsAreNarrowed) {
  ASSERT_EQ(rsa_keypair_load_or_create(path_.c_str(), pub_, sizeof pub_, priv_, sizeof priv_), 0);
  cipherfs::permissions(path_, cipherfs::perms::owner_all | cipherfs::perms::group_read | cipherfs::perms::others_read);
  char pub2[640];
  char priv2[1280];
  ASSERT_EQ(rsa_keypair_load_or_create(path_.c_str(), pub2, sizeof pub2, priv2, sizeof priv2), 0);
  EXPECT_EQ(Perms(), cipherfs::perms::owner_read | cipherfs::perms::owner_write);
}

TEST_F(RsaKeyFileTest, RefusesDamagedFileMissingFolderAndSmallBuffers) {
  { std::ofstream(path_) << "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"; }
  EXPECT_EQ(rsa_keypair_load_or_create(path_.c_str(), pub_, sizeof pub_, priv_, sizeof priv_), -1);
  const std::string nested = dir_ + "/missing/nvram_key.pem";
  EXPECT_EQ(rsa_keypair_load_or_create(nested.c_str(), pub_, sizeof pub_, priv_, sizeof priv_), -1);
  const std::string fresh = dir_ + "/fresh.pem";
  EXPECT_EQ(rsa_keypair_load_or_create(fresh.c_str(), pub_, 100, priv_, sizeof priv_), -1);
  EXPECT_FALSE(cipherfs::exists(fresh));
  EXPECT_EQ(Names(), std::vector<std::string>{"nvram_key.pem"});
}

// A key file left empty or cut short is refused with a line that says so, and
// kept: the stored credentials were sealed under the key it held.
TEST_F(RsaKeyFileTest, EmptyOrCutShortFileIsRefusedClearlyNotReplaced) {
  char whole_pub[640];
  char whole_priv[1280];
  ASSERT_EQ(rsa_generate_keypair_pem(whole_pub, sizeof whole_pub, whole_priv, sizeof whole_priv), 0);
  const std::string whole(whole_priv);
  const struct {
    const char* name;
    std::string text;
    std::string line;
  } cases[] = {{"empty", "", "#ERROR# Key file " + path_ + " is empty"},
               {"cut short", whole.substr(0, whole.size() / 2),
                "#ERROR# Key file " + path_ + " does not hold a whole, usable key"},
               {"end line missing", whole.substr(0, whole.rfind("-----END")),
                "#ERROR# Key file " + path_ + " does not hold a whole, usable key"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    { std::ofstream(path_, std::ios::binary | std::ios::trunc) << c.text; }
    cipherfs::permissions(path_, cipherfs::perms::owner_read | cipherfs::perms::owner_write);
    testsupport::LogCapture log(HVLOG_MODULE_BASE, HVLOG_ERROR);
    EXPECT_EQ(rsa_keypair_load_or_create(path_.c_str(), pub_, sizeof pub_, priv_, sizeof priv_), -1);
    EXPECT_NE(log.Text().find(c.line), std::string::npos);
    std::ifstream in(path_, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
  }
}

// The key is written only into a folder nobody but its owner may write; in any
// other, another user could take or swap the name.
TEST_F(RsaKeyFileTest, FolderOthersMayWriteIsRefused) {
  const std::string shared = dir_ + "/shared";
  cipherfs::create_directory(shared);
  cipherfs::permissions(shared, cipherfs::perms::owner_all | cipherfs::perms::group_all | cipherfs::perms::others_all);
  const std::string key = shared + "/nvram_key.pem";
  testsupport::LogCapture log(HVLOG_MODULE_BASE, HVLOG_ERROR);
  EXPECT_EQ(rsa_keypair_load_or_create(key.c_str(), pub_, sizeof pub_, priv_, sizeof priv_), -1);
  EXPECT_NE(log.Text().find("#ERROR# Key file " + key + " not written: its folder may be written by others"),
            std::string::npos);
  EXPECT_TRUE(cipherfs::is_empty(shared));
  EXPECT_STREQ(priv_, "");
}

TEST(Sha1Hmac, Rfc2202Vectors) {
  struct Case {
    std::string key;
    std::string text;
    const char* hex;
  };
  const std::string k25 = [] {
    std::string k;
    for (int i = 1; i <= 25; ++i) k.push_back(static_cast<char>(i));
    return k;
  }();
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {k25, std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
      {"", "", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    char out[kSha1HexSize];
    ASSERT_EQ(hmac_sha1_hex(out, c.key.c_str(), c.text.c_str()), 40);
    EXPECT_STREQ(out, c.hex);
  }
  char out[kSha1HexSize];
  EXPECT_EQ(hmac_sha1_hex(out, nullptr, "x"), 0);
}

TEST(Sha1Hmac, Sha1Digests) {
  char out[kSha1HexSize];
  ASSERT_EQ(sha1_hex(out, "", 0), 0);
  EXPECT_STREQ(out, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  ASSERT_EQ(sha1_hex(out, nullptr, 0), 0);
  EXPECT_STREQ(out, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  ASSERT_EQ(sha1_hex(out, "abc", 3), 0);
  EXPECT_STREQ(out, "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha1_hex(nullptr, "abc", 3), -1);
}

AesSettings AesNist(int32_t mode, int32_t padding) {
  AesSettings s{};
  const unsigned char key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
  for (int i = 0; i < 16; ++i) {
    s.key[i] = static_cast<char>(key[i]);
    s.iv[i] = static_cast<char>(i);
  }
  s.mode = mode;
  s.padding = padding;
  return s;
}

std::string AesHex(const unsigned char* p, int n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < n; ++i) {
    s.push_back(digits[p[i] >> 4]);
    s.push_back(digits[p[i] & 15]);
  }
  return s;
}

const unsigned char kAesNistPlain[16] = {0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96,
                                         0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a};

TEST(Aes128, NistVectorsEachMode) {
  struct Case {
    int32_t mode;
    const char* cipher_hex;
  };
  const Case cases[] = {
      {kAesEcb, "3ad77bb40d7a3660a89ecaf32466ef97"},
      {kAesCbc, "7649abac8119b246cee98e9b12e9197d"},
      {kAesCfb, "3b3fd92eb72dad20333449f8e83cfb4a"},
      {kAesOfb, "3b3fd92eb72dad20333449f8e83cfb4a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const AesSettings s = AesNist(c.mode, kAesPadNone);
    unsigned char enc[32];
    ASSERT_EQ(aes_encrypt(&s, kAesNistPlain, 16, enc), 16);
    EXPECT_EQ(AesHex(enc, 16), c.cipher_hex);
    unsigned char dec[32];
    ASSERT_EQ(aes_decrypt(&s, enc, 16, dec), 16);
    EXPECT_EQ(std::memcmp(dec, kAesNistPlain, 16), 0);

    // The streaming form in two pieces gives the same bytes.
    AesDecryptContext ctx{};
    ASSERT_EQ(aes_decrypt_begin(&s, &ctx), 0);
    const int a = aes_decrypt_step(enc, 7, dec, &ctx);
    ASSERT_GE(a, 0);
    const int b = aes_decrypt_step(enc + 7, 9, dec + a, &ctx);
    ASSERT_GE(b, 0);
    const int e = aes_decrypt_end(dec + a + b, &ctx);
    ASSERT_EQ(a + b + e, 16);
    EXPECT_EQ(std::memcmp(dec, kAesNistPlain, 16), 0);
    EXPECT_EQ(aes_context_release(&ctx), 0);
    EXPECT_EQ(ctx.cipher_ctx, nullptr);
  }
}

TEST(Aes128, PaddingAndModeChecks) {
  struct Case {
    int32_t mode;
    int32_t padding;
    int len;
    bool with_key;
    int result;
    const char* printed;
  };
  const Case cases[] = {
      {kAesCbc, kAesPadPkcs7, 5, true, 16, ""},
      {kAesCbc, kAesPadNone, 5, true, -1, "EVP_EncryptFinal_ex AES failed\n"},
      {kAesCbc, 7, 5, true, -1, "AES encrypt unknown padding\n"},
      {4, kAesPadPkcs7, 5, true, -1, "AES invalid mode\n"},
      {kAesCfb, kAesPadNone, 5, true, 5, ""},
      {kAesOfb, 3, 5, true, 5, ""},
      {kAesCbc, kAesPadPkcs7, 0, true, -1, "AES encrypt invalid parameter\n"},
      {kAesCbc, kAesPadPkcs7, 5, false, -1, "AES encrypt invalid parameter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << "/" << c.padding << "/" << c.len);
    AesSettings s = AesNist(c.mode, c.padding);
    if (!c.with_key) s.key[0] = '\0';
    unsigned char out[64];
    testing::internal::CaptureStdout();
    const int n = aes_encrypt(&s, "hello", c.len, out);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    ASSERT_EQ(n, c.result);
    if (n < 0) continue;
    unsigned char back[64];
    ASSERT_EQ(aes_decrypt(&s, out, n, back), c.len);
    EXPECT_EQ(std::memcmp(back, "hello", static_cast<size_t>(c.len)), 0);
  }
}

TEST(Aes128, DecryptRefusals) {
  AesSettings s = AesNist(kAesCbc, kAesPadPkcs7);
  unsigned char out[64];
  unsigned char junk[16] = {1, 2, 3};
  // A block that does not end in valid padding.
  EXPECT_EQ(aes_decrypt(&s, junk, 16, out), -1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(aes_decrypt(&s, junk, 0, out), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "AES decrypt Invalid data parameter\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(aes_decrypt_begin(&s, nullptr), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "AES decrypt Invalid parameter\n");
  s.padding = 9;
  s.mode = kAesEcb;
  unsigned char enc[16];
  AesSettings plain = AesNist(kAesEcb, kAesPadNone);
  ASSERT_EQ(aes_encrypt(&plain, kAesNistPlain, 16, enc), 16);
  testing::internal::CaptureStdout();
  EXPECT_EQ(aes_decrypt(&s, enc, 16, out), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "AES decrypt unknown padding\n");
}

}  // namespace
