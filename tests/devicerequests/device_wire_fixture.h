// The device request road on the program's own dictionary and message tables:
// the body one request puts on the wire (and its HTTP method), the check that a
// refused request puts nothing there, and a flush that sends whatever was queued.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device_road_fixture.h"
#include "devicerequests/schema/device_messages.h"

namespace devtest {

using WireCall = std::function<int(HVWCOMMHLIPC*, msgq*)>;

// In tables of refused requests: the call must return exactly 0 (its arguments
// select nothing to change) and send nothing.
constexpr int kNothingToChange = 1;

// One request and the body it must put on the wire.
struct WireCase {
  const char* name;
  WireCall call;
  const char* body;
};

class DeviceWire : public DeviceRoad {
 protected:
  using Call = WireCall;

  void SetUp() override {
    DeviceRoad::SetUp();
    ASSERT_EQ(0, devicerequests::LayOutDeviceMessages(devicerequests::DeviceMessagesText(), &messages));
    ASSERT_EQ(0, devicerequests::LoadDeviceSchemaWithMessages(&dictionary, messages, 0));
    DropDeviceObject();
    ipc = NewDeviceObject(device.port(), HVWCOMMHLIPC_PROTOCOL_HTTP, &dictionary);
  }

  // The one body the device received for call ("" and a failure when there
  // was not exactly one, or the request did not end well); http_method (may be
  // null) receives its method.
  std::string BodyOf(const WireCall& call, std::string* http_method = nullptr) {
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
    EXPECT_EQ("", got[0].refused) << "the device refused " << got[0].body;
    return got[0].body;
  }

  // Steps the executor long enough for anything queued to go out.
  void Flush() {
    for (int i = 0; i < 50; ++i) executor.RunOnce();
  }

  // A call that must be refused: its result, with nothing reaching the device
  // (the executor stepped long enough for anything queued to go out).
  int Refused(const WireCall& call) {
    device.ClearRequests();
    const int rc = call(ipc, &queue);
    Flush();
    EXPECT_EQ(0u, device.RequestCount());
    return rc;
  }

  void ExpectBodies(const WireCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(cases[i].name);
      EXPECT_EQ(cases[i].body, BodyOf(cases[i].call));
    }
  }

  devicerequests::DeviceMessageTable messages;
  CommConfig dictionary;
};

}  // namespace devtest
