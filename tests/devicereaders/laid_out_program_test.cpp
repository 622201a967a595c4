// The device road over the program folder as scripts/layout-program lays it out,
// used as the data folder: its deployment.ini names no device-password key, so
// the context takes the installation's own pairs of the data folder's devices/,
// whose private halves the device stand-in holds. Nothing is added to the
// folder's deployment.ini.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "context/ipc_app_context.h"
#include "delivered_device_fixture.h"
#include "device/device_standin.h"
#include "support/folder_taking_context.h"
#include "support/temp_dir.h"
#include "tasks/sdk_utils.h"
#include "util/rsa_util.h"

namespace {

class LaidOutProgram : public readtest::DeliveredDevice {
 protected:
  void SetUp() override {
    DeliveredDevice::SetUp();
    const std::string command =
        std::string("'") + HV_LAYOUT_PROGRAM + "' '" + HV_BUILD_DIR + "' '" + app.path() + "' >/dev/null";
    ASSERT_EQ(0, std::system(command.c_str()));
    ASSERT_EQ(0, standin::LoadOrCreatePasswordKeys(app.Sub("devices"), device_keys));
  }

  void TearDown() override {
    IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
    DeliveredDevice::TearDown();
  }

  std::string Ini() {
    std::ifstream in(app.Sub("deployment.ini"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testsupport::TempDir app;
  std::string device_keys[2];
};

TEST_F(LaidOutProgram, ActivationEncryptsUnderTheInstallationsOwnKey) {
  EXPECT_EQ(std::string::npos, Ini().find("device.password_key"));
  // Before the program reads its deployment nothing may be encrypted.
  IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
  char cipher[kRsaB64Size] = "";
  EXPECT_EQ(-1, IPCUtils::EncryptPasswordKey1("first-pass", 10, cipher));

  // As the start reads it: the data folder taken, then its settings.
  testsupport::FolderTakingContext ctx;
  ASSERT_EQ(0, ctx.TakeDataFolderOf(app.path()));
  ctx.LoadDeploymentSettings();
  ASSERT_EQ(172, IPCUtils::EncryptPasswordKey1("first-pass", 10, cipher));
  char other_key[kRsaB64Size] = "";
  ASSERT_EQ(172, IPCUtils::EncryptPasswordKey2("first-pass", 10, other_key));

  // A camera in factory state holding the first pair: the second key's
  // ciphertext is refused, the first one's sets the password.
  device.SetFactoryState(true);
  device.SetActivationKey(device_keys[0]);
  EXPECT_EQ(standin::kDeviceVerifyFailed,
            DeviceCode(ipc->SetPassword("admin", "first-pass", "a@b.c", other_key, &queue, Device())));
  EXPECT_EQ(0, DeviceCode(ipc->SetPassword("admin", "first-pass", "a@b.c", cipher, &queue, Device())));
  int32_t status = 1;
  const int32_t id = ipc->GetPasswordStatus(&queue, Device());
  DeviceCode(id);
  ASSERT_EQ(0, ipc->OnGetIPCPasswordStatus(id, &status));
  EXPECT_EQ(0, status);
}

}  // namespace
