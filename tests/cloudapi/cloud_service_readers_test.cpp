// The value-added service readers: reply JSON fed through the engine's reply
// capture and read into the caller's records. Service information by state and
// kind, lists with and without totals, history durations and key kinds, MAC
// texts, result lists, and replies with more entries or longer texts than the
// caller's storage (run under ASan: nothing is written past it). No reader
// asks for a key its comm does not declare.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud_service_fixture.h"
#include "reply_fixture.h"
#include "support/log_capture.h"

namespace cloudtest {
namespace {

// Feeds canned JSON replies to the cloud-service readers and checks what lands in the caller's
// storage. A test turns reply members into a comm id with Feed, hands that id to a reader on cs_,
// and then compares the return code, the outputs and the fields that should have stayed as they
// were. Outputs are often preset to values the reply does not contain, so a field left alone can
// be told from one that was written. Each test gets its own service object and log capture, while
// the loaded schema is shared by all of them. The captured log is checked once the test body has
// ended.
class CloudServiceReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    // The capture starts before the service is built, so lines logged during construction are held
    // as well.
    log_ = std::make_unique<testsupport::LogCapture>(1, 2);
    cs_ = std::make_unique<HvWCommHLCloudService>(&ServiceSchema(), "127.0.0.1", 443);
  }
  // Runs after each test body, so a logged "Gen tag failed" fails the test even when the return
  // codes and fields all matched.
  void TearDown() override { EXPECT_EQ(log_->Text().find("Gen tag failed"), std::string::npos); }
  // Takes the members of the result object without the outer braces and adds the envelope:
  // "count":4 becomes {"error_code":0,"result":{"count":4}}. The returned id is what the readers
  // take to find this reply. The check is an EXPECT because ASSERT cannot be used in a function
  // that returns a value, so a failed feed is reported and the test goes on. The failure text
  // shows just the first 200 characters, since some replies here run to thousands.
  int32_t Feed(const char* comm, const std::string& members) {
    const int32_t id = FeedReply(cs_->GetComm(), comm, R"({"error_code":0,"result":{)" + members + "}}");
    EXPECT_GT(id, 0) << comm << ": " << members.substr(0, 200);
    return id;
  }
  // n JSON texts made by one(i), comma separated.
  static std::string Entries(int n, const std::function<std::string(int)>& one) {
    std::string out;
    // The comma goes in front of each entry but the first, so there is no trailing comma to break
    // the JSON, and n = 0 gives an empty text that still fits between brackets.
    for (int i = 0; i < n; ++i) out += (i > 0 ? "," : "") + one(i);
    return out;
  }
  static std::string Q(const std::string& text) { return "\"" + text + "\""; }

  // Declared before cs_ and therefore destroyed after it: the capture is still alive while the
  // service is torn down.
  std::unique_ptr<testsupport::LogCapture> log_;
  std::unique_ptr<HvWCommHLCloudService> cs_;
};

// Every member a service reply can carry.
const char kFullService[] =
    R"("serviceId":"svc-1","productId":7,"serviceDuration":30,"serviceDurationUnit":"day","fileDuration":3,)"
    R"("windowNum":4,"shareUserNum":5,"watchUserNum":6,"startTimestamp":"1700000000000",)"
    R"("endTimestamp":"1702592000000","serviceEndTimestamp":"1702592000001","availPackageNum":2,)"
    R"("origin":"paid","remainTime":"86400000")";

// A record whose fields hold marks: -9 appears in none of the replies, so a number that is still
// -9 after a read was not written. The state is not set here; a test that checks for an unwritten
// state has to set it itself.
HvWCloudServiceInfo_s Untouched() {
  HvWCloudServiceInfo_s s;
  s.serviceDuration = s.fileDuration = s.shareUserNum = s.watchUserNum = s.windowNum = -9;
  s.availPackageNum = s.productId = s.origin = -9;
  s.startTimestamp = s.endTimestamp = -9;
  snprintf(s.productName, sizeof s.productName, "kept");
  s.current = 1;
  s.serviceKind = 8;
  return s;
}

