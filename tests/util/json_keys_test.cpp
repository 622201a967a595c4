// The duplicate-key check that guards Qt's JSON reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/json_keys.h"

namespace {

// The answer is 1 for a repeated key, 0 for none and -1 for text that is not JSON, the empty text
// included.
TEST(JsonKeys, ARepeatedKeyIsFoundAtAnyDepthAndOnlyInObjects) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {R"({"a":1,"b":{"c":2}})", 0},
      {R"({"a":1,"a":2})", 1},
      {R"({"data":{"x":{}},"data":{"isCompleted":true}})", 1},
      {R"({"a":[{"k":1},{"k":2}]})", 0},  // one key per element is no repeat
      {R"({"a":[{"k":1,"k":{}}]})", 1},
      {R"([{"a":{"b":{"c":1,"c":1}}}])", 1},
      {R"(["a","a"])", 0},
      {"not json", -1},
      {"", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, json_text_duplicate_keys(c.text, std::strlen(c.text))) << c.text;
  }
  EXPECT_EQ(-1, json_text_duplicate_keys(nullptr, 0));
}

TEST(JsonKeys, DeepNestingIsAnsweredWithoutRecursion) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Both 0 and -1 are accepted here, so a reader may refuse such depth; what counts is that the
  // call returns and reports no repeat.
  EXPECT_NE(1, json_text_duplicate_keys(deep.data(), deep.size()));
  std::string objects;
  for (int i = 0; i < 500; ++i) objects += "{\"k\":";
  objects += "1";
  for (int i = 0; i < 500; ++i) objects += "}";
  // The same key at 500 levels is no repeat, since each object holds it once.
  EXPECT_EQ(0, json_text_duplicate_keys(objects.data(), objects.size()));
}

}  // namespace
