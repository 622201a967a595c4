/*
 * Pins down the text validators and the MAC parser with tables of inputs and expected results.
 * Each table is walked by one loop that calls the function and adds the input text to the failure
 * message, so a broken row names itself. Accepted and refused rows often differ in a single
 * character or in length by one, which fixes the exact limits.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "util/validate.h"

namespace exec_validate_test {

TEST(Webmail, WholeDomainCaseSensitiveMatch) {
  char out[64];
  EXPECT_EQ(webmail_login_url("someone@gmail.com", out), 0);
  EXPECT_STREQ(out, "https://mail.google.com/");
  EXPECT_EQ(webmail_login_url("a@b@qq.com", out), -1);  // the text after the first '@'
  // Fills the buffer with a marker, so a refused address that still writes to it is caught.
  std::snprintf(out, sizeof out, "untouched");
  const char* refused[] = {"someone@GMAIL.com", "someone@gmail.com.evil", "no-at-sign", "someone@",
                           "someone@example.org"};
  for (const char* address : refused) {
    EXPECT_EQ(webmail_login_url(address, out), -1) << address;
    EXPECT_STREQ(out, "untouched");
  }
}

TEST(PasswordStrength, Table) {
  // The rows fit this sum: kinds of character present (letters, digits, others) minus one, plus
  // one when the text is longer than the threshold, except at threshold 10. "abc123!" has three
  // kinds and gives 2; "abcdef1234567" has two kinds and 13 characters, so at 12 it gives 1 + 1 =
  // 2. Empty text has no kind and gives -1.
  struct Case {
    const char* text;
    int threshold;
    int expect;
  } cases[] = {
      {"", 10, -1},
      {"", 12, -1},
      {"abcdef", 10, 0},
      {"abc123", 10, 1},
      {"abc123!", 10, 2},
      {"abcdefghijklmnopqrstu", 10, 0},  // threshold 10 ignores the length
      {"abcdefghijklm", 12, 1},          // 13 letters
      {"abcdefghijkl", 12, 0},           // 12 letters
      {"abcdef123456", 12, 1},
      {"abcdef1234567", 12, 2},
      {"a1!", 12, 2},
      {"!!!", 2, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(password_strength(c.text, c.threshold), c.expect) << c.text << " " << c.threshold;
  }
}

TEST(EmailAddress, Table) {
  // The last label must be 2 to 4 letters: "cn" and "info" pass, "c", "abcde" and "c0m" fail. An
  // underscore is accepted before the '@' but not in the domain.
  struct Case {
    const char* text;
    int expect;
  } cases[] = {
      {"john.doe@example.com", 1},
      {"j_d-1@mail.my-host.co.uk", 1},
      {"a@b.info", 1},
      {"a@b.cn trailing ignored", 1},
      {".john@example.com", 0},
      {"john..doe@example.com", 0},
      {"john.@example.com", 0},
      {"jo+hn@example.com", 0},
      {"john@example.c", 0},
      {"john@example.abcde", 0},
      {"john@example.c0m", 0},
      {"john@.example.com", 0},
      {"john@example..com", 0},
      {"john@examplecom", 0},
      {"john@ex_ample.com", 0},
      {"@example.com", 0},
      {"john", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(is_email_address(c.text), c.expect) << c.text;
  std::string long_local(64, 'a');
  // The part before the '@' may have 63 characters; 64 is one too many.
  EXPECT_EQ(is_email_address((long_local + "@example.com").c_str()), 0);
  EXPECT_EQ(is_email_address((std::string(63, 'a') + "@example.com").c_str()), 1);
}

TEST(NumberTexts, Table) {
  // Empty text passes as digits and as a phone number, so a caller that needs a value must test
  // for that itself. Tax numbers pass here at 15, 18 and 20 characters; the refused rows with I, S
  // or lower case have 18, so it is the characters that fail them.
  struct Case {
    int (*fn)(const char*);
    const char* name;
    std::string text;
    int expect;
  } cases[] = {
      {is_digit_string, "digits", "", 1},
      {is_digit_string, "digits", std::string(40, '7'), 1},
      {is_digit_string, "digits", std::string(41, '7'), 0},
      {is_digit_string, "digits", "12a4", 0},
      {is_phone_digits, "phone", "", 1},
      {is_phone_digits, "phone", "0755-1234567", 1},
      {is_phone_digits, "phone", "-07551234567", 0},
      {is_phone_digits, "phone", "07551234567-", 0},
      {is_phone_digits, "phone", "0755-12-34567", 0},
      {is_phone_digits, "phone", "0755 1234567", 0},
      {is_phone_digits, "phone", std::string(21, '1'), 0},
      {is_mobile_number, "mobile", "13800138000", 1},
      {is_mobile_number, "mobile", "23800138000", 0},
      {is_mobile_number, "mobile", "1380013800", 0},
      {is_mobile_number, "mobile", "1x800138000", 0},
      {is_mobile_number, "mobile", "1380013800x", 0},
      {is_tax_number, "tax", "91440300MA5D1234", 0},      // 16 characters
      {is_tax_number, "tax", "91440300MA5D12345X", 1},    // 18
      {is_tax_number, "tax", "123456789012345", 1},       // 15
      {is_tax_number, "tax", "12345678901234567890", 1},  // 20
      {is_tax_number, "tax", "91440300MA5D12345I", 0},
      {is_tax_number, "tax", "91440300MA5D1234SX", 0},
      {is_tax_number, "tax", "91440300ma5d12345x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.text.c_str()), c.expect) << c.name << " " << c.text;
}

TEST(MacText, Table) {
  // The first pair becomes the highest byte of the 48-bit value. Bad text gives 0, and so does the
  // valid all-zero address, so a result of 0 does not tell which it was.
  struct Case {
    const char* text;
    uint64_t expect;
  } cases[] = {
      {"00-11-22-aa-BB-cc", 0x001122AABBCCull},
      {"00:11-22:aa-bb:CC", 0x001122AABBCCull},
      {"FF:FF:FF:FF:FF:FF", 0xFFFFFFFFFFFFull},
      {"00-00-00-00-00-00", 0},
      {"001122aabbcc", 0},
      {"0-11-22-aa-bb-cc", 0},
      {"00-11-22-aa-bb-cc-dd", 0},
      {"00-11-22-aa-bb", 0},
      {"00.11.22.aa.bb.cc", 0},
      {"00-11-22-ag-bb-cc", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(mac_text_to_u48(c.text), c.expect) << c.text;
}

}  // namespace exec_validate_test