// Runs one reply through different states and kinds, so the differences between rows come from the
// reader's choices and not from the data. A missing member turns the result into -1 without
// stopping the read: in the "unused" row of kind 1 watchUserNum is absent, yet shareUserNum is 5
// and the period that follows is still filled in. Without a state the read fails and the record
// stays as it was.
TEST_F(CloudServiceReaders, ServiceInfoByStateAndKind) {
  struct Case {
    const char* state;  // null: the reply has none
    int32_t kind;
    bool withWatch;  // the reply carries watchUserNum
    int rc;
    // Expected fields in the order the rows list them. Here and in start, -9 means the reader must
    // leave the field alone; for remain the same mark is -7.
    int32_t wantState, duration, fileDuration, windowNum, shareUsers, watchUsers;
    int64_t start, remain;
  };
  const Case cases[] = {
      // No service: only the sharing kind 1 reads its user numbers.
      {"expired", 1, true, 0, 3, -9, -9, -9, 5, 6, -9, -7},
      {"expired", 0, true, 0, 3, -9, -9, -9, -9, -9, -9, -7},
      {"unprobation", 1, false, -1, 0, -9, -9, -9, 5, -9, -9, -7},
      {"unpaid", 2, true, 0, 5, -9, -9, -9, -9, -9, -9, -7},
      // A service: its size by kind, then its period and identity.
      {"using", 4, true, 0, 1, 30, -9, 4, -9, -9, 1700000000000, 86400000},
      {"using", 0, true, 0, 1, 30, 3, -9, -9, -9, 1700000000000, 86400000},
      {"paused", 2, true, 0, 2, 30, -9, -9, 5, 6, 1700000000000, 86400000},
      {"unused", 1, false, -1, 4, 30, -9, -9, 5, -9, 1700000000000, 86400000},
      {nullptr, 0, true, -1, -9, -9, -9, -9, -9, -9, -9, -7},
  };
  for (const Case& c : cases) {
    std::string members = kFullService;
    // The 17 characters are the whole text "watchUserNum":6, with its quotes and trailing comma,
    // so the members around it still form valid JSON. If the number or the spelling in
    // kFullService changes, this search and length must change too: a text that is not found makes
    // replace throw.
    if (!c.withWatch) members.replace(members.find(R"("watchUserNum":6,)"), 17, "");
    // kFullService ends without a comma, so the state brings its own. A null state adds nothing,
    // which gives the reply that has no state at all.
    if (c.state != nullptr) members += std::string(R"(,"state":")") + c.state + "\"";
    // A fresh record for each row, so nothing written by an earlier row can satisfy or spoil a
    // later check.
    HvWCloudServiceInfo_s info = Untouched();
    info.state = -9;
    // The separate outputs start at -7 and not at the record's -9, so the two kinds of mark cannot
    // be confused in a failure message.
    int64_t remain = -7, end = -7;
    const std::string at = std::string(c.state ? c.state : "none") + " kind " + std::to_string(c.kind);
    EXPECT_EQ(cs_->OnGetServiceInfo(&info, &remain, &end, Feed("getServiceInfo", members), c.kind), c.rc) << at;
    EXPECT_EQ(info.state, c.wantState) << at;
    EXPECT_EQ(info.serviceDuration, c.duration) << at;
    EXPECT_EQ(info.fileDuration, c.fileDuration) << at;
    EXPECT_EQ(info.windowNum, c.windowNum) << at;
    EXPECT_EQ(info.shareUserNum, c.shareUsers) << at;
    EXPECT_EQ(info.watchUserNum, c.watchUsers) << at;
    EXPECT_EQ(info.startTimestamp, c.start) << at;
    EXPECT_EQ(remain, c.remain) << at;
    // A wanted duration of 30 doubles as the sign that the row has a service, because the other
    // rows want -9. A new row with a service needs the duration 30, or these checks are skipped
    // for it.
    if (c.duration == 30) {
      EXPECT_STREQ(info.serviceDurationUnit, "day");
      EXPECT_EQ(info.endTimestamp, 1702592000000);
      // The two end times differ by one millisecond in the reply, so a reader that mixed up
      // endTimestamp and serviceEndTimestamp would be noticed.
      EXPECT_EQ(end, 1702592000001);
      EXPECT_EQ(info.availPackageNum, 2);
      // The reply carries the origin as the text "paid"; the record holds it as the number 1.
      EXPECT_EQ(info.origin, 1);
      EXPECT_STREQ(info.serviceId, "svc-1");
      EXPECT_EQ(info.productId, 7);
    }
    // The data context's own fields are never written.
    EXPECT_STREQ(info.productName, "kept") << at;
    EXPECT_EQ(info.current, 1);
    EXPECT_EQ(info.serviceKind, 8);
  }
}

// Shows that the list reader treats a missing total and a missing detail differently. Without a
// total it returns 0, stores -1 as the total and reads the entries. When the first entry lacks its
// details it returns -1; that entry keeps the id already read, and the ones after it receive no
// id. Entries stay at their own index, so a skipped one leaves a gap: the ids become svc-1, -,
// svc-1.
TEST_F(CloudServiceReaders, ServiceListTotalsAndDetails) {
  const std::string full = std::string("{") + kFullService + R"(,"state":"using"})";
  struct Case {
    const char* what;
    std::string members;
    int rc;
    int32_t total;
    const char* ids[3];  // serviceId of each entry after the read ("-" untouched)
  };
  const Case cases[] = {
      {"no total, entries still read",
       R"("serviceList":[)" + full + R"(,{"state":"unprobation","serviceId":"x"},)" + full + "]",
       0,
       -1,
       {"svc-1", "-", "svc-1"}},
      {"a failed read leaves later entries their state only",
       R"("total":3,"serviceList":[{"state":"using","serviceId":"a"},)" + full + "," + full + "]",
       -1,
       3,
       {"a", "-", "-"}},
  };
  for (const Case& c : cases) {
    std::vector<HvWCloudServiceInfo_s> list(3, Untouched());
    // The "-" marks an id that was never written, which an empty text could not show as clearly.
    for (auto& s : list) snprintf(s.serviceId, sizeof s.serviceId, "-");
    // Starts at -5 so that the -1 expected without a total is known to come from the reader.
    int32_t total = -5;
    EXPECT_EQ(cs_->OnGetServiceListByPage(&total, list.data(), 3, Feed("getServiceListByPage", c.members), 2), c.rc)
        << c.what;
    EXPECT_EQ(total, c.total) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(list[i].serviceId, c.ids[i]) << c.what << " " << i;
    EXPECT_EQ(list[0].state, 1) << c.what;
    // In the first case entry 1 is "unprobation", which is state 0. In the second it is "using"
    // and gets state 1 although the read of entry 0 has already failed, so states are still read
    // after a failure.
    EXPECT_EQ(list[1].state, c.rc == 0 ? 0 : 1) << c.what;
  }
  // Details of the sharing kind: user numbers, no file duration.
  std::vector<HvWCloudServiceInfo_s> one(1, Untouched());
  int32_t total = 0;
  ASSERT_EQ(cs_->OnGetServiceListByPage(&total, one.data(), 1,
                                        Feed("getServiceListByPage", R"("total":1,"serviceList":[)" + full + "]"), 1),
            0);
  EXPECT_EQ(one[0].shareUserNum, 5);
  EXPECT_EQ(one[0].fileDuration, -9);
  EXPECT_EQ(one[0].endTimestamp, 1702592000000);
}

