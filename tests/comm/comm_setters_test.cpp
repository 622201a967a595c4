/*
 * Runs the typed setters and checkers of HVWCOMMUNICATION against the cloud test schema. A setter
 * checks its value and, once accepted, keeps it in the request store under a comm id and a tag,
 * where the tests look for it. The checkers return codes from the same family but take no comm id,
 * so they suit tables in which one row must not affect the next. Codes of zero and above mean
 * accepted, with positive ones carrying a grade or kind; negative codes are refusals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/comm_test_schemas.h"
#include "comm/hvwcommunication.h"
#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_tag.h"
#include "comm/internal/comm_value_store.h"

namespace {

// The engine receives the address of cfg, so cfg is declared first and destroyed after it. An
// ASSERT that fails in SetUp keeps the test body from running on a half-built engine.
struct SettersFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(0, cfg.LoadFromMemory(table.data(), msgs.data(), 256, 512));
    ASSERT_EQ(0, engine.Init(&cfg, "cloud.example", 443, ""));
    id = HVWCOMMUNICATION::NewCommID();
  }
  // 1 when a value of key (top level, index -1) is stored for the id.
  int Stored(const char* key) {
    CommValueTag t;
    // A key without a tag also reads as 0, so a 0 says something about deletion only for a key
    // that has been seen stored before.
    if (engine.GenTag(&t, -1, key, "register") != 0) return 0;
    return engine.RequestStore()->Contains(id, t);
  }
  int Char(const char* key, const char* value) { return engine.SetValueChar(id, value, key, "register"); }
  int Check(const char* key, const char* value) { return engine.CheckChar(value, key, "register", nullptr, 0); }

  std::vector<char> table = commtest::CloudSchema();
  std::vector<char> msgs = commtest::CloudMessages();
  CommConfig cfg;
  HVWCOMMUNICATION engine;
  int32_t id = 0;
};

TEST_F(SettersFixture, FailedCheckDeletesTheIdsValuesRefusalsDoNot) {
  ASSERT_EQ(0, Char("countryCode", "86"));
  ASSERT_EQ(0, engine.SetValueInt(id, 3, "level", "register"));
  // Wrong type and unknown entries leave earlier values in place.
  EXPECT_EQ(-5, engine.SetValueInt(id, 1, "countryCode", "register"));
  // deviceMac is written through the 64-bit setter, so the int setter refuses it. The next line
  // shows the reverse: a long is refused for the int entry level.
  EXPECT_EQ(-5, engine.SetValueInt(id, 1, "deviceMac", "register"));
  EXPECT_EQ(-5, engine.SetValueLong(id, 1, "level", "register"));
  EXPECT_EQ(-5, Char("level", "1"));
  // A name missing from the schema gives -1, for a key as well as for a group, while a known entry
  // of the wrong type gives -5.
  EXPECT_EQ(-1, engine.SetValueInt(id, 1, "nosuch", "register"));
  EXPECT_EQ(-1, engine.SetValueIntInGroup(id, 1, "x", "nosuch", "register"));
  EXPECT_EQ(1, Stored("countryCode"));
  EXPECT_EQ(1, Stored("level"));
  // A bool of 2 fails the check and deletes every value of the id.
  EXPECT_EQ(-2, engine.SetValueInt(id, 2, "enable", "register"));
  EXPECT_EQ(0, Stored("countryCode"));
  EXPECT_EQ(0, Stored("level"));
}

TEST_F(SettersFixture, IntChecksByEntryType) {
  struct Case {
    const char* key;
    int32_t value;
    int want;
  } cases[] = {
      {"enable", 0, 0},
      {"enable", 1, 0},
      {"enable", 2, -2},
      {"enable", -1, -2},
      {"status", 0, 0},
      {"status", 2, 0},
      {"status", 3, -2},
      {"status", -1, -2},
      {"level", 0, 0},
      {"level", 10, 0},
      {"level", 11, -2},
      {"port", 0, -2},
      {"gateway", static_cast<int32_t>(0x7F000001), -2},
      {"gateway", 0, -15},
      {"gateway", static_cast<int32_t>(0xE0000001u), -13},
      {"gateway", static_cast<int32_t>(0xFA000001u), -14},
      {"gateway", static_cast<int32_t>(0xC0A8010Au), 0},
      {"gateway", static_cast<int32_t>(0x00000005u), -2},
      {"dns", 0, 0},
      {"dns", static_cast<int32_t>(0x00000005u), -2},
      {"dns", static_cast<int32_t>(0xE0000001u), -13},
      {"mask", static_cast<int32_t>(0xFFFFFF00u), 0},
      {"mask", static_cast<int32_t>(0xFFFF00FFu), -2},
      {"mask", 0, -15},
      {"small", 5, 0},
  };
  // The rows share one id and a failing row deletes what earlier rows stored, so only the return
  // codes are compared here.
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, engine.SetValueInt(id, c.value, c.key, "register")) << c.key << " " << c.value;
  }
  // A long entry set through the int setter keeps the number for the 64-bit reader.
  int32_t fresh = HVWCOMMUNICATION::NewCommID();
  // Widening is allowed in this direction: small is a long entry, yet the int setter accepts it.
  ASSERT_EQ(0, engine.SetValueInt(fresh, 7, "small", "register"));
  CommValueTag t;
  ASSERT_EQ(0, engine.GenTag(&t, -1, "small", "register"));
  int64_t v = 0;
  EXPECT_EQ(0, engine.RequestStore()->TakeLong(fresh, &v, t));
  EXPECT_EQ(7, v);
}

TEST_F(SettersFixture, LongAndMacSetters) {
  EXPECT_EQ(0, engine.SetValueLong(id, 0xAABBCCDDEEFFLL, "deviceMac", "register"));
  // This is 2^53 + 1, the first whole number a double cannot hold.
  EXPECT_EQ(0, engine.SetValueLong(id, 9007199254740993LL, "deviceId", "register"));
  // The upper bound of small lies between 100, accepted below, and 101; zero is below its range.
  EXPECT_EQ(-2, engine.SetValueLong(id, 101, "small", "register"));
  EXPECT_EQ(-2, engine.CheckLong(0, "small", "register", nullptr, 0));
  EXPECT_EQ(0, engine.CheckLong(100, "small", "register", nullptr, 0));
}

// The grade falls from 5 to 3 as more kinds of character are mixed: letters alone give 5, letters
// with digits 4, and a symbol added gives 3. Length counts too for cloudPassword: twelve letters
// give 5, thirteen give 4, and five are refused with -3.
TEST_F(SettersFixture, PasswordGrades) {
  // The literal with \x7f is split in two because a hex escape would otherwise swallow the d, e
  // and f that follow.
  struct Case {
    const char* key;
    const char* value;
    int want;
  } cases[] = {
      {"pwd2", "abcdefgh", 5},
      {"pwd2", "abcd1234", 4},
      {"pwd2", "abc123!x", 3},
      {"pwd2", "abc 1234", -2},
      {"pwd2", "", 0},
      {"cloudPassword", "abcde", -3},
      {"cloudPassword", "abcdefghijklm", 4},
      {"cloudPassword", "abcdefghijkl", 5},
      {"cloudPassword",
       "abc\x7f"
       "defgh",
       -2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, Char(c.key, c.value)) << c.key << " [" << c.value << "]";
  // A graded password is stored.
  int32_t other = HVWCOMMUNICATION::NewCommID();
  EXPECT_EQ(5, engine.SetValueChar(other, "abcdefgh", "pwd2", "register"));
  CommValueTag t;
  ASSERT_EQ(0, engine.GenTag(&t, -1, "pwd2", "register"));
  std::string out;
  EXPECT_EQ(0, engine.RequestStore()->TakeString(other, &out, t));
  EXPECT_EQ("abcdefgh", out);
}

// Blank input is judged per entry: an empty string gives -7 for account, -2 for nick1, -8 for
// nick5 and 0 for text6. An accepted account also tells its kind, 1 for a mail address and 2 for a
// phone number. code7 wants the letter A in either case and eight digits, so eight characters give
// -3 and ten give -4.
TEST_F(SettersFixture, NameAndTextChecks) {
  // Thirty bytes in all, exactly what title still accepts; one more letter gives -4.
  std::string utf8Ten;
  for (int i = 0; i < 10; ++i) utf8Ten += "\xE4\xB8\xAD";  // ten three-byte characters
  std::string longSix(288, 'a');
  struct Case {
    const char* key;
    std::string value;
    int want;
  } cases[] = {
      {"account", "user@example.com", 1},
      {"account", "13812345678", 2},
      {"account", "plainword", -6},
      {"account", "user name", -2},
      {"account", "", -7},
      {"countryCode", "", -7},
      {"nick1", "", -2},
      {"nick1", "   ", -2},
      {"nick1", " a ", 0},
      {"nick5", "", -8},
      {"nick5", "  ", -8},
      {"text6", "", 0},
      {"text6", "  ", -8},
      {"text6", "caf\xC3\xA9", 0},
      {"text6", "\xF0\x9F\x98\x80", -2},
      {"text6", longSix, -4},
      {"name3", "ab-12", 0},
      {"name3", "ab_12", -2},
      {"name4", "ab12", 0},
      {"name4", "ab-12", -2},
      {"code7", "A12345678", 0},
      {"code7", "a12345678", 0},
      {"code7", "A1234567", -3},
      {"code7", "A123456789", -4},
      {"code7", "B12345678", -2},
      {"code7", "A1234567x", -2},
      {"phone", "13812345678", 2},
      {"phone", "010-1234567", 2},
      {"phone", "12ab", -2},
      {"title", utf8Ten, 0},
      {"title", utf8Ten + "x", -4},
      {"title", "\xC3", 0},
      {"title",
       "\x80"
       "abc",
       -2},
      {"digits", "0123", 0},
      {"digits", "12a", -2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, Check(c.key, c.value.c_str())) << c.key << " [" << c.value << "]";
}

// The length is judged before the range: 65536 has five digits and fails with -2, while the six
// digits of 655350 give -4. An IPv6 address passes with all eight groups written out, but the
// shortened fe80::1 does not. A domain needs at least two labels and may end in a dot.
TEST_F(SettersFixture, PortAndAddressTexts) {
  struct Case {
    const char* key;
    const char* value;
    int want;
  } cases[] = {
      {"port", "65535", 0},
      {"port", "65536", -2},
      {"port", "655350", -4},
      {"port", "8a", -2},
      {"port", "", -7},
      {"severAddressIP", "192.168.1.1", 0},
      {"severAddressIP", "255.255.255.255", 0},
      {"severAddressIP", "256.1.1.1", -2},
      {"severAddressIP", "1:2:3:4:5:6:7:8", 0},
      {"severAddressIP", "fe80::1", -2},
      {"severAddressIP", "1.2.3", -2},
      {"severAddressDomain", "example.com", 0},
      {"severAddressDomain", "a.b.example.com.", 0},
      {"severAddressDomain", "localhost", -2},
      {"severAddressDomain", "-bad.example.com", -2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, Check(c.key, c.value)) << c.key << " [" << c.value << "]";
  // The char setters refuse the address entries themselves.
  EXPECT_EQ(-5, Char("severAddressIP", "192.168.1.1"));
  EXPECT_EQ(-1, Check("nosuch", "x"));
}

TEST_F(SettersFixture, CheckTextsComeFromThePropertyTable) {
  // The marker text shows whether a call wrote to the buffer at all.
  char text[512] = "untouched";
  EXPECT_EQ(-7, engine.CheckChar("", "cloudPassword", "register", text, sizeof text));
  EXPECT_STREQ("Please enter the password.", text);
  EXPECT_EQ(4, engine.CheckChar("abcdefghijklm", "cloudPassword", "register", text, sizeof text));
  EXPECT_STREQ("Password Strength: Medium", text);
  // The calls above have overwritten the marker, so it is put back before the case that must leave
  // the buffer alone.
  snprintf(text, sizeof text, "untouched");
  EXPECT_EQ(5, engine.CheckChar("abcdefghijkl", "cloudPassword", "register", text, sizeof text));
  EXPECT_STREQ("untouched", text);
  // A code for which the entry has no text of its own falls back to a generic message with the
  // number in it.
  EXPECT_EQ(-2, engine.CheckChar("abcdefgh\x01", "cloudPassword", "register", text, sizeof text));
  EXPECT_STREQ("Unknown Error: -2", text);
  EXPECT_EQ(-8, engine.CheckCharInGroup("  ", "name", "shareData", "shareDeviceList", text, sizeof text));
  EXPECT_STREQ("The name can not be all spaces.", text);
  EXPECT_EQ(-2, engine.CheckInt(2, "enable", "register", text, sizeof text));
  EXPECT_EQ(-1, engine.CheckIntInGroup(0, "nosuch", "shareData", "shareDeviceList", text, sizeof text));
}

TEST_F(SettersFixture, GroupAndIndexFormsBuildTheirTags) {
  int sd = cfg.GetCommIndex("shareDeviceList");
  // The two numbers become the first and second instance index of the tag, which is rebuilt by
  // hand below to prove it.
  EXPECT_EQ(0, engine.SetValueCharInGroupBySubkey(id, "n1", 2, 3, "name", "shareData", "shareDeviceList"));
  EXPECT_EQ(0, engine.SetValueCharInGroupByIndex(id, "n2", 4, "name", "shareData", "shareDeviceList"));
  EXPECT_EQ(0, engine.SetValueCharByIndex(id, "t", 1, "deviceTypeList", "register"));
  CommValueTag t;
  t.iCommIdx = sd;
  t.iKeyIdx = cfg.GetGroupIndex("shareData", sd);
  t.iSubkeyIdx = 0;
  t.iInstanceIdx = 2;
  t.iSecondInstanceIdx = 3;
  std::string out;
  EXPECT_EQ(0, engine.RequestStore()->TakeString(id, &out, t));
  EXPECT_EQ("n1", out);
  t.iInstanceIdx = 4;
  // The single-index form leaves the second index at -1, so a tag still holding 3 would miss the
  // value.
  t.iSecondInstanceIdx = -1;
  EXPECT_EQ(0, engine.RequestStore()->TakeString(id, &out, t));
  EXPECT_EQ("n2", out);
  // A group setter with an all-space name fails its check and clears the id.
  EXPECT_EQ(-8, engine.SetValueCharInGroup(id, " ", "name", "shareData", "shareDeviceList"));
  // This value was stored under another comm, register, and has not been read since, so its
  // absence shows that clearing goes by id and crosses comms.
  ASSERT_EQ(0, engine.GenTag(&t, 1, "deviceTypeList", "register"));
  EXPECT_EQ(0, engine.RequestStore()->Contains(id, t));
}

}  // namespace
