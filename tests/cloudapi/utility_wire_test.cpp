// The back-end utility requests on the wire, against a loopback HTTPS server that
// records the exact bytes, and their readers against scripted replies.
#include <functional>

#include "cloudapi/hvwcommhlvms.h"
#include "cloudapi_fixture.h"
#include "comm/hv_json.h"
#include "util/bounded_copy.h"

namespace cloudtest {
namespace {

// Tests queue a reply with Reply, issue a call, and hand the comm id it returned to Run. Run has
// to finish before LastRequest or a reader is used, because the exchange takes place while the rig
// is driven, not when the call returns.
class CloudApiUtility : public VmsLoopbackTest {
 protected:
  // Queues a reply, then runs a build to its result; the result message's code.
  int Run(const std::string& reply, int32_t id) {
    // A call that was refused returns zero or a negative code instead of a comm id. There is
    // nothing to drive then, so the failure is recorded and the code is passed back for the
    // caller's own comparison to show.
    EXPECT_GT(id, 0);
    if (id <= 0) return id;
    HVMESSAGE msg{};
    // -100 means that driving the exchange gave no result message. It keeps that case apart from
    // the 0 the tests expect as a message code.
    if (rig_.Drive(id, &msg) != 0) return -100;
    return msg.code;
  }
  // Adds one server case holding a single reply. A test that sends several requests calls this
  // before each one.
  void Reply(const std::string& body) {
    standin::LoopbackCase c;
    c.reply = {JsonReply(body)};
    server_.AddCase(c);
  }
  // Returns an empty string when nothing was recorded, so a request that never arrived shows up as
  // a failed comparison and not as back() on an empty vector.
  std::string LastRequest() const {
    const auto r = server_.Requests();
    return r.empty() ? std::string() : r.back();
  }
};

TEST_F(CloudApiUtility, GetDiscoverConfigRequest) {
  Reply(R"({"errorCode":0,"result":{"isDefault":true,"segmentList":[]}})");
  ASSERT_EQ(Run("", vms_->GetDiscoverConfig(kVms, &rig_.queue)), 0);
  const std::string r = LastRequest();
  EXPECT_EQ(RequestLine(r), "POST /api/v1/utility/5c8f1a7e39b64d02a1e6c7f83b9d0e4a/devices/getDiscoverConfig HTTP/1.1");
  // The Referer carries the server's own port, so the expected text is put together at run time.
  EXPECT_TRUE(HasHeader(r, "Referer: https://127.0.0.1:" + std::to_string(server_.port()) + "/")) << r;
  EXPECT_TRUE(HasHeader(r, "User-Agent: HALVERN_APP")) << r;
  EXPECT_TRUE(HasHeader(r, "Content-Type: application/json; charset=UTF-8")) << r;
  // X-Token is in this list because no local token has been set here. The next test sets one and
  // drops it from its own list.
  for (const char* absent : {"Cookie:", "CSRF-TOKEN:", "SourceType:", "X-Token:"}) {
    EXPECT_EQ(r.find(absent), std::string::npos) << absent;
  }
  // A request without parameters still has an empty JSON object as its body, not a zero-length
  // one.
  EXPECT_EQ(BodyOf(r), "{}");
}

// The program hands the engine its local status token: every utility request
// carries it in X-Token and is otherwise the same request (no login session
// appears, the body is unchanged). An over-long token is refused and the one
// held stays.
TEST_F(CloudApiUtility, TheLocalTokenGoesInItsOwnHeaderAndChangesNothingElse) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  ASSERT_EQ(vms_->SetLocalToken(token.c_str()), 0);
  // 64 characters are refused where 32 were accepted. The loop below then looks for the first
  // token, which shows that neither this refusal nor the null one cleared or replaced it.
  EXPECT_EQ(vms_->SetLocalToken(std::string(64, 'a').c_str()), -1);
  EXPECT_EQ(vms_->SetLocalToken(nullptr), -1);
  struct Case {
    const char* what;
    // The call is wrapped so that it runs inside the loop, after that case's reply has been
    // queued. Calling it while the table is built would send all three requests before any reply
    // existed.
    std::function<int32_t()> send;
    std::string body;
  };
  const Case cases[] = {
      {"getDiscoverConfig", [&] { return vms_->GetDiscoverConfig(kVms, &rig_.queue); }, "{}"},
      {"setDiscoverConfig", [&] { return vms_->SetDiscoverConfig(kVms, 1, {}, {}, &rig_.queue); },
       R"({"isDefault":"true","segmentList":[]})"},
      {"messageForward", [&] { return vms_->MessageForward(kVms, 1, "web", "windowMode", &rig_.queue); },
       R"({"message":{"openModal":true},"messageTo":"web","messageType":"windowMode"})"},
  };
  // The token was set once above, so these three requests also show that it stays in force from
  // one request to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reply(R"({"errorCode":0})");
    ASSERT_EQ(Run("", c.send()), 0);
    const std::string r = LastRequest();
    EXPECT_TRUE(HasHeader(r, "X-Token: " + token)) << r;
    for (const char* absent : {"Cookie:", "CSRF-TOKEN:", "SourceType:"}) {
      EXPECT_EQ(r.find(absent), std::string::npos) << absent;
    }
    EXPECT_EQ(BodyOf(r), c.body);
  }
}

