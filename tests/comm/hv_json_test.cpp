/*
 * Checks a layer over cJSON that keeps 64-bit integers exact, where cJSON's own number is a
 * double. Text is parsed into a cJSON tree, members are looked up in it and read as integers, and
 * the tree is printed back to text. The trees are ordinary cJSON ones, so the tests mix in cJSON's
 * own calls to build, copy, change and free them. No state is shared between the tests.
 */
#include "comm/hv_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Owns the parsed tree and frees it even when an ASSERT leaves the test early. root is null after
// a failed parse, which cJSON_Delete accepts. Do not copy it: both copies would delete the same
// tree.
struct JsonDoc {
  explicit JsonDoc(const char* text) : root(hv_json_parse(text)) {}
  ~JsonDoc() { cJSON_Delete(root); }
  cJSON* root;
};

// 9007199254740993 is 2^53 + 1, which a double cannot hold; read through one it would end in 2.
// Values out of range stop at the nearest limit, so 2147483648 reads as INT32_MAX in 32 bits, and
// fractions are cut toward zero, -2.5 giving -2.
TEST(HvJson, IntegersKeepEveryDigit) {
  struct Case {
    const char* literal;
    int64_t want64;
    int32_t want32;
  } cases[] = {
      {"9007199254740993", 9007199254740993LL, INT32_MAX},
      {"-9007199254740993", -9007199254740993LL, INT32_MIN},
      {"9223372036854775807", INT64_MAX, INT32_MAX},
      {"-9223372036854775808", INT64_MIN, INT32_MIN},
      {"99999999999999999999", INT64_MAX, INT32_MAX},
      {"2147483648", 2147483648LL, INT32_MAX},
      {"-2147483649", -2147483649LL, INT32_MIN},
      {"42", 42, 42},
      {"-0", 0, 0},
      {"1.9", 1, 1},
      {"-2.5", -2, -2},
      {"1e3", 1000, 1000},
  };
  for (const Case& c : cases) {
    std::string text = std::string("{\"v\":") + c.literal + "}";
    JsonDoc doc(text.c_str());
    ASSERT_NE(nullptr, doc.root) << c.literal;
    cJSON* v = hv_json_get(doc.root, "v");
    EXPECT_EQ(c.want64, hv_json_int64(v)) << c.literal;
    EXPECT_EQ(c.want32, hv_json_int32(v)) << c.literal;
    // Holds for 1.9 and for the clamped 99999999999999999999 too, so a 1 here does not mean that
    // the value fits an int64.
    EXPECT_EQ(1, hv_json_has_exact(v)) << c.literal;
  }
}

// Digits inside strings and keys must not count as number literals. If the 12 in "a" did, every
// later number would be off by one or more, and the first list item would no longer read 1.
TEST(HvJson, LiteralsFollowDocumentOrderPastStringsAndNesting) {
  JsonDoc doc(
      "{\"a\":\"12 34 \\\" 56\",\"list\":[1,[9007199254740995,{\"k-7\":-7}],3],"
      "\"b\":true,\"c\":null,\"d\":{\"e\":[],\"f\":18446744073709551615},\"g\":\"-1\",\"h\":5}");
  ASSERT_NE(nullptr, doc.root);
  cJSON* list = hv_json_get(doc.root, "list");
  EXPECT_EQ(1, hv_json_int64(cJSON_GetArrayItem(list, 0)));
  cJSON* inner = cJSON_GetArrayItem(list, 1);
  EXPECT_EQ(9007199254740995LL, hv_json_int64(cJSON_GetArrayItem(inner, 0)));
  EXPECT_EQ(-7, hv_json_int64(hv_json_get(cJSON_GetArrayItem(inner, 1), "k-7")));
  EXPECT_EQ(3, hv_json_int64(cJSON_GetArrayItem(list, 2)));
  // The literal is 2^64 - 1, beyond int64, and stops at the maximum.
  EXPECT_EQ(INT64_MAX, hv_json_int64(hv_json_get(hv_json_get(doc.root, "d"), "f")));
  EXPECT_EQ(5, hv_json_int64(hv_json_get(doc.root, "h")));
  // True reads as 1; null, a string and a missing item read as 0. A plain 0 therefore does not
  // prove that a number was there.
  EXPECT_EQ(1, hv_json_int64(hv_json_get(doc.root, "b")));
  EXPECT_EQ(0, hv_json_int64(hv_json_get(doc.root, "c")));
  EXPECT_EQ(0, hv_json_int64(hv_json_get(doc.root, "g")));
  EXPECT_EQ(0, hv_json_int64(nullptr));
}