// The reply has 25 entries and the caller room for 20. The total is passed on as the reply states
// it, 25, while the count tells how many records were filled, 20. Entry 1 is skipped for its
// details but still uses its slot and is counted, so entry 19 of the reply is found at
// services[19].
TEST_F(CloudServiceReaders, CompanyServiceListClampedToCapacity) {
  const std::string members =
      R"("total":25,"serviceList":[)" +
      Entries(25,
              [](int i) {
                return R"({"serviceId":"s)" + std::to_string(i) +
                       R"(","productId":1,"serviceDuration":12,)"
                       R"("serviceDurationUnit":"month","deviceNum":3,"shareUserNum":4,"watchUserNum":5,)"
                       R"("startTimestamp":"100","endTimestamp":"200","state":")" +
                       (i == 1 ? "unprobation" : "using") + "\"}";
              }) +
      "]";
  std::vector<HvWCompanyShareServiceInfo_s> services(20);  // exactly the capacity: ASan sees any write past it
  // Marks each record, so that the skipped entry can be told from those whose deviceNum became 3.
  for (auto& s : services) s.deviceNum = -9;
  int32_t total = 0, count = -1;
  EXPECT_EQ(cs_->OnGetCompanyServiceListByPage(&total, services.data(), 20, &count,
                                               Feed("getCompanyServiceListByPage", members)),
            0);
  EXPECT_EQ(total, 25);
  EXPECT_EQ(count, 20);
  EXPECT_STREQ(services[19].serviceId, "s19");
  EXPECT_EQ(services[19].endTimestamp, 200);
  EXPECT_EQ(services[19].deviceNum, 3);
  EXPECT_EQ(services[1].state, 0);
  EXPECT_EQ(services[1].deviceNum, -9);  // an "unprobation" entry keeps its details
  EXPECT_STREQ(services[1].serviceId, "");
  // Without a count out, the same read.
  std::vector<HvWCompanyShareServiceInfo_s> again(20);
  EXPECT_EQ(cs_->OnGetCompanyServiceListByPage(&total, again.data(), 20, nullptr,
                                               Feed("getCompanyServiceListByPage", members)),
            0);
  EXPECT_STREQ(again[19].serviceId, "s19");
}

// The state decides the result here. With it the read returns 0 even though most members are
// missing; without it the read returns -1 and touches nothing, so serviceId is still "c1" and not
// "c2" after the second call.
TEST_F(CloudServiceReaders, CompanyServiceInfoAfterItsState) {
  HvWCompanyShareServiceInfo_s info;
  info.deviceNum = -9;
  info.startTimestamp = -9;
  // Missing members are no failure once the state was read; a missing time
  // the reply carries as text becomes 0.
  ASSERT_EQ(cs_->OnGetCompanyServiceInfo(
                &info, Feed("getCompanyServiceInfo", R"("state":"unpaid","serviceId":"c1","remainTime":123456789012)")),
            0);
  EXPECT_EQ(info.state, 5);
  EXPECT_STREQ(info.serviceId, "c1");
  // In this reply the remaining time is a plain JSON number, while getServiceInfo carries it as
  // text. The value is larger than 32 bits can hold, so a narrower read would show.
  EXPECT_EQ(info.remainTime, 123456789012);
  EXPECT_EQ(info.deviceNum, -9);
  EXPECT_EQ(info.startTimestamp, 0);
  EXPECT_EQ(cs_->OnGetCompanyServiceInfo(&info, Feed("getCompanyServiceInfo", R"("serviceId":"c2")")), -1);
  EXPECT_STREQ(info.serviceId, "c1");
}

