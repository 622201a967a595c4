// The device-management request class: its requests on the wire, the group
// name check, and its readers over replies fed into the value store, over-long
// and over-count ones included.
#include <memory>
#include <string>
#include <vector>

#include "cloudapi/hvwcommhlipcdm.h"
#include "cloudapi/service_schemas.h"
#include "comm/comm_config.h"
#include "reply_fixture.h"
#include "support/log_capture.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "wire_fixture.h"

namespace cloudtest {
namespace {

// The three switch texts are fixed and differ from one another, so a builder that writes one under
// another's key is caught.
HvWDeviceGroupMember_s Member(const char* deviceId, const char* groupId, const char* bitmap) {
  HvWDeviceGroupMember_s m;
  str_copy_field(m.deviceId, deviceId);
  str_copy_field(m.deviceGroupId, groupId);
  str_copy_field(m.channelBitmap, bitmap);
  str_copy_field(m.alarmSwitch, "10");
  str_copy_field(m.cameraAlarmSwitch, "01");
  str_copy_field(m.videoBlockSwitch, "11");
  return m;
}

class DeviceGroupWire : public WireTest<HVWCOMMHLIPCDM> {
 protected:
  void SetUp() override {
    // The object is made inside a function that takes the port, because the port has to be known
    // when the object is constructed. LoadedSchema keeps one schema for each loader, so the tests
    // share it and must not change it.
    Start([](int32_t port) {
      auto dm = std::make_unique<HVWCOMMHLIPCDM>(&LoadedSchema<cloudapi::LoadDeviceManageSchema>(), "127.0.0.1", port);
      dm->SetToken("T");
      return dm;
    });
  }
};

// Compares whole requests, not just bodies, so the path and token are checked for each method as
// well as the key order.
TEST_F(DeviceGroupWire, EveryBuilderSendsItsKeys) {
  // The two members name different groups. moveDeviceBetweenDeviceGroup takes its source from an
  // argument and leaves the members' groups out, whereas moveDevicesFromMultiGroups sends a
  // deviceGroupId with each device. Neither sends the alarm switches that Member filled in.
  const HvWDeviceGroupMember_s members[] = {Member(kDev, "g-1", "1100"), Member(kDev2, "g-2", "1")};
  const char* const ids[] = {kDev, kDev2};
  const std::string dev = std::string(R"("deviceId":")") + kDev + "\"";
  const std::string dev2 = std::string(R"("deviceId":")") + kDev2 + "\"";
  struct Case {
    const char* name;
    Build build;
    std::string body;
  };
  // Empty input is still sent where it has a meaning: an empty seqId goes out as "seqId":"", and a
  // null id list with count 0 gives "deviceList":[]. A null list with a count above zero is a
  // different matter and is refused with -1 in the name check test.
  const Case cases[] = {
      {"getDeviceGroupList", [](auto* d, auto* q) { return d->GetDeviceGroupList(q); },
       R"({"method":"getDeviceGroupList","params":{}})"},
      {"addDeviceGroup", [](auto* d, auto* q) { return d->AddDeviceGroup("Garden", q); },
       Envelope("addDeviceGroup", R"("deviceGroupName":"Garden")")},
      {"deleteDeviceGroup", [](auto* d, auto* q) { return d->DeleteDeviceGroup("g-1", q); },
       Envelope("deleteDeviceGroup", R"("deviceGroupId":"g-1")")},
      {"setDeviceGroupName", [](auto* d, auto* q) { return d->SetDeviceGroupName("g-1", "Yard", q); },
       Envelope("setDeviceGroupName", R"("deviceGroupId":"g-1","deviceGroupName":"Yard")")},
      {"updateModeForDeviceGroup", [](auto* d, auto* q) { return d->UpdateModeForDeviceGroup("g-1", 2, q); },
       Envelope("updateModeForDeviceGroup", R"("deviceGroupId":"g-1","activeMode":2)")},
      {"getDeviceListInDeviceGroupByPage",
       [](auto* d, auto* q) { return d->GetDeviceListInDeviceGroupByPage("g-1", "", DEVICE_GROUP_PAGE_MAX, q); },
       Envelope("getDeviceListInDeviceGroupByPage", R"("deviceGroupId":"g-1","seqId":"","limit":128)")},
      {"getDeviceAlarmConfigByPage",
       [](auto* d, auto* q) { return d->GetDeviceAlarmConfigByPage("g-1", 1, "s-5", 128, q); },
       Envelope("getDeviceAlarmConfigByPage", R"("deviceGroupId":"g-1","modeId":1,"seqId":"s-5","limit":128)")},
      {"moveDeviceBetweenDeviceGroup",
       [&](auto* d, auto* q) { return d->MoveDeviceBetweenDeviceGroup(members, 2, "g-1", "g-9", q); },
       Envelope("moveDeviceBetweenDeviceGroup", R"("srcDeviceGroupId":"g-1","destDeviceGroupId":"g-9",)"
                                                R"("deviceList":[{)" +
                                                    dev + R"(,"channelBitmap":"1100"},{)" + dev2 +
                                                    R"(,"channelBitmap":"1"}])")},
      {"moveDevicesFromMultiGroups",
       [&](auto* d, auto* q) { return d->MoveDevicesFromMultiGroups(members, 2, "g-9", q); },
       Envelope("moveDevicesFromMultiGroups", R"("destDeviceGroupId":"g-9","deviceList":[{)" + dev +
                                                  R"(,"channelBitmap":"1100","deviceGroupId":"g-1"},{)" + dev2 +
                                                  R"(,"channelBitmap":"1","deviceGroupId":"g-2"}])")},
      {"getAuthorityData", [](auto* d, auto* q) { return d->GetAuthorityData(kDev, q); },
       Envelope("getAuthorityData", dev)},
      {"updateAuthorityData with two", [&](auto* d, auto* q) { return d->UpdateAuthorityData(ids, 2, q); },
       Envelope("updateAuthorityData", std::string(R"("deviceList":[")") + kDev + R"(",")" + kDev2 + R"("])")},
      {"updateAuthorityData with none", [](auto* d, auto* q) { return d->UpdateAuthorityData(nullptr, 0, q); },
       Envelope("updateAuthorityData", R"("deviceList":[])")},
  };
  // The capture has to exist before the loop, as the check after it looks through what the engine
  // logged while the requests were built.
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, 2);
  for (const Case& c : cases) EXPECT_EQ(Send(c.build), Post("/app?token=T", c.body)) << c.name;
  EXPECT_EQ(log.Text().find("Gen tag failed"), std::string::npos);
  // Before a login gives the object a token, requests go to "/".
  api_->SetToken("");
  EXPECT_EQ(RequestLine(Send([](auto* d, auto* q) { return d->GetDeviceGroupList(q); })), "POST / HTTP/1.1");
}

// The set is a bit mask that picks which switch keys each device entry carries. The keys keep the
// order alarm, camera, video block, whichever bits are given.
TEST_F(DeviceGroupWire, AlarmUpdateSendsTheSwitchesOfTheSet) {
  const HvWDeviceGroupMember_s members[] = {Member(kDev, "g-1", "11")};
  // Left open after the channel bitmap, so that the loop can append the expected switches and
  // close the device and the list itself.
  const std::string head = R"("deviceGroupId":"g-1","modeId":0,"deviceList":[{"deviceId":")" + std::string(kDev) +
                           R"(","channelBitmap":"11")";
  struct Case {
    int32_t set;
    std::string switches;
  };
  // A set of 0 sends no switch key at all, and 7, with the three lowest bits on, sends all three.
  // The member holds a text for every switch, so a key that is absent was left out because of the
  // mask.
  const Case cases[] = {
      {0, ""},
      {HVWCOMMHLIPCDM::kSwitchCamera, R"(,"cameraAlarmSwitch":"01")"},
      {HVWCOMMHLIPCDM::kSwitchAlarm | HVWCOMMHLIPCDM::kSwitchVideoBlock,
       R"(,"alarmSwitch":"10","videoBlockSwitch":"11")"},
      {7, R"(,"alarmSwitch":"10","cameraAlarmSwitch":"01","videoBlockSwitch":"11")"},
  };
  for (const Case& c : cases) {
    const std::string r =
        Send([&](auto* d, auto* q) { return d->UpdateDeviceAlarmConfig("g-1", 0, members, 1, c.set, q); });
    EXPECT_EQ(BodyOf(r), Envelope("updateDeviceAlarmConfig", head + c.switches + "}]")) << c.set;
  }
}

