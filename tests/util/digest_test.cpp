/*
 * Pins two CRCs and MD5 to fixed values, then compares MD5 with OpenSSL on pseudo-random data,
 * both in one call and fed in pieces. The file digest is checked against the buffer digest of the
 * same bytes, so it relies on the known vectors holding. Streaming takes init first, then updates
 * in byte order, then the closing call.
 */
#include "util/internal/crc.h"
#include "util/md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "util/encoding.h"

namespace {

TEST(ChecksumTest, CheckValuesAndEmptyInput) {
  const char digits[] = "123456789";
  EXPECT_EQ(0xBB3D, crc16(digits, 9));
  EXPECT_EQ(0xCBF43926u, crc32(digits, 9));
  EXPECT_EQ(0, crc16(digits, 0));
  EXPECT_EQ(0u, crc32(digits, 0));
  // The streaming form folds pieces to the same value.
  uint16_t state = 0xFFFF;
  // Init must replace the 0xFFFF set above; updates starting from that value would not reach
  // 0xBB3D.
  EXPECT_EQ(0, crc16_init(&state));
  crc16_update(&state, digits, 4);
  crc16_update(&state, digits + 4, 5);
  EXPECT_EQ(0xBB3D, crc16_value(&state));
}

std::string dg_md5(const std::string& s) {
  // 32 hex digits and the terminator.
  char out[33];
  EXPECT_EQ(0, md5_hex(s.data(), s.size(), out));
  return out;
}

TEST(Md5Test, KnownVectors) {
  struct Case {
    const char* in;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.hex, dg_md5(c.in)) << c.in;
}

TEST(Md5Test, MatchesOpenSslOnRandomInputsAndSplits) {
  // The fixed seed repeats the same data and splits on every run, so a reported length can be
  // reproduced.
  std::mt19937 rng(4242);
  for (int round = 0; round < 300; ++round) {
    // Lengths around the 56- and 64-byte padding edges are the ones that matter.
    size_t len = round < 140 ? static_cast<size_t>(round) : rng() % 5000;
    // Rounds 0 to 139 take each length once, crossing the padding edges in the first block and
    // again at 120 and 128.
    std::vector<unsigned char> data(len);
    for (unsigned char& b : data) b = static_cast<unsigned char>(rng());

    unsigned char want[EVP_MAX_MD_SIZE];
    unsigned int want_len = 0;
    ASSERT_EQ(1, EVP_Digest(data.data(), len, want, &want_len, EVP_md5(), nullptr));
    ASSERT_EQ(16u, want_len);

    unsigned char got[16];
    EXPECT_EQ(0, md5_buffer(data.data(), len, got));
    EXPECT_EQ(0, memcmp(want, got, 16)) << "length " << len;

    Md5Context ctx;
    md5_init(&ctx);
    size_t pos = 0;
    while (pos < len) {
      // A piece is 0 to 129 bytes: an empty update must change nothing, and a long one can span
      // two whole blocks.
      size_t piece = std::min<size_t>(len - pos, rng() % 130);
      md5_update(&ctx, data.data() + pos, piece);
      pos += piece;
    }
    unsigned char streamed[16];
    md5_final(streamed, &ctx);
    EXPECT_EQ(0, memcmp(want, streamed, 16)) << "streamed length " << len;
  }
}

TEST(Md5Test, FileDigest) {
  const char* tmp = getenv("TMPDIR");
  std::string path = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/digest_test_XXXXXX";
  // mkstemp writes the final name into its argument, hence a writable, terminated copy.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  ASSERT_GE(fd, 0);
  FILE* f = fdopen(fd, "wb");
  ASSERT_NE(nullptr, f);
  std::string content;
  // The values wrap through all 256 bytes, zeros included, so nothing may treat the content as
  // text.
  for (int i = 0; i < 3000; ++i) content.push_back(static_cast<char>(i * 13));  // several pieces
  fwrite(content.data(), 1, content.size(), f);
  fclose(f);

  char out[33];
  EXPECT_EQ(0, md5_file_hex(name.data(), out));
  EXPECT_EQ(dg_md5(content), out);
  remove(name.data());

  // The file is gone by now; a failed open must leave the caller's buffer alone.
  char untouched[33] = "unchanged";
  EXPECT_EQ(-1, md5_file_hex(name.data(), untouched));
  EXPECT_STREQ("unchanged", untouched);
}

}  // namespace