// Unlike the plain getter, this one reports a failure. 0e0 is refused though its value is zero,
// because the form of the literal counts, and 2147483648 is one past the upper bound passed below.
TEST(HvJson, CheckedIntegerTakesOnlyIntegralLiteralsInRange) {
  const struct {
    const char* text;
    int rc;
    int64_t value;
  } cases[] = {
      {R"({"v":0})", 0, 0},           {R"({"v":-7})", 0, -7},  {R"({"v":2147483647})", 0, INT32_MAX},
      {R"({"v":2147483648})", -1, 0}, {R"({"v":0.5})", -1, 0}, {R"({"v":1e20})", -1, 0},
      {R"({"v":0e0})", -1, 0},        {R"({"v":"0"})", -1, 0}, {R"({"v":true})", -1, 0},
      {R"({"v":null})", -1, 0},       {R"({"w":0})", -1, 0},
  };
  for (const auto& c : cases) {
    JsonDoc doc(c.text);
    // 99 is the value of no case, so finding it afterwards proves that a refused read leaves the
    // output untouched.
    int64_t out = 99;
    EXPECT_EQ(c.rc, hv_json_int64_in(hv_json_get(doc.root, "v"), INT32_MIN, INT32_MAX, &out)) << c.text;
    EXPECT_EQ(c.rc == 0 ? c.value : 99, out) << c.text;
  }
}

TEST(HvJson, MemberLookupIgnoresCase) {
  JsonDoc doc("{\"DEVICEID\":1,\"deviceId2\":2}");
  EXPECT_EQ(1, hv_json_int32(hv_json_get(doc.root, "deviceId")));
  EXPECT_EQ(2, hv_json_int32(hv_json_get(doc.root, "DEVICEID2")));
  EXPECT_EQ(nullptr, hv_json_get(doc.root, "missing"));
  // A null object gives null, so lookups can be nested without a check between them.
  EXPECT_EQ(nullptr, hv_json_get(nullptr, "x"));
  EXPECT_EQ(nullptr, hv_json_get(doc.root, nullptr));
}

TEST(HvJson, BadAndBoundedInput) {
  EXPECT_EQ(nullptr, hv_json_parse(nullptr));
  EXPECT_EQ(nullptr, hv_json_parse("{\"a\":"));
  EXPECT_EQ(nullptr, hv_json_parse("not json"));
  // Text after the first value does not shift the literals.
  JsonDoc trailing("{\"a\":7} 99 100");
  ASSERT_NE(nullptr, trailing.root);
  EXPECT_EQ(7, hv_json_int64(hv_json_get(trailing.root, "a")));
  // Only the given length is read.
  const char text[] = "{\"a\":123456789012345}{\"b\":1}";
  // The length is 21 bytes and stops right before the second object.
  cJSON* root = hv_json_parse_length(text, strlen("{\"a\":123456789012345}"));
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(123456789012345LL, hv_json_int64(hv_json_get(root, "a")));
  cJSON_Delete(root);
  // No NUL follows the array, so only the length can stop the parser; within these four bytes the
  // list is never closed.
  char unterminated[4] = {'[', '1', ',', '2'};
  EXPECT_EQ(nullptr, hv_json_parse_length(unterminated, sizeof unterminated));
}

