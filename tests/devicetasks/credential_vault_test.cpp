// Device passwords across a restart: a login the device accepted keeps its
// account in the encrypted credential vault (appconfig.db, installation key
// file of mode 0600), the next start of the same data folder gives it back to
// the record, and neither store file ever holds the password in clear. A
// folder whose key file cannot be used keeps no password at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "device_task_fixture.h"
#include "devicemodel/hv_kvstore.h"
#include "stores/app_config.h"
#include "stores/device_credential_vault.h"
#include "support/log_capture.h"
#include "util/hvwlog.h"
#include "util/rsa_util.h"

namespace {

using devtasks_test::DeviceTaskRig;
using devtasks_test::kLocal;

constexpr char kPassword[] = "Vault-Pass-91";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class login_road_CredentialVault : public DeviceTaskRig {
 protected:
  // The start makes the installation's key file itself.
  login_road_CredentialVault() { seed_installation_keys_ = false; }
  // Logs the record in with the stand-in's account; the result code.
  int32_t LoginWith(int64_t id, const char* password) {
    int32_t task = 0;
    const IPCDeviceKey key{id, kLocal, -1};
    EXPECT_EQ(0, ctx.DeviceLoginByKey(&task, &key, "admin", password, 0, 1));
    return Result(task).code;
  }
  void ExpectNoClearText() {
    for (const char* file : {"dev.db", "appconfig.db"}) {
      EXPECT_EQ(FileBytes(data.Sub(file)).find(kPassword), std::string::npos) << file;
    }
  }
};

TEST_F(login_road_CredentialVault, AnAcceptedPasswordSurvivesARestartEncrypted) {
  device.SetAccount("admin", kPassword);
  AddDevice(41, kLocal, 1, DEVICE_TYPE_CAMERA, "");
  testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_DETAIL);
  ASSERT_EQ(0, LoginWith(41, kPassword));
  EXPECT_EQ(log.Text().find(kPassword), std::string::npos);
  ExpectNoClearText();
  struct stat st {};
  ASSERT_EQ(0, stat(data.Sub(kNvramKeyFileName).c_str(), &st));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(StoredPasswordAfterRestart(41, kLocal), kPassword);
  ExpectNoClearText();
}

TEST_F(login_road_CredentialVault, ARefusedPasswordIsNotKept) {
  device.SetAccount("admin", kPassword);
  AddDevice(42, kLocal, 1, DEVICE_TYPE_CAMERA, "");
  IPCDeviceListContext* list = ctx.GetDeviceListContext();
  WithDevice(42, kLocal, [&](IPCDevice* d) { EXPECT_EQ(0, list->SaveDevice(d)); });
  ASSERT_NE(0, LoginWith(42, "not-the-password"));
  EXPECT_EQ(StoredPasswordAfterRestart(42, kLocal), "");
}

TEST_F(login_road_CredentialVault, ARemovedDeviceLeavesNoCredentials) {
  device.SetAccount("admin", kPassword);
  AddDevice(43, kLocal, 1, DEVICE_TYPE_CAMERA, "");
  ASSERT_EQ(0, LoginWith(43, kPassword));
  IPCDeviceListContext* list = ctx.GetDeviceListContext();
  WithDevice(43, kLocal, [&](IPCDevice* d) {
    d->SetListState(-1, kLocal);
    EXPECT_EQ(0, list->SaveDevice(d));
  });
  // The settings store alone, opened with the installation's keys.
  ctx.StopApp(nullptr, 1);
  char public_pem[kNvramPublicKeySize] = {};
  char private_pem[kNvramPrivateKeySize] = {};
  ASSERT_EQ(0, rsa_keypair_load_or_create(data.Sub(kNvramKeyFileName).c_str(), public_pem, sizeof public_pem,
                                          private_pem, sizeof private_pem));
  IPCAppConfig config;
  ASSERT_EQ(0, config.Open(data.Sub("appconfig.db").c_str(), public_pem, private_pem, nullptr));
  DeviceCredentialVault vault(&config);
  char user[65];
  char password[65];
  EXPECT_EQ(-1, vault.Load(43, user, sizeof user, password, sizeof password));
  // The vault itself: a saved account reads back whole, one too long is refused.
  EXPECT_EQ(0, vault.Save(44, "admin", kPassword));
  EXPECT_EQ(0, vault.Load(44, user, sizeof user, password, sizeof password));
  EXPECT_STREQ(password, kPassword);
  EXPECT_EQ(-1, vault.Load(44, user, sizeof user, password, 5));
  EXPECT_STREQ(password, "");
  EXPECT_EQ(-1, vault.Save(45, "admin", std::string(65, 'p').c_str()));
  config.Close();
  ExpectNoClearText();
}

// A key file that cannot be used: the store opens, but no password is written.
class login_road_CredentialVaultWithoutKey : public login_road_CredentialVault {
 protected:
  void PrepareDataFolder() override {
    DeviceTaskRig::PrepareDataFolder();
    std::ofstream(data.Sub(kNvramKeyFileName)) << "not a key\n";
    chmod(data.Sub(kNvramKeyFileName).c_str(), 0600);
  }
};

TEST_F(login_road_CredentialVaultWithoutKey, NothingIsKeptInClear) {
  device.SetAccount("admin", kPassword);
  AddDevice(46, kLocal, 1, DEVICE_TYPE_CAMERA, "");
  ASSERT_EQ(0, LoginWith(46, kPassword));
  ExpectNoClearText();
  EXPECT_EQ(StoredPasswordAfterRestart(46, kLocal), "");
  ExpectNoClearText();
}

}  // namespace
