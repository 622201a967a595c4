#include "util/encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string enc_b64(const std::string& in, bool url, bool pad) {
  std::vector<char> out(4 * ((in.size() + 2) / 3) + 1, '#');
  int n = url ? base64_encode_url(in.data(), in.size(), pad ? 1 : 0, out.data())
              : (pad ? base64_encode_std(in.data(), in.size(), out.data())
                     : base64_encode_alpha(in.data(), in.size(), out.data(), 0, kBase64StdAlphabet));
  EXPECT_EQ(static_cast<size_t>(n), strlen(out.data()));
  return std::string(out.data(), static_cast<size_t>(n));
}

// Decodes from a heap copy holding exactly the text (no terminator), so ASan sees
// any read past the end; out holds exactly 3 bytes per started group and one more.
std::string enc_unb64(const std::string& text, bool url) {
  std::unique_ptr<char[]> in(new char[text.size()]);
  memcpy(in.get(), text.data(), text.size());
  size_t out_size = 3 * ((text.size() + 3) / 4) + 1;
  std::unique_ptr<unsigned char[]> out(new unsigned char[out_size]);
  int n = url ? base64_decode_url(in.get(), text.size(), out.get(), out_size)
              : base64_decode_std(in.get(), text.size(), out.get(), out_size);
  EXPECT_GE(n, 0);
  EXPECT_EQ(0, out[static_cast<size_t>(n)]);
  return std::string(reinterpret_cast<char*>(out.get()), static_cast<size_t>(n));
}

