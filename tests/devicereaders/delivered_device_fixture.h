// The device road on the program's own device dictionary: the device stand-in,
// a device object on the delivered schema (with a small message table for the
// texts of refused values), and the steps the reader and login tests share.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/data/comm_test_schemas.h"
#include "devicerequests/device_road_fixture.h"
#include "devicerequests/schema/device_schema.h"

namespace readtest {

constexpr int kMessageWidth = 512;
constexpr char kWifiTooShortText[] = "Wi-Fi password too short";
constexpr char kWifiTooLongText[] = "Wi-Fi password too long";

inline std::vector<char> TestMessages() {
  return commtest::MakeTable(
      {
          "start successMessage",
          "end successMessage",
          "start serverErrorMessage 1",
          "-40401 1 Failed to verify",
          "end serverErrorMessage",
          "start propertyErrorMessage 2",
          "onboarding connect password -9 1 Wi-Fi password too short",
          "onboarding connect password -10 1 Wi-Fi password too long",
          "end propertyErrorMessage",
      },
      kMessageWidth);
}

class DeliveredDevice : public devtest::DeviceRoad {
 protected:
  void SetUp() override {
    DeviceRoad::SetUp();
    messages = TestMessages();
    ASSERT_EQ(0, devicerequests::LoadDeviceSchema(&dictionary, messages.data(), kMessageWidth));
    DropDeviceObject();
    ipc = NewDeviceObject(device.port(), HVWCOMMHLIPC_PROTOCOL_HTTP, &dictionary);
  }

  static IpcRequestTarget Device() { return IpcRequestTarget(0, -1, 0); }

  // Waits for the result of a request; the device's own code (-99 when the
  // request ended with an engine error, which fails the test).
  int32_t DeviceCode(int32_t id) {
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(id, &code, &device_code);
    EXPECT_EQ(0, code);
    return code == 0 ? device_code : -99;
  }

  // The device answers the next request for module with json; a get of tmpl
  // carries it. The comm id the reply is read with.
  int32_t Reply(const char* module, const char* tmpl, const std::string& json,
                IpcRequestTarget target = IpcRequestTarget(0, -1, 0)) {
    device.ScriptReply(module, json);
    const int32_t id = ipc->SendRequest(kIpcKindGet, tmpl, kIpcTimeoutMs, module, &queue, -1, target);
    EXPECT_GT(id, 0);
    DeviceCode(id);
    return id;
  }

  // The same for a reply whose only module object is body.
  int32_t ModuleReply(const char* module, const char* tmpl, const std::string& body,
                      IpcRequestTarget target = IpcRequestTarget(0, -1, 0)) {
    return Reply(module, tmpl, "{\"error_code\":0,\"" + std::string(module) + "\":" + body + "}", target);
  }

  std::vector<char> messages;
  CommConfig dictionary;
};

}  // namespace readtest