TEST_F(CloudApiUtility, SetDiscoverConfigBodies) {
  struct Case {
    uint8_t isDefault;
    // Parallel lists: starts[i] and ends[i] make up one segment.
    std::vector<int64_t> starts, ends;
    std::string body;
  };
  // isDefault goes out as the text "true" or "false", while start and end are bare numbers.
  // 3232235521 is larger than a signed 32-bit integer can hold, so it checks that the values stay
  // 64-bit down to the body. The larger range comes first in the second case and is expected first
  // in the body, so the order given is kept. In the last case start 1 pairs with end 2, and start
  // 5 has no partner.
  const Case cases[] = {
      {1, {}, {}, R"({"isDefault":"true","segmentList":[]})"},
      {0,
       {3232235521, 167772161},
       {3232235774, 167772170},
       R"({"isDefault":"false","segmentList":[{"start":3232235521,"end":3232235774},{"start":167772161,"end":167772170}]})"},
      // An unpaired start is not sent.
      {0, {1, 5}, {2}, R"({"isDefault":"false","segmentList":[{"start":1,"end":2}]})"},
  };
  for (const auto& c : cases) {
    Reply(R"({"errorCode":0})");
    ASSERT_EQ(Run("", vms_->SetDiscoverConfig(kVms, c.isDefault, c.starts, c.ends, &rig_.queue)), 0);
    const std::string r = LastRequest();
    EXPECT_EQ(RequestLine(r),
              "POST /api/v1/utility/5c8f1a7e39b64d02a1e6c7f83b9d0e4a/devices/setDiscoverConfig HTTP/1.1");
    EXPECT_EQ(BodyOf(r), c.body);
  }
}

TEST_F(CloudApiUtility, MessageForwardSendsABoolean) {
  // Here openModal is a bare JSON true or false, unlike the quoted isDefault of setDiscoverConfig,
  // so the two must not share one way of writing a flag.
  for (uint8_t open : {1, 0}) {
    Reply(R"({"errorCode":0})");
    ASSERT_EQ(Run("", vms_->MessageForward(kVms, open, "web", "windowMode", &rig_.queue)), 0);
    const std::string r = LastRequest();
    EXPECT_EQ(RequestLine(r), "POST /api/v1/utility/5c8f1a7e39b64d02a1e6c7f83b9d0e4a/messageForward HTTP/1.1");
    EXPECT_EQ(BodyOf(r), std::string(R"({"message":{"openModal":)") + (open ? "true" : "false") +
                             R"(},"messageTo":"web","messageType":"windowMode"})");
  }
}

