// Device passwords through the context: the batch change (encrypted forms for
// devices that offer them, never a weaker one, no ciphertext for a recorder,
// the partial-batch report), the user check of a directly reached device, and
// the set-up operations this build does not offer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicerequests/device_road_fixture.h"
#include "devicetasks/device_password_tasks.h"

namespace {

using devtasks_test::DeviceTaskRig;
using devtasks_test::kLocal;

class device_password_Batch : public DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    ASSERT_EQ(0, recorder.StartHttp());
  }
  // The rig goes down first and the recorder stops after it, so the recorder can still answer
  // while the context is being shut down.
  void TearDown() override {
    DeviceTaskRig::TearDown();
    recorder.Stop();
  }
  // Logs a listed device in and waits for the result. An ASSERT that fails in here ends only this
  // helper, and the calling test runs on.
  void LogIn(int64_t id) {
    int32_t task = 0;
    const IPCDeviceKey key{id, kLocal, -1};
    ASSERT_EQ(0, ctx.DeviceLoginByKey(&task, &key, "admin", "admin123", 0, 1));
    ASSERT_EQ(0, Result(task).code);
  }
  static std::string ChangeBody(const standin::DeviceStandin& d) {
    for (const standin::DeviceRequest& r : d.Requests())
      if (r.body.find("change_user_info") != std::string::npos) return r.body;
    return std::string();
  }
  standin::DeviceStandin recorder;
};

// Keys 1, 2 and 3 are sent but only 1 and 3 are listed, so two changes succeed and the batch
// reports kBatchPartly. Only device 1 is marked as offering encrypted authentication, which is why
// the two bodies differ.
TEST_F(device_password_Batch, PartlyDoneBatchAndTheFormsEachDeviceGets) {
  AddDevice(1, kLocal, 1);
  WithDevice(1, kLocal, [](IPCDevice* d) { d->GetDeviceModuleSpec()->auth_encrypt = 1; });
  AddDevice(3, kLocal, 1, DEVICE_TYPE_RECORDER, "admin123", recorder.port());
  LogIn(1);
  LogIn(3);
  // Drops the logins made above, so the login found last in the camera's log can only be one made
  // after the change.
  device.ClearRequests();
  recorder.ClearRequests();
  const IPCDeviceKey keys[] = {{1, kLocal, -1}, {2, kLocal, -1}, {3, kLocal, -1}};
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevBatchSetPwd(&task, keys, 3, "admin", "admin123", "n3w-secret", "a@b.c", 0, 1));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(kBatchPartly, m.code);
  EXPECT_EQ(Text(163), TextOf(m));

  // The camera offers encrypted authentication: type 2 with its nonce and the
  // ciphertext; the recorder gets the scrambled forms and no ciphertext.
  const std::string camera = ChangeBody(device);
  EXPECT_NE(std::string::npos, camera.find("\"encrypt_type\":\"2\""));
  EXPECT_NE(std::string::npos, camera.find("\"nonce\""));
  EXPECT_NE(std::string::npos, camera.find("\"ciphertext\""));
  // The stronger form replaces the scrambled one. Sending both would give the password away in its
  // weaker form.
  EXPECT_EQ(std::string::npos, camera.find(devtest::Scrambled("n3w-secret")));
  const std::string nvr = ChangeBody(recorder);
  EXPECT_NE(std::string::npos, nvr.find("\"encrypt_type\":\"1\""));
  EXPECT_EQ(std::string::npos, nvr.find("ciphertext"));
  for (const std::string& body : {camera, nvr}) EXPECT_EQ(std::string::npos, body.find("n3w-secret"));

  // Both records hold the new password and logged in with it again.
  for (int64_t id : {1, 3}) {
    EXPECT_EQ("n3w-secret", StoredPassword(id, kLocal)) << id;
    EXPECT_EQ(1, ListState(id, kLocal)) << id;
  }
  // The change ended the session; the last request is the login that opened a new one.
  EXPECT_NE("", device.Session());
  EXPECT_NE(std::string::npos, device.Requests().back().body.find("\"login\""));
}

// The record says the device takes encrypted authentication, but the device gives no key for it.
// The task then fails without sending any change, and the record keeps admin123, which the device
// still accepts.
TEST_F(device_password_Batch, NoWeakerFormWhenTheDeviceKeyIsMissing) {
  AddDevice(1, kLocal, 1);
  WithDevice(1, kLocal, [](IPCDevice* d) { d->GetDeviceModuleSpec()->auth_encrypt = 1; });
  LogIn(1);
  // The key is withheld only after the login, so the login is over before it can matter and the
  // failure belongs to the change.
  device.SetProbeKey(false);
  device.ClearRequests();
  const IPCDeviceKey key{1, kLocal, -1};
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DevBatchSetPwd(&task, &key, 1, "admin", "admin123", "n3w-secret", "", 0, 0));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  EXPECT_EQ(Text(155), TextOf(m));
  EXPECT_EQ("", ChangeBody(device));
  EXPECT_EQ("admin123", StoredPassword(1, kLocal));
}

