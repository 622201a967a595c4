// Request tests on the program's own device dictionary and message tables:
// the device road with a device object on the delivered schema, the one body a
// request puts on the wire, and a flush that sends whatever was queued (to show
// that a refused request sent nothing).
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device_road_fixture.h"
#include "devicerequests/schema/device_messages.h"

namespace devtest {

class DeliveredRequests : public DeviceRoad {
 protected:
  using Call = std::function<int(HVWCOMMHLIPC*, msgq*)>;

  void SetUp() override {
    DeviceRoad::SetUp();
    ASSERT_EQ(0, devicerequests::LayOutDeviceMessages(devicerequests::DeviceMessagesText(), &messages));
    ASSERT_EQ(0, devicerequests::LoadDeviceSchemaWithMessages(&dictionary, messages, 0));
    DropDeviceObject();
    ipc = NewDeviceObject(device.port(), HVWCOMMHLIPC_PROTOCOL_HTTP, &dictionary);
  }

  // Sends one request and returns the one body the device received ("" and a
  // failure when there was not exactly one, or the request did not end well).
  std::string BodyOf(const Call& call, std::string* http_method = nullptr) {
    device.ClearRequests();
    int32_t code = -99;
    int32_t device_code = -99;
    const int32_t id = call(ipc, &queue);
    EXPECT_GT(id, 0);
    if (id <= 0) return "";
    SendAndWait(id, &code, &device_code);
    EXPECT_EQ(0, code);
    const std::vector<standin::DeviceRequest> got = device.Requests();
    EXPECT_EQ(1u, got.size());
    if (got.size() != 1) return "";
    if (http_method != nullptr) *http_method = got[0].method;
    return got[0].body;
  }

  // Steps the executor long enough for anything queued to go out.
  void Flush() {
    for (int i = 0; i < 50; ++i) executor.RunOnce();
  }

  devicerequests::DeviceMessageTable messages;
  CommConfig dictionary;
};

}  // namespace devtest