// Reads the same record type from event and history replies, which differ in form: the event reply
// carries its timestamps as texts and its key as encryptionKey, the history reply carries
// timestamps as numbers and its key as secretKeyId. keyKind tells the caller which of the two the
// key field holds.
TEST_F(CloudServiceReaders, EventAndHistoryPages) {
  HvWCloudStorageEvent_s events[2];
  int64_t next = 0;
  ASSERT_EQ(
      cs_->OnGetEventListByPage(
          events, 2, &next,
          Feed("getEventListByPage", R"("nextTimestamp":"1700000005000","eventList":[)" +
                                         Entries(2,
                                                 [](int i) {
                                                   // The index completes the number as its last digit:
                                                   // 170000000000 followed by 1 gives 1700000000001 for
                                                   // the second event.
                                                   return R"({"timestamp":"170000000000)" + std::to_string(i) +
                                                          R"(","baseUrl":"https://b/)" + std::to_string(i) +
                                                          R"(","snapshotUrl":"https://s","duration":15,"eventType":2,)"
                                                          R"("encryptionKey":"key)" +
                                                          std::to_string(i) + R"(","fileSize":"4096"})";
                                                 }) +
                                         "]")),
      0);
  EXPECT_EQ(next, 1700000005000);
  EXPECT_EQ(events[1].timestamp, 1700000000001);
  EXPECT_STREQ(events[1].baseUrl, "https://b/1");
  EXPECT_STREQ(events[1].key, "key1");
  EXPECT_EQ(events[1].keyKind, kEventKeyIsKey);
  EXPECT_EQ(events[1].fileSize, 4096);
  EXPECT_EQ(events[1].eventType, 2);

  // History: key kind 1, and a duration that is not positive falls back to the
  // maximum duration.
  std::vector<HvWCloudStorageEvent_s> history(2);
  int32_t count = -1;
  // Both history readers have the same signature, which lets one loop hold them as member
  // pointers. They must go on sharing it, or the type of the loop variable can no longer be
  // deduced.
  for (auto read :
       {&HvWCommHLCloudService::OnGetHistoryByPage, &HvWCommHLCloudService::OnGetSingleVisitorHistoryByPage}) {
    // The comm name has to belong to the reader under test, because the reply is fed under that
    // name.
    const char* comm =
        read == &HvWCommHLCloudService::OnGetHistoryByPage ? "getHistoryByPage" : "getSingleVisitorHistoryByPage";
    const int32_t id = Feed(comm, R"("nextTimestamp":1700000009000,"historyList":[)"
                                  R"({"videoTimestamp":1700000000100,"timestamp":1700000000000,"snapshotUrl":"s",)"
                                  R"("baseUrl":"b","duration":0,"maxDuration":30,"secretKeyId":"sk1","fileSize":"77"},)"
                                  R"({"videoTimestamp":2,"timestamp":1,"snapshotUrl":"s","baseUrl":"b","duration":10,)"
                                  R"("maxDuration":30,"secretKeyId":"sk2","fileSize":"1"}])");
    // The outer parentheses are needed because a call binds tighter than .*, and the pointer is
    // dereferenced first because unique_ptr has no ->* operator.
    ASSERT_EQ(((*cs_).*read)(id, history.data(), 2, &count, &next), 0) << comm;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(next, 1700000009000);
    // The first entry has duration 0 and maxDuration 30, so 30 is stored. The second has duration
    // 10, which is positive and kept although its maximum is 30 too.
    EXPECT_EQ(history[0].duration, 30) << comm;
    EXPECT_EQ(history[1].duration, 10) << comm;
    EXPECT_EQ(history[0].keyKind, kEventKeyIsSecretKeyId);
    EXPECT_STREQ(history[0].key, "sk1");
    EXPECT_EQ(history[0].videoTimestamp, 1700000000100);
    EXPECT_EQ(history[0].fileSize, 77);
  }
}

// The first pair of a MAC text becomes the highest byte, so AA-BB-CC-DD-EE-FF gives
// 0xAABBCCDDEEFF. Dashes, colons and lower-case digits are accepted. A text with five pairs, a
// non-hex digit, uneven groups or blanks gives 0, and the page as a whole still succeeds. Three of
// the refused texts have the same 17 characters as a good one, so length alone does not decide.
TEST_F(CloudServiceReaders, UnbindDevicesAndTheirMacs) {
  struct Case {
    const char* mac;
    uint64_t want;
  };
  const Case cases[] = {{"AA-BB-CC-DD-EE-FF", 0xAABBCCDDEEFFull},
                        {"01:23:45:67:89:ab", 0x0123456789ABull},
                        {"AA-BB-CC-DD-EE", 0},
                        {"AA-BB-CC-DD-EE-FG", 0},
                        {"AAA-BB-CC-DD-EE-F", 0},
                        {"AA BB CC DD EE FF", 0}};
  std::string list;
  for (const Case& c : cases) {
    list += std::string(list.empty() ? "" : ",") + R"({"deviceId":"d","channelId":1,"deviceType":"IPC",)" +
            R"("alias":"front","deviceMac":")" + c.mac + "\"}";
  }
  std::vector<HvWCloudStorageUnbindDevice_s> devices(6);
  // Preset to 99 so that the 0 of a refused text is seen to be written and not left over.
  for (auto& d : devices) d.mac = 99;
  int32_t total = 0, count = 0;
  ASSERT_EQ(
      cs_->OnGetUnbindDeviceListByPage(&total, devices.data(), 6, &count,
                                       Feed("getUnbindDeviceListByPage", R"("total":6,"deviceList":[)" + list + "]")),
      0);
  EXPECT_EQ(count, 6);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(devices[i].mac, cases[i].want) << cases[i].mac;
  EXPECT_STREQ(devices[5].alias, "front");
  // Without a total: only its result, nothing read.
  std::vector<HvWCloudStorageUnbindDevice_s> none(1);
  EXPECT_EQ(cs_->OnGetUnbindDeviceListByPage(&total, none.data(), 1, &count,
                                             Feed("getUnbindDeviceListByPage", R"("deviceList":[)" + list + "]")),
            -1);
  EXPECT_STREQ(none[0].deviceId, "");
}

