// The value-added service requests on the wire, against a loopback HTTPS server
// that records the exact bytes: which service path each call takes, the
// business-token URL forms with their values percent-encoded, the body each
// builder makes, the voice upload, and the input refused before anything goes
// out.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud_service_fixture.h"
#include "cloudapi_fixture.h"
#include "comm/internal/comm_method.h"
#include "util/ringbuf.h"

namespace cloudtest {
namespace {

// The two tokens differ so that a request line shows which one went out: the account token appears
// as token=acct-token, the business token as bizToken=biz-token.
constexpr char kAccountToken[] = "acct-token";
constexpr char kBizToken[] = "biz-token";

// One call on the service: it gets the object and the result queue and gives back the request id,
// above zero when the request was queued. Send relies on that sign.
typedef std::function<int(HvWCommHLCloudService&, msgq*)> ServiceBuild;

// The members are destroyed in reverse order, so cs_ goes before the rig and the server it was
// used with. Keep cs_ declared last.
class CloudServiceWire : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.KeepRequests();
    ASSERT_EQ(server_.StartHttps(ServerIdentity()), 0);
    // The port is read from the running server, so the service object has to be built after
    // StartHttps.
    cs_ = std::make_unique<HvWCommHLCloudService>(&ServiceSchema(), "127.0.0.1", server_.port());
    cs_->SetToken(kAccountToken);
    cs_->SetBizToken(kBizToken);
    // Drive steps the rig's executor, so the engine must be registered there before Send can carry
    // a request through to its result.
    ASSERT_GE(rig_.executor.RegisterComm(cs_->GetComm()), 0);
  }
  void TearDown() override {
    // The engine leaves the executor while cs_ still exists. Doing this after cs_ is gone would
    // leave the executor with a pointer to a dead engine.
    rig_.executor.UnregisterComm(cs_->GetComm());
    server_.Stop();
  }
  // Runs one build to its result against a plain success reply; the request
  // the server read ("" when the build failed or nothing arrived).
  std::string Send(const ServiceBuild& build) {
    // The reply is handed to the server before the build runs, so it is in place by the time Drive
    // lets the request out.
    standin::LoopbackCase c;
    c.reply = {JsonReply(R"({"error_code":0,"result":{}})")};
    server_.AddCase(c);
    const int id = build(*cs_, &rig_.queue);
    EXPECT_GT(id, 0);
    // A gtest ASSERT cannot be used in a function that returns a value, so the check above does
    // not stop by itself. This return keeps Drive from waiting up to 10 s for the result of an id
    // that was not given.
    if (id <= 0) return "";
    HVMESSAGE msg{};
    EXPECT_EQ(rig_.Drive(id, &msg), 0);
    EXPECT_EQ(msg.code, 0);
    // The server keeps the earlier requests of the same test as well. Since Send runs one request
    // at a time to its result, the newest entry belongs to this build.
    const auto r = server_.Requests();
    return r.empty() ? std::string() : r.back();
  }

  standin::LoopbackServer server_;
  Rig rig_;
  std::unique_ptr<HvWCommHLCloudService> cs_;
};

// The path comes without its leading slash, and the query defaults to the business token that
// SetUp installs. For example, "hcss/skm/v1/getDecryptKey" becomes "POST
// /hcss/skm/v1/getDecryptKey?bizToken=biz-token HTTP/1.1".
std::string ServicePost(const std::string& pathAndComm, const std::string& query = "?bizToken=biz-token") {
  return "POST /" + pathAndComm + query + " HTTP/1.1";
}

