/*
 * Checks how fixed-width text tables become a schema of comms, groups and keys, and how message
 * texts are looked up against it. A test lays lines out at a chosen width, loads the schema and,
 * optionally, a message table, then asks by name or by index. Messages can be replaced later, even
 * while other threads read them, and a table that fails to load leaves the old ones in use.
 * Schemas loaded from equal text share one parsed registry, while each one answers from the
 * messages it loaded last.
 */
#include "comm/comm_config.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "data/comm_test_schemas.h"

namespace {

using commtest::MakeTable;

// The two tables have different line widths, 256 for the schema and 512 for the messages. Each
// width must be passed with its own table, or lines would be read from the wrong offsets.
struct CloudSchemaFixture : ::testing::Test {
  void SetUp() override {
    schema = commtest::CloudSchema();
    messages = commtest::CloudMessages();
    ASSERT_EQ(0, cfg.LoadFromMemory(schema.data(), messages.data(), 256, 512));
  }
  // Finds keys that stand directly in a comm. Keys inside a group need GetGroupEntryByName, as
  // csrfToken in "result" shows.
  const CommEntry* Key(const char* key, const char* comm) { return cfg.GetEntryByName(key, comm); }
  std::vector<char> schema, messages;
  CommConfig cfg;
};

TEST_F(CloudSchemaFixture, CommLinesGiveTypeMsgIdAndResponseType) {
  EXPECT_EQ(6, cfg.GetCommCount());
  const CommInfo* port = cfg.GetComm(cfg.GetCommIndex("checkPort"));
  ASSERT_NE(nullptr, port);
  EXPECT_EQ(3, port->commType);
  EXPECT_EQ(0, port->msgId);
  EXPECT_EQ(0, port->responseType);
  const CommInfo* login = cfg.GetComm(cfg.GetCommIndex("login"));
  EXPECT_EQ(6, login->commType);
  EXPECT_EQ(4, login->responseType);
  EXPECT_EQ(7, login->iMaxKey);
  // This comm carries a message id of its own, 77, where checkPort reads 0. A type 1 comm without
  // an id is a load error, tested further down.
  const CommInfo* one = cfg.GetComm(cfg.GetCommIndex("typeOne"));
  EXPECT_EQ(77, one->msgId);
  EXPECT_EQ(2, one->responseType);
  // An unknown name and a null name both give -1. Indexes run from 0 to 5 here, so 6 is the first
  // without a name.
  EXPECT_EQ(-1, cfg.GetCommIndex("nosuch"));
  EXPECT_EQ(-1, cfg.GetCommIndex(nullptr));
  EXPECT_EQ(nullptr, cfg.GetCommName(6));
  EXPECT_STREQ("login", cfg.GetCommName(0));
}

TEST_F(CloudSchemaFixture, KeyLinesReadTypesLimitsAndModifiers) {
  // Entry limits are 64 bits wide even where they hold the int32 range, because keys such as
  // deviceId below span the whole int64 range.
  const int64_t i32min = std::numeric_limits<int32_t>::min(), i32max = std::numeric_limits<int32_t>::max();
  const CommEntry* csrf = cfg.GetGroupEntryByName("csrfToken", "result", "login");
  ASSERT_NE(nullptr, csrf);
  EXPECT_EQ(2, csrf->flag);
  EXPECT_EQ(i32min, csrf->min);
  EXPECT_EQ(i32max, csrf->max);

  const CommEntry* port = Key("port", "checkPort");
  EXPECT_EQ(HVWCOMM_ENTRY_TYPE_I, port->type);
  EXPECT_EQ(1, port->min);
  EXPECT_EQ(5, port->max);
  EXPECT_EQ(14, port->subtype);

  const CommEntry* pwd = Key("password", "login");
  EXPECT_EQ(2, pwd->subtype);
  EXPECT_EQ(8, pwd->min);
  EXPECT_EQ(32, pwd->max);

  const CommEntry* ip = Key("severAddressIP", "register");
  EXPECT_EQ(HVWCOMM_ENTRY_TYPE_P, ip->type);
  EXPECT_EQ(19, ip->subtype);
  EXPECT_EQ(15, ip->max);
  // The five address keys have subtypes 16 to 20, one each, so code can tell a mask from a gateway
  // although both are addresses.
  EXPECT_EQ(20, Key("severAddressDomain", "register")->subtype);
  EXPECT_EQ(16, Key("gateway", "register")->subtype);
  EXPECT_EQ(17, Key("dns", "register")->subtype);
  EXPECT_EQ(18, Key("mask", "register")->subtype);
  EXPECT_EQ(HVWCOMM_ENTRY_TYPE_M, Key("deviceMac", "register")->type);
  EXPECT_EQ(std::numeric_limits<int64_t>::min(), Key("deviceId", "register")->min);
  EXPECT_EQ(std::numeric_limits<int64_t>::max(), Key("deviceId", "register")->max);
  EXPECT_EQ(1, Key("deviceTypeList", "register")->arrayFlag);
  EXPECT_EQ(1, Key("payload", "getDeviceList")->inputMode);
  EXPECT_EQ(3, Key("enable2", "getDeviceList")->inputMode);
  // The position in valueText is the number a value is stored as: "off" reads as 0 and "on" as 1.
  EXPECT_STREQ("off", Key("enabled", "getDeviceList")->valueText[0]);
  EXPECT_STREQ("on", Key("enabled", "getDeviceList")->valueText[1]);

  // The line with "//" after the key is skipped whole.
  EXPECT_EQ(nullptr, Key("loginTime", "register"));

  // A table key does not hold its columns itself. tableGroup is the index of the group in the same
  // comm that describes a row; here key and group happen to have the same name.
  const CommEntry* tableKey = cfg.GetGroupEntryByName("shareData", "shareList", "shareDeviceList");
  ASSERT_NE(nullptr, tableKey);
  EXPECT_EQ(HVWCOMM_ENTRY_TYPE_T, tableKey->type);
  EXPECT_EQ(cfg.GetGroupIndex("shareData", cfg.GetCommIndex("shareDeviceList")), tableKey->tableGroup);
}

TEST_F(CloudSchemaFixture, EnumFormsAndTheDisplayNameForm) {
  const CommEntry* acc = Key("accountType", "register");
  EXPECT_EQ(HVWCOMM_ENTRY_TYPE_E, acc->type);
  // For an enum, max is the number of choices, so the last valid index is max - 1. exstreams has 5
  // choices and its last text is at index 4.
  EXPECT_EQ(2, acc->max);
  EXPECT_STREQ("0", acc->valueText[0]);
  EXPECT_STREQ("1", acc->valueText[1]);
  // When a line gives a single list of texts, it serves for both display and value.
  EXPECT_STREQ("1", acc->displayText[1]);
  EXPECT_EQ(0, acc->arrayFlag);

  const CommEntry* ex = Key("exstreams", "register");
  EXPECT_EQ(5, ex->max);
  EXPECT_EQ(1, ex->arrayFlag);
  EXPECT_STREQ("single_stream", ex->valueText[4]);

  // "type i 0 -": "i" is the display name, 0 the flag, "-" an unknown type letter.
  const CommEntry* t = Key("type", "register");
  ASSERT_NE(nullptr, t);
  EXPECT_STREQ("i", t->displayName);
  EXPECT_EQ(0, t->flag);
  // An unknown type letter does not fail the load. The key becomes type C with the whole int32
  // range as its limits.
  EXPECT_EQ(HVWCOMM_ENTRY_TYPE_C, t->type);
  EXPECT_EQ(std::numeric_limits<int32_t>::min(), t->min);
  EXPECT_EQ(std::numeric_limits<int32_t>::max(), t->max);
}

TEST(CommConfigEnum, DisplayTextsThenValuesWithArrayFlag) {
  // The mode line reads from left to right: flag 1, type e, 2 choices, two display texts, two
  // value texts, and a final 1 that marks an array. The count of 2 is what tells where the display
  // texts end and the value texts begin.
  auto schema = MakeTable(
      {"start comm 1 2 0 0", "m 2", "end comm", "start comm m", "mode 1 e 2 Off On off_v on_v 1", "end comm m"}, 256);
  CommConfig cfg;
  ASSERT_EQ(0, cfg.LoadFromMemory(schema.data(), nullptr, 256, 0));
  const CommEntry* e = cfg.GetEntryByName("mode", "m");
  ASSERT_NE(nullptr, e);
  EXPECT_STREQ("Off", e->displayText[0]);
  EXPECT_STREQ("On", e->displayText[1]);
  EXPECT_STREQ("off_v", e->valueText[0]);
  EXPECT_STREQ("on_v", e->valueText[1]);
  EXPECT_EQ(1, e->arrayFlag);
}

TEST(CommConfigLoad, FailuresStopTheLoad) {
  // The numbers after "start comm" are capacities for comms, keys, groups and subkeys, in that
  // order. A section may repeat the last three for itself. Most rows below overrun one of them by
  // a single entry.
  struct Case {
    const char* what;
    std::vector<char> table;
  };
  std::vector<Case> cases;
  cases.push_back({"type 1 without msg id", MakeTable({"start comm 4 2 0 0", "bad 1", "end comm"}, 256)});
  // The section declares 0 keys of its own, 2 groups and 10 subkeys. "a" is fine inside its group,
  // but "stray" stands outside and has no room.
  cases.push_back(
      {"key outside the groups of a 0-key section",
       MakeTable({"start comm 2 4 2 4", "shareDeviceList 3", "end comm", "start comm shareDeviceList 0 2 10",
                  "start group g 1", "a 1 c 0 1", "end group g", "stray 1 c 0 1", "end comm shareDeviceList"},
                 256)});
  cases.push_back({"too many comms", MakeTable({"start comm 1 1 0 0", "a 3", "b 3", "end comm"}, 256)});
  cases.push_back({"section of an unknown comm",
                   MakeTable({"start comm 1 1 0 0", "a 3", "end comm", "start comm zz", "end comm zz"}, 256)});
  // Only one subkey is allowed in all, so "y" is the one that fails.
  cases.push_back({"too many subkeys", MakeTable({"start comm 1 1 1 1", "a 3", "end comm", "start comm a",
                                                  "start group g 1", "x 1 c 0 1", "y 1 c 0 1", "end group g"},
                                                 256)});
  // Copies 1 to 4 need four groups and the header allows three.
  cases.push_back(
      {"copies beyond the group capacity",
       MakeTable({"start comm 1 1 3 1", "a 3", "end comm", "start comm a", "start group g 1", "end group g%d 1 4"},
                 256)});
  for (const Case& c : cases) {
    CommConfig cfg;
    EXPECT_EQ(-1, cfg.LoadFromMemory(c.table.data(), nullptr, 256, 0)) << c.what;
  }
  CommConfig cfg;
  EXPECT_EQ(-1, cfg.LoadFromMemory(nullptr, nullptr, 256, 0));
  auto ok = MakeTable({"start comm 1 1 0 0", "a 3", "end comm"}, 256);
  // The table itself is good; it is the width of 0 that is refused.
  EXPECT_EQ(-1, cfg.LoadFromMemory(ok.data(), nullptr, 0, 0));
}

// Covers both ways of copying a group. A closing line with only a pattern turns the group itself
// into the numbered copies, while one with a name and a pattern keeps the group and adds the
// copies after it.
TEST(CommConfigGroups, CopySpecificationsNameTheCopies) {
  auto schema = commtest::DeviceSchema();
  CommConfig cfg;
  ASSERT_EQ(0, cfg.LoadFromMemory(schema.data(), nullptr, 256, 0));
  int image = cfg.GetCommIndex("image");
  const CommInfo* info = cfg.GetComm(image);
  ASSERT_NE(nullptr, info);
  // 64 list copies take indexes 0 to 63 with no original left. "switch" and its 64 copies take 64
  // to 128. "day" and its copies 2 to 4 take 129 to 132. That makes 133 groups.
  EXPECT_EQ(64 + 65 + 4, info->GroupCount());
  EXPECT_EQ(0, cfg.GetGroupIndex("chn1_image_list", image));
  EXPECT_EQ(63, cfg.GetGroupIndex("chn64_image_list", image));
  // Neither the pattern nor the name without a number is a group once the copies exist.
  EXPECT_EQ(-1, cfg.GetGroupIndex("chn%d_image_list", image));
  EXPECT_EQ(-1, cfg.GetGroupIndex("chn_image_list", image));
  EXPECT_EQ(64, cfg.GetGroupIndex("switch", image));
  EXPECT_EQ(65, cfg.GetGroupIndex("chn1_switch", image));
  EXPECT_EQ(128, cfg.GetGroupIndex("chn64_switch", image));
  EXPECT_EQ(129, cfg.GetGroupIndex("day", image));
  EXPECT_EQ(130, cfg.GetGroupIndex("chn2_day", image));
  EXPECT_EQ(132, cfg.GetGroupIndex("chn4_day", image));
  // The copies of "day" start at 2, so there is no number 1.
  EXPECT_EQ(-1, cfg.GetGroupIndex("chn1_day", image));
  // Every copy has its own subkeys with the group's flags.
  const CommGroup* copy = cfg.GetGroup(image, 100);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(1, copy->SubkeyCount());
  EXPECT_STREQ("on", copy->subkeys[0].name);
  EXPECT_STREQ("on", copy->subkeys[0].valueText[1]);
  const CommGroup* user = cfg.GetGroup(cfg.GetCommIndex("users"), 0);
  EXPECT_EQ(1, user->arrayFlag);
  EXPECT_EQ(1, user->suffixFlag);
  EXPECT_EQ(-1, cfg.GetSubkeyIndex("nosuch", 0, image));
  // Group 0 has a single subkey, so index 1 is past its end. That and a negative key index give
  // null.
  EXPECT_EQ(nullptr, cfg.GetGroupEntry(image, 0, 1));
  EXPECT_EQ(nullptr, cfg.GetEntry(image, -1));
}

// Copies share their source's subkeys until one side adds to its list; an
// addition never shows in the other.
TEST(CommConfigGroups, ACopiedGroupKeepsItsOwnSubkeysWhenEitherSideAdds) {
  CommEntry on{};
  snprintf(on.name, sizeof on.name, "on");
  CommEntry off{};
  snprintf(off.name, sizeof off.name, "off");
  CommGroup source{};
  source.subkeys.push_back(on);
  CommGroup copy = source;
  // Comparing addresses shows real sharing, not just equal content. It also means that reading an
  // element must not separate the lists.
  ASSERT_EQ(&source.subkeys[0], &copy.subkeys[0]);  // one list while nobody adds
  // Both sides add, one after the other. The copy adds while the list is still shared, then the
  // source adds to its own, so a change leaking in either direction would show in the names below.
  copy.subkeys.push_back(off);
  source.subkeys.push_back(on);
  ASSERT_EQ(2, source.SubkeyCount());
  ASSERT_EQ(2, copy.SubkeyCount());
  EXPECT_STREQ("on", source.subkeys[1].name);
  EXPECT_STREQ("off", copy.subkeys[1].name);
  // A group that never had a subkey must still give a usable, empty range to loop over.
  CommGroup empty{};
  EXPECT_TRUE(empty.subkeys.empty());
  EXPECT_EQ(empty.subkeys.begin(), empty.subkeys.end());
}

// Copy ranges that end at the largest int64 are the hard case: a loop that steps past its last
// number would overflow. Numbers too large for int64 count as that maximum. In the last row the
// copies are therefore ...806 and ...807, which with the kept group "g" makes 3.
TEST(CommConfigGroups, CopyNumbersAtTheLimitsNeverOverflow) {
  const struct {
    const char* end_line;
    int groups;  // groups of the comm after loading
  } cases[] = {
      {"end groupt 16666666666666666666", 1},
      {"end group g%d 16666666666666666666 16666666666666666666", 2},
      {"end group g%d 9223372036854775806 9223372036854775807", 2},
      {"end group g g%d 9223372036854775807 9223372036854775807", 2},
      {"end group g g%d 9223372036854775806 99999999999999999999", 3},
  };
  for (const auto& c : cases) {
    auto schema = MakeTable({"start comm 1 4 4 4", "c 3", "end comm", "start comm c 4 4 4", "start group g 3",
                             "k 3 i 0 1", c.end_line, "end comm c"},
                            256);
    CommConfig cfg;
    ASSERT_EQ(0, cfg.LoadFromMemory(schema.data(), nullptr, 256, 0)) << c.end_line;
    const CommInfo* info = cfg.GetComm(cfg.GetCommIndex("c"));
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(c.groups, info->GroupCount()) << c.end_line;
  }
  // A copy range past the comm's group limit is a load error, not a long loop.
  auto schema = MakeTable({"start comm 1 4 4 4", "c 3", "end comm", "start comm c 4 4 4", "start group g 3",
                           "k 3 i 0 1", "end group g g%d 0 9223372036854775807", "end comm c"},
                          256);
  CommConfig cfg;
  EXPECT_EQ(-1, cfg.LoadFromMemory(schema.data(), nullptr, 256, 0));
}

TEST_F(CloudSchemaFixture, MessageLookups) {
  // The marker text makes it visible whether a lookup wrote to the buffer.
  char text[512] = "untouched";
  EXPECT_EQ(0, cfg.GetSuccessMessage(cfg.GetCommIndex("login"), text, sizeof text));
  EXPECT_STREQ("Log in successfully.", text);
  EXPECT_EQ(-1, cfg.GetSuccessMessage(cfg.GetCommIndex("register"), text, sizeof text));

  int level = 9;
  EXPECT_EQ(0, cfg.GetServerErrorMessage(-20000, text, sizeof text, &level));
  EXPECT_STREQ("Internal Server Error", text);
  EXPECT_EQ(1, level);
  // An unknown server code returns -1 but still fills in a generic text and sets the level to 0,
  // replacing the 1 left by the call before.
  EXPECT_EQ(-1, cfg.GetServerErrorMessage(-31, text, sizeof text, &level));
  EXPECT_STREQ("Unknown Error: -31", text);
  EXPECT_EQ(0, level);

  // Key first, then group and subkey.
  EXPECT_EQ(0, cfg.GetPropertyErrorMessage(-7, "cloudPassword", "register", text, sizeof text));
  EXPECT_STREQ("Please enter the password.", text);
  EXPECT_EQ(0, cfg.GetPropertyErrorMessage(4, "cloudPassword", "register", text, sizeof text));
  EXPECT_STREQ("Password Strength: Medium", text);
  EXPECT_EQ(0, cfg.GetPropertyErrorMessageInGroup(-8, "name", "shareData", "shareDeviceList", text, sizeof text));
  EXPECT_STREQ("The name can not be all spaces.", text);
  snprintf(text, sizeof text, "untouched");
  // For property messages the sign matters. An unknown positive code leaves the caller's text
  // alone, while an unknown negative one writes the generic text; both return -1.
  EXPECT_EQ(-1, cfg.GetPropertyErrorMessage(5, "cloudPassword", "register", text, sizeof text));
  EXPECT_STREQ("untouched", text);
  EXPECT_EQ(-1, cfg.GetPropertyErrorMessage(-3, "cloudPassword", "register", text, sizeof text));
  EXPECT_STREQ("Unknown Error: -3", text);
}

TEST(CommConfigMessages, TitleLineIsDroppedAndReloadReplacesTables) {
  auto schema = commtest::CloudSchema();
  // The first line opens no section, so it has to be skipped without costing an entry: both
  // messages must still be found.
  auto withTitle = MakeTable(
      {"Cloud messages, English", "start serverErrorMessage 2", "-1 1 first", "-2 1 second", "end serverErrorMessage"},
      256);
  CommConfig cfg;
  ASSERT_EQ(0, cfg.LoadFromMemory(schema.data(), withTitle.data(), 256, 256));
  char text[512];
  int level = 0;
  EXPECT_EQ(0, cfg.GetServerErrorMessage(-2, text, sizeof text, &level));
  EXPECT_STREQ("second", text);
  int s = -1, e = -1, p = -1;
  // The server table reports the 2 its start line declared. The other two kinds have no section in
  // this table and report 0.
  cfg.GetMessageCapacities(&s, &e, &p);
  EXPECT_EQ(0, s);
  EXPECT_EQ(2, e);
  EXPECT_EQ(0, p);

  // A table without the property section leaves property lookups at -1.
  auto messages = commtest::CloudMessages();
  ASSERT_EQ(0, cfg.ReloadMessages(messages.data(), 512));
  EXPECT_EQ(0, cfg.GetPropertyErrorMessage(-7, "cloudPassword", "register", text, sizeof text));
  ASSERT_EQ(0, cfg.ReloadMessages(withTitle.data(), 256));
  EXPECT_EQ(-1, cfg.GetPropertyErrorMessage(-7, "cloudPassword", "register", text, sizeof text));
  // A table that fails leaves the tables in use as they were.
  auto overflow = MakeTable({"start serverErrorMessage 1", "-1 1 a", "-2 1 b"}, 256);
  auto badProperty = MakeTable({"start propertyErrorMessage 2", "register nosuchkey -1 1 x"}, 256);
  const char* const failing_tables[] = {nullptr, overflow.data(), badProperty.data()};
  for (const char* failing : failing_tables) {
    EXPECT_EQ(-1, cfg.ReloadMessages(failing, 256));
    // Asked after every failed reload, since a half-replaced table would lose this message or
    // change its text.
    EXPECT_EQ(0, cfg.GetServerErrorMessage(-2, text, sizeof text, &level));
    EXPECT_STREQ("second", text);
  }
}

TEST(CommConfigMessages, ReloadWhileLookingUp) {
  auto schema = commtest::CloudSchema();
  auto a = commtest::CloudMessages();
  auto b = MakeTable({"start serverErrorMessage 1", "-20000 1 Other text", "end serverErrorMessage"}, 256);
  CommConfig cfg;
  ASSERT_EQ(0, cfg.LoadFromMemory(schema.data(), a.data(), 256, 512));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::atomic<int> missing{0};  // both tables hold -20000: a miss means a reader saw no table
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    // Each reader has its own text buffer and level, so the only thing the threads share, apart
    // from the atomic counters, is the schema under test.
    readers.emplace_back([&] {
      char text[512];
      int level;
      while (!stop.load()) {
        if (cfg.GetServerErrorMessage(-20000, text, sizeof text, &level) == 0) {
          std::string s(text);
          if (s != "Internal Server Error" && s != "Other text") bad++;
        } else {
          missing++;
        }
        // The result is ignored on purpose: the second table has no property messages, so a miss
        // is normal. The call is there to read that table while it is being swapped.
        cfg.GetPropertyErrorMessage(-7, "cloudPassword", "register", text, sizeof text);
      }
    });
  }
  for (int i = 0; i < 300; ++i) {
    // Starts with the short table and then alternates. The width has to change together with the
    // table, 512 for the first and 256 for the other.
    cfg.ReloadMessages(i % 2 ? a.data() : b.data(), i % 2 ? 512 : 256);
  }
  stop = true;
  // All readers must have ended before the counters are judged and before cfg goes out of scope.
  for (auto& t : readers) t.join();
  EXPECT_EQ(0, bad.load());
  EXPECT_EQ(0, missing.load());
}

