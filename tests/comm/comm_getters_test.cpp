/*
 * Exercises the reading side of HVWCOMMUNICATION without any network traffic: values are put in by
 * hand under a comm id and read back through the getters. Reply values go in as parsed JSON
 * through Capture or StoreReplyGroup, request values through the SetValue calls. A successful read
 * removes the value, so the order of reads inside a test matters and counts fall as it goes on.
 * Limits and display names come from the loaded schema and need no id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/comm_test_schemas.h"
#include "comm/hv_json.h"
#include "comm/hvwcommunication.h"
#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_tag.h"
#include "comm/internal/comm_value_store.h"
#include "support/log_capture.h"

namespace {

// Holds one engine on the cloud schema and one on the device schema, plus a fresh comm id for the
// test. Both engines are needed because the same request text can be written differently by each.
struct GettersFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(0, cloud.LoadFromMemory(cloudTable.data(), nullptr, 256, 0));
    ASSERT_EQ(0, device.LoadFromMemory(deviceTable.data(), nullptr, 256, 0));
    ASSERT_EQ(0, cloudEngine.Init(&cloud, "cloud.example", 443, ""));
    cloudEngine.SetProtocol(0x40004, 0);
    ASSERT_EQ(0, deviceEngine.Init(&device, "192.168.1.64", 80, ""));
    deviceEngine.SetProtocol(0x20002, 1);
    id = HVWCOMMUNICATION::NewCommID();
  }
  // Stores one reply value the way a getDeviceList answer would leave it: the tag names the key,
  // and the node found under that key in the parsed text is stored under id. A failed ASSERT here
  // leaves only this helper, so the test goes on to its reads and fails there too.
  void Capture(const char* json, const char* key) {
    cJSON* root = hv_json_parse(json);
    ASSERT_NE(nullptr, root);
    CommValueTag tag;
    ASSERT_EQ(0, cloudEngine.GenTag(&tag, -1, key, "getDeviceList"));
    cloudEngine.StoreReplyNode(id, tag, hv_json_get(root, key));
    // The tree is gone before any getter runs, so later reads cannot depend on its nodes.
    cJSON_Delete(root);
  }

  std::vector<char> cloudTable = commtest::CloudSchema();
  std::vector<char> deviceTable = commtest::DeviceSchema();
  // Members are destroyed in reverse order: the engines go first, then the schemas, then the
  // tables these were loaded from.
  CommConfig cloud, device;
  HVWCOMMUNICATION cloudEngine, deviceEngine;
  int32_t id = 0;
};

TEST_F(GettersFixture, ValuesAreTakenOnceAndFoundWithoutACommName) {
  Capture("{\"total\":7}", "total");
  Capture("{\"status\":\"2\"}", "status");
  int32_t v = -1;
  ASSERT_EQ(0, cloudEngine.GetValueInt(&v, "total", id, nullptr));
  EXPECT_EQ(7, v);
  // Reset so that the failed second read can be seen to leave the output variable untouched.
  v = -1;
  EXPECT_EQ(-1, cloudEngine.GetValueInt(&v, "total", id, "getDeviceList"));
  EXPECT_EQ(-1, v);
  // The reply held the string "2", and the int getter converts it to the number 2.
  ASSERT_EQ(0, cloudEngine.GetValueInt(&v, "status", id, nullptr));
  EXPECT_EQ(2, v);
  // Every value taken: without a comm name the id no longer names a comm.
  EXPECT_EQ(-1, cloudEngine.GetValueInt(&v, "status", id, nullptr));
  EXPECT_EQ(-1, cloudEngine.GetValueInt(&v, "nosuch", id, "getDeviceList"));
  EXPECT_EQ(-1, cloudEngine.GetValueInt(nullptr, "total", id, "getDeviceList"));
}

TEST_F(GettersFixture, DetailLogMasksSecretsInsideJsonTexts) {
  // Must be in place before the value is stored and read, since the lines checked below are
  // written during those calls.
  testsupport::LogCapture capture(1, 4);
  Capture("{\"payload\":{\"token\":\"tok-SECRET-1\",\"name\":\"cam\"}}", "payload");
  std::string text;
  ASSERT_EQ(0, cloudEngine.GetValueString(&text, "payload", id, "getDeviceList"));
  EXPECT_NE(std::string::npos, text.find("tok-SECRET-1"));  // the caller gets it whole
  std::string log = capture.Text();
  EXPECT_NE(std::string::npos, log.find("[Get]"));
  EXPECT_NE(std::string::npos, log.find("cam"));
  EXPECT_EQ(std::string::npos, log.find("tok-SECRET-1"));
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold and would round to 9007199254740992.
// The id therefore has to travel from the JSON text to the getter without passing through a
// double.
TEST_F(GettersFixture, DeviceIdAboveTwoToTheFiftyThreeIsExact) {
  Capture("{\"deviceId\":9007199254740993}", "deviceId");
  int64_t v = 0;
  ASSERT_EQ(0, cloudEngine.GetValueLong(&v, "deviceId", id, "getDeviceList"));
  EXPECT_EQ(9007199254740993LL, v);
}

TEST_F(GettersFixture, SmallBuffersGetTheTextCut) {
  std::string longText(300, 'x');
  Capture(("{\"name\":\"" + longText + "\"}").c_str(), "name");
  char small[8] = "";
  // Result 1 means the text was cut: 8 bytes take seven characters and the terminator. A text that
  // fits gives 0, and a value already taken gives -1.
  EXPECT_EQ(1, cloudEngine.GetValueChar(small, sizeof small, "name", id, "getDeviceList"));
  EXPECT_STREQ("xxxxxxx", small);
  // The value was taken all the same.
  EXPECT_EQ(-1, cloudEngine.GetValueChar(small, sizeof small, "name", id, "getDeviceList"));
  Capture("{\"name\":\"fits\"}", "name");
  EXPECT_EQ(0, cloudEngine.GetValueChar(small, sizeof small, "name", id, "getDeviceList"));
  EXPECT_STREQ("fits", small);
  EXPECT_EQ(-1, cloudEngine.GetValueChar(nullptr, 0, "name", id, "getDeviceList"));
}

TEST_F(GettersFixture, CountsShrinkAsValuesAreRead) {
  Capture("{\"deviceList\":[\"a\",\"b\",\"c\",\"d\",\"e\"]}", "deviceList");
  EXPECT_EQ(5, cloudEngine.GetValueCount("deviceList", id, "getDeviceList"));
  // Asking under another comm or an unused id counts as zero values, not as an error.
  EXPECT_EQ(0, cloudEngine.GetValueCount("deviceList", id, "login"));
  EXPECT_EQ(0, cloudEngine.GetValueCount("deviceList", id + 1, nullptr));
  std::string out;
  ASSERT_EQ(0, cloudEngine.GetValueStringByIndex(&out, 2, "deviceList", id, "getDeviceList"));
  EXPECT_EQ("c", out);
  EXPECT_EQ(4, cloudEngine.GetValueCount("deviceList", id, "getDeviceList"));
}

TEST_F(GettersFixture, ManyValuesReadBackByIndexGiveTheSameSequence) {
  const int n = 1500;  // 3000 values over a dozen store pages
  std::string json = "{\"devices\":[";
  for (int i = 0; i < n; ++i) {
    if (i > 0) json += ',';
    json += "{\"deviceId\":" + std::to_string(1000000 + i) + ",\"alias\":\"cam" + std::to_string(i) + "\"}";
  }
  json += "]}";
  cJSON* root = hv_json_parse(json.c_str());
  ASSERT_NE(nullptr, root);
  cloudEngine.StoreReplyGroup(id, "devices", "getDeviceList", hv_json_get(root, "devices"));
  cJSON_Delete(root);
  ASSERT_EQ(n, cloudEngine.GetValueCountInGroup("deviceId", "devices", id, "getDeviceList"));
  // Ids in order, found by the comm id alone; aliases backwards by name.
  for (int i = 0; i < n; ++i) {
    int64_t v = -1;
    // An index names the instance as it was stored, not its place among the values left. After
    // instances 0 to 4 are taken, index 5 still gives 1000005.
    ASSERT_EQ(0, cloudEngine.GetValueLongInGroupByIndex(&v, i, "deviceId", "devices", id, nullptr)) << i;
    ASSERT_EQ(1000000 + i, v);
  }
  // Taking every deviceId leaves the aliases of the same group in place, so the keys of a group
  // are used up separately.
  EXPECT_EQ(0, cloudEngine.GetValueCountInGroup("deviceId", "devices", id, "getDeviceList"));
  EXPECT_EQ(n, cloudEngine.GetValueCountInGroup("alias", "devices", id, "getDeviceList"));
  for (int i = n - 1; i >= 0; --i) {
    char alias[16] = "";
    ASSERT_EQ(0,
              cloudEngine.GetValueCharInGroupByIndex(alias, sizeof alias, i, "alias", "devices", id, "getDeviceList"));
    ASSERT_EQ("cam" + std::to_string(i), alias);
  }
  // Each value was taken once: nothing is left, and the store gave its slots up.
  int64_t v = -1;
  EXPECT_EQ(-1, cloudEngine.GetValueLongInGroupByIndex(&v, 0, "deviceId", "devices", id, "getDeviceList"));
  EXPECT_EQ(0, cloudEngine.GetValueCountInGroup("alias", "devices", id, "getDeviceList"));
  EXPECT_EQ(0u, cloudEngine.ReplyStore()->SlotBytes());
}

TEST_F(GettersFixture, SchemaFacts) {
  int32_t max = 0;
  ASSERT_EQ(0, cloudEngine.GetMaximumForEntry(&max, "password", nullptr, "login"));
  EXPECT_EQ(32, max);
  ASSERT_EQ(0, cloudEngine.GetMaximumForEntry(&max, "status", nullptr, "register"));
  EXPECT_EQ(3, max);
  EXPECT_EQ(-1, cloudEngine.GetMaximumForEntry(&max, "nosuch", nullptr, "login"));
  char text[64];
  ASSERT_EQ(0, cloudEngine.GetDisplayName(text, sizeof text, "type", nullptr, "register"));
  EXPECT_STREQ("i", text);
  ASSERT_EQ(0, cloudEngine.GetDisplayName(text, sizeof text, 4, "exstreams", nullptr, "register"));
  EXPECT_STREQ("single_stream", text);
  // Index 4 is the last display name of this entry; one past it is refused.
  EXPECT_EQ(-1, cloudEngine.GetDisplayName(text, sizeof text, 5, "exstreams", nullptr, "register"));
  const CommEntry* e = nullptr;
  CommValueTag tag;
  ASSERT_EQ(0, cloudEngine.GenTag(&tag, -1, "csrfToken", "result", "login"));
  ASSERT_EQ(0, cloudEngine.GetEntryOfTag(&e, tag));
  EXPECT_STREQ("csrfToken", e->name);
}

TEST_F(GettersFixture, RequestValuesAsText) {
  ASSERT_EQ(0, deviceEngine.SetValueChar(id, "a b", "wan_status", "network"));
  // The address is packed with its first part in the top byte: C0.A8.01.0A reads as 192.168.1.10.
  // The value is above the int32 maximum, hence the cast, which keeps the bits.
  ASSERT_EQ(0, deviceEngine.SetValueIntInGroup(id, static_cast<int32_t>(0xC0A8010Au), "ipaddr", "lan", "network"));
  CommValueTag tag;
  std::string out = "unchanged";
  ASSERT_EQ(0, deviceEngine.GenTag(&tag, -1, "wan_status", "network"));
  ASSERT_EQ(0, deviceEngine.GetValueText(id, tag, &out));
  EXPECT_EQ("a%20b", out);
  ASSERT_EQ(0, deviceEngine.GenTag(&tag, -1, "ipaddr", "lan", "network"));
  ASSERT_EQ(0, deviceEngine.GetValueText(id, tag, &out));
  EXPECT_EQ("192.168.1.10", out);
  // Taken: a second read leaves the text as it was.
  out = "unchanged";
  // A missing value still returns 0, so the result alone does not tell whether text was written; a
  // caller has to prepare the output string beforehand.
  ASSERT_EQ(0, deviceEngine.GetValueText(id, tag, &out));
  EXPECT_EQ("unchanged", out);

  // The schema entry decides the written form, not the setter: the int 1 becomes "true" for enable
  // but "1" for accountType, and a long becomes dashed hex pairs for deviceMac but decimal for
  // deviceId.
  struct Case {
    const char* key;
    int kind;  // 0 int, 1 char, 2 long
    int64_t number;
    const char* text;
    const char* want;
  } cases[] = {
      {"level", 0, 5, nullptr, "5"},
      {"enable", 0, 1, nullptr, "true"},
      {"accountType", 0, 1, nullptr, "1"},
      {"countryCode", 1, 0, "a b", "a b"},
      {"deviceMac", 2, 0xAABBCCDDEEFFLL, nullptr, "AA-BB-CC-DD-EE-FF"},
      {"deviceId", 2, 9007199254740993LL, nullptr, "9007199254740993"},
  };
  for (const Case& c : cases) {
    int32_t rid = HVWCOMMUNICATION::NewCommID();
    // Stays -1 if a case has a kind that none of the branches handles, so the ASSERT below catches
    // it.
    int set = -1;
    if (c.kind == 0) set = cloudEngine.SetValueInt(rid, static_cast<int32_t>(c.number), c.key, "register");
    if (c.kind == 1) set = cloudEngine.SetValueChar(rid, c.text, c.key, "register");
    if (c.kind == 2) set = cloudEngine.SetValueLong(rid, c.number, c.key, "register");
    ASSERT_EQ(0, set) << c.key;
    ASSERT_EQ(0, cloudEngine.GenTag(&tag, -1, c.key, "register"));
    // Cleared because a read that finds nothing would leave the previous case's text standing.
    out.clear();
    ASSERT_EQ(0, cloudEngine.GetValueText(rid, tag, &out));
    EXPECT_EQ(c.want, out) << c.key;
  }
  // A key index outside the schema is an error, unlike a valid tag whose value is absent.
  tag.iKeyIdx = 999;
  EXPECT_EQ(-1, cloudEngine.GetValueText(id, tag, &out));
}

// Instances may have gaps: with 0 and 3 set the count is 2, not 4, and the list returns the real
// indexes 0 and 3 for a writer to walk.
TEST_F(GettersFixture, RequestCountsForTableWriters) {
  int sd = cloud.GetCommIndex("shareDeviceList");
  const CommGroup* g = cloud.GetGroup(sd, cloud.GetGroupIndex("shareData", sd));
  ASSERT_EQ(0, cloudEngine.SetValueCharInGroupByIndex(id, "n0", 0, "name", "shareData", "shareDeviceList"));
  ASSERT_EQ(0, cloudEngine.SetValueCharInGroupByIndex(id, "n3", 3, "name", "shareData", "shareDeviceList"));
  EXPECT_EQ(2, cloudEngine.CountRequestValuesInGroup("name", g, id, "shareDeviceList"));
  // Filled with -9 so that a slot left unwritten cannot pass for instance 0.
  int32_t count = 0, list[4] = {-9, -9, -9, -9};
  ASSERT_EQ(0, cloudEngine.GetRequestInstancesInGroup(&count, list, 4, "name", g, id, nullptr));
  EXPECT_EQ(2, count);
  EXPECT_EQ(0, list[0]);
  EXPECT_EQ(3, list[1]);
}

}  // namespace
