/*
 * Checks HTTP digest authentication from the two hash steps up to complete client answers.
 * Expected values are rebuilt here with OpenSSL's MD5, apart from one fixed published vector, so
 * the code under test is not compared with itself. Hash tests pass HA1 into the response step,
 * while header tests parse a challenge or answer it in one call. Two answer forms are covered: an
 * unquoted device form that hashes a scrambled password, and a quoted plain form that hashes the
 * password as given.
 */
#include "net/internal/http_digest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <map>
#include <string>

#include "util/scramble.h"

namespace {

// MD5 yields 16 bytes, so the result is 32 lowercase hex digits; the high nibble goes first, so
// byte 0x4f becomes "4f".
std::string DigestTestMd5Hex(const std::string& s) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    out += kHex[d[i] >> 4];
    out += kHex[d[i] & 15];
  }
  return out;
}

// Turns pairs of hex digits back into bytes, so 32 digits give 16 bytes that may include NUL;
// std::string keeps those by length.
std::string DigestTestRaw(const std::string& hex) {
  std::string raw;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return raw;
}

// Splits "Digest a=b, c=d" (unquoted device form) into its parameters.
std::map<std::string, std::string> DigestTestParams(const std::string& value) {
  std::map<std::string, std::string> out;
  size_t pos = value.compare(0, 7, "Digest ") == 0 ? 7 : 0;
  while (pos < value.size()) {
    size_t eq = value.find('=', pos);
    // Splitting on comma plus space, not on a bare comma, keeps an unquoted value such as
    // auth,auth-int in one piece.
    size_t comma = value.find(", ", eq);
    out[value.substr(pos, eq - pos)] =
        value.substr(eq + 1, comma == std::string::npos ? std::string::npos : comma - eq - 1);
    if (comma == std::string::npos) break;
    pos = comma + 2;
  }
  return out;
}

TEST(HttpDigest, Rfc2617Vector) {
  char ha1[33];
  char resp[33];
  DigestHA1("MD5", "Mufasa", "testrealm@host.com", "Circle Of Life", "dcd98b7102dd2f0e8b11d0f600bfb0c093", "0a4f113b",
            ha1);
  EXPECT_STREQ("939e7578ed9e3c518a452acee763bce9", ha1);
  DigestResponse(ha1, "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", "auth", "GET", "/dir/index.html",
                 nullptr, resp);
  EXPECT_STREQ("6629fae49393a05397450978507c4ef1", resp);
}

TEST(HttpDigest, Md5SessPrefixIsCaseSensitiveAndHashesRawBytes) {
  const std::string plain = DigestTestMd5Hex("u:r:p");
  // The session form hashes the 16 raw bytes of the first digest, then ":n:c"; hashing its 32 hex
  // digits would give a different value.
  const std::string sess = DigestTestMd5Hex(DigestTestRaw(plain) + ":n:c");
  struct {
    const char* algorithm;
    std::string want;
  } cases[] = {{nullptr, plain}, {"MD5", plain}, {"MD5-SESS", plain}, {"md5-sess", sess}, {"md5-sessx", sess}};
  for (const auto& c : cases) {
    char ha1[33];
    DigestHA1(c.algorithm, "u", "r", "p", "n", "c", ha1);
    // Streaming a null char pointer is undefined, so the case without an algorithm needs a
    // printable label.
    EXPECT_EQ(c.want, ha1) << (c.algorithm != nullptr ? c.algorithm : "(none)");
  }
}

TEST(HttpDigest, ResponseFormsByQop) {
  const std::string ha1 = DigestTestMd5Hex("u:r:p");
  const std::string ha2 = DigestTestMd5Hex("GET:/x");
  char out[33];
  // With no qop, the nonce count and client nonce are passed but must stay out of the hash.
  DigestResponse(ha1.c_str(), "n", "00000001", "c", nullptr, "GET", "/x", nullptr, out);
  EXPECT_EQ(DigestTestMd5Hex(ha1 + ":n:" + ha2), out);
  DigestResponse(ha1.c_str(), "n", "00000001", "c", "auth", "GET", "/x", nullptr, out);
  EXPECT_EQ(DigestTestMd5Hex(ha1 + ":n:00000001:c:auth:" + ha2), out);
  // The entity hash is 32 characters of ready-made text, appended to method and URI as it stands
  // rather than hashed again first.
  const std::string entity(32, 'e');
  DigestResponse(ha1.c_str(), "n", "00000001", "c", "auth-int", "GET", "/x", entity.c_str(), out);
  EXPECT_EQ(DigestTestMd5Hex(ha1 + ":n:00000001:c:auth-int:" + DigestTestMd5Hex("GET:/x:" + entity)), out);
}

TEST(HttpDigest, ParseChallengeQuotedUnquotedAndLineBound) {
  char text[] =
      "WWW-Authenticate: Digest realm=\"dev realm\", qop=\"auth,auth-int\", nonce=abc123, "
      "opaque=\"op\", algorithm=MD5\r\nContent-Length: 0, x\r\n\r\n";
  DigestChallenge ch;
  ASSERT_EQ(1, DigestParseChallenge(text, &ch));
  EXPECT_STREQ("dev realm", ch.realm);
  EXPECT_STREQ("auth,auth-int", ch.qop);
  EXPECT_STREQ("abc123", ch.nonce);
  EXPECT_STREQ("op", ch.opaque);
  // An unquoted value at the end of its line stops there, not at a later comma.
  EXPECT_STREQ("MD5", ch.algorithm);

  char not_digest[] = "WWW-Authenticate: Basic realm=\"x\"\r\n\r\n";
  EXPECT_EQ(0, DigestParseChallenge(not_digest, &ch));
  // The struct still held "dev realm" from the first parse, so a rejected challenge must clear it.
  EXPECT_EQ(nullptr, ch.realm);
}