// A table of calls, each run through Send and compared as whole strings. That fixes the order of
// the JSON keys and whether a value travels as text or as a number, so a reordered builder fails
// here even if its JSON means the same.
TEST_F(CloudServiceWire, PathsQueriesAndBodies) {
  struct Case {
    const char* what;
    ServiceBuild build;
    // The share id decides the query. Null and "" both give the plain bizToken form; a value gives
    // shareId followed by sharerBizToken. Values are percent-encoded with lower-case hex, so
    // "a&b/c d#?" goes out as a%26b%2fc%20d%23%3f and cannot split the query.
    std::string line;
    // In the index pages -1 leaves a key out, while 0 is a real value. The arguments -1, -1 add
    // nothing, 0, 5 add "start":0 and "startTimestamp":5, and the alarm page's 2, -1, 7 add
    // "start":2 and "maxOffset":7. The visitor filter works differently: 2 sends no filterAnd, and
    // 0 asks for isWatched false.
    std::string body;
  };
  // The first friend has a mobile number alone, the second has both a number and a mail address.
  // The expected body takes the number for Bob and the mail address for Al, so mail wins when both
  // are given.
  const HvWFriendEntry_s friends[] = {{"13800000000", "", "Bob"}, {"13900000000", "al@example.com", "Al"}};
  // The third value of each entry has no counterpart in the expected body, which carries just
  // deviceId and channelId.
  const HvWSimpleDeviceResult_s devices[] = {{"d1", 0, 0}, {"d2", 3, 0}};
  // Three delete calls share this array. DeleteEvents with 1, 2 skips the first element and sends
  // "2" and "3" as text. The ring call with count 2 sends the numbers 1 and 2, and the visit call
  // with count 1 sends the number 1.
  const int64_t times[] = {1, 2, 3, 4};
  // State 1 is written as "using" and 2 as "paused". A count of 2 sends both words, a count of 1
  // sends "using", and a null list with count 0 still sends an empty state array.
  const int32_t states[] = {1, 2};
  const char* const files[] = {"f1", "f2"};
  const char* const names[] = {"showMall"};
  // The volume is not set here, yet the expected body of words2voice ends with "volume":100.
  HvWAudioFormat_s format;
  snprintf(format.format, sizeof format.format, "aac");
  format.sampleRate = 16000;
  format.bitWidth = 16;
  format.channel = 1;
  // The device keys without braces, so that a case can wrap them alone or append its own keys
  // before the closing brace.
  const std::string dev = R"("deviceId":"dev1","channelId":0)";
  // GetAlarmImages accepts an id of exactly this length; CloudServiceQueue has 39 characters
  // refused with -3 and 41 with -4.
  const std::string dev40(40, 'd');
  // The service kind picks the first part of the path: 0 goes to hcss, 1 and 2 to hvss, 4 to hvws.
  // It also changes the version and the body: getServiceInfo is v2 for kind 0 but v1 for 2 and 4,
  // and openProbationService adds deviceType for kind 0 but not for 1. The lambdas that capture by
  // reference use the arrays above, so they may run only inside this function.
  const Case cases[] = {
      // Package calls by service kind: 4 sends nothing of the device.
      {"probation kind 4", [](auto& s, msgq* q) { return s.CheckProbation("dev1", 4, q); },
       ServicePost("hvws/service/v1/checkProbation"), "{}"},
      {"probation kind 0", [](auto& s, msgq* q) { return s.CheckProbation("dev1", 0, q); },
       ServicePost("hcss/service/v1/checkProbation"), R"({"deviceId":"dev1"})"},
      {"info kind 0", [](auto& s, msgq* q) { return s.GetServiceInfo("dev1", 0, 0, q); },
       ServicePost("hcss/service/v2/getServiceInfo"), "{" + dev + "}"},
      {"info kind 2", [](auto& s, msgq* q) { return s.GetServiceInfo("dev1", 0, 2, q); },
       ServicePost("hvss/service/v1/getServiceInfo"), "{" + dev + "}"},
      {"info kind 4", [](auto& s, msgq* q) { return s.GetServiceInfo("dev1", 3, 4, q); },
       ServicePost("hvws/service/v1/getServiceInfo"), "{}"},
      {"open kind 0", [](auto& s, msgq* q) { return s.OpenProbationService("dev1", 0, 4, 0, q); },
       ServicePost("hcss/service/v1/openProbationService"), "{" + dev + R"(,"deviceType":"DOORBELLCAMERA"})"},
      {"open kind 1", [](auto& s, msgq* q) { return s.OpenProbationService("dev1", 0, 4, 1, q); },
       ServicePost("hvss/service/v1/openProbationService"), "{" + dev + "}"},
      {"open kind 4", [](auto& s, msgq* q) { return s.OpenProbationService("dev1", 0, 4, 4, q); },
       ServicePost("hvws/service/v1/openProbationService"), "{}"},
      {"service list kind 0",
       [&](auto& s, msgq* q) { return s.GetServiceListByPage("dev1", 0, 0, 10, states, 2, 0, q); },
       ServicePost("hcss/service/v1/getServiceListByPage"),
       "{" + dev + R"(,"start":0,"limit":10,"filterAnd":{"state":["using","paused"]}})"},
      {"service list kind 4",
       [&](auto& s, msgq* q) { return s.GetServiceListByPage("dev1", 0, 0, 10, states, 1, 4, q); },
       ServicePost("hvws/service/v1/getServiceListByPage"),
       R"({"start":0,"limit":10,"filterAnd":{"state":["using"]}})"},
      {"company list, no filter", [](auto& s, msgq* q) { return s.GetCompanyServiceListByPage(0, 10, nullptr, 0, q); },
       ServicePost("hvss/service/v1/getCompanyServiceListByPage"),
       R"({"start":0,"limit":10,"filterAnd":{"state":[]}})"},
      {"company info", [](auto& s, msgq* q) { return s.GetCompanyServiceInfo(q); },
       ServicePost("hvss/service/v1/getCompanyServiceInfo"), "{}"},
      {"transfer kind 0", [](auto& s, msgq* q) { return s.TransferService("d1", 1, "d2", 2, 0, q); },
       ServicePost("hcss/service/v1/transferService"),
       R"({"destDeviceId":"d1","destChannelId":1,"sourceDeviceId":"d2","sourceChannelId":2})"},
      {"transferable, sharing", [](auto& s, msgq* q) { return s.GetServiceTransferableDeviceListByPage(0, 20, 1, q); },
       ServicePost("hvss/service/v1/getServiceTransferableDeviceListByPage"), R"({"start":0,"limit":20})"},
      {"add devices", [&](auto& s, msgq* q) { return s.AddDevice(devices, 2, q); },
       ServicePost("hvss/service/v1/addDevice"),
       R"({"deviceList":[{"deviceId":"d1","channelId":0},{"deviceId":"d2","channelId":3}]})"},
      // The business token, and the share forms of the query.
      {"biz token", [](auto& s, msgq* q) { return s.GetBizToken(HvWCommHLCloudService::kBizServiceId, q); },
       ServicePost("biz/basicService/v1/getBizToken", "?token=acct-token"), R"({"bizServiceId":"ipc.appService"})"},
      {"empty share id", [](auto& s, msgq* q) { return s.GetEventCalendar("dev1", 0, "20240101", "20240131", "", q); },
       ServicePost("hcss/index/v1/getEventCalendar"), "{" + dev + R"(,"startDate":"20240101","endDate":"20240131"})"},
      {"no share id", [](auto& s, msgq* q) { return s.GetEventCountOfDate("dev1", 0, "20240101", nullptr, q); },
       ServicePost("hcss/index/v1/getEventCountOfDate"), "{" + dev + R"(,"date":"20240101"})"},
      {"share id", [](auto& s, msgq* q) { return s.GetEventCountOfDate("dev1", 0, "20240101", "s-1", q); },
       ServicePost("hcss/index/v1/getEventCountOfDate", "?shareId=s-1&sharerBizToken=biz-token"),
       "{" + dev + R"(,"date":"20240101"})"},
      {"share id encoded",
       [](auto& s, msgq* q) { return s.GetEventCountOfDate("dev1", 0, "20240101", "a&b/c d#?", q); },
       ServicePost("hcss/index/v1/getEventCountOfDate", "?shareId=a%26b%2fc%20d%23%3f&sharerBizToken=biz-token"),
       "{" + dev + R"(,"date":"20240101"})"},
      // Times as text, and the optional index keys.
      {"event page",
       [](auto& s, msgq* q) { return s.GetEventListByPage("dev1", 0, 1700000000000, 1700000999000, 20, "", q); },
       ServicePost("hcss/index/v1/getEventListByPage"),
       "{" + dev + R"(,"startTimestamp":"1700000000000","endTimestamp":"1700000999000","limit":20})"},
      {"index page, no options",
       [](auto& s, msgq* q) { return s.GetEventIndexesByPage("dev1", 0, 1700000000000, -1, -1, 50, nullptr, q); },
       ServicePost("hcss/index/v1/getEventIndexesByPage"), "{" + dev + R"(,"timestamp":"1700000000000","limit":50})"},
      {"index page, options",
       [](auto& s, msgq* q) { return s.GetEventIndexesByPage("dev1", 0, 1700000000000, 0, 5, 50, nullptr, q); },
       ServicePost("hcss/index/v1/getEventIndexesByPage"),
       "{" + dev + R"(,"timestamp":"1700000000000","limit":50,"start":0,"startTimestamp":5})"},
      {"alarm index page",
       [](auto& s, msgq* q) { return s.GetAlarmIndexesByPage("dev1", 0, 1700000000000, 2, -1, 7, 10, nullptr, q); },
       ServicePost("hcss/index/v1/getAlarmIndexesByPage"),
       "{" + dev + R"(,"alarmTimestamp":"1700000000000","limit":10,"start":2,"maxOffset":7})"},
      {"delete events", [&](auto& s, msgq* q) { return s.DeleteEvents("dev1", 0, times, 1, 2, q); },
       ServicePost("hcss/index/v1/deleteEvents"), "{" + dev + R"(,"timestampList":["2","3"]})"},
      {"file auths", [&](auto& s, msgq* q) { return s.GetFileAuths("dev1", 0, files, 2, "", q); },
       ServicePost("hcss/index/v1/getFileAuths"), "{" + dev + R"(,"urls":["f1","f2"]})"},
      {"alarm images", [&](auto& s, msgq* q) { return s.GetAlarmImages(dev40.c_str(), 0, 1700000000000, q); },
       ServicePost("hcss/index/v1/getAlarmImages"),
       R"({"deviceId":")" + dev40 + R"(","channelId":0,"alarmTimestamp":"1700000000000"})"},
      // Albums and rings.
      {"visitors, filter 2", [](auto& s, msgq* q) { return s.GetVisitorListByPage(1, "dev1", 0, "seq", 20, 2, q); },
       ServicePost("hcss/visitor/v1/getVisitorListByPage"), "{" + dev + R"(,"sequenceId":"seq","limit":20})"},
      {"faces, filter 0", [](auto& s, msgq* q) { return s.GetVisitorListByPage(0, "dev1", 0, "seq", 20, 0, q); },
       ServicePost("hcss/face/v1/getVisitorListByPage"),
       "{" + dev + R"(,"sequenceId":"seq","limit":20,"filterAnd":{"isWatched":[false]}})"},
      {"ring history delete", [&](auto& s, msgq* q) { return s.DeleteRingHistoryList("dev1", 0, 2, times, q); },
       ServicePost("biz/ring/v1/deleteHistoryList"), "{" + dev + R"(,"timestampList":[1,2]})"},
      {"visit history delete", [&](auto& s, msgq* q) { return s.DeleteVisitHistoryList(times, 1, "dev1", 0, q); },
       ServicePost("hcss/visitHistory/v1/deleteHistoryList"), "{" + dev + R"(,"timestampList":[1]})"},
      {"face history page",
       [](auto& s, msgq* q) { return s.GetHistoryByPage(0, 1700000000000, 1700000999000, 30, "dev1", 0, q); },
       ServicePost("hcss/faceHistory/v1/getHistoryByPage"),
       "{" + dev + R"(,"startTimestamp":1700000000000,"endTimestamp":1700000999000,"limit":30})"},
      {"visitor alarm switch", [](auto& s, msgq* q) { return s.ModifyVisitorAlarmConfig(1, "dev1", 0, q); },
       ServicePost("hcss/visitor/v1/modifyAlarmConfig"), "{" + dev + R"(,"isEnabled":true})"},
      {"ring alarm config", [](auto& s, msgq* q) { return s.GetRingAlarmConfig("dev1", 0, q); },
       ServicePost("biz/ring/v1/getAlarmConfig"), "{" + dev + "}"},
      {"comparison type", [](auto& s, msgq* q) { return s.GetComparisonType("dev1", 0, q); },
       ServicePost("hcss/face/v1/getComparisonType"), "{" + dev + "}"},
      // Friends and sharing.
      {"friends by mail or mobile", [&](auto& s, msgq* q) { return s.SynchronizeFriendList(friends, 2, q); },
       ServicePost("hvss/friend/v1/synchronizeFriendList"),
       R"({"friendList":[{"cloudUserName":"13800000000","alias":"Bob"},{"cloudUserName":"al@example.com","alias":"Al"}]})"},
      {"intimate share states",
       [](auto& s, msgq* q) {
         // The order of the two lists matters: the first goes out as disableShareIdList, the
         // second as enableShareIdList. Swapping them would compile and turn the meaning round.
         return s.ChangeIntimateShareEnableStatus("d1", "s1", {"a"}, {"b", "c"}, q);
       },
       ServicePost("hvss/share/v1/changeIntimateShareEnableStatus"),
       R"({"deviceId":"d1","subDevice":"s1","disableShareIdList":["a"],"enableShareIdList":["b","c"]})"},
      // Voices and configuration.
      {"words2voice", [&](auto& s, msgq* q) { return s.Words2voice("c1", "hello", "female", "soft", 3, &format, q); },
       ServicePost("biz/customVoice/v1/words2voice"),
       R"({"clientId":"c1","audioInfo":{"text":"hello","voiceType":"female","tone":"soft","speechRate":3,)"
       R"("format":"aac","sampleRate":16000,"bitWidth":16,"channel":1,"volume":100}})"},
      {"delete no voices", [](auto& s, msgq* q) { return s.DeleteVoices(nullptr, 0, q); },
       ServicePost("biz/customVoice/v1/deleteVoices"), R"({"fileIdList":[]})"},
      {"voice locations", [&](auto& s, msgq* q) { return s.GetVoiceLocations(files, 2, q); },
       ServicePost("biz/customVoice/v1/getVoiceLocations"), R"({"fileIdList":["f1","f2"]})"},
      {"voice page", [](auto& s, msgq* q) { return s.GetVoiceListByPage(0, 10, 1, q); },
       ServicePost("biz/customVoice/v1/getVoiceListByPage"), R"({"limit":10,"start":0,"type":1})"},
      {"app config", [&](auto& s, msgq* q) { return s.GetConfig("win", 100, names, 1, q); },
       ServicePost("biz/appConfig/v1/getConfig"), R"({"ospf":"win","versionCode":100,"configNames":["showMall"]})"},
      {"decrypt key", [](auto& s, msgq* q) { return s.GetDecryptKey("k1", q); },
       ServicePost("hcss/skm/v1/getDecryptKey"), R"({"secretKeyId":"k1"})"},
  };
  for (const Case& c : cases) {
    // A build that fails yields "", which matches no expected line. The checks then fail under the
    // case's name and the loop carries on with the next one.
    const std::string r = Send(c.build);
    EXPECT_EQ(RequestLine(r), c.line) << c.what;
    EXPECT_EQ(BodyOf(r), c.body) << c.what;
    // HasHeader looks for the line between two CRLF pairs, so the whole header must match, charset
    // included.
    EXPECT_TRUE(HasHeader(r, "Content-Type: application/json; charset=UTF-8")) << c.what;
  }
}

