// The device message centre's request class: the exact requests against a
// loopback server (paths with the token, keys, the optional channel and
// filter) and the readers of a message page and of a pushed message.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "cloudapi/internal/ipcappcommhlmessage.h"
#include "reply_fixture.h"
#include "wire_fixture.h"

namespace cloudtest {
namespace {

// Handed out by reference, not by value, because the request objects in these tests are built from
// the schema's address.
const CommConfig& CenterSchema() { return LoadedSchema<cloudapi::LoadMessageCenterSchema>(); }

class MessageCenterWire : public WireTest<IPCAPPCOMMHLMESSAGE> {
 protected:
  // Start gets a factory because the object can be built only once the loopback server's port is
  // known. The token is set inside it, before a request can be built, since the expected URLs and
  // the login body carry "tk9".
  void SetUp() override {
    Start([](int32_t port) {
      auto api = std::make_unique<IPCAPPCOMMHLMESSAGE>(&CenterSchema(), "127.0.0.1", port);
      api->SetToken("tk9");
      return api;
    });
  }
};

TEST_F(MessageCenterWire, EveryRequestGoesToItsPathWithItsKeys) {
  const char* const ids[] = {kDev, kDev2};
  // The second index does not fit in 32 bits, so a builder that narrowed it would send another
  // number than 9000000000.
  const int64_t indexes[] = {5, 9000000000LL};
  struct Case {
    const char* name;
    Build build;
    std::string url;
    std::string body;
  };
  // Bodies are compared as exact text, so key order and spacing count. An empty filter leaves its
  // key out. Channel 0 goes out as the text "1", counted from one, while channel -1 means the
  // whole device and sends no channelNum.
  const Case cases[] = {
      // A login goes to the server's root; its token travels in the body.
      {"login", [&](auto* m, auto* q) { return m->Login(ids, 2, q); }, "/",
       std::string(R"({"deviceIds":[")") + kDev + R"(",")" + kDev2 + R"("],"token":"tk9"})"},
      {"getMsg with filter", [](auto* m, auto* q) { return m->GetMsg(kDev, 77, 1, 20, "alarm", q); },
       "/api/v1?token=tk9",
       std::string(R"({"deviceId":")") + kDev + R"(","start":77,"direction":1,"count":20,"filter":"alarm"})"},
      {"getMsg without filter", [](auto* m, auto* q) { return m->GetMsg(kDev, 0, 0, 10, "", q); }, "/api/v1?token=tk9",
       std::string(R"({"deviceId":")") + kDev + R"(","start":0,"direction":0,"count":10})"},
      {"setMsgState of channel 0", [&](auto* m, auto* q) { return m->SetMsgState(kDev, 0, indexes, 2, 1, q); },
       "/api/v2?token=tk9",
       std::string(R"({"deviceId":")") + kDev + R"(","channelNum":"1","msgIndexes":[5,9000000000],"state":1})"},
      {"delMsg of the device", [&](auto* m, auto* q) { return m->DelMsg(kDev, -1, indexes, 1, q); },
       "/api/v2?token=tk9", std::string(R"({"deviceId":")") + kDev + R"(","msgIndexes":[5]})"},
  };
  for (const Case& c : cases) {
    const std::string request = Send(c.build, R"({"error_code":0})");
    // Cutting before the protocol version leaves the method and the target, token query included.
    EXPECT_EQ(request.substr(0, request.find(" HTTP/1.1")), "POST " + c.url) << c.name;
    // The body starts four characters after the start of the blank line that ends the headers.
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), c.body) << c.name;
  }
  // A null list with a count and a list with a count of 0 are both refused with -1.
  EXPECT_EQ(Refused([](auto* m, auto* q) { return m->Login(nullptr, 1, q); }), -1);
  EXPECT_EQ(Refused([&](auto* m, auto* q) { return m->DelMsg(kDev, -1, indexes, 0, q); }), -1);
}

TEST(MessageCenterReaders, APageIsReadBoundedAndAPushWhole) {
  IPCAPPCOMMHLMESSAGE api(&CenterSchema(), "127.0.0.1", 443);
  std::string subtypes;
  // Thirty subtypes, more than a message holds. The value at index i is i + 1, so after the cut
  // subTypes[23] must be 24.
  for (int i = 0; i < 30; ++i) subtypes += (i ? "," : "") + std::to_string(i + 1);
  const std::string first =
      R"({"msgId":"m1","index":4,"time":1700000000,"createTime":1699999999,"state":1,"msgType":3,"content":"door",)"
      R"("channelName":"gate","channelNum":"2","cloudStorageStatus":1,"msgSubType":[)" +
      subtypes +
      R"(],"resources":["a.jpg","b.jpg"],"extend":{"diskType":2,"diskName":"sda","poePort":"3","faceComment":"x",)"
      R"("faceCategory":4,"visitorCategory":5,"visitorCommentList":["v1","v2","v3","v4","v5","v6"]}})";
  // Four entries for two slots: m1, one without an id, m2 and m3. The skipped entry must not use
  // up a slot, so m2 lands in msgs[1] and m3 is left out.
  const std::string reply = R"({"error_code":0,"deviceId":"dev-1","deviceType":2,"msgs":[)" + first +
                            R"(,{"content":"no id"},{"msgId":"m2","index":5,"time":1,"createTime":1,"state":0,)"
                            R"("msgType":1},{"msgId":"m3","index":6,"time":2,"createTime":2,"state":0,"msgType":1}]})";
  const int32_t id = FeedReply(api.GetComm(), "getMsg", reply);
  ASSERT_GT(id, 0);
  IPCAppCenterMessage_s msgs[2];
  int32_t count = -1;
  EXPECT_EQ(api.OnGetMsg(id, &count, msgs, 2), 0);
  ASSERT_EQ(count, 2);  // the entry without an id is no message; capacity 2
  const IPCAppCenterMessage_s& m = msgs[0];
  // The reply names the device once, beside the list, so the reader has to copy its id and type
  // into the message.
  EXPECT_STREQ(m.deviceId, "dev-1");
  EXPECT_EQ(m.deviceType, 2);
  // The server sends seconds and the struct holds milliseconds: 1700000000 becomes 1700000000000,
  // which needs 64 bits.
  EXPECT_EQ(m.time, 1700000000000LL);
  EXPECT_EQ(m.subTypeCount, kCenterSubTypesMax);
  EXPECT_EQ(m.subTypes[23], 24);
  EXPECT_EQ(m.resourceCount, 2);
  EXPECT_STREQ(m.resources[1], "b.jpg");
  EXPECT_STREQ(m.diskName, "sda");
  EXPECT_EQ(m.visitorCommentCount, kCenterVisitorCommentsMax);
  EXPECT_STREQ(msgs[1].msgId, "m2");
  EXPECT_EQ(api.OnGetMsg(id, nullptr, msgs, 2), -1);

  // A pushed message has no "msgs" list: its fields sit at the top level next to the device's. It
  // is read into the same struct as a page entry, with the same change from seconds to
  // milliseconds, 3 to 3000.
  const int32_t push = FeedReply(api.GetComm(), "pushMsg",
                                 R"({"deviceId":"dev-2","deviceType":1,"msgId":"p1","index":8,"time":3,)"
                                 R"("createTime":3,"state":0,"msgType":2,"resources":["r.jpg"],)"
                                 R"("extend":{"faceComment":"known"}})");
  ASSERT_GT(push, 0);
  IPCAppCenterMessage_s pushed;
  EXPECT_EQ(api.OnPushMsg(push, &pushed), 0);
  EXPECT_STREQ(pushed.msgId, "p1");
  EXPECT_EQ(pushed.time, 3000);
  EXPECT_EQ(pushed.resourceCount, 1);
  EXPECT_STREQ(pushed.faceComment, "known");
  EXPECT_EQ(api.OnPushMsg(push, nullptr), -1);
}

// Converting a double outside the int range is undefined in C++, so the reader has to clamp first.
// 1e300 and the 23-digit number give INT32_MAX, -1e300 gives INT32_MIN, and -5 and 7 pass
// unchanged. A value out of range still counts as an entry, hence the count of 5.
TEST(MessageCenterReaders, SubTypesPastTheIntRangeSaturate) {
  IPCAPPCOMMHLMESSAGE api(&CenterSchema(), "127.0.0.1", 443);
  const int32_t push = FeedReply(api.GetComm(), "pushMsg",
                                 R"({"deviceId":"dev-2","deviceType":1,"msgId":"p1","index":8,"time":3,)"
                                 R"("createTime":3,"state":0,"msgType":2,)"
                                 R"("msgSubType":[1e300,-1e300,55555555555555555555555,-5,7]})");
  ASSERT_GT(push, 0);
  IPCAppCenterMessage_s pushed;
  EXPECT_EQ(api.OnPushMsg(push, &pushed), 0);
  ASSERT_EQ(pushed.subTypeCount, 5);
  const int32_t want[] = {INT32_MAX, INT32_MIN, INT32_MAX, -5, 7};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pushed.subTypes[i], want[i]) << i;
}

}  // namespace
}  // namespace cloudtest
