// A secret a peer shows matches the held one only when every byte and the
// length are the same; an empty held secret admits nobody.
#include <gtest/gtest.h>

#include <string>

#include "util/secret_compare.h"

namespace {

TEST(SecretEqual, OnlyTheSameBytesMatch) {
  struct Case {
    const char* what;
    std::string shown;
    std::string held;
    bool equal;
  };
  const Case cases[] = {
      {"same", "0123456789abcdef", "0123456789abcdef", true},
      {"last byte differs", "0123456789abcdee", "0123456789abcdef", false},
      {"first byte differs", "1123456789abcdef", "0123456789abcdef", false},
      {"a prefix of it", "0123456789abcde", "0123456789abcdef", false},
      {"longer by a byte", "0123456789abcdef0", "0123456789abcdef", false},
      {"empty shown", "", "0123456789abcdef", false},
      {"nothing held", "", "", false},
      {"a NUL inside is a byte like any", std::string("ab\0d", 4), std::string("ab\0c", 4), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(secret_equal(c.shown.data(), c.shown.size(), c.held.data(), c.held.size()), c.equal) << c.what;
  }
  EXPECT_FALSE(secret_equal(nullptr, 4, "abcd", 4));
}

}  // namespace