TEST_F(CloudApiUtility, BadInputQueuesNothing) {
  struct Case {
    const char* vms;
    int want;
  };
  // An absent id, null or empty, gives -7 and a malformed one gives -2. The four ids with a slash,
  // question mark, ampersand or dots are exactly 32 characters long, so a length check alone would
  // let them into the request path. The last has only valid characters but is 33 long.
  const Case cases[] = {{"", -7},
                        {nullptr, -7},
                        {"5c8f1a7e39b64d02a1e6c7f83b9d0e4/", -2},
                        {"5c8f1a7e39b64d02a1e6c7f83b9d0e?a", -2},
                        {"5c8f1a7e39b64d02a1e6c7f83b9d0&4a", -2},
                        {"../../../api/v1/vms/x/users/curr", -2},
                        {"5c8f1a7e39b64d02a1e6c7f83b9d0e4a0", -2}};
  for (const auto& c : cases) {
    // The message text swaps null for a word, since streaming a null char pointer is undefined.
    EXPECT_EQ(vms_->GetDiscoverConfig(c.vms, &rig_.queue), c.want) << (c.vms ? c.vms : "null");
    EXPECT_EQ(vms_->MessageForward(c.vms, 1, "web", "windowMode", &rig_.queue), c.want);
  }
  // A setter failure (a negative address) leaves no value of its comm id behind.
  const int32_t before = HVWCOMMUNICATION::NewCommID();
  // The first pair, 5 to 6, is valid and the second is not, so the failure comes after values may
  // already have been stored under the comm id.
  EXPECT_LT(vms_->SetDiscoverConfig(kVms, 0, {5, -1}, {6, 7}, &rig_.queue), 0);
  // The failed call returns an error and not its comm id, so the id is worked out as the one
  // following before. This holds only while nothing else draws an id between the two calls.
  const int32_t failed = before + 1;
  EXPECT_EQ(vms_->GetValueCountInGroup("start", "segmentList", failed, "setDiscoverConfig"), 0);
  EXPECT_EQ(vms_->GetValueCount("isDefault", failed, "setDiscoverConfig"), 0);
  // Gives the executor twenty turns, so that a request queued by mistake would have had the chance
  // to connect before the connections are counted.
  for (int i = 0; i < 20; ++i) rig_.executor.RunOnce();
  EXPECT_EQ(server_.Connections(), 0);
}

TEST_F(CloudApiUtility, GetDiscoverConfigReader) {
  struct Case {
    const char* name;
    std::string reply;
    bool preset_default;
    int want_rc;
    bool want_default;
    std::vector<int64_t> starts, ends;
    int32_t want_code;
  };
  // In "odd entries" the starts and ends are collected separately: a lone start 1 and a lone end 2
  // from different objects end up at the same position, as if they were one range. A missing
  // isDefault reads as true, and the number 0 reads as false.
  const Case cases[] = {
      {"ranges",
       R"({"errorCode":0,"result":{"isDefault":false,"segmentList":[{"start":3232235521,"end":3232235774}]}})",
       true,
       0,
       false,
       {3232235521},
       {3232235774},
       0},
      {"no isDefault", R"({"errorCode":0,"result":{"segmentList":[]}})", false, 0, true, {}, {}, 0},
      {"null result", R"({"errorCode":0,"result":null})", false, -1, false, {}, {}, 0},
      {"no result", R"({"errorCode":7})", false, -1, true, {}, {}, 7},
      {"odd entries",
       R"({"errorCode":0,"result":{"isDefault":0,"segmentList":[{"start":1},{"end":2},{"start":3,"end":4}]}})",
       true,
       0,
       false,
       {1, 3},
       {2, 4},
       0},
      {"no errorCode", R"({"result":{"isDefault":true}})", false, 0, true, {}, {}, 55},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply(c.reply);
    const int32_t id = vms_->GetDiscoverConfig(kVms, &rig_.queue);
    // The code is not asserted, because the table includes replies with a nonzero or missing
    // errorCode.
    Run("", id);
    IPCAppNetworkConfig_s config;
    config.isDefault = c.preset_default;
    config.errorCode = 55;
    // A leftover start that no case expects back, so even the reads that return -1 must have
    // emptied the list.
    config.starts = {99};
    EXPECT_EQ(vms_->OnGetDiscoverConfig(id, &config), c.want_rc);
    EXPECT_EQ(config.isDefault, c.want_default);
    EXPECT_EQ(config.starts, c.starts);
    EXPECT_EQ(config.ends, c.ends);
    if (c.want_code != 55)
      EXPECT_EQ(config.errorCode, c.want_code);
    else
      EXPECT_EQ(config.errorCode, 55);
  }
}