TEST_F(device_password_Batch, RefusedBeforeAnyTask) {
  // The array really holds one key more than the limit, so the count passed with it is true and
  // only the limit can refuse it. The second call passes one key and a password of 65 characters
  // instead.
  std::vector<IPCDeviceKey> many(kBatchKeysMax + 1, IPCDeviceKey{1, kLocal, -1});
  int32_t task = -77;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevBatchSetPwd(&task, many.data(), kBatchKeysMax + 1, "admin", "a", "b", "", 0, 1));
  EXPECT_EQ(HV_RESULT_FAILED,
            ctx.DevBatchSetPwd(&task, many.data(), 1, "admin", "a", std::string(65, 'p').c_str(), "", 0, 1));
  EXPECT_EQ(-77, task);
}

using device_password_Check = DeviceTaskRig;

// The list a device belongs to picks the route. Device 5 is in the local list and is checked with
// a login request; device 6 is in list 0 and is checked through the cloud.
TEST_F(device_password_Check, DirectlyReachedDeviceIsCheckedByALogin) {
  AddDevice(5, kLocal, 1);
  AddDevice(6, 0, 1);
  const IPCDeviceKey local{5, kLocal, -1};
  int32_t task = 0;
  ASSERT_EQ(0, ctx.CheckUserInfo(&task, &local, "admin", "admin123", 0, 1, 0));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(1, m.extra);  // the login's has-password flag
  EXPECT_TRUE(AnyBodyHas("\"username\""));
  EXPECT_FALSE(AnyBodyHas("check_user_info"));
  int32_t other = -77;
  const IPCDeviceKey unknown{7, kLocal, -1};
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.CheckUserInfo(&other, &unknown, "admin", "admin123", 0, 1, 0));
  EXPECT_EQ(-77, other);
  // The key is a listed one this time, so the refusal comes from the length of the password. The
  // id is again left alone.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.CheckUserInfo(&other, &local, "admin", std::string(65, 'p').c_str(), 0, 1, 0));
  EXPECT_EQ(-77, other);
  // A cloud-list device goes to the cloud, which this rig does not have: the
  // check fails and the device hears nothing of it.
  device.ClearRequests();
  const IPCDeviceKey cloud{6, 0, -1};
  // Posting succeeds; the failure arrives only with the result. The password tried is not the
  // stored one, so the last check also shows that a failed check does not overwrite the record.
  ASSERT_EQ(0, ctx.CheckUserInfo(&other, &cloud, "admin", "other-pass", 0, 1, 0));
  EXPECT_NE(0, Result(other).code);
  EXPECT_EQ(0u, device.RequestCount());
  EXPECT_EQ("admin123", StoredPassword(6, 0));
}

using device_password_NotOffered = DeviceTaskRig;

TEST_F(device_password_NotOffered, ReportFailureAndSendNothing) {
  const char macs[2][33] = {"00:11:22:33:44:55", "00:11:22:33:44:66"};
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything and get the context
    // and the addresses as arguments.
    int (*post)(IPCAppContext*, int32_t*, const char (*)[33]);
    int text;
  };
  const Case cases[] = {
      {"network set-up of two",
       [](IPCAppContext* c, int32_t* id, const char(*m)[33]) {
         // The addresses lie one after the other in rows of 33 bytes, so a pointer to the first
         // row with a count of 2 covers both.
         return c->DevBatchSetNetConfig(id, m[0], 2, "192.168.1.10", "255.255.255.0", "192.168.1.1");
       },
       177},
      {"network set-up of one",
       [](IPCAppContext* c, int32_t* id, const char(*m)[33]) {
         // The count alone changes the message: one address gives text 173, two give 177.
         return c->DevBatchSetNetConfig(id, m[0], 1, "192.168.1.10", "255.255.255.0", "192.168.1.1");
       },
       173},
      {"ONVIF password",
       [](IPCAppContext* c, int32_t* id, const char(*)[33]) {
         return c->DeviceSetPasswordByOnvif(id, 0, "http://192.168.1.9/onvif", "admin", "a", "b");
       },
       158},
      {"ONVIF check",
       [](IPCAppContext* c, int32_t* id, const char(*)[33]) {
         return c->DevVerifyDeviceByOnvif(id, "http://192.168.1.9/onvif", "admin", "a");
       },
       147},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t task = 0;
    // These operations are accepted and given a task id like any other. That they are not offered
    // is told through the result, with a text for each operation, so callers need no separate
    // path.
    ASSERT_EQ(0, c.post(&ctx, &task, macs));
    const HVMESSAGE m = Result(task);
    EXPECT_EQ(HV_RESULT_FAILED, m.code);
    EXPECT_EQ(Text(c.text), TextOf(m));
  }
  EXPECT_EQ(0u, device.RequestCount());
}

}  // namespace