// Checks one device record from its fixed-size fields to the nested JSON: the identifying keys
// stay at the top of the device entry, while version, name, periods, permissions, type and group
// move into shareData.
TEST_F(CloudServiceWire, ShareDeviceListByGroupJoinsBarLists) {
  // The names are rows of a fixed-width array, not pointers, and the count passed to the call says
  // how many rows are used.
  const char sharers[1][COMMHL_JOIN_TEXT_LEN] = {"u@example.com"};
  auto device = std::make_unique<HvWShareDeviceInfo_s>();
  snprintf(device->deviceId, sizeof device->deviceId, "d1");
  snprintf(device->subDevice, sizeof device->subDevice, "s1");
  snprintf(device->category, sizeof device->category, "cam");
  snprintf(device->version, sizeof device->version, "1");
  snprintf(device->name, sizeof device->name, "Front");
  // This group goes into the device's shareData. It differs from "grp", the share group at the top
  // of the body, so mixing up the two would show.
  snprintf(device->groupId, sizeof device->groupId, "g9");
  // Type 1 is written as the word "social".
  device->type = 1;
  snprintf(device->periods[0], COMMHL_JOIN_TEXT_LEN, "mon");
  snprintf(device->periods[1], COMMHL_JOIN_TEXT_LEN, "tue");
  // The counts decide how many rows are joined. Two periods give "mon|tue", while the single
  // permission gives "live" with no bar.
  device->periodCount = 2;
  snprintf(device->permissions[0], COMMHL_JOIN_TEXT_LEN, "live");
  device->permissionCount = 1;
  const std::string r =
      Send([&](auto& s, msgq* q) { return s.ShareDeviceListByGroup("grp", sharers, 1, device.get(), 1, q); });
  EXPECT_EQ(RequestLine(r), ServicePost("hvss/share/v1/shareDeviceListByGroup"));
  EXPECT_EQ(BodyOf(r),
            R"({"shareGroupId":"grp","sharerUserNameList":["u@example.com"],"deviceList":[{"deviceId":"d1",)"
            R"("subDevice":"s1","category":"cam","shareData":{"version":"1","name":"Front","period":"mon|tue",)"
            R"("permission":"live","type":"social","groupId":"g9"}}]})");
}