// Walks through the refusals of the group name and the message that belongs to each code, then
// through refusals of other arguments.
TEST_F(DeviceGroupWire, GroupNamesAreCheckedBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    int code;
    const char* text;
  };
  // The third name has 26 letters and 7 digits, 33 characters and so one over the limit of 32. The
  // last one ends in a character that takes four bytes in UTF-8 and is refused as illegal, not as
  // too long.
  const Case cases[] = {
      {"", -7, "Please enter a group name."},
      {"   ", -8, "The name can not be all spaces."},
      {"abcdefghijklmnopqrstuvwxyz0123456", -4, "Please enter 1-32 characters."},
      {"Yard \xF0\x9F\x8C\xB3", -2, "The name entered contains illegal characters."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refused([&](auto* d, auto* q) { return d->AddDeviceGroup(c.name, q); }), c.code) << c.name;
    // Cleared for every case, so a lookup that writes nothing cannot pass with the text of the
    // case before.
    char text[256] = "";
    api_->GetPropertyErrorMessage(c.code, "deviceGroupName", "addDeviceGroup", text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  // Three characters are too short for a device id, which gives -3 even though the rest of the
  // member is filled in.
  const HvWDeviceGroupMember_s shortId = Member("abc", "g-1", "1");
  EXPECT_EQ(Refused([&](auto* d, auto* q) { return d->MoveDeviceBetweenDeviceGroup(&shortId, 1, "g-1", "g-2", q); }),
            -3);
  EXPECT_EQ(Refused([](auto* d, auto* q) { return d->MoveDevicesFromMultiGroups(nullptr, 2, "g-2", q); }), -1);
  // Mode 3 is out of range; the request test above sends mode 2 successfully.
  EXPECT_EQ(Refused([](auto* d, auto* q) { return d->UpdateModeForDeviceGroup("g-1", 3, q); }), -2);
}

// Readers over replies stored as if they had arrived.
class DeviceGroupReaders : public ServiceReaderTest<HVWCOMMHLIPCDM> {
 protected:
  void SetUp() override {
    // No server runs for these tests, so the address and port are placeholders. Feed puts a reply
    // into the value store and returns the id under which the readers look it up.
    Make(std::make_unique<HVWCOMMHLIPCDM>(&LoadedSchema<cloudapi::LoadDeviceManageSchema>(), "127.0.0.1", 443),
         "error_code");
  }
};

// The version in the reply decides how much is read. Below 1.0 the reader returns -1 and fills in
// just the version; 1.0 adds the sharing fields; from 1.1 on the channel fields follow.
TEST_F(DeviceGroupReaders, AuthorityDataByVersion) {
  // The same fields go into each reply, so differences between the cases come from the version
  // alone.
  const std::string lists = R"("video_share":1,"share_func":["live","playback"],"max_channels":8,"added_chn":2,)"
                            R"("reonboarding":1,"chn_id":[1,2],"chn_name":["Door","Yard"])";
  struct Case {
    const char* version;
    int rc;
    bool partial;
    bool full;
  };
  const Case cases[] = {
      {"0.9", -1, false, false},
      {"1.0", 0, true, false},
      {"1.1", 0, true, true},
      {"2.0", 0, true, true},
  };
  for (const Case& c : cases) {
    const int32_t id =
        Feed("getAuthorityData", R"("authorityData":{"version":")" + std::string(c.version) + R"(",)" + lists + "}");
    auto data = std::make_unique<HvWAuthorityData_s>();
    // A value that is not in the reply and is not zero. If it is still -5 afterwards, the reader
    // left the field alone; a zero could not be told from one it had written.
    data->max_channels = -5;
    EXPECT_EQ(api_->OnGetAuthorityData(data.get(), id), c.rc) << c.version;
    // The version is filled in even when the result is -1, so a caller can see which one was
    // refused.
    EXPECT_STREQ(data->version, c.version);
    EXPECT_EQ(data->video_share, c.partial ? 1 : 0) << c.version;
    EXPECT_STREQ(data->share_func[1], c.partial ? "playback" : "") << c.version;
    EXPECT_EQ(data->max_channels, c.full ? 8 : -5) << c.version;
    EXPECT_EQ(data->added_chn, c.full ? 2 : 0) << c.version;
    EXPECT_EQ(data->reonboarding, c.full ? 1 : 0) << c.version;
    EXPECT_EQ(data->chn_id[1], c.full ? 2 : 0) << c.version;
    EXPECT_STREQ(data->chn_name[0], c.full ? "Door" : "") << c.version;
  }
  // No version at all reads as below 1.0.
  auto data = std::make_unique<HvWAuthorityData_s>();
  EXPECT_EQ(api_->OnGetAuthorityData(data.get(), Feed("getAuthorityData", R"("authorityData":{"video_share":1})")), -1);
  EXPECT_EQ(data->video_share, 0);
  EXPECT_EQ(api_->OnGetAuthorityData(nullptr, 1), -1);
}

// Feeds 44 more entries than the record has room for. The record must be filled to its last slot
// and the surplus dropped.
TEST_F(DeviceGroupReaders, AuthorityListsStopAtTheRecordsRoom) {
  const int n = AUTHORITY_CHANNELS_MAX + 44;
  // Entry 3 is 40 characters long, to show that a long name is kept whole among short ones.
  const std::string names = Entries(n, [](int i) { return "\"" + std::string(i == 3 ? 40 : 4, 'n') + "\""; });
  // Each id equals its position, so the last slot holding its own index shows that nothing was
  // skipped or shifted on the way.
  const std::string ids = Entries(n, [](int i) { return std::to_string(i); });
  const int32_t id = Feed("getAuthorityData", R"("authorityData":{"version":"1.1","max_channels":9,"chn_id":[)" + ids +
                                                  R"(],"chn_name":[)" + names + "]}}");
  auto data = std::make_unique<HvWAuthorityData_s>();
  api_->OnGetAuthorityData(data.get(), id);
  EXPECT_EQ(data->chn_id[AUTHORITY_CHANNELS_MAX - 1], AUTHORITY_CHANNELS_MAX - 1);
  EXPECT_STREQ(data->chn_name[AUTHORITY_CHANNELS_MAX - 1], "nnnn");
  EXPECT_EQ(std::string(data->chn_name[3]), std::string(40, 'n'));
  EXPECT_EQ(data->max_channels, 9);
}

TEST_F(DeviceGroupReaders, GroupListAndPages) {
  // The second group has no activeMode or deviceNumber and a name of 300 characters, so a single
  // entry covers both absent keys and over-long text.
  const int32_t list =
      Feed("getDeviceGroupList", R"("deviceGroupList":[{"deviceGroupId":"g-1","deviceGroupName":"Home","activeMode":1,)"
                                 R"("deviceNumber":3},{"deviceGroupId":"g-2","deviceGroupName":")" +
                                     std::string(300, 'x') + R"("}])");
  EXPECT_EQ(api_->GetValueCountInGroup("deviceGroupId", "deviceGroupList", list, "getDeviceGroupList"), 2);
  HvWDeviceGroup_s g;
  EXPECT_EQ(api_->OnGetDeviceGroupListItem(&g, 0, list), 0);
  EXPECT_STREQ(g.deviceGroupId, "g-1");
  EXPECT_STREQ(g.deviceGroupName, "Home");
  EXPECT_EQ(g.activeMode, 1);
  EXPECT_EQ(g.deviceNumber, 3);
  HvWDeviceGroup_s second;
  // A marker that has to survive: an absent key must not overwrite what the caller put there.
  second.activeMode = 7;
  EXPECT_NE(api_->OnGetDeviceGroupListItem(&second, 1, list), 0);  // no mode nor count in the entry
  // The reader reports the absent keys with a nonzero result but still fills in what is there,
  // cutting the name to leave room for the terminating zero.
  EXPECT_EQ(std::string(second.deviceGroupName), std::string(DEVICE_GROUP_TEXT_LEN - 1, 'x'));
  EXPECT_EQ(second.activeMode, 7);

  // A page of more entries than the caller holds: the caller's room is filled.
  const int n = DEVICE_GROUP_PAGE_MAX + 20;
  // The number added to the shortened id runs from 100 to 247, so it has three digits for each of
  // the 148 entries and the ids stay equally long.
  const std::string entries = Entries(n, [](int i) {
    return R"({"deviceId":")" + std::string(kDev).substr(0, 37) + std::to_string(100 + i) +
           R"(","channelBitmap":"1","alarmSwitch":"0","cameraAlarmSwitch":"1","videoBlockSwitch":"0"})";
  });
  struct Case {
    const char* comm;
    bool switches;
  };
  // Both readers get the same entries, switches included, so the difference in the rows comes from
  // the reader.
  for (const Case& c : {Case{"getDeviceListInDeviceGroupByPage", false}, Case{"getDeviceAlarmConfigByPage", true}}) {
    const int32_t page = Feed(c.comm, R"("deviceList":[)" + entries + R"(],"lastSeqId":"s-128")");
    std::vector<HvWDeviceGroupMember_s> rows(DEVICE_GROUP_PAGE_MAX);
    // Starts at -1 so that a reader which does not set the count is noticed.
    int32_t count = -1;
    char last[DEVICE_GROUP_TEXT_LEN] = "";
    const int rc = c.switches ? api_->OnGetDeviceAlarmConfigByPage(rows.data(), DEVICE_GROUP_PAGE_MAX, &count, last,
                                                                   sizeof last, page)
                              : api_->OnGetDeviceListInDeviceGroupByPage(rows.data(), DEVICE_GROUP_PAGE_MAX, &count,
                                                                         last, sizeof last, page);
    EXPECT_EQ(rc, 0) << c.comm;
    // The count is the number of rows stored, 128, not the 148 entries in the reply.
    EXPECT_EQ(count, DEVICE_GROUP_PAGE_MAX);
    EXPECT_STREQ(last, "s-128");
    // The last row in the caller's room: entry 127 carries 100 + 127, hence the ending 227.
    EXPECT_EQ(std::string(rows[127].deviceId), std::string(kDev).substr(0, 37) + "227");
    // The plain list reader leaves the switch empty although the reply holds "1"; the alarm reader
    // copies it.
    EXPECT_STREQ(rows[127].cameraAlarmSwitch, c.switches ? "1" : "");
  }
  int32_t count = 0;
  char last[8] = "";
  EXPECT_EQ(api_->OnGetDeviceAlarmConfigByPage(nullptr, 1, &count, last, sizeof last, 1), -1);
}

TEST(DeviceGroupVersion, ComparesMajorThenMinor) {
  struct Case {
    const char* a;
    const char* b;
    bool atLeast;
  };
  // The parts are compared as numbers and the major one decides first, so 1.10 is below 2.0. An
  // absent minor part counts as 0, which puts "1" below 1.1. Null and text without digits read as
  // 0.0, and letters after the number are ignored, so 3.1beta equals 3.1.
  const Case cases[] = {{"1.0", "1.0", true},  {"0.9", "1.0", false},   {"1.1", "1.0", true},   {"2", "1.1", true},
                        {"1", "1.1", false},   {"", "1.0", false},      {nullptr, "0.0", true}, {"1.10", "2.0", false},
                        {"x.y", "0.1", false}, {"3.1beta", "3.1", true}};
  for (const Case& c : cases) {
    // Null is replaced by a word for the failure message, because streaming a null character
    // pointer is not allowed.
    EXPECT_EQ(HVWCOMMHLIPCDM::IsVersionAtLeast(c.a, c.b), c.atLeast) << (c.a ? c.a : "null") << " " << c.b;
  }
}

}  // namespace
}  // namespace cloudtest
