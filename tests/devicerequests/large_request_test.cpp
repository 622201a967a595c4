// Device gets carry their JSON body on a GET: a get naming every module of a
// fully featured camera is longer than the HTTP client's head buffer and must
// still reach the device whole (it used to end with a network error).
#include <gtest/gtest.h>

#include <string>

#include "device_wire_fixture.h"
#include "devicemodel/detection_records.h"

namespace {

class LargeDeviceRequests : public devtest::DeviceWire {};

TEST_F(LargeDeviceRequests, AFullMessagePushGetGoesOutWhole) {
  std::string method;
  const std::string body = BodyOf(
      [](HVWCOMMHLIPC* o, msgq* q) {
        static HvWMsgPushEventTypes_s push{};
        for (int32_t& flag : push.flags) flag = 1;
        static const HvWLinkageCapability_s linkage{~0ULL, ~0ULL, ~0ULL};
        return o->GetMsgPushEventSwitches(&push, &linkage, q, IpcRequestTarget(0, -1, 0));
      },
      &method);
  EXPECT_EQ("GET", method);
  // Head and body together are past the 1024 bytes the client once refused.
  ASSERT_EQ(1u, device.Requests().size());
  EXPECT_GT(device.Requests()[0].raw.size(), 1024u);
  EXPECT_EQ(0u, body.find("{\"method\":\"get\""));
  EXPECT_EQ('}', body.back());
  EXPECT_NE(std::string::npos, body.find("\"msg_push_plan\""));
  EXPECT_NE(std::string::npos, body.find("\"audioexception_detection\""));
}

}  // namespace