// The tokens of a URL are those the engine holds when the request leaves.
TEST_F(CloudServiceWire, TokensAtSendTime) {
  // Replaces the token SetUp installed. Both special characters must be encoded, so t+1/2 becomes
  // t%2b1%2f2; a bare plus could be read as a space by a server.
  cs_->SetBizToken("t+1/2");
  std::string r = Send([](auto& s, msgq* q) { return s.GetLatestPackageInfo("dev1", 0, q); });
  EXPECT_EQ(RequestLine(r), ServicePost("hvss/service/v1/getLatestPackageInfo", "?bizToken=t%2b1%2f2"));
  // getBizToken is addressed with the account token, so clearing that one is enough: the request
  // goes to "/" with no query although a business token is still set.
  cs_->SetToken("");
  r = Send([](auto& s, msgq* q) { return s.GetBizToken("ipc.appService", q); });
  EXPECT_EQ(RequestLine(r), "POST / HTTP/1.1");
}

// In this call the settings travel in the query and the voice bytes are the whole body, unlike the
// JSON calls of the table above.
TEST_F(CloudServiceWire, UploadVoiceQueryAndBody) {
  RingBuf ring;
  ASSERT_EQ(ringbuf_init(nullptr, 0, 0, 4096, &ring), 0);
  // The length is given because the data holds a zero byte. Without it the string would end after
  // "RIFF", with 4 bytes instead of 12, and the test would not show that the body is sent by
  // length.
  const std::string voice("RIFF\0\x01\x02voice", 12);
  ASSERT_EQ(ringbuf_write(voice.data(), static_cast<int32_t>(voice.size()), &ring), 0);
  HvWAudioFormat_s format;
  snprintf(format.format, sizeof format.format, "mp3");
  format.sampleRate = 8000;
  format.bitWidth = 16;
  format.channel = 1;
  const std::string r = Send([&](auto& s, msgq* q) {
    // The tokens are arguments here: the expected URL carries "bt&x" in encoded form and not the
    // biz-token set on the engine. The text ends in a two-byte UTF-8 character, and each of its
    // bytes is encoded by itself, giving %c3%a9.
    return s.UploadVoice("client 1", "bt&x", "ut=1", "Hello world & more/\xc3\xa9", &format, &ring, q);
  });
  EXPECT_EQ(RequestLine(r),
            "POST /biz/customVoice/v1/uploadVoice?bizToken=bt%26x&uploadToken=ut%3d1"
            "&text=Hello%20world%20%26%20more%2f%c3%a9&format=mp3&sampleRate=8000&bitWidth=16&channel=1&volume=100"
            "&clientId=client%201 HTTP/1.1");
  EXPECT_TRUE(HasHeader(r, "Content-Type: application/octet-stream")) << r;
  // All 12 bytes are compared, the zero byte included, since both sides are std::string.
  EXPECT_EQ(BodyOf(r), voice);
  EXPECT_EQ(ringbuf_used(&ring), static_cast<int32_t>(voice.size()));  // left unread
  ringbuf_reset(1, &ring);
}

