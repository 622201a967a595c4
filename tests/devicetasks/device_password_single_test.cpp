// The password of a device that is not listed (set in factory state, changed
// with a session token) and media encryption on listed devices, through the
// context against the device stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicetasks/device_password_tasks.h"

namespace {

using devtasks_test::DeviceTaskRig;
using devtasks_test::kLocal;

using device_password_Single = DeviceTaskRig;

// The first-password call passes 0 as its second argument and no token, and one set_password
// request is all the device hears. The change below passes 1 with a token and needs an extra
// question before it.
TEST_F(device_password_Single, FirstPasswordOfADeviceInFactoryState) {
  device.SetFactoryState(true);
  device.SetActivationKey(device_keys[0]);
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceSetPassword(&task, 0, "127.0.0.1", device.port(), "admin", "", "n3w-secret", "", 0, "a@b.c", 0,
                                     nullptr));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(Text(157), TextOf(m));
  ASSERT_EQ(1u, device.RequestCount());
  EXPECT_NE(std::string::npos, device.Requests()[0].body.find("set_password"));
  // The new password must not be readable in the request, in whatever form it travels.
  EXPECT_EQ(std::string::npos, device.Requests()[0].body.find("n3w-secret"));
  // Nothing of the device entered a list.
  ctx.GetDeviceListContext()->Lock();
  // The list is read between Lock and Unlock. EXPECT rather than ASSERT matters here: ASSERT would
  // leave the test on a mismatch with the list still locked.
  EXPECT_EQ(0, ctx.GetDeviceListContext()->GetDeviceList()->count());
  ctx.GetDeviceListContext()->Unlock();
}

// The change asks the device for its encrypt information first: type 2 (the
// device's key and nonce) whenever it is offered, type 1 only when it is not,
// and nothing at all when type 2 is offered without its key.
TEST_F(device_password_Single, ChangeWithTheDevicesSessionToken) {
  struct Case {
    const char* name;
    std::vector<int> types;
    bool key;
    const char* encrypt_type;  // what the change says; null: no change is sent
  } cases[] = {{"offers type 2", {1, 2}, true, "\"encrypt_type\":\"2\""},
               {"scramble only", {1}, true, "\"encrypt_type\":\"1\""},
               {"type 2 without its key", {1, 2}, false, nullptr}};
  for (const Case& c : cases) {
    // Each round puts the old password back first, since a round that succeeded has asked the
    // device to replace it with n3w-secret.
    device.SetAccount("admin", "admin123");
    device.SetEncryptTypes(c.types);
    device.SetProbeKey(c.key);
    device.ClearRequests();
    // The token is issued after the account is reset and goes in as the last argument. The change
    // runs on that session, so no login shows up among the bodies counted below.
    const std::string token = device.IssueSession();
    int32_t task = 0;
    ASSERT_EQ(0, ctx.DeviceSetPassword(&task, 1, "127.0.0.1", device.port(), "admin", "admin123", "n3w-secret", "abc",
                                       0, "", 0, token.c_str()));
    const HVMESSAGE m = Result(task);
    const std::vector<std::string> bodies = Bodies();
    ASSERT_FALSE(bodies.empty()) << c.name;
    EXPECT_NE(std::string::npos, bodies[0].find("get_encrypt_info")) << c.name;
    for (const std::string& b : bodies) EXPECT_EQ(std::string::npos, b.find("n3w-secret")) << c.name;
    // Types 1 and 2 are both offered in this case, yet without the key the task fails after the
    // question alone. Falling back to type 1 would show here as a second body.
    if (c.encrypt_type == nullptr) {
      EXPECT_NE(0, m.code) << c.name;
      EXPECT_EQ(1u, bodies.size()) << c.name;
      continue;
    }
    EXPECT_EQ(0, m.code) << c.name << ": " << TextOf(m);
    // Two bodies exactly, the question and then the change. For types 1 and 2 with a key the
    // second says type 2; for type 1 alone it says type 1. Both carry a ciphertext.
    ASSERT_EQ(2u, bodies.size()) << c.name;
    EXPECT_NE(std::string::npos, bodies[1].find("change_user_info")) << c.name;
    EXPECT_NE(std::string::npos, bodies[1].find("\"ciphertext\"")) << c.name;
    EXPECT_NE(std::string::npos, bodies[1].find(c.encrypt_type)) << c.name;
  }

  // The texts must fit the task's fields.
  int32_t refused = -77;
  // A password of 65 characters is refused by the call itself, and the id keeps its -77, so a
  // caller has no task to wait for.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DeviceSetPassword(&refused, 0, "127.0.0.1", device.port(), "admin", "a",
                                                    std::string(65, 'p').c_str(), "", 0, "", 0, nullptr));
  EXPECT_EQ(-77, refused);
}

using device_password_Media = devtasks_test::OpenCameraRig;

// Device 1 is the rig's open camera and key 2 finds no device. The batch goes on past such a key:
// camera 1 is switched on, both at the device and in its record, and the result is kBatchPartly
// instead of 0.
TEST_F(device_password_Media, BatchOfTwoWithOneMissingIsPartlyDone) {
  const IPCDeviceKey keys[] = {{1, kLocal, -1}, {2, kLocal, -1}};
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevSetMediaEncryptSwitch(&task, keys, 1, 2, 1));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(kBatchPartly, m.code);
  EXPECT_EQ(Text(547), TextOf(m));
  EXPECT_EQ("on", device.Value("cet", "media_encrypt", "enabled"));
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetMediaEncryptSwitch()); });
}

// The scripted code comes back to the caller as HV_RESULT_SERVER_CODE. The side effect is the
// point: the record's password is emptied, and its switch reads 0 after the refused request.
TEST_F(device_password_Media, ChangedPasswordAnswerForgetsTheStoredOne) {
  device.ScriptError("cet", -66802);
  const IPCDeviceKey key{1, kLocal, -1};
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevSetMediaEncryptSwitch(&task, &key, 1, 1, 0));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);
  EXPECT_EQ("", StoredPassword(1, kLocal));
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(0, d->GetMediaEncryptSwitch()); });
}

// Nothing here calls DevSetMediaEncryptSwitch. The batch password change turns encryption on by
// itself because the record's module spec says the device offers it, so that field has to be set
// before the change is posted.
TEST_F(device_password_Media, PasswordChangeSwitchesOnTheMediaEncryptionTheDeviceOffers) {
  device.SetRequireLogin(true);
  WithDevice(1, kLocal, [](IPCDevice* d) { d->GetDeviceModuleSpec()->media_encrypt = 1; });
  int32_t login = 0;
  const IPCDeviceKey key{1, kLocal, -1};
  ASSERT_EQ(0, ctx.DeviceLoginByKey(&login, &key, "admin", "admin123", 0, 1));
  ASSERT_EQ(0, Result(login).code);
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevBatchSetPwd(&task, &key, 1, "admin", "admin123", "n3w-secret", "", 0, 0));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ("on", device.Value("cet", "media_encrypt", "enabled"));
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetMediaEncryptSwitch()); });
}

}  // namespace