TEST(CommConfigShared, ASecondLoadOfTheSameTextSharesTheRegistryButNotTheMessages) {
  // Two buffers with the same text, as two contexts of one process lay them out.
  auto first = commtest::CloudSchema();
  auto second = commtest::CloudSchema();
  // The buffers lie at different addresses, so sharing can only come from comparing the text.
  ASSERT_NE(first.data(), second.data());
  auto english = commtest::CloudMessages();
  auto other = MakeTable({"start serverErrorMessage 1", "-20000 1 Other text", "end serverErrorMessage"}, 256);
  CommConfig a, b;
  ASSERT_EQ(0, a.LoadFromMemory(first.data(), english.data(), 256, 512));
  ASSERT_EQ(0, b.LoadFromMemory(second.data(), other.data(), 256, 256));
  ASSERT_GT(a.GetCommCount(), 0);
  EXPECT_EQ(a.GetCommCount(), b.GetCommCount());
  EXPECT_EQ(a.GetMaxComm(), b.GetMaxComm());
  // Equal pointers mean one parsed registry; a second parse would give equal values at another
  // address.
  EXPECT_EQ(a.GetComm(0), b.GetComm(0)) << "the second load parsed the table again";
  EXPECT_EQ(a.GetEntryByName("cloudPassword", "register"), b.GetEntryByName("cloudPassword", "register"));
  // Each schema keeps the messages it loaded.
  char text[512];
  int level = 0;
  ASSERT_EQ(0, a.GetServerErrorMessage(-20000, text, sizeof text, &level));
  EXPECT_STREQ("Internal Server Error", text);
  ASSERT_EQ(0, b.GetServerErrorMessage(-20000, text, sizeof text, &level));
  EXPECT_STREQ("Other text", text);
  // The shared registry outlives the schema that parsed it.
  const CommEntry* kept = b.GetEntryByName("cloudPassword", "register");
  // Clearing the schema that loaded first must not free what the other still uses. The pointer
  // taken from b just before has to stay the right answer.
  a.Init();
  EXPECT_EQ(0, a.GetCommCount());
  EXPECT_EQ(kept, b.GetEntryByName("cloudPassword", "register"));
}

