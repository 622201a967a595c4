// The shell's adapter against a real IPCAppContext: every call reaches the
// context (client query, network type, language and its result texts, login
// state, paths, the VMS request object), and a call it cannot serve fails with
// -1 instead of a silent 0.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "shell/startup/SdkShellContext.h"
// The request engine's headers still use a word Qt defines (other tests of
// this unity build include Qt first).
#pragma push_macro("slots")
#undef slots
#include "comm/hvwcommhl.h"
#include "tasks/message_texts.h"
#pragma pop_macro("slots")
#include "support/temp_dir.h"

namespace {

class SdkAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.ok());
    adapter_.reset(static_cast<SdkShellContext*>(CreateShellContext()));
  }
  void TearDown() override { IPCUtils::SetMessageLanguage(0); }
  IPCAppContext& ctx() { return adapter_->context(); }

  testsupport::TempDir data_;
  std::unique_ptr<SdkShellContext> adapter_;
};

TEST_F(SdkAdapter, AppInfoAndNetworkTypeReachTheClientQuery) {
  DeploymentSettings settings;
  settings.Set("client.os_name", "Linux");
  ASSERT_EQ(adapter_->SetDeploymentSettings(settings), 0);
  ASSERT_EQ(adapter_->SetAppInfo("Debian GNU/Linux 12 x64", "12", "6.1.0", "Omnel Config Tool", "1.2.3", "246",
                                 "0A1B2C3D-0000-4000-8000-00000000ABCD"),
            0);
  const std::string query = ctx().GetClientQuery();
  EXPECT_NE(query.find("termID=0A1B2C3D-0000-4000-8000-00000000ABCD"), std::string::npos) << query;
  EXPECT_NE(query.find("ospf=Linux%2012"), std::string::npos) << query;
  EXPECT_NE(query.find("appVer=1.2.3"), std::string::npos) << query;
  EXPECT_NE(query.find("model=Debian%20GNU%2fLinux%2012%20x64"), std::string::npos) << query;
  EXPECT_STREQ(ctx().GetClientInfo()->global_config, "246");
  EXPECT_STREQ(ctx().GetModelText(), "Debian GNU/Linux 12 x64");
  EXPECT_EQ(query.find("netType="), std::string::npos);  // type 1 (unknown) stays out

  ASSERT_EQ(adapter_->SetNetworkType(5, nullptr), 0);
  EXPECT_EQ(ctx().GetNetType(), 5);
  EXPECT_NE(std::string(ctx().GetClientQuery()).find("netType=4G"), std::string::npos);
}

TEST_F(SdkAdapter, LanguageSwitchesTheResultTextsAndRefusesUnknownIndexes) {
  struct Case {
    int index;
    int rc;
    int language;
  };
  const Case cases[] = {{3, 0, 3}, {0, 0, 0}, {22, 0, 22}, {23, -1, 22}, {-1, -1, 22}};
  for (const Case& c : cases) {
    EXPECT_EQ(adapter_->SetLanguage(c.index), c.rc) << c.index;
    EXPECT_EQ(adapter_->GetLanguage(), c.language) << c.index;
    EXPECT_EQ(ctx().GetLanguage(), c.language) << c.index;
  }
  adapter_->SetLanguage(3);
  EXPECT_STREQ(IPCUtils::MessageText(kMsgFailed), "Fehlgeschlagen");
  adapter_->SetLanguage(0);
  EXPECT_STREQ(IPCUtils::MessageText(kMsgFailed), "Failed");
}

