// A cloud refusal reaches the user with the text of the schema that knows its
// code: the cloud account schema for a login or a share entry, the
// find-password schema for its own requests, the message-alarm schema for the
// WeChat calls; in the language the user switched to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "share_rig.h"

namespace cloudtasks_test {
namespace error_texts_test {

constexpr int kEnglish = 0;
constexpr int kGerman = 3;

// The cloud refuses every request with the code its road is tested with. The
// login object and the find-password service post to the server's root, so
// the request is told by what it carries.
std::string Refusal(const std::string& method, const QJsonObject& params) {
  if (method == "shareDeviceListByGroup") {
    return OkWith(R"("shareList":[{"error_code":-20580,"shareId":"s-1"}])");
  }
  if (params.contains("idmLoginType")) return R"({"errorCode":-4205,"result":{}})";
  if (params.contains("uPhone")) return R"({"errCode":-9,"result":{}})";
  return OkWith("");
}

class ErrorTexts : public ShareRig {
 protected:
  void StartRefusing() {
    // The find-password and message-alarm services sign with the deployment's tokens.
    Start(Refusal, nullptr,
          std::string(kBusinessCloud) +
              "token.findpwd = fp-token\ntoken.msgalarm = alarm-token\nserver.msgalarm.host = 127.0.0.1\n");
    // The WeChat calls go to the message-alarm service: the second server here.
    dm_answer_ = [](const std::string&, const QJsonObject&) { return R"({"error_code":-81203,"result":{}})"; };
    Ctx().GetComm(kCommMsgAlarm)->SetIPDomain("127.0.0.1", dm_.port(), "");
    AddCloudDevice(31, Cid("text-dev"));
  }
  struct Road {
    const char* name;
    int32_t code;
    const char* english;
    const char* german;
    std::function<int(int32_t* id)> start;
  };
  std::vector<Road> Roads() {
    return {
        {"refused login", -4205, "Username or password is wrong.", "Benutzername oder Passwort ist falsch.",
         [this](int32_t* id) { return Ctx().RequestCloudLogin(id, "owner@example.test", "Wrong-pass-1", 0, 0, 0, 0); }},
        {"refused share entry", -20580, "The device is not bound to the account.",
         "Das Gerät ist nicht an das Konto gebunden.",
         [this](int32_t* id) {
           IPCShareInfo share = Share(31, 0, "friend@example.test");
           return Ctx().AddDeviceShare(id, &share, 1);
         }},
        {"find-password refusal", -9, "Invalid phone number", "Ungültige Telefonnummer",
         [this](int32_t* id) { return Ctx().FindPasswordSendVerifyCode(id, "13800138000"); }},
        // The message-alarm schema has one block of texts for every language.
        {"message-alarm refusal", -81203, "该微信未关注公众号", "该微信未关注公众号",
         [this](int32_t* id) { return Ctx().GetWeChatUserInfo(id, Cid("text-dev").c_str(), "union-1"); }},
    };
  }
};

TEST_F(ErrorTexts, EachRefusalCarriesItsSchemaTextInTheUsersLanguage) {
  StartRefusing();
  for (int language : {kEnglish, kGerman}) {
    ASSERT_EQ(Ctx().SetLanguage(language), 0);
    for (const Road& road : Roads()) {
      const bool german = language == kGerman;
      const std::string want = german ? road.german : road.english;
      // A refused login ends the session the share requests are signed with.
      Ctx().SetServiceToken("account-token");
      int32_t id = 0;
      ASSERT_EQ(road.start(&id), 0) << road.name;
      const HVMESSAGE m = AppResult(id);
      EXPECT_EQ(m.code, HV_RESULT_SERVER_CODE) << road.name << " language " << language;
      EXPECT_EQ(static_cast<int32_t>(m.extra), road.code) << road.name;
      EXPECT_EQ(AppText(m), want) << road.name << " language " << language;

      char text[512] = {};
      int32_t level = -1;
      EXPECT_EQ(Ctx().GetErrorText(road.code, text, sizeof text, &level), 0) << road.name;
      EXPECT_EQ(std::string(text), want) << road.name << " language " << language;
      EXPECT_EQ(level, 1) << road.name;
    }
  }
}

TEST_F(ErrorTexts, ACodeNoSchemaKnowsIsTheUnknownText) {
  StartRefusing();
  char text[512] = {};
  int32_t level = -1;
  EXPECT_EQ(Ctx().GetErrorText(-987654, text, sizeof text, &level), -1);
  EXPECT_STREQ(text, "Unknown Error: -987654");
  EXPECT_EQ(level, 0);
}

}  // namespace error_texts_test
}  // namespace cloudtasks_test
