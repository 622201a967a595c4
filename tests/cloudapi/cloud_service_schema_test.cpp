// The value-added service schema as loaded: its comms and blocks, the row with
// two blanks, the message tables of every interface language, and the checks
// the engine makes with it before anything is sent.
#include <cstring>
#include <string>
#include <vector>

#include "cloud_service_fixture.h"
#include "comm/hvwcommunication.h"

namespace cloudtest {
namespace {

std::vector<std::string> Lines(const std::vector<char>& table) {
  std::vector<std::string> out;
  const size_t width = cloudapi::kCloudServiceLineWidth;
  for (size_t at = 0; at + width <= table.size(); at += width) {
    std::string line(&table[at]);
    if (line == "EOF") break;
    out.push_back(line);
  }
  return out;
}

TEST(CloudServiceSchema, CommsAndBlocks) {
  const CommConfig& s = ServiceSchema();
  ASSERT_EQ(s.GetCommCount(), 72);
  EXPECT_STREQ(s.GetCommName(0), "getBizToken");
  EXPECT_STREQ(s.GetCommName(71), "modifyVoiceText");
  for (int i = 0; i < s.GetCommCount(); ++i) {
    EXPECT_EQ(s.GetComm(i)->commType, 5) << s.GetCommName(i);
    EXPECT_EQ(s.GetComm(i)->responseType, 0) << s.GetCommName(i);
  }
  struct Case {
    const char* comm;
    int keys, groups;
  };
  // A block's rows and groups as loaded, including the custom-voice blocks that
  // end with a bare "end comm" and the comm without a builder.
  const Case cases[] = {{"getBizToken", 4, 0},          {"getServiceInfo", 17, 0},
                        {"getServiceListByPage", 5, 2}, {"shareDeviceListByGroup", 2, 3},
                        {"getVisitorListByPage", 5, 3}, {"createSecretKey", 4, 1},
                        {"words2voice", 2, 1},          {"getVoiceLocations", 1, 1},
                        {"modifyVoiceText", 2, 0},      {"getPredictServiceEndTime", 4, 0}};
  for (const auto& c : cases) {
    const int idx = s.GetCommIndex(c.comm);
    ASSERT_GE(idx, 0) << c.comm;
    EXPECT_EQ(s.GetComm(idx)->KeyCount(), c.keys) << c.comm;
    EXPECT_EQ(s.GetComm(idx)->GroupCount(), c.groups) << c.comm;
  }
  // The reply row written with two blanks after its key loads like any other.
  const CommEntry* end = s.GetEntryByName("serviceEndTimestamp", "getPredictServiceEndTime");
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->type, HVWCOMM_ENTRY_TYPE_C);
  EXPECT_EQ(end->flag, 2);
  EXPECT_EQ(end->max, 64);
  bool twoBlanks = false;
  for (const auto& l : Lines(cloudapi::CloudServiceCommTable())) {
    EXPECT_LT(l.size(), static_cast<size_t>(cloudapi::kCloudServiceLineWidth - 1)) << l;
    twoBlanks |= l == "serviceEndTimestamp  2 c 1 64";
  }
  EXPECT_TRUE(twoBlanks);
  // A group used as a nested object, and a list key inside a single group.
  const CommEntry* shareData = s.GetGroupEntryByName("shareData", "deviceList", "shareDeviceListByGroup");
  ASSERT_NE(shareData, nullptr);
  EXPECT_EQ(shareData->type, HVWCOMM_ENTRY_TYPE_T);
  const CommEntry* state = s.GetGroupEntryByName("state", "filterAnd", "getCompanyServiceListByPage");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->arrayFlag, 1);
}