// Schemas that load the same messages may share what was parsed: each still
// answers from the tables it last loaded, and the same message text against
// another registry reads that registry's comm and key numbers.
TEST(CommConfigShared, MessagesLoadedAgainStayTheSchemasOwnAndFollowTheirRegistry) {
  auto schema = commtest::CloudSchema();
  auto english = commtest::CloudMessages();
  auto other = MakeTable({"start serverErrorMessage 1", "-20000 1 Other text", "end serverErrorMessage"}, 256);
  CommConfig a, b;
  ASSERT_EQ(0, a.LoadFromMemory(schema.data(), english.data(), 256, 512));
  ASSERT_EQ(0, b.LoadFromMemory(schema.data(), english.data(), 256, 512));
  char text[512];
  int level = 0;
  // From here the two schemas, which began with the same messages, hold different ones. b must not
  // notice the change.
  ASSERT_EQ(0, a.ReloadMessages(other.data(), 256));
  // The second round runs after b has loaded its old text again, so tables that are reused have to
  // go to the right schema. The -1 for a is expected, as its table has no property section.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(0, b.GetServerErrorMessage(-20000, text, sizeof text, &level)) << round;
    EXPECT_STREQ("Internal Server Error", text) << round;
    EXPECT_EQ(0, b.GetPropertyErrorMessage(-7, "cloudPassword", "register", text, sizeof text)) << round;
    ASSERT_EQ(0, a.GetServerErrorMessage(-20000, text, sizeof text, &level)) << round;
    EXPECT_STREQ("Other text", text) << round;
    EXPECT_EQ(-1, a.GetPropertyErrorMessage(-7, "cloudPassword", "register", text, sizeof text)) << round;
    // The tables of the first load again, then the other ones again.
    ASSERT_EQ(0, b.ReloadMessages(english.data(), 512));
  }
  // Going back to the first text also brings back the property messages that a had lost.
  ASSERT_EQ(0, a.ReloadMessages(english.data(), 512));
  EXPECT_EQ(0, a.GetPropertyErrorMessage(-7, "cloudPassword", "register", text, sizeof text));

  // One property message against two registries that number its comm and key
  // apart: each schema finds it under its own numbers.
  auto first = MakeTable({"start comm 2 2 0 0", "a 3", "b 3", "end comm", "start comm a", "x 1 i 0 8",
                          "end comm a", "start comm b", "y 1 i 0 8", "z 1 i 0 8", "end comm b"},
                         256);
  auto swapped = MakeTable({"start comm 2 2 0 0", "b 3", "a 3", "end comm", "start comm b", "z 1 i 0 8",
                            "y 1 i 0 8", "end comm b", "start comm a", "x 1 i 0 8", "end comm a"},
                           256);
  auto property = MakeTable({"start propertyErrorMessage 1", "b z -5 1 z is wrong", "end propertyErrorMessage"}, 256);
  CommConfig p, q;
  ASSERT_EQ(0, p.LoadFromMemory(first.data(), property.data(), 256, 256));
  ASSERT_EQ(0, q.LoadFromMemory(swapped.data(), property.data(), 256, 256));
  for (CommConfig* c : {&p, &q}) {
    ASSERT_EQ(0, c->GetPropertyErrorMessage(-5, "z", "b", text, sizeof text));
    EXPECT_STREQ("z is wrong", text);
    // y stands in one registry where z stands in the other. A message kept under the wrong numbers
    // would turn up here.
    EXPECT_EQ(-1, c->GetPropertyErrorMessage(-5, "y", "b", text, sizeof text));
  }
}