// These readers fill one result per entry and report the number of entries separately. An error
// code inside an entry does not become the return code: the friend list returns 0 although its
// second entry carries -4301. The replies name the code errorCode or error_code and the user
// cloudUserName or sharerUserName, but the caller finds them in the same fields of
// HvWShareResult_s.
TEST_F(CloudServiceReaders, ResultLists) {
  // Friends: syncResults with cloudUserName and errorCode.
  std::vector<HvWShareResult_s> results(3);
  int32_t count = 0;
  EXPECT_EQ(
      cs_->OnSynchronizeFriendList(
          Feed("synchronizeFriendList",
               R"("syncResults":[{"cloudUserName":"a@x","errorCode":0},{"cloudUserName":"138","errorCode":-4301}])"),
          results.data(), 3, &count),
      0);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(results[1].userName, "138");
  EXPECT_EQ(results[1].errorCode, -4301);
  // Share by group, counted by error_code.
  EXPECT_EQ(cs_->OnShareDeviceListByGroup(
                Feed("shareDeviceListByGroup",
                     R"("shareList":[{"shareId":"sh1","deviceId":"d1","subDevice":"s1","sharerAccountId":12,)"
                     R"("sharerUserName":"u@x","error_code":-3}])"),
                results.data(), 3, &count),
            0);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(results[0].shareId, "sh1");
  EXPECT_STREQ(results[0].userName, "u@x");
  EXPECT_EQ(results[0].errorCode, -3);
  // Enable and disable lists.
  std::vector<HvWShareResult_s> off(2), on(2);
  int32_t offCount = 0, onCount = 0;
  // The disabled list comes first in the arguments, each list with its own array, capacity and
  // count. The lists differ in length, 1 and 2, so swapped counts would show.
  EXPECT_EQ(cs_->OnChangeIntimateShareEnableStatus(
                Feed("changeIntimateShareEnableStatus",
                     R"("disableShareIdList":[{"shareId":"a","error_code":0}],)"
                     R"("enableShareIdList":[{"shareId":"b","error_code":0},{"shareId":"c","error_code":-1}])"),
                off.data(), 2, &offCount, on.data(), 2, &onCount),
            0);
  EXPECT_EQ(offCount, 1);
  EXPECT_EQ(onCount, 2);
  EXPECT_STREQ(on[1].shareId, "c");
  EXPECT_EQ(on[1].errorCode, -1);
  // Device results, entry by entry.
  HvWSimpleDeviceResult_s added[2];
  EXPECT_EQ(cs_->OnAddDevice(added, 2,
                             Feed("addDevice", R"("addResults":[{"deviceId":"d1","channelId":0,"errorCode":0},)"
                                               R"({"deviceId":"d2","channelId":2,"errorCode":-7}])")),
            0);
  EXPECT_STREQ(added[1].deviceId, "d2");
  EXPECT_EQ(added[1].errorCode, -7);
  // With a null result array and comm id 0, which is never an id that Feed accepts, the reader
  // returns -1.
  EXPECT_EQ(cs_->OnDeleteDevice(nullptr, 1, 0), -1);
  // Watched visitors: 64-bit error codes.
  char ids[1][CS_ID_LEN] = {};
  int64_t codes[1] = {0};
  EXPECT_EQ(cs_->OnCancelWatchedVisitorList(
                Feed("cancelWatchedVisitorList",
                     R"("maxWatchedNum":5,"cancelResultList":[{"visitorId":"v1","errorCode":-4294967295}])"),
                ids, codes, 1),
            0);
  EXPECT_STREQ(ids[0], "v1");
  // The value needs 64 bits: cut to 32 it would turn into 1 and the failure would look like a
  // different code.
  EXPECT_EQ(codes[0], -4294967295LL);
}

