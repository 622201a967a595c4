// The device login road over the program folder as scripts/layout-program lays
// it out: the context reads the folder's own deployment.ini (nothing is added
// to it; it names no device-password key), the device stand-in holds the
// private halves of the installation's pairs in devices/ of the data folder
// (here the program folder), and a device in factory state is activated and
// logged in to through the context.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "device_task_fixture.h"

namespace {

using login_road_LaidOutProgram = devtasks_test::LaidOutProgramRig;

TEST_F(login_road_LaidOutProgram, ActivationThenLoginOnTheDeliveredDeployment) {
  ASSERT_EQ(std::string::npos, delivered_ini.find("device.password_key"));
  device.SetFactoryState(true);
  device.SetActivationKey(device_keys[0]);
  AddDevice(5, 1, 1, DEVICE_TYPE_CAMERA, "");
  const IPCDeviceKey key{5, 1, -1};

  // Before the activation the device has no password: the login says so.
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceLoginByKey(&task, &key, "admin", "", 0, 1));
  HVMESSAGE m = Result(task);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(0, m.extra);

  ASSERT_EQ(0, ctx.DeviceActivate(&task, &key, 1, "admin", "first-pass", "a@b.c"));
  EXPECT_EQ(0, Result(task).code);
  EXPECT_EQ("first-pass", StoredPassword(5, 1));
  ASSERT_EQ(0, ctx.DeviceLoginByKey(&task, &key, "admin", "first-pass", 0, 1));
  m = Result(task);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(1, m.extra);
  EXPECT_EQ(Text(0), TextOf(m));
  // The folder's settings are as delivered.
  std::ifstream in(data.Sub("deployment.ini"));
  std::stringstream now;
  now << in.rdbuf();
  EXPECT_EQ(delivered_ini, now.str());
}

TEST_F(login_road_LaidOutProgram, AnActivatedPasswordIsKeptEncryptedAcrossARestart) {
  device.SetFactoryState(true);
  device.SetActivationKey(device_keys[0]);
  AddDevice(6, 1, 1, DEVICE_TYPE_CAMERA, "");
  const IPCDeviceKey key{6, 1, -1};
  int32_t task = 0;
  ASSERT_EQ(0, ctx.DeviceActivate(&task, &key, 1, "admin", "Kept-Pass-7", "a@b.c"));
  ASSERT_EQ(0, Result(task).code);
  EXPECT_EQ("Kept-Pass-7", StoredPasswordAfterRestart(6, 1));
  for (const char* file : {"dev.db", "appconfig.db"}) {
    std::ifstream in(data.Sub(file), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(std::string::npos, bytes.str().find("Kept-Pass-7")) << file;
  }
}

}  // namespace
