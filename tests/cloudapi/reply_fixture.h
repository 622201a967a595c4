// Reader tests: a reply text fed through an engine's reply capture into its
// value store, as if it had arrived for a request of the comm, so a reader can
// take it by the comm id. No network.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi_fixture.h"
#include "comm/hvwcommunication.h"
#include "comm/internal/comm_method.h"

namespace cloudtest {

// The comm id the reply's values are stored under, or -1 when the capture
// refused the reply (not JSON, or past the value limit).
inline int32_t FeedReply(HVWCOMMUNICATION* engine, const char* comm, const std::string& reply) {
  CommMethod* m = comm_method_new();
  int32_t id = -1;
  if (m != nullptr && engine->ParseMethod(m, "", comm) == 0) {
    m->commId = HVWCOMMUNICATION::NewCommID();
    if (engine->ParseResponse(reply.c_str(), m) == 0) id = m->commId;
  }
  comm_method_delete(m);
  return id;
}

// A cloud envelope whose "result" holds the given members.
inline std::string Result(const std::string& members) { return R"({"errorCode":0,"result":{)" + members + "}}"; }

// A text of n characters.
inline std::string LongText(size_t n, char c = 'x') { return std::string(n, c); }

// A cloud request object on the cloud account schema (it never connects) and
// replies fed to it.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { cloud_ = std::make_unique<HVWCOMMHLCLOUD>(&Schema(), "unused", "127.0.0.1", 443); }
  int32_t Feed(const char* comm, const std::string& reply) {
    const int32_t id = FeedReply(cloud_->GetComm(), comm, reply);
    EXPECT_GT(id, 0) << comm << ": " << reply.substr(0, 200);
    return id;
  }
  // n JSON texts made by one(i), comma separated.
  static std::string Entries(int n, const std::function<std::string(int)>& one) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i > 0 ? "," : "") + one(i);
    return out;
  }
  std::unique_ptr<HVWCOMMHLCLOUD> cloud_;
};

}  // namespace cloudtest