TEST_F(CloudApiUtility, SetDiscoverConfigReaderTellsAMissingAnswer) {
  struct Case {
    std::string reply;
    int want_rc;
    int32_t want_state;
  };
  // The return value says whether the reply held an errorCode, and the state says what it was. A
  // server refusal of -80423 therefore still reads as 0, while an empty object gives -1 and leaves
  // the state as it was.
  const Case cases[] = {{R"({"errorCode":-80423})", 0, -80423}, {R"({"errorCode":0})", 0, 0}, {"{}", -1, 12345}};
  for (const auto& c : cases) {
    Reply(c.reply);
    const int32_t id = vms_->SetDiscoverConfig(kVms, 1, {}, {}, &rig_.queue);
    Run("", id);
    int32_t state = 12345;  // a value no reply carries
    EXPECT_EQ(vms_->OnSetDiscoverConfig(id, &state), c.want_rc) << c.reply;
    EXPECT_EQ(state, c.want_state) << c.reply;
  }
}

TEST_F(CloudApiUtility, AppVersionsReaderTakesTheLastEntry) {
  struct Case {
    const char* name;
    std::string result;
    int want_rc;
    int32_t code, size, level;
    const char* version_name;
    const char* digest;
  };
  // The last entry is taken by position, not by version: 12 wins over 90 and 80. A size is
  // accepted only as a wholly numeric text, so "2048" gives 2048 while "12ab" and the number 7
  // give 0. Update type 3 maps to level 2000; type 2 and a missing type map to 1000. An empty list
  // fails, whereas an object in place of the list returns 0, and both leave the record untouched.
  const Case cases[] = {
      {"three entries",
       R"({"appVersions":[{"versionCode":90},{"versionCode":80},{"versionCode":12,"versionName":"1.2","size":"2048","appUpdateType":2,"appUrl":"https://x/y","versionLog":"log","md5":"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"}]})",
       0, 12, 2048, 1000, "1.2", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"forced", R"({"appVersions":[{"versionCode":4,"appUpdateType":3,"size":"12ab","md5":null}]})", 0, 4, 0, 2000, "",
       ""},
      {"no update type", R"({"appVersions":[{"versionCode":6,"size":7,"md5":7}]})", 0, 6, 0, 1000, "", ""},
      {"empty list", R"({"appVersions":[]})", -1, -1, -1, -1, "keep", "keep"},
      {"not a list", R"({"appVersions":{"versionCode":3}})", 0, -1, -1, -1, "keep", "keep"},
      {"null result", "null", -1, -1, -1, -1, "keep", "keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply(R"({"errorCode":0,"result":)" + c.result + "}");
    HVWCOMMUNICATION* engine = vms_->GetComm();
    // One comm id ties the steps together: the values are stored under it, the call sends the ones
    // named in its space-separated list, and the reader finds the reply by it.
    const int32_t id = HVWCOMMUNICATION::NewCommID();
    ASSERT_EQ(engine->SetValueChar(id, "com.halvern.omnel", "appPackageName", "getAppVersions"), 0);
    ASSERT_EQ(engine->SetValueChar(id, "windows", "platform", "getAppVersions"), 0);
    ASSERT_EQ(engine->SetValueChar(id, "en_US", "locale", "getAppVersions"), 0);
    ASSERT_EQ(engine->SetValueInt(id, 20, "versionCode", "getAppVersions"), 0);
    ASSERT_EQ(Run("", engine->CallTypedMethod(5, "appPackageName platform locale versionCode", 5000, &rig_.queue,
                                              "getAppVersions", id)),
              0);
    AppVersionInfo_s info;
    // Presets that tell "not written" (-1, "keep") from "written as a default" (0, empty text).
    info.versionCode = -1;
    info.size = -1;
    info.updateLevel = -1;
    str_copy_bounded(info.versionName, sizeof(info.versionName), "keep");
    str_copy_bounded(info.digest, sizeof(info.digest), "keep");
    EXPECT_EQ(vms_->OnGetAppVersionsLast(id, &info), c.want_rc);
    EXPECT_EQ(info.versionCode, c.code);
    EXPECT_EQ(info.size, c.size);
    EXPECT_EQ(info.updateLevel, c.level);
    EXPECT_STREQ(info.versionName, c.version_name);
    EXPECT_STREQ(info.digest, c.digest);
  }
  EXPECT_EQ(vms_->OnGetAppVersionsLast(1, nullptr), -1);
}

}  // namespace
}  // namespace cloudtest