// What the engine queues, seen before anything is sent: the upload's time-out
// is the engine's default, and refused input queues nothing.
TEST(CloudServiceQueue, UploadTimeoutAndRefusedInput) {
  // The engine is not registered with an executor, so a queued method stays where
  // GetSubmittedMethod can see it.
  HvWCommHLCloudService cs(&ServiceSchema(), "127.0.0.1", 443);
  HVWCOMMUNICATION* engine = cs.GetComm();
  // Nothing is written to this ring. The first upload below is still accepted, so an empty ring is
  // no ground for refusal, while a null one is.
  RingBuf ring;
  ASSERT_EQ(ringbuf_init(nullptr, 0, 0, 64, &ring), 0);
  HvWAudioFormat_s format;
  // 86 characters that each take three bytes overflow the 255 the encoded text
  // has room for; 70 of them fit it but not the 287 of the request's URI.
  const std::string over(86, '&'), pathOver(70, '&'), longId(600, 'c');
  const int id = cs.UploadVoice("c1", "bt", "ut", "hi", &format, &ring, nullptr);
  ASSERT_GT(id, 0);
  CommMethod* m = engine->GetSubmittedMethod();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->timeoutMs, 10000);
  // The accepted upload has to go before the table runs. Otherwise GetSubmittedMethod would keep
  // returning it and the check after each refused case would fail.
  ASSERT_EQ(engine->CancelMethod(id), 0);
  ASSERT_EQ(engine->GetSubmittedMethod(), nullptr);

  struct Case {
    const char* what;
    std::function<int()> build;
    // The codes by cause, as the cases show them: -1 for a null or unusable argument or a bad
    // count, -2 for a number out of range, -3 for text too short, -4 for text too long and -7 for
    // empty text.
    int want;
  };
  auto share = std::make_unique<HvWShareDeviceInfo_s>();
  // The format pads the index with zeros to 255 digits. One such row could pass the limit of 255
  // by itself; two rows and the bar between them already need 511 characters.
  for (int i = 0; i < CS_SHARE_ITEMS_MAX; ++i) snprintf(share->periods[i], COMMHL_JOIN_TEXT_LEN, "%0255d", i);
  share->periodCount = CS_SHARE_ITEMS_MAX;
  auto tooMany = std::make_unique<HvWShareDeviceInfo_s>();
  // One more than the record's room, 17, with no permission text filled in. The refusal must come
  // from the count, before rows past the end of the array are read.
  tooMany->permissionCount = CS_SHARE_ITEMS_MAX + 1;
  const char sharer[1][COMMHL_JOIN_TEXT_LEN] = {"u"};
  // One character over the longest share id, 64 in all.
  const std::string longShare(HvWCommHLCloudService::kShareIdMax + 1, 's');
  // A valid array, so that the negative count is what DeleteRingHistoryList has to refuse.
  const int64_t times[] = {1};
  // Two limits apply to a voice upload. 86 ampersands encode to 258 characters and break the 255
  // of the text. 70 encode to 210 and pass, but the path up to the end of the text is then 274
  // long, and "&format=" with "&sampleRate=" alone bring it to 294, over 287. UploadVoice answers
  // both with -4, while the engine called directly answers an over-long URI with -1.
  const Case cases[] = {
      {"voice text over 255 encoded",
       [&] { return cs.UploadVoice("c1", "bt", "ut", over.c_str(), &format, &ring, nullptr); }, -4},
      {"voice path over 287", [&] { return cs.UploadVoice(longId.c_str(), "bt", "ut", "hi", &format, &ring, nullptr); },
       -4},
      {"voice text fits, path not",
       [&] { return cs.UploadVoice("c1", "bt", "ut", pathOver.c_str(), &format, &ring, nullptr); }, -4},
      {"engine: file URI over 287",
       [&] { return engine->CallFileMethod(3, ("/" + longId).c_str(), &ring, nullptr, "uploadVoice", -1); }, -1},
      {"voice without ring", [&] { return cs.UploadVoice("c1", "bt", "ut", "hi", &format, nullptr, nullptr); }, -1},
      {"joined periods over 255", [&] { return cs.ShareDeviceListByGroup("g", sharer, 1, share.get(), 1, nullptr); },
       -4},
      {"17 permissions", [&] { return cs.ShareDeviceListByGroup("g", sharer, 1, tooMany.get(), 1, nullptr); }, -1},
      {"alarm images, empty device", [&] { return cs.GetAlarmImages("", 0, 1, nullptr); }, -7},
      {"alarm images, 41 characters", [&] { return cs.GetAlarmImages(std::string(41, 'd').c_str(), 0, 1, nullptr); },
       -4},
      {"alarm images, 39 characters", [&] { return cs.GetAlarmImages(std::string(39, 'd').c_str(), 0, 1, nullptr); },
       -3},
      {"share id over 63", [&] { return cs.GetEventCalendar("d", 0, "1", "2", longShare.c_str(), nullptr); }, -4},
      {"alias over 32", [&] { return cs.ModifyAlias("u@x", std::string(33, 'a').c_str(), nullptr); }, -4},
      {"visitor limit over 20", [&] { return cs.GetVisitorListByPage(1, "d", 0, "s", 21, 2, nullptr); }, -2},
      {"no alias", [&] { return cs.AddFriend("u@x", nullptr, nullptr); }, -1},
      {"no timestamps", [&] { return cs.DeleteHistoryList(1, nullptr, 0, "d", 0, nullptr); }, -1},
      {"no friends", [&] { return cs.SynchronizeFriendList(nullptr, 0, nullptr); }, -1},
      {"negative count", [&] { return cs.DeleteRingHistoryList("d", 0, -1, times, nullptr); }, -1},
      {"no device for kind 0", [&] { return cs.GetServiceInfo(nullptr, 0, 0, nullptr); }, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.build(), c.want) << c.what;
    // A negative result alone would not prove that nothing was queued, so the engine is asked
    // after each case. A method left behind would also make the following cases fail, so look at
    // the first failure.
    EXPECT_EQ(engine->GetSubmittedMethod(), nullptr) << c.what;
  }
  ringbuf_reset(1, &ring);
}

}  // namespace
}  // namespace cloudtest
