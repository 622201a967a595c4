// The cloud request class: URLs and bodies its engine makes, and its helpers.
#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi_fixture.h"

namespace cloudtest {
namespace {

// Empty pieces are dropped wherever they occur, so "||a||b|" gives a and b, while "" and "|||"
// give a count of 0. Having no pieces still returns 0; the -1 case here is a null count pointer.
TEST(CloudApiFrame, SplitWithBar) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"a|b|c", {"a", "b", "c"}}, {"single", {"single"}}, {"", {}}, {"||a||b|", {"a", "b"}}, {"|||", {}}};
  for (const auto& c : cases) {
    char out[8][COMMHL_JOIN_TEXT_LEN] = {};
    // Starting at -1 makes a call that never writes the count fail, even in the cases that expect
    // 0.
    int count = -1;
    ASSERT_EQ(HVWCOMMHLCLOUD::SplitWithBar(out, 8, &count, c.text), 0);
    // This has to be an ASSERT because count bounds the loop below, which indexes both out and
    // c.pieces.
    ASSERT_EQ(count, static_cast<int>(c.pieces.size())) << c.text;
    for (int i = 0; i < count; ++i) EXPECT_EQ(out[i], c.pieces[i]) << c.text;
  }
  // More pieces than room: the room is filled and the count says what it holds.
  char two[2][COMMHL_JOIN_TEXT_LEN] = {};
  int count = 0;
  EXPECT_EQ(HVWCOMMHLCLOUD::SplitWithBar(two, 2, &count, "a|b|c"), 0);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(two[1], "b");
  EXPECT_EQ(HVWCOMMHLCLOUD::SplitWithBar(two, 2, nullptr, "a"), -1);
}

// Runs two loopback HTTPS servers, one for ordinary calls and one for feedback, so the server that
// recorded a request shows which endpoint the engine chose.
class CloudApiUrl : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_server_.KeepRequests();
    ASSERT_EQ(cloud_server_.StartHttps(ServerIdentity()), 0);
    feedback_server_.KeepRequests();
    ASSERT_EQ(feedback_server_.StartHttps(ServerIdentity()), 0);
    // Built only after both servers have started, since their ports are read here and in the
    // feedback endpoint below.
    cloud_ = std::make_unique<HVWCOMMHLCLOUD>(&Schema(), "unused", "127.0.0.1", cloud_server_.port());
    cloud_->SetClientInfo("appType=omnel");
    cloud_->GetComm()->SetFeedbackEndpoint("127.0.0.1", feedback_server_.port());
    ASSERT_GE(rig_.executor.RegisterComm(cloud_->GetComm()), 0);
  }
  void TearDown() override {
    // Members are destroyed in reverse order, so cloud_ goes before rig_. Unregistering here takes
    // the comm off the executor while its owner still exists.
    rig_.executor.UnregisterComm(cloud_->GetComm());
    cloud_server_.Stop();
    feedback_server_.Stop();
  }
  // Builds one account comm with one text value and runs it; the recorded request.
  std::string Send(standin::LoopbackServer* server, const char* comm, const char* key, const char* value) {
    standin::LoopbackCase c;
    c.reply = {JsonReply(R"({"errorCode":0,"result":{}})")};
    server->AddCase(c);
    // One id ties together the stored value, the call and the wait in Drive.
    const int32_t id = HVWCOMMUNICATION::NewCommID();
    EXPECT_GE(cloud_->GetComm()->SetValueChar(id, value, key, comm), 0);
    EXPECT_EQ(cloud_->GetComm()->CallTypedMethod(5, key, 5000, &rig_.queue, comm, id), id);
    HVMESSAGE msg{};
    EXPECT_EQ(rig_.Drive(id, &msg), 0);
    // The server keeps requests from earlier sends, so the newest is the last one. The empty check
    // avoids calling back() on an empty vector.
    const auto r = server->Requests();
    return r.empty() ? std::string() : r.back();
  }

  standin::LoopbackServer cloud_server_;
  standin::LoopbackServer feedback_server_;
  Rig rig_;
  std::unique_ptr<HVWCOMMHLCLOUD> cloud_;
};

TEST_F(CloudApiUrl, TokenRulesAndFeedbackHost) {
  std::string r = Send(&cloud_server_, "getCloudAccountStatus", "cloudUserName", "a@b.example");
  EXPECT_EQ(RequestLine(r), "POST /?appType=omnel HTTP/1.1");
  EXPECT_EQ(BodyOf(r), R"({"method":"getCloudAccountStatus","params":{"cloudUserName":"a@b.example"}})");

  cloud_->SetToken("T1");
  r = Send(&cloud_server_, "getCloudAccountStatus", "cloudUserName", "a@b.example");
  EXPECT_EQ(RequestLine(r), "POST /?token=T1&appType=omnel HTTP/1.1");

  r = Send(&feedback_server_, "uploadFeedback", "msg", "hello");
  EXPECT_EQ(RequestLine(r), "POST /feedback/?token=T1&appType=omnel HTTP/1.1");

  // logout still carries the token, then the engine forgets it.
  r = Send(&cloud_server_, "logout", "cloudUserName", "user@example.com");
  EXPECT_EQ(RequestLine(r), "POST /?token=T1&appType=omnel HTTP/1.1");
  // The "x" filler proves that GetToken really wrote an empty string.
  char token[64] = "x";
  cloud_->GetToken(token, sizeof token);
  EXPECT_STREQ(token, "");
  r = Send(&cloud_server_, "getCloudAccountStatus", "cloudUserName", "a@b.example");
  EXPECT_EQ(RequestLine(r), "POST /?appType=omnel HTTP/1.1");
}

TEST_F(CloudApiUrl, ServerUrlAndClearLogin) {
  standin::LoopbackServer other;
  other.KeepRequests();
  ASSERT_EQ(other.StartHttps(ServerIdentity()), 0);
  // Sets a token and a login state first, so that the checks after ClearLogin can't pass on
  // initial values.
  cloud_->SetToken("T2");
  cloud_->SetLoginState(1);
  EXPECT_EQ(cloud_->ClearLogin(), 0);
  EXPECT_EQ(cloud_->GetLoginState(), 0);
  // The host moves; the port stays the object's.
  cloud_->SetIPDomain("127.0.0.1", other.port(), "");
  EXPECT_EQ(cloud_->SetServerUrl("127.0.0.1"), 0);
  EXPECT_STREQ(cloud_->GetServerUrl(), "127.0.0.1");
  const std::string r = Send(&other, "getCloudAccountStatus", "cloudUserName", "a@b.example");
  EXPECT_EQ(RequestLine(r), "POST /?appType=omnel HTTP/1.1");  // no token after ClearLogin
  EXPECT_EQ(cloud_server_.Requests().size(), 0u);
  other.Stop();
}

}  // namespace
}  // namespace cloudtest
