/*
 * Takes replies from JSON text to typed lookups, with no request sent. A test parses a reply,
 * stores one node or a whole group under a comm id, then reads it back by name, position, subkey
 * or name suffix. Two engines are set up side by side, one with a cloud schema and one with a
 * device schema, because they treat similar replies differently. The tests share one parse tree,
 * which has to be freed before the next parse, and a comm id that keeps the values of separate
 * captures apart.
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

namespace {

// The engines are given pointers to the two schemas. Members are destroyed in reverse order of
// declaration, so the engines go before the schemas they point to; keep that order when adding
// members.
struct CaptureFixture : ::testing::Test {
  void SetUp() override {
    // The 256 is the line width the table was laid out with. No message table is passed, so its
    // width is 0.
    ASSERT_EQ(0, cloud.LoadFromMemory(cloudTable.data(), nullptr, 256, 0));
    ASSERT_EQ(0, device.LoadFromMemory(deviceTable.data(), nullptr, 256, 0));
    ASSERT_EQ(0, cloudEngine.Init(&cloud, "cloud.example", 443, ""));
    cloudEngine.SetProtocol(0x40004, 0);
    ASSERT_EQ(0, deviceEngine.Init(&device, "192.168.1.64", 80, ""));
    deviceEngine.SetProtocol(0x20002, 1);
    id = HVWCOMMUNICATION::NewCommID();
  }
  // A test that never parsed anything leaves root null, which cJSON_Delete accepts.
  void TearDown() override { cJSON_Delete(root); }
  // Parses the reply and captures its top-level member key of getDeviceList.
  int CaptureKey(const char* json, const char* key) {
    // Frees the tree of the previous call first, so the helper can run many times in one test
    // without leaking.
    cJSON_Delete(root);
    root = hv_json_parse(json);
    EXPECT_NE(nullptr, root) << json;
    CommValueTag tag;
    // -9 tells a key that gets no tag apart from a failed store, and nothing is stored in that
    // case.
    if (cloudEngine.GenTag(&tag, -1, key, "getDeviceList") != 0) return -9;
    return cloudEngine.StoreReplyNode(id, tag, hv_json_get(root, key));
  }

  std::vector<char> cloudTable = commtest::CloudSchema();
  std::vector<char> deviceTable = commtest::DeviceSchema();
  CommConfig cloud, device;
  HVWCOMMUNICATION cloudEngine, deviceEngine;
  cJSON* root = nullptr;
  int32_t id = 0;
};

// On the device API each array element wraps its members in an object whose name carries a number.
// "user_3" belongs to group "user" with suffix 3, although it stands at position 1. Lookups by
// position must therefore report suffixes 1 and 3, not 0 and 1.
TEST_F(CaptureFixture, SuffixNamedElementsOnTheDeviceApi) {
  root = hv_json_parse("[{\"user_1\":{\"name\":\"a\"}},{\"user_3\":{\"name\":\"b%20c\"}}]");
  ASSERT_EQ(0, deviceEngine.StoreReplyGroup(id, "user", "users", root));
  int32_t suffix = -1;
  ASSERT_EQ(0, deviceEngine.GetValueIntByInstanceSuffix(&suffix, 0, "name", "user", id, "users"));
  EXPECT_EQ(1, suffix);
  ASSERT_EQ(0, deviceEngine.GetValueIntByInstanceSuffix(&suffix, 1, "name", "user", id, "users"));
  EXPECT_EQ(3, suffix);
  char text[64];
  ASSERT_EQ(0, deviceEngine.GetValueCharInGroupByIndex(text, sizeof text, 0, "name", "user", id, "users"));
  EXPECT_STREQ("a", text);
  // The second element's name was sent as "b%20c". The device engine decodes percent codes when it
  // captures, so the reader gets a plain space.
  ASSERT_EQ(0, deviceEngine.GetValueCharInGroupBySubkey(text, sizeof text, -1, 1, "name", "user", id, "users"));
  EXPECT_STREQ("b c", text);
  // An element without members ends the capture.
  cJSON_Delete(root);
  root = hv_json_parse("[{}]");
  EXPECT_EQ(-1, deviceEngine.StoreReplyGroup(id, "user", "users", root));
  // A missing node and a group name the schema does not have are refused with the same -1 as the
  // empty element.
  EXPECT_EQ(-1, deviceEngine.StoreReplyGroup(id, "user", "users", nullptr));
  EXPECT_EQ(-1, deviceEngine.StoreReplyGroup(id, "nosuch", "users", root));
}

TEST_F(CaptureFixture, AReplyPastTheValueCapFailsAndKeepsNothing) {
  // Each device in the reply carries one value, so ten devices just reach the cap and the eleventh
  // passes it.
  cloudEngine.SetReplyValueMax(10);
  for (int devices : {10, 11}) {
    std::string json = "{\"errorCode\":0,\"result\":{\"devices\":[";
    for (int i = 0; i < devices; ++i) json += (i > 0 ? ",{\"deviceId\":" : "{\"deviceId\":") + std::to_string(i) + "}";
    json += "]}}";
    // Filled by hand as a request for a single comm, which tells ParseResponse what the reply
    // belongs to. The new comm id on each pass keeps the ten values of the first pass out of the
    // second count.
    CommMethod m{};
    m.commId = HVWCOMMUNICATION::NewCommID();
    m.iRequestCommNum = 1;
    m.comms[0] = cloud.GetCommIndex("getDeviceList");
    const int want = devices <= 10 ? 0 : -1;
    // For 11 devices the count must be 0, not 10: the values read before the cap was hit are
    // dropped too, so a caller never sees part of a list.
    EXPECT_EQ(want, cloudEngine.ParseResponse(json.c_str(), &m)) << devices;
    EXPECT_EQ(want == 0 ? devices : 0,
              cloudEngine.GetValueCountInGroup("deviceId", "devices", m.commId, "getDeviceList"))
        << devices;
  }
}

TEST_F(CaptureFixture, ArrayGroupOnTheCloudUsesElementIndexes) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold; it would come back as ...992. The
  // exact value below shows that integers do not pass through a double. The second element spells
  // its key "DeviceID" and is still found as deviceId, so names match without regard to case.
  root = hv_json_parse("{\"devices\":[{\"deviceId\":9007199254740993,\"alias\":\"x\"},{\"DeviceID\":5}]}");
  ASSERT_EQ(0, cloudEngine.StoreReplyGroup(id, "devices", "getDeviceList", hv_json_get(root, "devices")));
  EXPECT_EQ(2, cloudEngine.GetValueCountInGroup("deviceId", "devices", id, "getDeviceList"));
  EXPECT_EQ(1, cloudEngine.GetValueCountInGroupBySubkey(1, "deviceId", "devices", id, nullptr));
  int64_t v = 0;
  ASSERT_EQ(0, cloudEngine.GetValueLongInGroupByIndex(&v, 0, "deviceId", "devices", id, "getDeviceList"));
  EXPECT_EQ(9007199254740993LL, v);
  ASSERT_EQ(0, cloudEngine.GetValueLongInGroupByIndex(&v, 1, "deviceId", "devices", id, "getDeviceList"));
  EXPECT_EQ(5, v);
  int32_t suffix = -1;
  // Elements of a cloud array have no numbered name, so the suffix lookup gives the element's
  // index. Only the first element has an alias, hence 0.
  ASSERT_EQ(0, cloudEngine.GetValueIntByInstanceSuffix(&suffix, 0, "alias", "devices", id, "getDeviceList"));
  EXPECT_EQ(0, suffix);
  cJSON_Delete(root);
  root = hv_json_parse("{\"info\":{\"model\":\"N1\"}}");
  // The group is a plain object here, not an array. It has no element index, and its members are
  // read with -1.
  ASSERT_EQ(0, cloudEngine.StoreReplyGroup(id, "info", "getDeviceList", hv_json_get(root, "info")));
  std::string model;
  EXPECT_EQ(0, cloudEngine.GetValueStringInGroupByIndex(&model, -1, "model", "info", id, "getDeviceList"));
  EXPECT_EQ("N1", model);
}

TEST_F(CaptureFixture, ValuesByEntryType) {
  struct Case {
    const char* json;
    const char* key;
    int stored;     // 1 when a value is expected
    int64_t value;  // read as int (or long for deviceMac/deviceId)
  } cases[] = {
      {"{\"status\":\"1\"}", "status", 1, 1},
      {"{\"status\":2}", "status", 1, 2},
      {"{\"status\":\"5\"}", "status", 0, 0},
      {"{\"status\":\"2 extra\"}", "status", 1, 2},
      {"{\"status\":true}", "status", 0, 0},
      {"{\"enable2\":true}", "enable2", 1, 1},
      {"{\"enable2\":false}", "enable2", 1, 0},
      {"{\"enabled\":\"on\"}", "enabled", 1, 1},
      {"{\"enabled\":\"off\"}", "enabled", 1, 0},
      {"{\"enabled\":\"other\"}", "enabled", 1, 1},
      {"{\"total\":\"0x1F\"}", "total", 1, 31},
      {"{\"total\":12}", "total", 1, 12},
      {"{\"total\":9007199254740993}", "total", 1, INT32_MAX},
      {"{\"address\":\"192.168.1.10\"}", "address", 1, static_cast<int32_t>(0xC0A8010Au)},
      {"{\"address\":\"10.1\"}", "address", 1, 0x0A010000},
      {"{\"address\":7}", "address", 1, 0},
      {"{\"address\":\"4294967296.1.1.1\"}", "address", 1, 0},
      {"{\"address\":\"1.300.1.1\"}", "address", 1, 0x01000000},
      {"{\"deviceMac\":\"AA:BB:CC:DD:EE:FF\"}", "deviceMac", 1, 0xAABBCCDDEEFFLL},
      {"{\"deviceMac\":\"aa-bb-cc-dd-ee-ff\"}", "deviceMac", 1, 0xAABBCCDDEEFFLL},
      {"{\"deviceMac\":\"AABBCCDDEEFF\"}", "deviceMac", 1, 0xAABBCCDDEEFFLL},
      {"{\"deviceMac\":\"AA%3ABB%3ACC%3ADD%3AEE%3AFF\"}", "deviceMac", 1, 0xAABBCCDDEEFFLL},
      {"{\"deviceMac\":\"zz\"}", "deviceMac", 0, 0},
      {"{\"DEVICEID\":9007199254740993}", "deviceId", 1, 9007199254740993LL},
      {"{\"deviceId\":\"9007199254740993\"}", "deviceId", 1, 9007199254740993LL},
      {"{\"deviceId\":\"99999999999999999999\"}", "deviceId", 1, INT64_MAX},
      {"{\"deviceMac\":\"A:BB:CC:DD:EE:FFF\"}", "deviceMac", 0, 0},
  };
  for (const Case& c : cases) {
    // A new id for each row: otherwise a row that stores nothing would find the value of an
    // earlier row with the same key.
    id = HVWCOMMUNICATION::NewCommID();
    // The result is not checked here, since a refused value shows as -1 from the lookup below.
    CaptureKey(c.json, c.key);
    // These two keys need the 64-bit getter; a MAC alone takes 48 bits.
    bool isLong = strcmp(c.key, "deviceMac") == 0 || strcmp(c.key, "deviceId") == 0;
    int64_t got = -1;
    int ret;
    if (isLong) {
      ret = cloudEngine.GetValueLong(&got, c.key, id, "getDeviceList");
    } else {
      int32_t v = -1;
      ret = cloudEngine.GetValueInt(&v, c.key, id, "getDeviceList");
      got = v;
    }
    EXPECT_EQ(c.stored ? 0 : -1, ret) << c.json;
    if (c.stored) {
      EXPECT_EQ(c.value, got) << c.json;
    }
  }
}

TEST_F(CaptureFixture, TextsOnCloudAndDevice) {
  // 300 characters with a blank in the middle show that a cloud text is cut neither at the blank
  // nor at a short length.
  std::string longText(300, 'L');
  longText[150] = ' ';
  std::string json = "{\"name\":\"" + longText + "\",\"payload\":{\"a\":[1,9007199254740993]},\"total\":\"x\"}";
  cJSON_Delete(root);
  root = hv_json_parse(json.c_str());
  CommValueTag tag;
  ASSERT_EQ(0, cloudEngine.GenTag(&tag, -1, "name", "getDeviceList"));
  ASSERT_EQ(0, cloudEngine.StoreReplyNode(id, tag, hv_json_get(root, "name")));
  ASSERT_EQ(0, cloudEngine.GenTag(&tag, -1, "payload", "getDeviceList"));
  ASSERT_EQ(0, cloudEngine.StoreReplyNode(id, tag, hv_json_get(root, "payload")));
  std::string out;
  ASSERT_EQ(0, cloudEngine.GetValueString(&out, "name", id, "getDeviceList"));
  EXPECT_EQ(longText, out);
  ASSERT_EQ(0, cloudEngine.GetValueString(&out, "payload", id, "getDeviceList"));
  // An object under a text key is kept as compact JSON, with the digits of its large integer
  // intact.
  EXPECT_EQ("{\"a\":[1,9007199254740993]}", out);
  // A number where a text is expected gives the empty text on the cloud.
  cJSON_Delete(root);
  root = hv_json_parse("{\"name\":12}");
  ASSERT_EQ(0, cloudEngine.GenTag(&tag, -1, "name", "getDeviceList"));
  // Uses the same id and key as the long text above, so the empty result also shows that a second
  // store replaces the first.
  cloudEngine.StoreReplyNode(id, tag, hv_json_get(root, "name"));
  ASSERT_EQ(0, cloudEngine.GetValueString(&out, "name", id, "getDeviceList"));
  EXPECT_EQ("", out);

  // The device API percent-decodes and keeps at most 1023 characters.
  std::string encoded;
  // The limit counts decoded characters. 600 codes of three characters become 600 times 'A', which
  // leaves 1023 - 600 = 423 places for 'b'. Cutting before decoding would have kept only 341
  // letters.
  for (int i = 0; i < 600; ++i) encoded += "%41";
  encoded += std::string(600, 'b');
  cJSON_Delete(root);
  root = hv_json_parse(("{\"wan_status\":\"" + encoded + "\",\"sys\":{\"x\":\"a%20b\"}}").c_str());
  ASSERT_EQ(0, deviceEngine.GenTag(&tag, -1, "wan_status", "network"));
  ASSERT_EQ(0, deviceEngine.StoreReplyNode(id, tag, hv_json_get(root, "wan_status")));
  ASSERT_EQ(0, deviceEngine.GetValueString(&out, "wan_status", id, "network"));
  EXPECT_EQ(std::string(600, 'A') + std::string(423, 'b'), out);
  ASSERT_EQ(0, deviceEngine.GenTag(&tag, -1, "sys", "system"));
  ASSERT_EQ(0, deviceEngine.StoreReplyNode(id, tag, hv_json_get(root, "sys")));
  ASSERT_EQ(0, deviceEngine.GetValueString(&out, "sys", id, "system"));
  // Objects kept as JSON text are percent-decoded on the device API as well.
  EXPECT_EQ("{\"x\":\"a b\"}", out);
}

TEST_F(CaptureFixture, ArrayKeysAndTableRows) {
  // Each array element becomes a value of its own under the one key, addressed by its position.
  CaptureKey("{\"deviceList\":[\"a\",\"b\",\"c\",\"d\",\"e\"]}", "deviceList");
  EXPECT_EQ(5, cloudEngine.GetValueCount("deviceList", id, "getDeviceList"));
  char text[16];
  ASSERT_EQ(0, cloudEngine.GetValueCharByIndex(text, sizeof text, 2, "deviceList", id, nullptr));
  EXPECT_STREQ("c", text);
  // After one element was read with a null comm name, the count with a null name is 4, not the 5
  // counted by name above. The two forms are not interchangeable.
  EXPECT_EQ(4, cloudEngine.GetValueCount("deviceList", id, nullptr));

  id = HVWCOMMUNICATION::NewCommID();
  CaptureKey("{\"deviceList\":[]}", "deviceList");
  EXPECT_EQ(0, cloudEngine.GetValueCount("deviceList", id, "getDeviceList"));
  id = HVWCOMMUNICATION::NewCommID();
  // A lone text where the schema has an array is taken as an array of one, at index 0.
  CaptureKey("{\"deviceList\":\"single\"}", "deviceList");
  ASSERT_EQ(0, cloudEngine.GetValueCharByIndex(text, sizeof text, 0, "deviceList", id, "getDeviceList"));
  EXPECT_STREQ("single", text);

  // A top-level table key with array rows: rows become second indexes.
  cJSON_Delete(root);
  // The rows of "tables" are read back through the group "acl", not through the key's own name.
  // With no first index (-1), the second row reports 1 as its second index.
  root = hv_json_parse("{\"tables\":[{\"rule\":\"r0\"},{\"rule\":\"r1\"}]}");
  CommValueTag tag;
  ASSERT_EQ(0, deviceEngine.GenTag(&tag, -1, "tables", "users"));
  ASSERT_EQ(0, deviceEngine.StoreReplyNode(id, tag, hv_json_get(root, "tables")));
  int32_t row = -1;
  ASSERT_EQ(0, deviceEngine.GetValueSubkeyInstanceIdx(&row, -1, 1, "rule", "acl", id, "users"));
  EXPECT_EQ(1, row);
  EXPECT_EQ(2, deviceEngine.GetValueCountInGroup("rule", "acl", id, "users"));
}

}  // namespace