// Each block sends more entries than the caller has room for. The readers keep the first ones,
// drop the rest, return 0 and set the count to the number stored and not to the number received.
// The checks look at the last slot in particular, to show that the array is filled right up to its
// end.
TEST_F(CloudServiceReaders, ListsLongerThanTheCallersArrays) {
  // Builds a whole member from a key and n short texts: with n = 2 the list is ["t0","t1"].
  const auto texts = [](const char* key, int n) {
    return std::string("\"") + key + "\":[" + Entries(n, [](int i) { return "\"t" + std::to_string(i) + "\""; }) + "]";
  };
  int32_t count = -1;
  {
    // The entries run from 100 to 139, so the eighth and last one that fits is 107.
    std::vector<int64_t> failed(8, 5);
    ASSERT_EQ(cs_->OnDeleteHistoryList(
                  Feed("deleteHistoryList",
                       R"("failedTimestampList":[)" + Entries(40, [](int i) { return std::to_string(i + 100); }) + "]"),
                  failed.data(), 8, &count),
              0);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(failed[7], 107);
  }
  {
    // Every buffer is an allocation of its own, so a write past one of them does not land
    // unnoticed in the next. bufs holds plain pointers into storage, which must not be resized
    // while they are used. In the calls 8 is the size of a buffer and 4 the number of buffers.
    std::vector<std::vector<char>> storage(4, std::vector<char>(8));
    std::vector<char*> bufs;
    for (auto& s : storage) bufs.push_back(s.data());
    ASSERT_EQ(cs_->OnDeleteVoices(Feed("deleteVoices", texts("failedFileIdList", 30)), bufs.data(), 8, 4, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(bufs[3], "t3");
    ASSERT_EQ(cs_->OnDeleteVisitorListFromComparison(
                  Feed("deleteVisitorListFromComparison", texts("failedVisitorIdList", 9)), bufs.data(), 8, 4, &count),
              0);
    EXPECT_EQ(count, 4);
    int32_t none = -1;
    // An empty list is a success with count 0; the preset -1 shows that the count was written.
    EXPECT_EQ(cs_->OnDeleteVoices(Feed("deleteVoices", R"("failedFileIdList":[])"), bufs.data(), 8, 4, &none), 0);
    EXPECT_EQ(none, 0);
  }
  {
    std::vector<HvWCloudVoice_s> voices(5);
    ASSERT_EQ(cs_->OnGetVoiceLocations(
                  Feed("getVoiceLocations",
                       R"("voiceFileList":[)" +
                           Entries(30,
                                   [](int i) {
                                     return R"({"fileId":"f)" + std::to_string(i) +
                                            R"(","voiceUrl":"u","expireTime":60,"type":"custom",)"
                                            R"("format":"mp3x","sampleRate":8000,"bitWidth":16,"channel":1})";
                                   }) +
                           "]"),
                  voices.data(), 5, &count),
              0);
    EXPECT_EQ(count, 5);
    EXPECT_STREQ(voices[4].fileId, "f4");
    EXPECT_STREQ(voices[4].type, "cus");  // a 16-character type into 3
    EXPECT_STREQ(voices[4].format, "mp3");
  }
  {
    std::vector<HvWVisitor_s> visitors(20);
    // Room for seven characters and the terminator, so "seq-000000042" comes back as "seq-000".
    // The cut does not fail the read.
    char next[8] = "";
    ASSERT_EQ(cs_->OnGetVisitorListByPage(
                  Feed("getVisitorListByPage", R"("nextSequenceId":"seq-000000042","visitorList":[)" +
                                                   Entries(25,
                                                           [](int i) {
                                                             return R"({"visitorId":"v)" + std::to_string(i) +
                                                                    R"(","comment":"c","faceUrl":"f",)"
                                                                    R"("secretKeyId":"k","isWatched":true})";
                                                           }) +
                                                   "]"),
                  &count, visitors.data(), 20, next, sizeof next),
              0);  // a missing comparisonList is no failure
    EXPECT_EQ(count, 20);
    EXPECT_STREQ(next, "seq-000");
    EXPECT_STREQ(visitors[19].visitorId, "v19");
    EXPECT_EQ(visitors[19].isWatched, 1);
  }
  {
    std::vector<HvWShareResult_s> shares(50);
    // The entries carry just shareId and error_code, so the members missing from them do not make
    // this reader fail.
    ASSERT_EQ(
        cs_->OnShareDeviceListByGroup(
            Feed(
                "shareDeviceListByGroup",
                R"("shareList":[)" +
                    Entries(60, [](int i) { return R"({"shareId":"s)" + std::to_string(i) + R"(","error_code":0})"; }) +
                    "]"),
            shares.data(), 50, &count),
        0);
    EXPECT_EQ(count, 50);
    EXPECT_STREQ(shares[49].shareId, "s49");
  }
  {
    // Tests both limits at once: ten entries for three records, and in each entry a URL longer
    // than its field.
    std::vector<HvWRingLog_s> rings(3);
    int64_t next = 0;
    ASSERT_EQ(cs_->OnGetHistoryListByPage(
                  Feed("getHistoryListByPage", R"("nextTimestamp":9,"eventList":[)" +
                                                   Entries(10,
                                                           [](int i) {
                                                             return R"({"timestamp":)" + std::to_string(i) +
                                                                    R"(,"cloudStorageStatus":1,"snapshotUrl":")" +
                                                                    LongText(700) + "\"}";
                                                           }) +
                                                   "]"),
                  &next, &count, rings.data(), 3),
              0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(strlen(rings[2].snapshotUrl), static_cast<size_t>(CS_RING_SNAPSHOT_LEN - 1));
  }
  {
    std::vector<HvWFriendEntry_s> friends(2);
    // The reply's total of 3 has no output in this call, so the caller learns only the count of 2.
    // The device list below reports both, 9 and 2.
    ASSERT_EQ(cs_->OnGetFriendListByPage(friends.data(), 2, &count,
                                         Feed("getFriendListByPage", R"("total":3,"friendList":[)" +
                                                                         Entries(3,
                                                                                 [](int i) {
                                                                                   return R"({"mobile":"13)" +
                                                                                          std::to_string(i) +
                                                                                          R"(","mail":"","alias":"a"})";
                                                                                 }) +
                                                                         "]")),
              0);
    EXPECT_EQ(count, 2);
    std::vector<HvWSimpleDeviceResult_s> devices(2);
    int32_t total = 0;
    ASSERT_EQ(
        cs_->OnGetDeviceListByPage(
            &total, devices.data(), 2, &count,
            Feed("getDeviceListByPage",
                 R"("total":9,"deviceList":[)" +
                     Entries(9, [](int i) { return R"({"deviceId":"d)" + std::to_string(i) + R"(","channelId":1})"; }) +
                     "]")),
        0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(total, 9);
  }
  {
    std::vector<int32_t> codes(2, 9);
    int32_t maxAdded = 0;
    // The array for the visitor ids may be null: the error codes are still stored, two of the
    // seven.
    ASSERT_EQ(
        cs_->OnAddVisitorListIntoComparison(
            Feed("addVisitorListIntoComparison",
                 R"("maxAddedNum":50,"addResultList":[)" +
                     Entries(7,
                             [](int i) { return R"({"visitorId":"v)" + std::to_string(i) + R"(","errorCode":-1})"; }) +
                     "]"),
            nullptr, codes.data(), 2, &count, &maxAdded),
        0);
    EXPECT_EQ(maxAdded, 50);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(codes[1], -1);
  }
}