TEST(Base64Test, EncodePaddingTable) {
  struct Case {
    std::string in;
    bool url;
    bool pad;
    const char* want;
  } cases[] = {
      {"", false, true, ""},
      {std::string(1, '\0'), false, true, "AA=="},
      {std::string(1, '\0'), true, false, "AA"},
      {"\xFB\xFF", true, false, "-_8"},
      {"\xFB\xFF", true, true, "-_8="},
      {"\xFB\xFF", false, true, "+/8="},
      {"f", false, true, "Zg=="},
      {"fo", false, true, "Zm8="},
      {"foo", false, true, "Zm9v"},
      {"foob", false, false, "Zm9vYg"},
      {"foobar", false, true, "Zm9vYmFy"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, enc_b64(c.in, c.url, c.pad)) << c.want;
}

TEST(Base64Test, DecodeCountsAndTerminator) {
  EXPECT_EQ("foo", enc_unb64("Zm9v", false));
  EXPECT_EQ("fo", enc_unb64("Zm8=", false));
  EXPECT_EQ("f", enc_unb64("Zg==", false));
  EXPECT_EQ("foobar", enc_unb64("Zm9vYmFy", false));
  EXPECT_EQ("\xFB\xFF", enc_unb64("-_8=", true));
  EXPECT_EQ("\xFB\xFF", enc_unb64("+/8=", false));
  EXPECT_EQ("", enc_unb64("", false));
  // A foreign character is not reported; it only spoils its own group.
  std::string spoiled = enc_unb64("Zm9v*m9v", false);
  EXPECT_EQ(6u, spoiled.size());
  EXPECT_EQ("foo", spoiled.substr(0, 3));
}

TEST(Base64Test, LengthNotMultipleOfFourReadsOnlyTheInput) {
  EXPECT_EQ("foob", enc_unb64("Zm9vYg", false));    // two trailing characters: one byte
  EXPECT_EQ("fooba", enc_unb64("Zm9vYmE", false));  // three: two bytes
  EXPECT_EQ("foo", enc_unb64("Zm9vY", false));      // a lone character carries no byte
  EXPECT_EQ("", enc_unb64("Z", false));
}

TEST(Base64Test, RoundTripsEveryLengthInBothAlphabets) {
  std::string data;
  for (int i = 0; i < 70; ++i) {
    for (bool url : {false, true}) {
      EXPECT_EQ(data, enc_unb64(enc_b64(data, url, true), url));
      EXPECT_EQ(data, enc_unb64(enc_b64(data, url, false), url));
    }
    data.push_back(static_cast<char>(i * 37 + 250));
  }
}

TEST(HexTest, EncodeAndDecodeVariants) {
  const unsigned char bytes[] = {0x00, 0xAB};
  char text[5];
  EXPECT_EQ(0, hex_encode_lower(bytes, 2, text));
  EXPECT_STREQ("00ab", text);
  char fmt[5];
  EXPECT_EQ(0, hex_format(bytes, 2, fmt));
  EXPECT_STREQ("00ab", fmt);
  EXPECT_EQ(-1, hex_encode_lower(nullptr, 2, text));
  EXPECT_EQ(-1, hex_encode_lower(bytes, 2, nullptr));

  unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(0, hex_decode("aBz", 3, out));  // the odd last character is ignored
  EXPECT_EQ(0xAB, out[0]);
  EXPECT_EQ(0, out[1]);
  EXPECT_EQ(0xEE, out[2]);
  EXPECT_EQ(0, hex_decode("zf", 2, out));
  EXPECT_EQ(0x0F, out[0]);
  EXPECT_EQ(-1, hex_decode(nullptr, 2, out));

  unsigned char raw[2] = {0xEE, 0xEE};
  EXPECT_EQ(0, hex_decode_raw("7f", 2, raw));
  EXPECT_EQ(0x7F, raw[0]);
  EXPECT_EQ(0xEE, raw[1]);  // no terminating byte

  unsigned char strict[4];
  EXPECT_EQ(0, hex_decode_strict("00aBff", 6, strict));
  EXPECT_EQ(0xFF, strict[2]);
  EXPECT_EQ(-1, hex_decode_strict("zf", 2, strict));
  EXPECT_EQ(-1, hex_decode_strict("abc", 3, strict));   // half a pair
  EXPECT_EQ(-1, hex_decode_strict("abc", 10, strict));  // the text ends mid-pair
  EXPECT_EQ(0, hex_decode_strict("ab", 10, strict));    // ends on a pair
}

TEST(HexTest, DigitHelpers) {
  EXPECT_EQ(10, hex_digit_value('a'));
  EXPECT_EQ(15, hex_digit_value('F'));
  EXPECT_EQ(0, hex_digit_value('g'));
  EXPECT_EQ(-1, hex_digit_value_checked('g'));
  EXPECT_EQ(9, hex_digit_value_checked('9'));
  EXPECT_EQ('0', hex_nibble_char(0));
  EXPECT_EQ('E', hex_nibble_char(14));
  EXPECT_EQ(static_cast<char>(0xFF), hex_nibble_char(16));
  EXPECT_EQ(0x3C, hex_pair_to_byte("3c"));
  EXPECT_EQ(0x30, hex_pair_to_byte("3x"));
  EXPECT_EQ(0x00, hex_pair_to_byte(""));
}

TEST(HexTest, CapabilityBlockRoundTrip) {
  unsigned char block[784];
  for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<unsigned char>(i * 7);
  std::vector<char> text(2 * sizeof block + 1);
  ASSERT_EQ(0, hex_encode_lower(block, sizeof block, text.data()));
  EXPECT_EQ(1568u, strlen(text.data()));
  unsigned char back[784];
  ASSERT_EQ(0, hex_decode_raw(text.data(), strlen(text.data()), back));
  EXPECT_EQ(0, memcmp(block, back, sizeof block));
}

TEST(UrlCodecTest, EncodeVariants) {
  struct Case {
    const char* in;
    const char* encoded;
    const char* in_place;
  } cases[] = {
      {"a b", "a%20b", "a%20b"},
      {"x/y~z", "x%2fy~z", "x/y%7Ez"},
      {"A-Z._9", "A-Z._9", "A%2DZ.%5F9"},
      {"\xC3\xA9", "%c3%a9", "%C3%A9"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(0, url_encode(c.in, out, sizeof out));
    EXPECT_STREQ(c.encoded, out);
    char buf[64];
    snprintf(buf, sizeof buf, "%s", c.in);
    EXPECT_EQ(0, url_encode_in_place(buf, sizeof buf));
    EXPECT_STREQ(c.in_place, buf);
  }
  char out[4];
  EXPECT_EQ(-1, url_encode(nullptr, out, sizeof out));
  EXPECT_EQ(-1, url_decode(nullptr, out));
}

TEST(UrlCodecTest, DecodeVariants) {
  struct Case {
    const char* in;
    const char* decoded;
    const char* in_place;
  } cases[] = {
      {"a+b%20c", "a b c", "a+b c"},
      {"%2F%2f", "//", "//"},
      {"%zz", "\0", "\xEF"},  // non-hex: 0 for url_decode, (255*16+255) mod 256
      {"%4", "%4", "%4"},     // cut-off escapes are copied
      {"abc%", "abc%", "abc%"},
      {"%", "%", "%"},
  };
  for (const Case& c : cases) {
    // Exact-size heap copies: ASan reports any read past the terminator.
    size_t len = strlen(c.in);
    std::unique_ptr<char[]> in(new char[len + 1]);
    memcpy(in.get(), c.in, len + 1);
    std::unique_ptr<char[]> out(new char[len + 1]);
    EXPECT_EQ(0, url_decode(in.get(), out.get()));
    EXPECT_STREQ(c.decoded, out.get()) << c.in;
    url_decode_in_place(in.get());
    EXPECT_STREQ(c.in_place, in.get()) << c.in;
  }
}

TEST(UrlCodecTest, InPlaceEncodeStopsAtItsLimit) {
  std::string big(1000, ' ');  // 3000 escaped characters would not fit
  std::vector<char> buf(3 * big.size() + 1);
  memcpy(buf.data(), big.c_str(), big.size() + 1);
  EXPECT_EQ(1, url_encode_in_place(buf.data(), buf.size()));
  EXPECT_EQ(2046u, strlen(buf.data()));  // 682 whole escapes, never half of one
  EXPECT_EQ('%', buf[2043]);
  std::string plain(3000, 'a');
  std::vector<char> pbuf(plain.begin(), plain.end());
  pbuf.push_back('\0');
  EXPECT_EQ(1, url_encode_in_place(pbuf.data(), pbuf.size()));
  EXPECT_EQ(2047u, strlen(pbuf.data()));
}

// Heap buffers of exactly the given size: the encoded text fits with one byte
// to spare or none, or is refused with the text left as it was. ASan sees any
// byte written past the buffer.
TEST(UrlCodecTest, InPlaceEncodeRefusesWhatDoesNotFit) {
  struct Case {
    const char* in;
    size_t size;
    int expect_rc;
    const char* expect;
  } cases[] = {
      {"a b", 6, 0, "a%20b"},                                           // exactly the result and its terminator
      {"a b", 5, -1, "a b"},                                            // one byte short
      {"a b", 4, -1, "a b"},                                            // only the original text fits
      {"~", 4, 0, "%7E"},     {"~", 3, -1, "~"}, {"abc", 4, 0, "abc"},  // nothing to escape: fits in its own bytes
      {"", 1, 0, ""},         {"a", 0, -1, "a"},                        // size 0: untouched
  };
  for (const Case& c : cases) {
    size_t len = strlen(c.in);
    size_t cap = c.size > len + 1 ? c.size : len + 1;  // the input itself must be held
    std::unique_ptr<char[]> buf(new char[cap]);
    memcpy(buf.get(), c.in, len + 1);
    EXPECT_EQ(c.expect_rc, url_encode_in_place(buf.get(), c.size)) << c.in << " " << c.size;
    EXPECT_STREQ(c.expect, buf.get()) << c.in << " " << c.size;
  }
  EXPECT_EQ(-1, url_encode_in_place(nullptr, 16));

  // Past the 2047-character stop, a too-small buffer is still refused whole.
  std::string big(1000, ' ');
  std::unique_ptr<char[]> small(new char[2046]);
  memcpy(small.get(), big.c_str(), big.size() + 1);
  EXPECT_EQ(-1, url_encode_in_place(small.get(), 2046));
  EXPECT_EQ(big, std::string(small.get()));
}

TEST(UrlCodecTest, BoundedOutputsCutOrRefuse) {
  // The URL encoder cuts before an escape that does not fit, always terminated.
  struct Cut {
    const char* in;
    size_t cap;
    int rc;
    const char* out;
  } cuts[] = {
      {"a b", 64, 0, "a%20b"}, {"a b", 4, 1, "a"}, {"a b", 5, 1, "a%20"},
      {"a b", 6, 0, "a%20b"},  {"a b", 1, 1, ""},  {"abc", 3, 1, "ab"},
  };
  for (const Cut& c : cuts) {
    std::unique_ptr<char[]> out(new char[c.cap]);
    EXPECT_EQ(c.rc, url_encode(c.in, out.get(), c.cap)) << c.in << " " << c.cap;
    EXPECT_STREQ(c.out, out.get()) << c.in << " " << c.cap;
  }
  char none[1];
  EXPECT_EQ(-1, url_encode("a", none, 0));
  // The decoders refuse a text whose bytes and terminator do not fit.
  struct Room {
    const char* text;
    size_t cap;
    int rc;
  } rooms[] = {{"Zm9v", 4, 3}, {"Zm9v", 3, -1}, {"Zm8=", 3, 2}, {"Zm8=", 2, -1}, {"Zm9vYmFy", 6, -1}};
  for (const Room& r : rooms) {
    std::unique_ptr<unsigned char[]> out(new unsigned char[r.cap]);
    EXPECT_EQ(r.rc, base64_decode_std(r.text, strlen(r.text), out.get(), r.cap)) << r.text << " " << r.cap;
    if (r.rc < 0) {
      EXPECT_EQ(0, out[0]);
    }
  }
  unsigned char one[1];
  EXPECT_EQ(-1, base64_decode_std(nullptr, 4, one, sizeof one));
  EXPECT_EQ(-1, base64_decode_std("Zm9v", 4, one, 0));
}

TEST(UrlCodecTest, RoundTripsEveryByte) {
  char in[256];
  for (int i = 1; i < 256; ++i) in[i - 1] = static_cast<char>(i);
  in[255] = '\0';
  char enc[3 * 256 + 1];
  char dec[256];
  ASSERT_EQ(0, url_encode(in, enc, sizeof enc));
  ASSERT_EQ(0, url_decode(enc, dec));
  EXPECT_STREQ(in, dec);
  char buf[3 * 256 + 1];
  memcpy(buf, in, sizeof in);
  ASSERT_EQ(0, url_encode_in_place(buf, sizeof buf));
  url_decode_in_place(buf);
  EXPECT_STREQ(in, buf);
}

}  // namespace