TEST(HttpDigest, DeviceFormAnswersWithScrambledPassword) {
  char response[] =
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"cam\", qop=\"auth,auth-int\", "
      "nonce=\"n0nce\", opaque=\"0paque\"\r\nContent-Length: 0\r\n\r\n";
  char out[1024];
  ASSERT_EQ(0, DigestAuthDevice("GET", out, sizeof out, response, "admin", "pass word", "/cgi/x"));
  auto p = DigestTestParams(out);
  // Fixed order, values unquoted.
  const std::string s(out);
  EXPECT_EQ(0u, s.find("Digest username=admin, realm=cam, nonce=n0nce, uri=/cgi/x, response="));
  EXPECT_LT(s.find("response="), s.find(", opaque=0paque, qop=auth,auth-int, nc=00000001, cnonce="));
  // qop "auth,auth-int" is answered as auth, with the whole text in the hash.
  char scrambled[64];
  // HA1 in the device form covers the scrambled password, so the expected value has to go through
  // the same scramble.
  device_password_scramble("pass word", scrambled);
  // The client nonce differs on each call, so it is read back from the answer before the expected
  // response can be computed.
  const std::string cnonce = p["cnonce"];
  ASSERT_EQ(16u, cnonce.size());
  const std::string ha1 = DigestTestMd5Hex(std::string("admin:cam:") + scrambled);
  const std::string want =
      DigestTestMd5Hex(ha1 + ":n0nce:00000001:" + cnonce + ":auth,auth-int:" + DigestTestMd5Hex("GET:/cgi/x"));
  EXPECT_EQ(want, p["response"]);
}

// A result of 0 covers both a written answer and a reply without a challenge; in the latter case
// the output buffer keeps its old content. Refusals return -1.
TEST(HttpDigest, DeviceFormRefusalsAndNoChallenge) {
  struct {
    const char* name;
    const char* response;
    int want;
  } cases[] = {
      {"no challenge", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", 0},
      {"no realm", "WWW-Authenticate: Digest nonce=\"n\"\r\n\r\n", -1},
      {"no nonce", "WWW-Authenticate: Digest realm=\"r\"\r\n\r\n", -1},
      {"auth-int only", "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\"\r\n\r\n", -1},
  };
  for (const auto& c : cases) {
    // Each call gets its own writable copy, since the response is passed as a mutable buffer and
    // the table holds literals.
    std::string copy = c.response;
    char out[256] = "untouched";
    EXPECT_EQ(c.want, DigestAuthDevice("GET", out, sizeof out, &copy[0], "u", "p", "/")) << c.name;
    if (c.want == 0) {
      EXPECT_STREQ("untouched", out) << c.name;
    }
  }
  std::string ok = "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth\"\r\n\r\n";
  // The text before the response value, "Digest username=u, realm=r, nonce=n, uri=/", already
  // takes 42 characters, so 40 bytes cannot hold the answer.
  char small[40];
  EXPECT_EQ(-1, DigestAuthDevice("GET", small, sizeof small, &ok[0], "u", "p", "/"));
  // The challenge is rebuilt so that this case does not depend on what the previous call left in
  // the buffer.
  ok = "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth\"\r\n\r\n";
  char out[512];
  // Here 512 bytes are ample, so the refusal comes from the 33-character user name and not from
  // lack of space.
  EXPECT_EQ(-1, DigestAuthDevice("GET", out, sizeof out, &ok[0], std::string(33, 'u').c_str(), "p", "/"));
}

TEST(HttpDigest, PlainFormQuotesFiveParameters) {
  char response[] = "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n\r\n";
  char out[512];
  ASSERT_EQ(0, DigestAuthPlain("POST", out, sizeof out, response, "u", "p", "/a"));
  // The challenge offers no qop, so the expected hash is just HA1, nonce and HA2, with no count or
  // client nonce.
  const std::string want_resp = DigestTestMd5Hex(DigestTestMd5Hex("u:r:p") + ":n:" + DigestTestMd5Hex("POST:/a"));
  EXPECT_EQ("username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/a\", response=\"" + want_resp + "\"", std::string(out));
}

TEST(HttpDigest, ClientNonceIsFreshAndWellFormed) {
  // Sixteen characters plus the terminator.
  char a[17];
  char b[17];
  ASSERT_EQ(0, DigestClientNonce(a));
  ASSERT_EQ(0, DigestClientNonce(b));
  EXPECT_STRNE(a, b);  // two draws in the same second differ
  // Letters sit at even positions and digits at odd ones, as in "a1b2".
  for (int i = 0; i < 16; ++i) {
    if (i % 2 == 0) {
      EXPECT_TRUE(a[i] >= 'a' && a[i] <= 'z') << i;
    } else {
      EXPECT_TRUE(a[i] >= '0' && a[i] <= '9') << i;
    }
  }
}

}  // namespace