TEST(CommConfigShared, OnlyTheSameTextAndWidthShareAndAFailedTableIsParsedAgain) {
  // The first two tables have the same lines at different widths. The third has the width of the
  // second but a limit of 9 instead of 8, the smallest change that must prevent sharing.
  auto narrow = MakeTable({"start comm 1 2 0 0", "a 3", "end comm", "start comm a", "x 1 i 0 8", "end comm a"}, 64);
  auto wide = MakeTable({"start comm 1 2 0 0", "a 3", "end comm", "start comm a", "x 1 i 0 8", "end comm a"}, 256);
  auto other = MakeTable({"start comm 1 2 0 0", "a 3", "end comm", "start comm a", "x 1 i 0 9", "end comm a"}, 256);
  CommConfig n, w, o;
  ASSERT_EQ(0, n.LoadFromMemory(narrow.data(), nullptr, 64, 0));
  ASSERT_EQ(0, w.LoadFromMemory(wide.data(), nullptr, 256, 0));
  ASSERT_EQ(0, o.LoadFromMemory(other.data(), nullptr, 256, 0));
  EXPECT_NE(n.GetComm(0), w.GetComm(0));
  EXPECT_NE(w.GetComm(0), o.GetComm(0));
  EXPECT_EQ(8, w.GetEntryByName("x", "a")->max);
  EXPECT_EQ(9, o.GetEntryByName("x", "a")->max);
  // A table that fails is refused again, with the comms it read, each time.
  auto failing = MakeTable({"start comm 1 1 0 0", "a 3", "b 3", "end comm"}, 256);
  // The second pass matters: if the failed parse were kept for sharing, loading the same text
  // again could be taken for a success.
  for (int i = 0; i < 2; ++i) {
    CommConfig f;
    EXPECT_EQ(-1, f.LoadFromMemory(failing.data(), nullptr, 256, 0)) << i;
    // "a" was read before "b" went over the capacity of one, so a failed load still reports one
    // comm.
    EXPECT_EQ(1, f.GetCommCount()) << i;
  }
}

