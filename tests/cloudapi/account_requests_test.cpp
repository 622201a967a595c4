// The QR-code binding request of the cloud request class: the two password
// forms on the wire and the bound device's id read back.
#include <memory>
#include <string>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi_fixture.h"

namespace cloudtest {
namespace {

// Sends a binding request to a loopback HTTPS server and reads the device id out of the canned
// reply. SetUp starts the server first, because the cloud object needs its port, and then
// registers the comm with the executor that Drive runs. The test queues a reply, builds the
// request, drives it to its end and looks at the body the server kept. TearDown takes the comm off
// the executor before either is destroyed.
class CloudApiBind : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.KeepRequests();
    ASSERT_EQ(server_.StartHttps(ServerIdentity()), 0);
    cloud_ = std::make_unique<HVWCOMMHLCLOUD>(&Schema(), "unused", "127.0.0.1", server_.port());
    ASSERT_GE(rig_.executor.RegisterComm(cloud_->GetComm()), 0);
  }
  void TearDown() override {
    rig_.executor.UnregisterComm(cloud_->GetComm());
    server_.Stop();
  }

  standin::LoopbackServer server_;
  std::unique_ptr<HVWCOMMHLCLOUD> cloud_;
  Rig rig_;
};

TEST_F(CloudApiBind, PasswordOrNoCheckFormAndTheDeviceIdBack) {
  // Forty characters, so the whole id fits the 64-byte buffer it is read into.
  const std::string device(40, 'd');
  struct Case {
    const char* name;
    const char* password;
    int with_password;
    const char* sent;
  } cases[] = {
      {"with the password", "Local-pass1", 1, R"("localPassword":"Local-pass1")"},
      {"without a password", nullptr, 0, R"("localPassword":"nopwd")"},
  };
  for (const Case& c : cases) {
    standin::LoopbackCase reply;
    reply.reply = {JsonReply(R"({"errorCode":0,"result":{"deviceId":")" + device + "\"}}")};
    // The reply has to be queued before the request is driven.
    server_.AddCase(reply);
    const int32_t id = cloud_->BindDeviceByQRCode("HV:QR:1", "admin", c.password, c.with_password, &rig_.queue);
    ASSERT_GT(id, 0) << c.name;
    HVMESSAGE msg{};
    ASSERT_EQ(rig_.Drive(id, &msg), 0) << c.name;
    const std::string body = BodyOf(server_.Requests().back());
    EXPECT_NE(body.find(R"("qrCode":"HV:QR:1")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("localUserName":"admin")"), std::string::npos) << body;
    EXPECT_NE(body.find(c.sent), std::string::npos) << body;
    char got[64] = {};
    EXPECT_EQ(cloud_->OnBindDeviceByQRCode(id, got, sizeof got), 0) << c.name;
    EXPECT_EQ(std::string(got), device) << c.name;
  }
  // The password form without a password: refused, nothing sent.
  const size_t sent = server_.Requests().size();
  EXPECT_EQ(cloud_->BindDeviceByQRCode("HV:QR:1", "admin", nullptr, 1, &rig_.queue), -1);
  char none[8] = {};
  EXPECT_EQ(cloud_->OnBindDeviceByQRCode(1, nullptr, 0), -1);
  // A fresh comm id has no reply stored under it, so there is nothing to read.
  EXPECT_EQ(cloud_->OnBindDeviceByQRCode(HVWCOMMUNICATION::NewCommID(), none, sizeof none), -1);
  EXPECT_EQ(server_.Requests().size(), sent);
}

}  // namespace
}  // namespace cloudtest