// Texts that are too long are cut to the field's size less one for the terminator, and the read
// still returns 0. The token is the boundary case: 64 characters fit a buffer of 65 exactly and
// are kept whole, while the URL of 256 characters keeps 15 in a buffer of 16.
TEST_F(CloudServiceReaders, LongTextsCutToTheirFields) {
  char token[65], url[16];
  int32_t expireIn = 0;
  ASSERT_EQ(cs_->OnGetBizToken(token, sizeof token, &expireIn, url, sizeof url,
                               Feed("getBizToken", R"("bizToken":")" + LongText(64, 't') +
                                                       R"(","expireIn":7200,"url":")" + LongText(256, 'u') + "\"")),
            0);
  EXPECT_EQ(strlen(token), 64u);
  EXPECT_EQ(strlen(url), 15u);
  EXPECT_EQ(expireIn, 7200);

  auto key = std::make_unique<HvWDecryptKey_s>();
  // The iv is not a direct member of the result but sits inside the nested extraParams object.
  ASSERT_EQ(
      cs_->OnGetDecryptKey(key.get(), Feed("getDecryptKey", R"("type":2,"decryptKey":")" + LongText(5000) +
                                                                R"(","extraParams":{"iv":")" + LongText(300) + "\"}")),
      0);
  EXPECT_EQ(key->type, 2);
  EXPECT_EQ(strlen(key->decryptKey), static_cast<size_t>(CS_DECRYPT_KEY_LEN - 1));
  EXPECT_EQ(strlen(key->iv), static_cast<size_t>(CS_IV_LEN - 1));

  HvWVisitor_s visitor;
  // comparisonList arrives as a text that looks like a list, not as a JSON list, and is handed on
  // unchanged as "[0]".
  ASSERT_EQ(cs_->OnGetVisitorInfo(Feed("getVisitorInfo", R"("visitorId":"v1","comment":")" + LongText(3000) +
                                                             R"(","faceUrl":")" + LongText(3000) +
                                                             R"(","isWatched":false,"comparisonList":"[0]",)"
                                                             R"("secretKeyId":"k","decryptKey":"x","type":1)"),
                                  &visitor),
            0);
  EXPECT_EQ(strlen(visitor.comment), static_cast<size_t>(CS_TEXT_LEN - 1));
  EXPECT_EQ(strlen(visitor.faceUrl), static_cast<size_t>(CS_URL_LEN - 1));
  EXPECT_STREQ(visitor.comparisonList, "[0]");

  HvWCloudStorageEvent_s event;
  ASSERT_EQ(cs_->OnGetAlarmIndexesByPage(
                &event, Feed("getAlarmIndexesByPage",
                             R"("baseUrl":")" + LongText(512) + R"(","duration":20,"encryptionKey":"ek")")),
            0);
  EXPECT_EQ(strlen(event.baseUrl), static_cast<size_t>(CS_TEXT_LEN - 1));
  // The reply has neither an event type nor a file size; after the read the record shows 0 for the
  // first and -1 for the second.
  EXPECT_EQ(event.eventType, 0);
  EXPECT_EQ(event.fileSize, -1);
  EXPECT_STREQ(event.key, "ek");
}

