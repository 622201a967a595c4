/*
 * Checks the request signer against an HMAC-SHA1 worked out directly with OpenSSL. Both keys have
 * to go in through SetKeys before anything is signed; GenV2AuthSignature then signs parts the
 * caller gives, while BuildHeaders makes the MD5, time stamp and nonce itself. Since the nonce
 * changes from call to call, the header tests rebuild the signed text from the fields they get
 * back and sign that again, instead of comparing with a fixed signature.
 */
#include "comm/internal/request_sign_v2.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"

namespace {

// The two keys differ, so a signer that mixed them up would fail the comparisons. Each is 32
// lower-case hex digits, a form SetKeys accepts.
const char kSignV2SigningKey[] = "0123456789abcdef0123456789abcdef";
const char kSignV2AccessKey[] = "fedcba9876543210fedcba9876543210";

// An independent HMAC-SHA1 to check the signer against.
std::string SignV2ReferenceHmac(const std::string& key, const std::string& text) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // The key goes in as its 32 text characters, not as the 16 bytes those hex digits would decode
  // to; the signer has to do the same to match.
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), mac, &len);
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < len; ++i) {
    snprintf(two, sizeof(two), "%02x", mac[i]);
    hex += two;
  }
  return hex;
}

bool SignV2IsLowerHex(const char* text, size_t n) {
  if (strlen(text) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The fourth line is the path and the command joined by a slash, and no line break follows it:
// /api/v2/app and login give /api/v2/app/login.
TEST(RequestSignV2Test, SignsTheFourLinesWithTheSigningKey) {
  HvV2RequestSigner signer;
  ASSERT_EQ(0, signer.SetKeys(kSignV2SigningKey, kSignV2AccessKey));
  char sig[HV_V2_SIGNATURE_SIZE];
  ASSERT_EQ(0, signer.GenV2AuthSignature(sig, "d41d8cd98f00b204e9800998ecf8427e", "1700000000",
                                         "00112233445566778899aabbccddeeff", "/api/v2/app", "login"));
  EXPECT_TRUE(SignV2IsLowerHex(sig, 40)) << sig;
  EXPECT_EQ(SignV2ReferenceHmac(kSignV2SigningKey,
                                "d41d8cd98f00b204e9800998ecf8427e\n1700000000\n"
                                "00112233445566778899aabbccddeeff\n/api/v2/app/login"),
            sig);
}

TEST(RequestSignV2Test, RefusesBadKeysMissingArgumentsAndOverlongText) {
  HvV2RequestSigner signer;
  // Starts non-empty so that the check for an empty text proves the failed call cleared the
  // buffer.
  char sig[HV_V2_SIGNATURE_SIZE] = "x";
  // No keys yet: nothing is signed.
  EXPECT_EQ(-1, signer.GenV2AuthSignature(sig, "m", "t", "n", "/p", "c"));
  EXPECT_STREQ("", sig);

  struct KeyCase {
    const char* signing;
    const char* access;
  } bad[] = {
      {nullptr, kSignV2AccessKey},
      {kSignV2SigningKey, nullptr},
      {"0123456789abcdef", kSignV2AccessKey},                   // too short
      {"0123456789abcdef0123456789abcdef0", kSignV2AccessKey},  // too long
      {"0123456789abcdef0123456789abcdeg", kSignV2AccessKey},   // not hex
      {kSignV2SigningKey, "fedcba9876543210fedcba987654321z"},
  };
  for (const auto& c : bad) EXPECT_EQ(-1, signer.SetKeys(c.signing, c.access));
  // None of the refused pairs may leave a key behind, not even the good half of a pair.
  EXPECT_EQ(0, signer.HasKeys());

  ASSERT_EQ(0, signer.SetKeys(kSignV2SigningKey, kSignV2AccessKey));
  EXPECT_EQ(-1, signer.GenV2AuthSignature(sig, nullptr, "t", "n", "/p", "c"));
  EXPECT_EQ(-1, signer.GenV2AuthSignature(nullptr, "m", "t", "n", "/p", "c"));
  // 255 characters are signed; one more is refused rather than signed cut short.
  std::string path(255 - strlen("m\nt\nn\n/c"), 'p');
  // The fixed parts take 8 characters, so the path gets 247 and the joined text is 6 + 247 + 2 =
  // 255.
  EXPECT_EQ(0, signer.GenV2AuthSignature(sig, "m", "t", "n", path.c_str(), "c"));
  path += "p";
  EXPECT_EQ(-1, signer.GenV2AuthSignature(sig, "m", "t", "n", path.c_str(), "c"));
  // The last successful call filled the buffer, so a refusal must wipe the old signature.
  EXPECT_STREQ("", sig);
}

TEST(RequestSignV2Test, HeadersCarryRealTimeFreshNonceAndTheSignature) {
  plat::FakeClock clock(5000, 1700000123456LL);
  plat::ScopedClockSource use(&clock);
  HvV2RequestSigner signer;
  ASSERT_EQ(0, signer.SetKeys(kSignV2SigningKey, kSignV2AccessKey));

  const char body[] = "{\"a\":1}";
  HvV2AuthHeaders first;
  HvV2AuthHeaders second;
  ASSERT_EQ(0, signer.BuildHeaders(body, strlen(body), "/api/v2/app", "login", &first));
  // Same input under a standing clock: only the nonce can differ, and it alone must change the
  // signature.
  ASSERT_EQ(0, signer.BuildHeaders(body, strlen(body), "/api/v2/app", "login", &second));

  // The clock stands at 1700000123456 ms; the stamp is in whole seconds, with the 456 ms dropped.
  EXPECT_STREQ("1700000123", first.timestamp);
  EXPECT_STREQ(first.timestamp, second.timestamp);
  EXPECT_EQ(static_cast<int64_t>(strlen(body)), first.content_length);
  EXPECT_STREQ(first.content_md5, second.content_md5);
  EXPECT_TRUE(SignV2IsLowerHex(first.nonce, 32)) << first.nonce;
  EXPECT_STRNE(first.nonce, second.nonce);
  EXPECT_TRUE(SignV2IsLowerHex(first.signature, 40));
  EXPECT_STRNE(first.signature, second.signature);

  std::string data =
      std::string(first.content_md5) + "\n" + first.timestamp + "\n" + first.nonce + "\n/api/v2/app/login";
  EXPECT_EQ(SignV2ReferenceHmac(kSignV2SigningKey, data), first.signature);
  std::string header = std::string("Timestamp=1700000123, Nonce=") + first.nonce + ", AccessKey=" + kSignV2AccessKey +
                       ", Signature=" + first.signature;
  EXPECT_EQ(header, first.authorization);

  // The clock moves on: so does the time stamp.
  clock.AdvanceMs(2000);
  ASSERT_EQ(0, signer.BuildHeaders(body, strlen(body), "/api/v2/app", "login", &second));
  EXPECT_STREQ("1700000125", second.timestamp);
}

TEST(RequestSignV2Test, EmptyBodySignsTheMd5OfTheEmptyText) {
  HvV2RequestSigner signer;
  ASSERT_EQ(0, signer.SetKeys(kSignV2SigningKey, kSignV2AccessKey));
  HvV2AuthHeaders h;
  ASSERT_EQ(0, signer.BuildHeaders(nullptr, 0, "/p", "c", &h));
  EXPECT_STREQ("d41d8cd98f00b204e9800998ecf8427e", h.content_md5);
  EXPECT_EQ(0, h.content_length);
  // No fake clock is set here, so the time stamp is read back from the result like the nonce.
  std::string data = std::string("d41d8cd98f00b204e9800998ecf8427e\n") + h.timestamp + "\n" + h.nonce + "\n/p/c";
  EXPECT_EQ(SignV2ReferenceHmac(kSignV2SigningKey, data), h.signature);
  // A body pointer is needed for a non-empty length.
  EXPECT_EQ(-1, signer.BuildHeaders(nullptr, 3, "/p", "c", &h));
}

}  // namespace