TEST(CloudServiceSchema, MessagesOfEveryLanguage) {
  int success = 0, server = 0, property = 0;
  ServiceSchema().GetMessageCapacities(&success, &server, &property);
  EXPECT_EQ(success, 0);
  EXPECT_EQ(server, 0);
  EXPECT_EQ(property, 3);
  struct Case {
    int code;
    const char* english;
  };
  const Case cases[] = {{-2, "It contains invalid characters."},
                        {-4, "Please enter 6-32 characters."},
                        {-8, "The name can not be all spaces."}};
  char text[512];
  for (const auto& c : cases) {
    ASSERT_EQ(ServiceSchema().GetPropertyErrorMessage(c.code, "alias", "modifyAlias", text, sizeof text), 0);
    EXPECT_STREQ(text, c.english);
  }
  // Each language has its own three texts, and a switch replaces them.
  CommConfig schema;
  schema.Init();
  ASSERT_EQ(cloudapi::LoadCloudServiceSchema(&schema, 0), 0);
  for (int lang = 0; lang < cloudapi::kCloudServiceLanguageCount; ++lang) {
    const std::vector<std::string> lines = Lines(cloudapi::CloudServiceMessageTable(lang));
    ASSERT_EQ(lines.size(), 7u) << lang;
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "start propertyErrorMessage 3");
    EXPECT_EQ(lines[5], "end propertyErrorMessage");
    ASSERT_EQ(cloudapi::ReloadCloudServiceMessages(&schema, lang), 0) << lang;
    int s = 0, e = 0, p = 0;
    schema.GetMessageCapacities(&s, &e, &p);
    EXPECT_EQ(p, 3) << lang;
    for (const auto& c : cases) {
      ASSERT_EQ(schema.GetPropertyErrorMessage(c.code, "alias", "modifyAlias", text, sizeof text), 0) << lang;
      EXPECT_GT(strlen(text), 0u);
      if (lang != 0) {
        EXPECT_STRNE(text, c.english) << lang;
      }
    }
  }
  // German is index 3; an index outside the languages gives English.
  ASSERT_EQ(cloudapi::ReloadCloudServiceMessages(&schema, 3), 0);
  ASSERT_EQ(schema.GetPropertyErrorMessage(-8, "alias", "modifyAlias", text, sizeof text), 0);
  EXPECT_STREQ(text, "Der Name darf nicht nur aus Leerzeichen bestehen.");
  EXPECT_EQ(Lines(cloudapi::CloudServiceMessageTable(23)), Lines(cloudapi::CloudServiceMessageTable(0)));
  EXPECT_EQ(Lines(cloudapi::CloudServiceMessageTable(-1)), Lines(cloudapi::CloudServiceMessageTable(0)));
}

// Values the schema refuses before anything is sent.
TEST(CloudServiceSchema, ValueChecks) {
  HVWCOMMUNICATION engine;
  ASSERT_EQ(engine.Init(&ServiceSchema(), "127.0.0.1", 443, ""), 0);
  struct Case {
    const char* comm;
    const char* key;
    std::string value;
    int want;  // 0: accepted
  };
  const Case cases[] = {
      {"getAlarmImages", "deviceId", std::string(40, 'd'), 0},
      {"getAlarmImages", "deviceId", std::string(41, 'd'), -4},
      {"getAlarmImages", "deviceId", "", -7},
      // A non-empty text below the minimum is too short.
      {"getAlarmImages", "deviceId", std::string(39, 'd'), -3},
      {"addFriend", "alias", "", 0},
      {"modifyAlias", "alias", std::string(32, 'a'), 0},
      {"modifyAlias", "alias", std::string(33, 'a'), -4},
      {"modifyAlias", "alias", "   ", -8},
      {"modifyAlias", "alias", "\xee\x80\x80", -2},  // U+E000
      {"getHistoryCalendar", "startDate", "20240101", 0},
      {"getHistoryCalendar", "startDate", "202401011", -4},
      {"getHistoryCalendar", "startDate", "", -7},
      {"getEventCountOfDate", "date", std::string(17, '1'), -4},
  };
  for (const auto& c : cases) {
    const int rc = engine.SetValueChar(HVWCOMMUNICATION::NewCommID(), c.value.c_str(), c.key, c.comm);
    if (c.want == 0) {
      EXPECT_GE(rc, 0) << c.comm << " " << c.key << " [" << c.value << "]";
    } else {
      EXPECT_EQ(rc, c.want) << c.comm << " " << c.key << " [" << c.value << "]";
    }
  }
  // Paged limits: 1..100, and at most 20 visitors.
  struct Limit {
    const char* comm;
    int32_t value;
    bool ok;
  };
  const Limit limits[] = {{"getUnbindDeviceListByPage", 0, false},
                          {"getUnbindDeviceListByPage", 100, true},
                          {"getUnbindDeviceListByPage", 101, false},
                          {"getVisitorListByPage", 20, true},
                          {"getVisitorListByPage", 21, false}};
  for (const auto& l : limits) {
    const int rc = engine.SetValueInt(HVWCOMMUNICATION::NewCommID(), l.value, "limit", l.comm);
    EXPECT_EQ(rc >= 0, l.ok) << l.comm << " " << l.value << " -> " << rc;
  }
}

}  // namespace
}  // namespace cloudtest
