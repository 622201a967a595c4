// Account recovery by telephone and the alarm-message binding: the signed and
// token URLs on the wire, refusals without the deployment's request token, the
// checks of the recovery values, their readers, and that no secret reaches the log.
#include <memory>
#include <string>

#include "cloudapi/hvwcommhlipcfindpwd.h"
#include "cloudapi/hvwcommhlipcmsgalarm.h"
#include "cloudapi/internal/request_values.h"
#include "cloudapi/service_schemas.h"
#include "comm/comm_config.h"
#include "reply_fixture.h"
#include "support/log_capture.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/sha1_hmac.h"
#include "wire_fixture.h"

namespace cloudtest {
namespace {

// A dummy request token of the deployment's form (40 lower-case hex digits).
constexpr char kRequestToken[] = "0fedcba9876543210fedcba9876543210fedcba9";

// Gives the 40 hex digits of the SHA-1 of a text. Returning the array builds the string up to the
// first zero byte, so sha1_hex has to leave the buffer terminated. The check is an EXPECT because
// an ASSERT cannot be used in a function that returns a value.
std::string Sha1Hex(const std::string& text) {
  char out[kSha1HexSize];
  EXPECT_EQ(sha1_hex(out, text.data(), text.size()), 0);
  return out;
}

class RecoveryWire : public WireTest<HVWCOMMHLIPCFINDPWD> {
 protected:
  // Start takes a factory instead of a finished object, since the port is only passed in when it
  // is called. The request token is set before the object is handed over, so every test in this
  // group begins with a usable one.
  void SetUp() override {
    Start([](int32_t port) {
      auto api =
          std::make_unique<HVWCOMMHLIPCFINDPWD>(&LoadedSchema<cloudapi::LoadFindPasswordSchema>(), "127.0.0.1", port);
      api->SetToken(kRequestToken);
      return api;
    });
  }
  // The signed URL of a request time and the exact request for a body.
  static std::string Signed(const std::string& timespan, const std::string& body) {
    // The signature covers whole seconds, so the last three digits are cut off, not rounded:
    // "1700000001999" becomes "1700000001". The time passed in needs at least three digits for the
    // subtraction to make sense.
    const std::string seconds = timespan.substr(0, timespan.size() - 3);
    // The URL carries the full milliseconds while the hash is taken over the token followed
    // directly by the seconds, with no separator. The token itself is never written into the
    // expected URL.
    return Post("/app/security?timespan=" + timespan + "&signature=" + Sha1Hex(kRequestToken + seconds), body,
                "application/x-www-form-urlencoded");
  }
};

TEST_F(RecoveryWire, SignedRequestsCarryTheTimeInTheUrlOnly) {
  // The company is left empty on purpose: the expected body still holds "uCompany":"", so an empty
  // field is sent as an empty text and not dropped.
  HvWFindPwdRegister_s owner;
  str_copy_field(owner.uPhone, "13800138000");
  str_copy_field(owner.uName, "Ann Lee");
  str_copy_field(owner.uCompany, "");
  str_copy_field(owner.uAddress, "1 Main St");
  str_copy_field(owner.uType, "home");
  // The time stands twice in each row, once inside the build lambda and once in timespan, because
  // Signed needs the same value to work out the expected signature. Change both together.
  struct Case {
    const char* name;
    Build build;
    std::string timespan;
    std::string body;
  };
  // Every row uses another second, so a signature kept from an earlier call would not match. The
  // requestReset time ends in 999: rounding would sign 1700000002, cutting signs 1700000001.
  const Case cases[] = {
      {"sendSMS", [](auto* a, auto* q) { return a->SendSMS("13800138000", "1700000000000", q); }, "1700000000000",
       Envelope("sendSMS", R"("uPhone":"13800138000")")},
      {"requestReset", [](auto* a, auto* q) { return a->RequestReset("13800138000", "1700000001999", q); },
       "1700000001999", Envelope("requestReset", R"("uPhone":"13800138000")")},
      {"verify", [](auto* a, auto* q) { return a->Verify("13800138000", "123456", "1700000002000", q); },
       "1700000002000", Envelope("verify", R"("uPhone":"13800138000","vCode":"123456")")},
      {"register", [&](auto* a, auto* q) { return a->Register(&owner, "1700000003000", q); }, "1700000003000",
       Envelope("register", R"("uPhone":"13800138000","uName":"Ann Lee","uCompany":"","uAddress":"1 Main St",)"
                            R"("uType":"home")")},
      {"resetPass", [](auto* a, auto* q) { return a->ResetPass("13800138000", "A12345678", "1700000004000", q); },
       "1700000004000", Envelope("resetPass", R"("uPhone":"13800138000","uSecurityCode":"A12345678")")},
  };
  // The whole request is compared as one text, so the URL, the content type and the order of the
  // body's members all have to match.
  for (const Case& c : cases) EXPECT_EQ(Send(c.build), Signed(c.timespan, c.body)) << c.name;
  // The signature is the SHA-1 over the token and the whole seconds.
  EXPECT_EQ(Sha1Hex(std::string(kRequestToken) + "1700000000").size(), 40u);
}

TEST_F(RecoveryWire, BadValuesAndAMissingTokenSendNothing) {
  // The expected code tells why a value was refused. In these rows -1 is a null record, -2 a
  // character that does not belong, -3 a text too short, -4 a text too long and -7 an empty time.
  struct Case {
    const char* name;
    Build build;
    int code;
  };
  // The time goes into the URL as it stands, so only digits may pass: "1&signature=0" would
  // otherwise add a second signature parameter. The rows that test a code or a record pass the
  // short time "1", and the result is still the code for the value under test.
  const Case cases[] = {
      {"a time with a letter", [](auto* a, auto* q) { return a->SendSMS("13800138000", "17000x0000000", q); }, -2},
      {"a time with a query", [](auto* a, auto* q) { return a->SendSMS("13800138000", "1&signature=0", q); }, -2},
      {"no time", [](auto* a, auto* q) { return a->SendSMS("13800138000", "", q); }, -7},
      {"a time of 15 digits", [](auto* a, auto* q) { return a->SendSMS("13800138000", "170000000000000", q); }, -4},
      {"a number with letters", [](auto* a, auto* q) { return a->SendSMS("1380013800a", "1700000000000", q); }, -2},
      {"a code of five digits", [](auto* a, auto* q) { return a->Verify("13800138000", "12345", "1", q); }, -3},
      {"a code with a letter", [](auto* a, auto* q) { return a->Verify("13800138000", "12345a", "1", q); }, -2},
      {"a security code not starting with A",
       [](auto* a, auto* q) { return a->ResetPass("13800138000", "B12345678", "1", q); }, -2},
      {"a short security code", [](auto* a, auto* q) { return a->ResetPass("13800138000", "A1234", "1", q); }, -3},
      {"no owner record", [](auto* a, auto* q) { return a->Register(nullptr, "1", q); }, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Refused(c.build), c.code) << c.name;

  // No request token deployed: refused, the log names the setting only.
  api_->SetToken("");
  // The capture starts after the table of bad values, so the text searched below can only come
  // from the calls made without a token.
  testsupport::LogCapture log(cloudapi::kLogModule, 2);
  // The telephone numbers, codes and times here are the ones accepted in the signed requests
  // above, which leaves the empty token as the reason for the refusal.
  const Build all[] = {
      [](auto* a, auto* q) { return a->RequestReset("13800138000", "1700000000000", q); },
      [](auto* a, auto* q) { return a->SendSMS("13800138000", "1700000000000", q); },
      [](auto* a, auto* q) { return a->Verify("13800138000", "123456", "1700000000000", q); },
      [](auto* a, auto* q) {
        // The owner record is not filled in, and the expected code is still the one for the
        // missing token.
        HvWFindPwdRegister_s owner;
        return a->Register(&owner, "1700000000000", q);
      },
      [](auto* a, auto* q) { return a->ResetPass("13800138000", "A12345678", "1700000000000", q); },
  };
  for (const Build& b : all) EXPECT_EQ(Refused(b), cloudapi::kRequestUnconfigured);
  EXPECT_NE(log.Text().find("token.findpwd is not configured in deployment.ini"), std::string::npos);
}

TEST_F(RecoveryWire, NewPasswordAndServiceTimeAreReadAndNoSecretIsLogged) {
  // Both the capture and the engine's own log level are raised to 5, so that the request URL
  // reaches the log. The search for secrets further down means something only if that line was
  // written.
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, 5);
  api_->GetComm()->SetLogLevel(5);
  // The second argument is the reply to serve. The request text that Send returns is not needed
  // here; the readers below use lastId_ to find the values of this reply.
  Send([](auto* a, auto* q) { return a->ResetPass("13800138000", "A12345678", "1700000000000", q); },
       R"({"errCode":0,"result":{"uPassword":"Nw7-pass","timespan":"1700000009000"}})");
  // Nine bytes hold the eight characters of "Nw7-pass" and the terminator exactly, so this read
  // shows a full field without a cut.
  char password[9] = "";
  EXPECT_EQ(api_->OnResetPass(password, sizeof password, lastId_), 0);
  EXPECT_STREQ(password, "Nw7-pass");
  char timespan[HVWCOMMHLIPCFINDPWD::kTimespanLen] = "";
  // The time is read after the password and is still there: each reader takes only its own value
  // from the reply.
  EXPECT_EQ(api_->OnGetTimespan(timespan, sizeof timespan, lastId_), 0);
  EXPECT_STREQ(timespan, "1700000009000");
  EXPECT_EQ(api_->OnResetPass(password, sizeof password, lastId_), -1);  // taken once
  EXPECT_EQ(api_->OnResetPass(nullptr, 9, lastId_), -1);
  // A reply past the field is cut; an expired request reports the service's time.
  Send([](auto* a, auto* q) { return a->ResetPass("13800138000", "A12345678", "1700000000000", q); },
       R"({"errCode":-5,"result":{"uPassword":"0123456789abc","timespan":"1700000099000"}})");
  // The service's own code comes through the request result, and the readers do not look at it:
  // with -5 the password in "result" can still be taken below.
  EXPECT_EQ(static_cast<int32_t>(lastResult_.value), -5);
  // Room for four characters and the terminator, so "0123456789abc" is stored as "0123". The
  // reader still returns 0, because a cut is not treated as a failure.
  char cut[5] = "";
  EXPECT_EQ(api_->OnResetPass(cut, sizeof cut, lastId_), 0);
  EXPECT_STREQ(cut, "0123");
  // Taken after both requests and all the reads, so the searches below cover everything logged on
  // the way.
  const std::string text = log.Text();
  EXPECT_NE(text.find("security?timespan=1700000000000"), std::string::npos) << "the URL was logged";
  // Both requests were sent with the time 1700000000000, so the signature they carried is the hash
  // over the token and 1700000000. Rebuilding it here lets the test search for the exact digits.
  for (const std::string& secret :
       {std::string(kRequestToken), Sha1Hex(std::string(kRequestToken) + "1700000000"), std::string("Nw7-pass")}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

class AlarmBindingWire : public WireTest<HvWCommHLIPCMsgAlarm> {
 protected:
  // Set up like the recovery tests, but this class puts the token itself into the URL: there is no
  // time and no signature to work out.
  void SetUp() override {
    Start([](int32_t port) {
      auto api =
          std::make_unique<HvWCommHLIPCMsgAlarm>(&LoadedSchema<cloudapi::LoadMessageAlarmSchema>(), "127.0.0.1", port);
      api->SetToken(kRequestToken);
      return api;
    });
  }
};

TEST_F(AlarmBindingWire, EveryBuilderSendsItsKeysToTheTokenUrl) {
  // The fragment includes the closing quote of the device id, so a row can append further members
  // starting with a comma.
  const std::string dev = std::string(R"("deviceId":")") + kDev + "\"";
  struct Case {
    const char* name;
    Build build;
    std::string body;
  };
  // The push switch is passed as 1 or 0 and must arrive as the JSON values true and false, not as
  // numbers. The account query has no members of its own, so its envelope is built from an empty
  // text.
  const Case cases[] = {
      {"getPublicAccountInfo", [](auto* a, auto* q) { return a->GetPublicAccountInfo(q); },
       Envelope("getPublicAccountInfo", "")},
      {"bindWechat", [](auto* a, auto* q) { return a->BindWechat(kDev, "u-1", q); },
       Envelope("bindWechat", dev + R"(,"unionId":"u-1")")},
      {"getBindStatus", [](auto* a, auto* q) { return a->GetBindStatus(kDev, q); }, Envelope("getBindStatus", dev)},
      {"updatePushOnOff on", [](auto* a, auto* q) { return a->UpdatePushOnOff(kDev, "u-1", 1, q); },
       Envelope("updatePushOnOff", dev + R"(,"unionId":"u-1","isPushOn":true)")},
      {"updatePushOnOff off", [](auto* a, auto* q) { return a->UpdatePushOnOff(kDev, "u-1", 0, q); },
       Envelope("updatePushOnOff", dev + R"(,"unionId":"u-1","isPushOn":false)")},
      {"getWechatUserInfo", [](auto* a, auto* q) { return a->GetWechatUserInfo(kDev, "u-1", q); },
       Envelope("getWechatUserInfo", dev + R"(,"unionId":"u-1")")},
      {"unbindWechat", [](auto* a, auto* q) { return a->UnbindWechat(kDev, "u-1", q); },
       Envelope("unbindWechat", dev + R"(,"unionId":"u-1")")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(c.build), Post(std::string("/msg-alarm/app?token=") + kRequestToken, c.body)) << c.name;
  }
  // The account's token after a login, as a query value.
  api_->SetToken("acc/t+k&x=1");
  EXPECT_EQ(RequestLine(Send([](auto* a, auto* q) { return a->GetBindStatus(kDev, q); })),
            "POST /msg-alarm/app?token=acc%2ft%2bk%26x%3d1 HTTP/1.1");
  api_->SetToken("");
  EXPECT_EQ(Refused([](auto* a, auto* q) { return a->GetBindStatus(kDev, q); }), cloudapi::kRequestUnconfigured);
  EXPECT_EQ(Refused([](auto* a, auto* q) { return a->UnbindWechat(kDev, "u-1", q); }), cloudapi::kRequestUnconfigured);
}

class AlarmBindingReaders : public ServiceReaderTest<HvWCommHLIPCMsgAlarm> {
 protected:
  // The object is built with a port but no server is started, since the replies are fed straight
  // into its engine. "error_code" is the key Feed writes the zero code under.
  void SetUp() override {
    Make(std::make_unique<HvWCommHLIPCMsgAlarm>(&LoadedSchema<cloudapi::LoadMessageAlarmSchema>(), "127.0.0.1", 443),
         "error_code");
  }
};

TEST_F(AlarmBindingReaders, BindStatusReadsTheRestOnlyWhenAuthorised) {
  struct Case {
    const char* reply;
    int32_t isAuth, isFollower, isPushOn;
    const char* unionId;
  };
  // The first row carries all four members, yet only isAuth is written because it is false. In the
  // third, members absent from the reply leave their outputs alone. Without isAuth nothing is
  // written, not even isFollower, and the call still returns 0.
  const Case cases[] = {
      {R"("isAuth":false,"isFollower":true,"isPushOn":true,"unionId":"u-9")", 0, 7, 7, "keep"},
      {R"("isAuth":true,"isFollower":true,"isPushOn":false,"unionId":"u-9")", 1, 1, 0, "u-9"},
      {R"("isAuth":true,"unionId":"u-9")", 1, 7, 7, "u-9"},
      {R"("isFollower":true)", 7, 7, 7, "keep"},
  };
  for (const Case& c : cases) {
    const int32_t id = Feed("getBindStatus", c.reply);
    char unionId[128] = "keep";
    // Seven is neither true nor false, so an output that still holds 7 was not written. The values
    // are set anew for each row.
    int32_t isAuth = 7, isFollower = 7, isPushOn = 7;
    EXPECT_EQ(api_->OnGetBindStatus(unionId, sizeof unionId, &isAuth, &isFollower, &isPushOn, id), 0) << c.reply;
    EXPECT_EQ(isAuth, c.isAuth) << c.reply;
    EXPECT_EQ(isFollower, c.isFollower) << c.reply;
    EXPECT_EQ(isPushOn, c.isPushOn) << c.reply;
    EXPECT_STREQ(unionId, c.unionId) << c.reply;
  }
}

TEST_F(AlarmBindingReaders, AccountAndUserTextsAreCutToTheirFields) {
  // The address is 24 characters plus 600, 624 in all, against a field of 512: 511 characters are
  // expected back, and the shorter texts around it are read whole.
  const std::string longUrl = "https://img.example.com/" + std::string(600, 'a');
  const int32_t info = Feed("getPublicAccountInfo", R"("publicAccountName":"Omnel","publicAccountQrcodeUrl":")" +
                                                        longUrl + R"(","publicAccountHeadImgUrl":"h")");
  char name[128] = "", qr[512] = "", head[512] = "";
  EXPECT_EQ(api_->OnGetPublicAccountInfo(name, sizeof name, qr, sizeof qr, head, sizeof head, info), 0);
  EXPECT_STREQ(name, "Omnel");
  EXPECT_EQ(std::string(qr), longUrl.substr(0, sizeof qr - 1));
  EXPECT_STREQ(head, "h");
  const int32_t user = Feed("getWechatUserInfo", R"("nickname":"Ann","headImgUrl":"https://img.example.com/a")");
  // Just large enough for "Ann" and its terminator, the case where nothing may be lost.
  char nickname[4] = "";
  // head still holds "h" from the account reply, so the address expected below shows that the
  // reader replaced it.
  EXPECT_EQ(api_->OnGetWechatUserInfo(nickname, sizeof nickname, head, sizeof head, user), 0);
  EXPECT_STREQ(nickname, "Ann");
  EXPECT_STREQ(head, "https://img.example.com/a");
  int32_t follower = 7;
  EXPECT_EQ(api_->OnBindWechat(&follower, Feed("bindWechat", R"("isFollower":true)")), 0);
  EXPECT_EQ(follower, 1);
  EXPECT_EQ(api_->OnBindWechat(nullptr, 1), -1);
}

}  // namespace
}  // namespace cloudtest