TEST_F(SdkAdapter, PathsAreTheContextsOwn) {
  const std::string data = data_.path() + "/";
  ASSERT_EQ(adapter_->SetDataPath(data.c_str()), 0);
  ASSERT_EQ(adapter_->SetExternalDataPath((data + "store/").c_str()), 0);
  EXPECT_EQ(adapter_->GetExternalDataPath(), ctx().GetExternalDataPath());
  EXPECT_EQ(std::string(ctx().GetExternalDataPath()), data + "store/");
  const std::string tooLong(600, 'x');
  EXPECT_EQ(adapter_->SetDataPath(tooLong.c_str()), -1);
  // The data folder is the one the start took (the path kept, resolved).
  EXPECT_STREQ(adapter_->GetDataPath(), "");
  ASSERT_EQ(adapter_->StartApp(nullptr, 1, 0), 0);
  EXPECT_EQ(adapter_->GetDataPath(), ctx().GetDataPath());
  EXPECT_EQ(std::string(adapter_->GetDataPath()), data_.Real());
  EXPECT_EQ(adapter_->StopApp(nullptr, 1), 0);
}

TEST_F(SdkAdapter, VmsObjectIsPointedAtTheBackEndOnceItExists) {
  // Before the start there is no request object: a loud failure, not 0.
  EXPECT_EQ(adapter_->SetVmsAddress("127.0.0.1", 8100, "7f3a9c"), -1);
  EXPECT_EQ(adapter_->GetCloudLoginState(), 0);

  ASSERT_EQ(adapter_->SetDataPath((data_.path() + "/").c_str()), 0);
  ASSERT_EQ(adapter_->SetDeploymentSettings(DeploymentSettings()), 0);  // no address at all
  int32_t id = 0;
  ASSERT_EQ(adapter_->StartApp(&id, 1, 0), 0);
  HVWCOMMHL* vms = ctx().GetVMSComm();
  ASSERT_NE(vms, nullptr);
  EXPECT_EQ(adapter_->SetVmsAddress(nullptr, 8100, "7f3a9c"), -1);
  // A token the engine cannot hold whole points the object nowhere new.
  EXPECT_EQ(adapter_->SetVmsAddress("192.0.2.7", 9443, std::string(64, 'a').c_str()), -1);
  EXPECT_STRNE(vms->GetIPDomain(), "192.0.2.7");
  ASSERT_EQ(adapter_->SetVmsAddress("127.0.0.1", 8100, "7f3a9c"), 0);
  EXPECT_STREQ(vms->GetIPDomain(), "127.0.0.1");
  EXPECT_EQ(vms->GetPort(), 8100);
  EXPECT_EQ(adapter_->GetCloudLoginState(), ctx().GetCloudLoginState());
  EXPECT_EQ(adapter_->StopApp(&id, 1), 0);
}

TEST_F(SdkAdapter, HandedSettingsAreUsedWithoutReadingAnyFile) {
  // A deployment.ini in the data folder that the start would read on its own.
  std::ofstream(data_.Sub("deployment.ini")) << "server.vms.host = 192.0.2.7\nserver.vms.port = 9443\n";
  DeploymentSettings settings;
  settings.Set("server.vms.host", "127.0.0.1");
  settings.Set("server.vms.port", "8100");
  adapter_->SetDeploymentSettings(settings);
  ASSERT_EQ(adapter_->SetDataPath((data_.path() + "/").c_str()), 0);
  ASSERT_EQ(adapter_->StartApp(nullptr, 1, 0), 0);
  ASSERT_NE(ctx().GetVMSComm(), nullptr);
  EXPECT_STREQ(ctx().GetVMSComm()->GetIPDomain(), "127.0.0.1");
  EXPECT_EQ(ctx().GetVMSComm()->GetPort(), 8100);
  adapter_->StopApp(nullptr, 1);
}

TEST_F(SdkAdapter, MessageForwardWithoutTargetFailsBeforeAnyTask) {
  int32_t id = 7;
  EXPECT_EQ(adapter_->MessageForward(&id, "5c8f1a7e39b64d02a1e6c7f83b9d0e4a", true, nullptr, "windowMode"), -1);
  EXPECT_EQ(adapter_->MessageForward(&id, "5c8f1a7e39b64d02a1e6c7f83b9d0e4a", true, "web", nullptr), -1);
}

}  // namespace
