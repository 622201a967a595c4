// Device information through the context's request methods against the device
// stand-in: the client count as the result's value, the cloud binding and
// status into the record, and the check before playing (the user is checked
// only when media encryption is on).
#include <gtest/gtest.h>

#include <string>

#include "device_task_fixture.h"

namespace {

using devtasks_test::kLocal;

using device_info = devtasks_test::OpenCameraRig;

TEST_F(device_info, ClientCountIsTheResultValue) {
  device.ScriptReply("client_info", R"({"error_code":0,"client_info":{"client_num":"7"}})");
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceGetNumOfClienConnectiontInfo(&task, &key_));
  const HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(7u, m.value);
  EXPECT_TRUE(AnyBodyHas("get_client_num")) << Bodies().back();

  const IPCDeviceKey unknown{99, kLocal, -1};
  int32_t none = -77;
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DeviceGetNumOfClienConnectiontInfo(&none, &unknown));
  EXPECT_EQ(-77, none);
}

TEST_F(device_info, CloudBindingAndStatusAreKeptInTheRecord) {
  device.SetValue("cloud_config", "bind", "username", "alice@example.org");
  device.SetValue("cloud_config", "device_status", "bind_status", "1");
  device.SetValue("cloud_config", "device_status", "login_status", "1");
  device.SetValue("cloud_config", "device_status", "account_status", "2");
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceGetCloudInfo(&task, &key_));
  HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  ASSERT_EQ(0, ctx.DeviceGetCloudStatus(&task, &key_));
  m = Result(task);
  ASSERT_EQ(0, m.code) << TextOf(m);
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_STREQ("alice@example.org", d->GetCloudBindUser());
    EXPECT_EQ(1, d->GetCloudStatus()[0]);
    EXPECT_EQ(2, d->GetCloudStatus()[2]);
  });

  // A reply without the status section is a failed read: nothing stored.
  device.ScriptReply("cloud_config", R"({"error_code":0,"cloud_config":{}})");
  WithDevice(1, kLocal, [](IPCDevice* d) { d->SetCloudStatus(0, 0, 0); });
  ASSERT_EQ(0, ctx.DeviceGetCloudStatus(&task, &key_));
  m = Result(task);
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(0, d->GetCloudStatus()[0]); });
}

TEST_F(device_info, PlayerCheckAsksForTheUserOnlyWithEncryptionOn) {
  const struct {
    const char* encrypt;
    const char* password;
    bool ok;
    bool user_checked;
  } cases[] = {{"off", "wrong-one", true, false}, {"on", "admin123", true, true}, {"on", "wrong-one", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.encrypt) + " " + c.password);
    device.SetValue("cet", "media_encrypt", "enabled", c.encrypt);
    device.ClearRequests();
    int32_t task = 0;
    ASSERT_EQ(0, ctx.AuthenticateForPlayer(&task, &key_, "admin", c.password, 1, 0));
    const HVMESSAGE m = Result(task, 1);  // the check answers on internal-appout
    EXPECT_EQ(c.ok, m.code == 0) << m.code << " " << TextOf(m);
    EXPECT_EQ(c.user_checked, AnyBodyHas("\"login\"")) << Bodies().back();
  }
}

}  // namespace