// Goes through the readers with few outputs. Some points differ from one to the next and callers
// depend on them: whether a missing member is an error, what happens to a null output, and whether
// a flag or a text ends up as a number.
TEST_F(CloudServiceReaders, SmallReaders) {
  // Index entries: parallel top-level lists.
  const std::string index = R"("nextIndex":12,"timestamps":[1,2],"urls":["u1","u2"],"offsets":[0,10],"sizes":[10,20],)"
                            R"("frameTypes":["I","VI"],"auths":["a1","a2"])";
  HvWMediaIndexEntry_s entry;
  int32_t nextIndex = 0;
  int32_t id = Feed("getEventIndexesByPage", index);
  ASSERT_EQ(cs_->OnGetEventIndexesNextIndex(&nextIndex, id), 0);
  EXPECT_EQ(nextIndex, 12);
  // Entry 1 takes the second element of each list: u2, size 20 and a2, with the frame type "VI"
  // stored as 1 and "I" as 0. The lists have two elements, so index 2 returns -1. The same id
  // serves several calls, so reading does not use the reply up.
  ASSERT_EQ(cs_->OnGetEventIndexEntry(&entry, 1, id), 0);
  EXPECT_EQ(entry.frameType, 1);
  EXPECT_STREQ(entry.url, "u2");
  EXPECT_STREQ(entry.auth, "a2");
  EXPECT_EQ(entry.size, 20);
  EXPECT_EQ(cs_->OnGetEventIndexEntry(&entry, 2, id), -1);
  id = Feed("getAlarmIndexesByPage", index);
  ASSERT_EQ(cs_->OnGetAlarmIndexEntry(&entry, 0, id), 0);
  EXPECT_EQ(entry.frameType, 0);
  // Alarm config: the second read's result; comparison type: always 0.
  int32_t pair[2] = {-1, -1};
  EXPECT_EQ(cs_->OnGetAlarmConfig(Feed("getAlarmConfig", R"("isEnabled":true,"activeComparisonType":"1")"), pair), 0);
  EXPECT_EQ(pair[0], 1);
  EXPECT_EQ(pair[1], 1);
  // activeComparisonType is missing, so the result is -1, yet pair[0] has already changed from 1
  // to 0. A caller cannot take -1 to mean that nothing was written.
  EXPECT_EQ(cs_->OnGetAlarmConfig(Feed("getAlarmConfig", R"("isEnabled":false)"), pair), -1);
  EXPECT_EQ(pair[0], 0);
  int32_t type = 7;
  // The reply lacks the type, and success is returned all the same; the caller's 7 stays, so the
  // variable needs a sensible value before the call.
  EXPECT_EQ(cs_->OnGetComparisonType(Feed("getComparisonType", R"("other":1)"), &type), 0);
  EXPECT_EQ(type, 7);
  // Counts, flags and configuration.
  int32_t n = 0;
  // The reader's name has "Ring" in it but the comm is getHistoryCountOfDate; the reply must be
  // fed under the comm's name.
  EXPECT_EQ(cs_->OnGetRingHistoryCountOfDate(Feed("getHistoryCountOfDate", R"("count":4)"), &n), 0);
  EXPECT_EQ(n, 4);
  // A null output gives -1 here, even though the reply has the count.
  EXPECT_EQ(cs_->OnGetVisitorCountOfDate(Feed("getVisitorCountOfDate", R"("count":2)"), nullptr), -1);
  int32_t mall = 0;
  EXPECT_EQ(cs_->OnGetConfig(&mall, Feed("getConfig", R"("configValues":{"showMallConfig":true})")), 0);
  EXPECT_EQ(mall, 1);
  int32_t probation = 0;
  EXPECT_EQ(cs_->OnCheckProbation(&probation, Feed("checkProbation", R"("probation":true)")), 0);
  EXPECT_EQ(probation, 1);
  int64_t end = -1;
  EXPECT_EQ(cs_->OnGetPredictServiceEndTime(
                &end, Feed("getPredictServiceEndTime", R"("serviceEndTimestamp":"1800000000000")")),
            0);
  EXPECT_EQ(end, 1800000000000);
  // Outputs the caller leaves out are not read.
  char voiceUrl[32] = "", fileId[8] = "";
  int32_t retry = -1;
  // The null stands in the place of the expiry time; the outputs after it are still filled, as
  // retryTimes shows.
  EXPECT_EQ(cs_->OnGetTransResult(
                Feed("getTransResult", R"("voiceUrl":"https://v","expireTime":60,"fileId":"f","retryTimes":2)"),
                voiceUrl, sizeof voiceUrl, nullptr, fileId, sizeof fileId, &retry),
            0);
  EXPECT_STREQ(voiceUrl, "https://v");
  EXPECT_EQ(retry, 2);
  // Calendars: every date, appended.
  std::vector<std::string> dates{"kept"};
  EXPECT_EQ(cs_->OnGetHistoryCalendar(Feed("getHistoryCalendar", R"("dateList":["20240101","20240102"])"), &dates), 0);
  EXPECT_EQ(dates, (std::vector<std::string>{"kept", "20240101", "20240102"}));
  // Nine bytes hold a date of eight digits and its terminator. Unlike the vector version above,
  // this reader gets fixed buffers along with their size and their number.
  char d0[9], d1[9];
  char* const days[] = {d0, d1};
  EXPECT_EQ(
      cs_->OnGetEventCalendar(days, sizeof d0, 2, Feed("getEventCalendar", R"("dateList":["20240101","20240102"])")),
      0);
  EXPECT_STREQ(d1, "20240102");
  // Transfer targets.
  HvWCloudStorageDeviceForServiceTransfer_s target;
  int32_t total = 0;
  EXPECT_EQ(cs_->OnGetServiceTransferableDeviceListByPage(
                &total, &target, 1,
                Feed("getServiceTransferableDeviceListByPage",
                     R"("total":1,"deviceList":[{"deviceId":"d","channelId":1,"boundStatus":2,"isOnline":true,)"
                     R"("isPause":false,"deviceType":"NVR","alias":"a","transferablePackageNum":3,)"
                     R"("serviceEndTimestamp":"1800000000000"}])")),
            0);
  EXPECT_EQ(target.isOnline, 1);
  EXPECT_EQ(target.serviceEndTimestamp, 1800000000000);
}

}  // namespace
}  // namespace cloudtest