TEST(HvJson, PrintAndCreateKeepExactNumbers) {
  JsonDoc doc("{ \"id\" : 9007199254740993, \"s\" : \"a\\\"b\", \"arr\" : [ 1.5 , true , null ], \"o\" : { } }");
  ASSERT_NE(nullptr, doc.root);
  // Blanks between tokens are dropped, while the id keeps its last digit, 3.
  EXPECT_EQ("{\"id\":9007199254740993,\"s\":\"a\\\"b\",\"arr\":[1.5,true,null],\"o\":{}}", hv_json_print(doc.root));
  cJSON* obj = cJSON_CreateObject();
  ASSERT_EQ(0, hv_json_add_int64(obj, "deviceId", 9007199254740993LL));
  ASSERT_EQ(0, hv_json_add_int64(obj, "min", INT64_MIN));
  std::string printed = hv_json_print(obj);
  EXPECT_EQ("{\"deviceId\":9007199254740993,\"min\":-9223372036854775808}", printed);
  JsonDoc back(printed.c_str());
  EXPECT_EQ(9007199254740993LL, hv_json_int64(hv_json_get(back.root, "deviceId")));
  // A deep copy shares no items with obj, yet it has to give the same exact value; both trees are
  // freed separately.
  cJSON* dup = cJSON_Duplicate(obj, 1);
  EXPECT_EQ(9007199254740993LL, hv_json_int64(hv_json_get(dup, "deviceId")));
  cJSON_Delete(dup);
  cJSON_Delete(obj);
  EXPECT_EQ(-1, hv_json_add_int64(nullptr, "x", 1));
  // A number changed after parsing reads and prints as its new value.
  cJSON* id = hv_json_get(doc.root, "id");
  // This changes only cJSON's own number, so the digits kept from parsing are now stale and must
  // lose to it. The item still belongs to doc.
  cJSON_SetNumberValue(id, 12);
  EXPECT_EQ(12, hv_json_int64(id));
  EXPECT_EQ(0, hv_json_has_exact(id));
  EXPECT_EQ("12", hv_json_print(id));
  EXPECT_EQ("", hv_json_print(nullptr));
}

// Strings, keys and the literal leaves print exactly as cJSON prints them (a
// request must read the same on the wire): every byte value alone, and mixed.
TEST(HvJson, StringsPrintAsCJsonPrintsThem) {
  std::vector<std::string> texts = {
      "", "plain", "a\"b\\c/d", "tab\there\r\n", "caf\xc3\xa9 \xe4\xb8\xad", "\x7f\x01\x1f end", "\b\f"};
  // Starts at 1 because a NUL would end the C string. The counter is an int, as a char could not
  // reach 256.
  for (int c = 1; c < 256; ++c) texts.push_back(std::string(1, static_cast<char>(c)) + "x");
  for (const std::string& t : texts) {
    cJSON* obj = cJSON_CreateObject();
    // The same text serves as key and value, so the escaping of both is compared.
    cJSON_AddStringToObject(obj, t.c_str(), t.c_str());
    cJSON_AddItemToObject(obj, "flags", cJSON_CreateBool(1));
    cJSON_AddItemToObject(obj, "off", cJSON_CreateBool(0));
    cJSON_AddItemToObject(obj, "none", cJSON_CreateNull());
    cJSON_AddItemToObject(obj, "half", cJSON_CreateNumber(0.5));
    // cJSON's own output is the expected value, so no escaping rules are spelled out here.
    char* reference = cJSON_PrintUnformatted(obj);
    ASSERT_NE(nullptr, reference);
    EXPECT_EQ(std::string(reference), hv_json_print(obj))
        << "text of " << t.size() << " bytes, first " << int(static_cast<unsigned char>(t.empty() ? 0 : t[0]));
    cJSON_free(reference);
    cJSON_Delete(obj);
  }
}

}  // namespace
