// The cloud request objects the context makes read device rows with their
// capability blocks: the factory hands each cloud and VMS object the row
// decoders, so a row read through them is decoded, not refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cloudapi/hvwcommhlvms.h"
#include "cloudapi/reply_fixture.h"
#include "context/internal/cloud_comm_factory.h"
#include "support/log_capture.h"

namespace {

TEST(CloudRowDecoding, CloudObjectsTheFactoryMakesDecodeTheirDeviceRows) {
  IPCCloudCommFactory factory;
  for (IPCCommKind kind : {kCommCloud, kCommVms}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ASSERT_EQ(0, factory.LoadSchema(kind));
    std::unique_ptr<HVWCOMMHL> made(factory.Create(kind, "127.0.0.1", 443));
    auto* cloud = dynamic_cast<HVWCOMMHLCLOUD*>(made.get());
    ASSERT_NE(nullptr, cloud);
    const int32_t id = cloudtest::FeedReply(
        cloud->GetComm(), "getDeviceDetails",
        R"({"errorCode":0,"result":{"id":4,"siteId":9,"module_spec":)" + cloudtest::Quoted(R"({"led":"1"})") + "}}");
    ASSERT_GT(id, 0);
    cloudtest::List<HvWRegionDevice_s> rows;
    testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_ERROR);
    EXPECT_EQ(0, cloud->OnGetDeviceDetails(id, &rows));
    ASSERT_EQ(1, rows.size());
    EXPECT_EQ(1, rows[0]->caps.moduleSpec.led);
    EXPECT_EQ(std::string::npos, log.Text().find("No capability decoder"));
  }
}

}  // namespace
