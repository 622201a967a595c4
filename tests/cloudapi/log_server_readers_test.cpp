// The log server's readers over replies as the server writes them: a switch's
// "status" is the word "enable" or "disable", a codec fact the word "true" or
// "false"; a JSON boolean or the number 1 or 0 reads the same. No network.
#include <gtest/gtest.h>

#include <string>

#include "cloudapi/zevuzevidoradoz.h"
#include "comm/comm_config.h"
#include "reply_fixture.h"

namespace {

using cloudtest::FeedReply;

class LogServerReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cloudapi::LoadLogServerSchema(&schema_), 0);
    api_ = std::make_unique<ZEVUZEVIDORADOZ>(&schema_, "127.0.0.1", 443);
  }
  int32_t Feed(const char* comm, const std::string& reply) {
    const int32_t id = FeedReply(api_->GetComm(), comm, reply);
    EXPECT_GT(id, 0) << reply;
    return id;
  }

  CommConfig schema_;
  std::unique_ptr<ZEVUZEVIDORADOZ> api_;
};

struct TruthCase {
  const char* value;  // the JSON value as the reply carries it
  int32_t want;
};

TEST_F(LogServerReaders, ASwitchStatusReadsItsWordAndJsonTruth) {
  const TruthCase cases[] = {{R"("enable")", 1}, {R"("disable")", 0}, {"true", 1}, {"false", 0}, {"1", 1}, {"0", 0}};
  for (const TruthCase& c : cases) {
    LogServiceSwitches sw;
    // The opposite before the read, so an unread status shows.
    sw.punch = sw.relay = 1 - c.want;
    const int32_t id = Feed("query_switch", std::string(R"({"errCode":0,"switch":[{"type":"punch","status":)") +
                                                c.value + R"(},{"type":"relay","status":)" + c.value + "}]}");
    ASSERT_EQ(api_->OnQuerySwitch(id, &sw), 0);
    EXPECT_EQ(sw.punch, c.want) << c.value;
    EXPECT_EQ(sw.relay, c.want) << c.value;
    // Kinds the reply does not name keep their value.
    EXPECT_EQ(sw.p2p, 1) << c.value;
  }
}

TEST_F(LogServerReaders, ACodecFactReadsItsWordAndJsonTruth) {
  const TruthCase cases[] = {{R"("true")", 1}, {R"("false")", 0}, {"true", 1}, {"false", 0}, {"1", 1}, {"0", 0}};
  for (const TruthCase& c : cases) {
    std::string facts;
    for (const char* codec : {"h264Dec", "h265Dec", "h264Enc"}) {
      const std::string k = codec;
      facts += "\"" + k + "\":" + c.value + ",\"" + k + "MaxSupportedWidth\":3840,\"" + k +
               "MaxSupportedHeight\":2160,\"" + k + "MinUnsupportedWidth\":7680,\"" + k +
               "MinUnsupportedHeight\":4320,";
    }
    const int32_t id = Feed("query_mobileInfo", R"({"errCode":0,"mobileInfo":{)" + facts + R"("audioOutGain":120}})");
    LogMobileInfo info;
    ASSERT_EQ(api_->OnQueryMobileInfo(id, &info), 0) << c.value;
    EXPECT_EQ(info.audioOutGain, 120);
    for (const LogCodecEntry* e : {&info.h264Decode, &info.h265Decode, &info.h264Encode}) {
      EXPECT_EQ(e->read, 1) << c.value;
      EXPECT_EQ(e->supported, c.want) << c.value;
      EXPECT_EQ(e->maxSupportedWidth, 3840) << c.value;
    }
  }
}

}  // namespace
