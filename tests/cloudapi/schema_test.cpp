// The cloud account schema as loaded: its comms, its message tables and the limit
// checks the engine makes with it.
#include <cstring>

#include "cloudapi_fixture.h"
#include "comm/hvwcommunication.h"

namespace cloudtest {
namespace {

// Every line of a fixed-width table, in order, up to "EOF".
std::vector<std::string> Lines(const std::vector<char>& table, int width) {
  std::vector<std::string> out;
  // Only whole slots are read: with a width of 256 and a table of 600 bytes, slots start at 0 and
  // 256 and the last 88 bytes are ignored.
  for (size_t at = 0; at + static_cast<size_t>(width) <= table.size(); at += static_cast<size_t>(width)) {
    // The string ends at the first NUL of the slot, which drops the padding. A slot without a NUL
    // would run on into the next one, so each line has to be shorter than its slot.
    std::string line(&table[at]);
    if (line == "EOF") break;
    out.push_back(line);
  }
  return out;
}

TEST(CloudApiSchema, CommsAsListed) {
  const CommConfig& s = Schema();
  EXPECT_EQ(s.GetCommCount(), 140);
  const int info = s.GetCommIndex("info");
  ASSERT_GE(info, 0);
  EXPECT_EQ(s.GetComm(info)->KeyCount(), 0);
  EXPECT_EQ(s.GetComm(info)->GroupCount(), 0);
  // An unknown name gives a negative index rather than a usable one, so the lookups in this test
  // assert that the index is at least 0 before passing it to GetComm.
  for (const char* absent : {"helloCloud", "forestWithRegion"}) EXPECT_LT(s.GetCommIndex(absent), 0) << absent;
  struct Case {
    const char* comm;
    int type, parse;
  };
  const Case cases[] = {
      {"register", 3, 0},          {"login", 6, 4},          {"getAppVersions", 3, 6}, {"getDiscoverConfig", 6, 6},
      {"setDiscoverConfig", 6, 6}, {"messageForward", 6, 6}, {"unread-num", 6, 5},     {"getIpcPage", 6, 0}};
  for (const auto& c : cases) {
    const int idx = s.GetCommIndex(c.comm);
    ASSERT_GE(idx, 0) << c.comm;
    EXPECT_EQ(s.GetComm(idx)->commType, c.type) << c.comm;
    EXPECT_EQ(s.GetComm(idx)->responseType, c.parse) << c.comm;
  }
  // The utility keys the back-end requests rely on.
  const CommEntry* start = s.GetGroupEntryByName("start", "segmentList", "setDiscoverConfig");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->type, HVWCOMM_ENTRY_TYPE_L);
  EXPECT_EQ(start->min, 0);
  ASSERT_NE(s.GetGroupEntryByName("openModal", "message", "messageForward"), nullptr);
  // Every line fits its slot.
  for (const auto& l : Lines(cloudapi::CloudAccountCommTable(), cloudapi::kSchemaLineWidth)) {
    // The longest line let through is two characters shorter than the slot: with a width of 256,
    // 254 characters pass and 255 fail.
    EXPECT_LT(l.size(), static_cast<size_t>(cloudapi::kSchemaLineWidth - 1)) << l;
  }
}

TEST(CloudApiSchema, EnglishMessageTables) {
  int success = 0, server = 0, property = 0;
  Schema().GetMessageCapacities(&success, &server, &property);
  EXPECT_EQ(success, 17);
  EXPECT_EQ(server, 113);
  EXPECT_EQ(property, 109);
  int rows82100 = 0;
  for (const auto& l : Lines(cloudapi::CloudAccountMessageTable(), cloudapi::kMessageLineWidth)) {
    // rfind from position 0 is a prefix test. The space after the number keeps a longer code, such
    // as -821001, from being counted.
    if (l.rfind("-82100 ", 0) == 0) ++rows82100;
  }
  EXPECT_EQ(rows82100, 2);
  struct Case {
    int code, level;
    const char* text;
  };
  const Case cases[] = {{-4205, 1, "Username or password is wrong."},
                        {-20002, 3, "Network error. Please try again later."},
                        {-81700, 1, "Business cloud token expires or does not exist."}};
  for (const auto& c : cases) {
    char text[512];
    // Starts at 0, a level that no case expects, so a lookup that leaves it unwritten fails the
    // comparison below.
    int level = 0;
    ASSERT_EQ(Schema().GetServerErrorMessage(c.code, text, sizeof text, &level), 0) << c.code;
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(level, c.level);
  }
  char text[512];
  EXPECT_EQ(Schema().GetPropertyErrorMessage(-2, "port", "checkPort", text, sizeof text), 0);
  EXPECT_STREQ(text, "Invalid port.");
  // The lookup goes by key, group and comm, in that order: "name" inside the group "shareData" of
  // "shareDeviceList".
  EXPECT_EQ(Schema().GetPropertyErrorMessageInGroup(-8, "name", "shareData", "shareDeviceList", text, sizeof text), 0);
  EXPECT_STREQ(text, "The name can not be all spaces.");
}

// A text key is refused before anything is sent: too long -4, empty but required
// -7, and a non-empty text shorter than its minimum -3.
TEST(CloudApiSchema, TextLimits) {
  HVWCOMMUNICATION engine;
  ASSERT_EQ(engine.Init(&Schema(), "127.0.0.1", 443, ""), 0);
  struct Case {
    const char* comm;
    const char* key;
    const char* value;
    int want;
  };
  // 64 characters are already too many for an alias, which gives the -4 below.
  const std::string long_alias(64, 'a');
  const Case cases[] = {
      {"checkRegVeriCode", "veriCode", "123456", 0},
      {"checkRegVeriCode", "veriCode", "1234567", -4},
      {"checkRegVeriCode", "veriCode", "", -7},
      {"checkRegVeriCode", "veriCode", "123", -3},
      {"setAlias", "alias", "front door", 0},
      {"setAlias", "alias", long_alias.c_str(), -4},
      {"login", "password", "short", -3},
      {"login", "username", "", -7},
  };
  for (const auto& c : cases) {
    // Each case sets its value under a new ID, so no value set by an earlier case belongs to the
    // same request.
    const int32_t id = HVWCOMMUNICATION::NewCommID();
    const int rc = engine.SetValueChar(id, c.value, c.key, c.comm);
    // A want of 0 stands for any result that is not negative, since SetValueChar can return a
    // positive number on success, as the password strength below shows. Refusals are compared
    // exactly.
    if (c.want == 0) {
      EXPECT_GE(rc, 0) << c.comm << " " << c.key << " [" << c.value << "]";
    } else {
      EXPECT_EQ(rc, c.want) << c.comm << " " << c.key << " [" << c.value << "]";
    }
  }
  // A password of 8 to 32 printable characters passes with a strength.
  const int strength = engine.SetValueChar(HVWCOMMUNICATION::NewCommID(), "abc123!?xy", "password", "login");
  // The results 1 and 2 are not accepted here: the ten characters of this password must give
  // either 0 or a strength from 3 to 5.
  EXPECT_TRUE(strength == 0 || (strength >= 3 && strength <= 5)) << strength;
}

}  // namespace
}  // namespace cloudtest
