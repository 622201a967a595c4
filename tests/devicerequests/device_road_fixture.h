// Shared pieces of the device request road tests: the device and cloud
// stand-ins on 127.0.0.1, a device request object and a cloud request object
// on the program's own schemas and protocol words, a comm executor the test
// steps itself, and the wait for one comm id's result message.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "cloud/cloud_passthrough.h"
#include "cloudapi/cloud_account_schema.h"
#include "cloudapi/hvwcommhlcloud.h"
#include "comm/comm_executor.h"
#include "device/device_standin.h"
#include "device_test_schema.h"
#include "devicemodel/hvwcommhlipc.h"
#include "devicerequests/internal/ipc_request.h"
#include "net/tls_context.h"
#include "util/msgq.h"
#include "util/scramble.h"
#include "util/thread_record.h"

namespace devtest {

constexpr char kSite[] = "site-9";
constexpr int64_t kDeviceNumber = 77;
constexpr int64_t kParentNumber = 500;
constexpr char kCloudToken[] = "cloud-token-1";

// A password as the devices take it (the scramble of at least 15 characters).
inline std::string Scrambled(const char* clear) {
  char out[64] = "";
  device_password_scramble(clear, out);
  return out;
}

class DeviceRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(schema.ok());
    ASSERT_EQ(0, cloudapi::LoadCloudAccountSchema(&cloud_schema));
    // Device hosts (and the loopback cloud here) are pinned on first use, as the
    // device list registers them.
    SSLCtxManager::Instance().AddDomain("127.0.0.1", "");
    ASSERT_EQ(0, msgq_init(1, 0, 64, 0, &queue));
    ASSERT_EQ(0, msgq_init(1, 0, 64, 0, &defaults));
    executor.InitSlots(COMM_EXECUTOR_SLOTS);
    executor.SetOutQueue(&defaults);
    ASSERT_EQ(0, device.StartHttp());
    ipc = NewDeviceObject(device.port(), HVWCOMMHLIPC_PROTOCOL_HTTP);
  }

  void TearDown() override {
    DropDeviceObject();
    if (cloud_api != nullptr) {
      executor.UnregisterComm(cloud_api->GetComm());
      cloud_api.reset();
    }
    cloud.Stop();
    device.Stop();
    msgq_destroy(&queue);
    msgq_destroy(&defaults);
  }

  // A device object as the device list makes one: identity set, session token
  // of the stand-in, engine registered with the executor. The test schema
  // unless another dictionary is given.
  // The stand-in judges requests by the same dictionary.
  HVWCOMMHLIPC* NewDeviceObject(uint16_t port, uint32_t protocol, const CommConfig* dictionary = nullptr) {
    device.SetDictionary(dictionary != nullptr ? dictionary : &schema.schema);
    auto* made =
        new HVWCOMMHLIPC(nullptr, dictionary != nullptr ? dictionary : &schema.schema, "127.0.0.1", port, protocol);
    made->SetVmsID(kSite);
    made->SetDeviceNumber(kDeviceNumber);
    made->SetParentDeviceNumber(kParentNumber);
    made->SetToken(device.IssueSession().c_str());
    executor.RegisterComm(made->GetComm());
    return made;
  }

  void DropDeviceObject() {
    if (ipc == nullptr) return;
    executor.UnregisterComm(ipc->GetComm());
    delete ipc;
    ipc = nullptr;
  }

  // The cloud object on the program's cloud schema (HTTPS) talking to the
  // cloud stand-in, logged in with kCloudToken; its engine is what a device
  // object is given as passthrough engine.
  HVWCOMMUNICATION* StartCloud(int32_t login_state) {
    if (cloud_api == nullptr) {
      EXPECT_EQ(0, cloud.StartHttps());
      cloud.SetToken(kCloudToken);
      cloud.AddDevice(kSite, kDeviceNumber, &device);
      cloud.AddDevice(kSite, kParentNumber, &device);
      cloud_api.reset(new HVWCOMMHLCLOUD(&cloud_schema, "", "127.0.0.1", cloud.port()));
      cloud_api->SetToken(kCloudToken);
      executor.RegisterComm(cloud_api->GetComm());
    }
    cloud_api->SetLoginState(login_state);
    return cloud_api->GetComm();
  }

  // Steps the executor until the result of id arrives; false after 8 s.
  bool Drive(int32_t id, HVMESSAGE* out) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    for (;;) {
      executor.RunOnce();
      if (msgq_fetch_by_id(static_cast<uint32_t>(id), out, 1, &queue) == 0) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      // As the executor's thread waits: for a socket an engine waits for, at most the period.
      executor.Pause();
    }
  }

  // Sends r and waits for its result; the result code and the device's code.
  void SendAndWait(int32_t id, int32_t* code, int32_t* device_code) {
    ASSERT_GT(id, 0);
    HVMESSAGE msg{};
    ASSERT_TRUE(Drive(id, &msg)) << "no result for " << id;
    *code = msg.code;
    *device_code = static_cast<int32_t>(msg.value);
  }

  DeviceSchema schema;
  CommConfig cloud_schema;
  msgq queue{};
  msgq defaults{};
  HVWCOMMEXECUTOR executor;
  standin::DeviceStandin device;
  standin::CloudPassthroughStandin cloud;
  std::unique_ptr<HVWCOMMHLCLOUD> cloud_api;
  HVWCOMMHLIPC* ipc = nullptr;
};

}  // namespace devtest