TEST(CommConfigFile, LoadsFromTextFiles) {
  const char* tmp = getenv("TMPDIR");
  std::string dir = tmp != nullptr ? tmp : "/tmp";
  std::string schemaPath =
      dir + "/comm_config_test_schema_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt";
  std::string msgPath = schemaPath + ".msg";
  FILE* f = fopen(schemaPath.c_str(), "w");
  ASSERT_NE(nullptr, f);
  // The text mixes both kinds of line ending, so the carriage return must not end up in the last
  // word of a line.
  fputs("start comm 2 2 0 0\r\nping 3\nend comm\nstart comm ping\nhost 1 c 1 64\nend comm ping\n", f);
  fclose(f);
  f = fopen(msgPath.c_str(), "w");
  ASSERT_NE(nullptr, f);
  // Begins with an empty line, gives no count after the section name and ends one message with a
  // carriage return. The lookup below must still give exactly "Ping failed".
  fputs("\nstart serverErrorMessage\n-9 2 Ping failed\r\nend serverErrorMessage\n", f);
  fclose(f);
  CommConfig cfg;
  EXPECT_EQ(0, cfg.LoadFromFile(schemaPath.c_str(), msgPath.c_str()));
  EXPECT_NE(nullptr, cfg.GetEntryByName("host", "ping"));
  char text[512];
  int level = 0;
  EXPECT_EQ(0, cfg.GetServerErrorMessage(-9, text, sizeof text, &level));
  EXPECT_STREQ("Ping failed", text);
  EXPECT_EQ(2, level);
  CommConfig noMessages;
  // A message file that cannot be opened does not fail the load, but a missing schema file does.
  EXPECT_EQ(0, noMessages.LoadFromFile(schemaPath.c_str(), (dir + "/missing-file").c_str()));
  EXPECT_EQ(-1, noMessages.LoadFromFile((dir + "/missing-file").c_str(), nullptr));
  remove(schemaPath.c_str());
  remove(msgPath.c_str());
}

}  // namespace
