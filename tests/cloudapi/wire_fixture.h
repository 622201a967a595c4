// Wire tests of a request class: a loopback HTTPS server that records the exact
// request bytes, the object under test on its own engine, and a comm executor
// stepped by the test. Send runs one build to its result; Refused proves that a
// refused build reached no server.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "cloudapi_fixture.h"

namespace cloudtest {

// Cloud device ids are exactly 40 characters.
constexpr char kDev[] = "0123456789abcdef0123456789abcdef01234567";
constexpr char kDev2[] = "76543210fedcba9876543210fedcba9876543210";

// The request the engine sends for a body on these engines.
inline std::string Post(const std::string& url, const std::string& body,
                        const std::string& contentType = "application/json; charset=UTF-8") {
  return "POST " + url + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\nUser-Agent: HALVERN_APP\r\n" +
         "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The body of a comm of schema type 3.
inline std::string Envelope(const std::string& comm, const std::string& params) {
  return R"({"method":")" + comm + R"(","params":{)" + params + "}}";
}

template <class Api>
class WireTest : public ::testing::Test {
 protected:
  using Build = std::function<int(Api*, msgq*)>;

  // Starts the server, then makes the object for its port and registers its engine.
  void Start(const std::function<std::unique_ptr<Api>(int32_t port)>& make) {
    server_.KeepRequests();
    ASSERT_EQ(server_.StartHttps(ServerIdentity()), 0);
    api_ = make(server_.port());
    ASSERT_GE(rig_.executor.RegisterComm(api_->GetComm()), 0);
  }
  void TearDown() override {
    if (api_ != nullptr) rig_.executor.UnregisterComm(api_->GetComm());
    server_.Stop();
  }
  // Runs one build to its result with the given reply; the exact bytes the
  // server read. lastId_ keeps the comm id for the readers.
  std::string Send(const Build& build, const std::string& reply = R"({"errorCode":0,"result":{}})") {
    standin::LoopbackCase c;
    c.reply = {JsonReply(reply)};
    server_.AddCase(c);
    lastId_ = build(api_.get(), &rig_.queue);
    EXPECT_GT(lastId_, 0);
    if (lastId_ <= 0) return "refused " + std::to_string(lastId_);
    HVMESSAGE msg{};
    EXPECT_EQ(rig_.Drive(lastId_, &msg), 0);
    lastResult_ = msg;
    const auto r = server_.Requests();
    return r.empty() ? std::string() : r.back();
  }
  // A refused build's code, after proving that nothing reached the server.
  int Refused(const Build& build) {
    const size_t before = server_.Requests().size();
    const int rc = build(api_.get(), &rig_.queue);
    for (int i = 0; i < 20; ++i) rig_.executor.RunOnce();
    EXPECT_EQ(server_.Requests().size(), before);
    return rc;
  }

  standin::LoopbackServer server_;
  Rig rig_;
  std::unique_ptr<Api> api_;
  int32_t lastId_ = -1;
  HVMESSAGE lastResult_{};
};

}  // namespace cloudtest
