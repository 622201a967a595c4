// The language chosen on the settings page reaches the SDK through the real
// adapter: a request that fails afterwards reports its result text in that
// language (German; Traditional Chinese for the shell's "ch").
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTcpServer>
#include <memory>
#include <string>

#include "fake_settings_context.h"
#include "shell/settings/SettingOptionWidget.h"
#include "shell/startup/SdkShellContext.h"
#include "support/out_queues.h"
#include "support/temp_dir.h"
#pragma push_macro("slots")
#undef slots
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"
#pragma pop_macro("slots")

namespace {

// A port nothing listens on: bound once, then let go.
quint16 ClosedPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  const quint16 port = s.serverPort();
  s.close();
  return port;
}

class SdkLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_test::EnsureApp();
    ASSERT_TRUE(dir_.ok());
    // The page also writes the start-at-log-in entry: into the test's folder.
    oldConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_.Sub("config")));
    adapter_.reset(static_cast<SdkShellContext*>(CreateShellContext()));
    DeploymentSettings settings;
    settings.Set("server.vms.host", "127.0.0.1");
    settings.Set("server.vms.port", std::to_string(ClosedPort()));
    adapter_->SetDeploymentSettings(settings);
    ASSERT_EQ(adapter_->SetDataPath((dir_.path() + "/").c_str()), 0);
    ASSERT_EQ(adapter_->SetExternalDataPath((dir_.path() + "/files").c_str()), 0);
    // Results stay on appout for the test to take.
    testsupport::KeepOutQueues(&adapter_->context());
    ASSERT_EQ(adapter_->StartApp(nullptr, 1, 0), 0);
  }
  void TearDown() override {
    adapter_->StopApp(nullptr, 1);
    adapter_->SetLanguage(0);
    qputenv("XDG_CONFIG_HOME", oldConfigHome_);
  }
  // Chooses the language on the page as a user does, and confirms.
  void Choose(int index) {
    SettingOptionWidget page(nullptr);
    page.setContext(adapter_.get());
    page.show();
    page.findChild<QComboBox*>("comboBoxLanguage")->setCurrentIndex(index);
    page.findChild<QPushButton*>("btnOK")->click();
  }
  // The result text of a network-search read that cannot reach the back end.
  std::string FailedReadText() {
    int32_t id = 0;
    EXPECT_EQ(adapter_->RequestNetworkConfig(&id, "5c8f1a7e39b64d02a1e6c7f83b9d0e4a"), 0);
    HVMESSAGE m{};
    m.code = -999;
    IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, adapter_->context().GetAppOutQueue(0));
    EXPECT_NE(m.code, 0);
    char text[512] = {};
    adapter_->GetStashedMessage(text, nullptr, nullptr, static_cast<int32_t>(m.value));
    return text;
  }

  testsupport::TempDir dir_;
  QByteArray oldConfigHome_;
  std::unique_ptr<SdkShellContext> adapter_;
};

TEST_F(SdkLanguage, FailedRequestTextFollowsTheLanguageChosenOnTheSettingsPage) {
  struct Case {
    int index;
    const char* text;
  };
  const Case cases[] = {
      {0, "Failed to connect to the internet. Please try again later."},
      {3, "Keine Verbindung zum Internet. Bitte versuchen Sie es später erneut."},
      {12, "無法連線到網際網路，請稍後重試。"},  // "ch": Traditional
  };
  for (const Case& c : cases) {
    Choose(c.index);
    EXPECT_EQ(adapter_->GetLanguage(), c.index);
    EXPECT_EQ(FailedReadText(), c.text) << c.index;
  }
}

}  // namespace
