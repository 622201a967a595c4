// Test double of the shell's context for the settings windows: records the
// requests sent, hands out request ids and answers with whatever the test put
// in its fields. The answers themselves travel over the real event bus.
#pragma once
#include <QApplication>
#include <cstring>
#include <string>
#include <vector>

#include "shell/startup/AppGlobals.h"
#include "shell/startup/ShellContext.h"
#include "util/bounded_copy.h"
#include "support/test_application.h"
#include "widgets/HvToastDialog.h"

namespace settings_test {

inline void EnsureApp() { testsupport::EnsureTestApplication("shell_settings_tests"); }

// Ends every toast shown or queued, so the next one shows at once.
inline void DrainToasts() {
  HvToastDialog* box = HvToastDialog::instance();
  for (int i = 0; i < 32 && box->isShowing(); ++i) {
    QMetaObject::invokeMethod(box, "slotTimeOut", Qt::DirectConnection);
  }
}

// The text of the toast now showing, or empty.
inline QString ShownToast() {
  HvToastDialog* box = HvToastDialog::instance();
  return box->isShowing() ? box->currentText() : QString();
}

// A result message of a finished request, delivered through the event bus.
inline void Answer(int32_t request_id, int32_t code) {
  HVMESSAGE msg;
  std::memset(&msg, 0, sizeof(msg));
  msg.id = static_cast<uint32_t>(request_id);
  msg.code = code;
  IPCQtEventBus::forwardMessage(AppGlobals::instance().eventBus(), &msg);
}

class FakeSettingsContext : public ShellContext {
 public:
  // Network-search requests.
  int RequestNetworkConfig(int32_t* request_id, const char* vms_id) override {
    vmsIds.push_back(vms_id);
    ++getCalls;
    if (postFails) return -1;
    *request_id = ++nextId;
    return 0;
  }
  int SetNetworkConfig(int32_t* request_id, const char*, const ShellNetworkConfig& sent) override {
    setCalls.push_back(sent);
    state = kNetworkConfigStatePending;
    *request_id = ++nextId;
    return 0;
  }
  ShellNetworkConfig GetNetworkConfig() override { return config; }
  int32_t GetNetworkConfigState() override { return state; }
  int GetLanguage() override { return language; }
  int SetLanguage(int index) override {
    language = index;
    return 0;
  }

  int StartApp(int32_t*, int, int) override { return 0; }
  std::string GetStartRefusal() override { return std::string(); }
  std::string GetStartRefusedStore() override { return std::string(); }
  int StopApp(int32_t*, int) override { return 0; }
  int SetDeploymentSettings(const DeploymentSettings&) override { return 0; }
  int SetVmsAddress(const char*, int32_t, const char*) override { return -1; }
  int SetDataPath(const char* path) override { return str_copy_field(dataPath, path); }
  int SetExternalDataPath(const char* path) override { return str_copy_field(externalPath, path); }
  int SetCachePath(const char*) override { return 0; }
  const char* GetDataPath() override { return dataPath; }
  const char* GetExternalDataPath() override { return externalPath; }
  void* SetEventCallback(ShellEventCallback, void* user) override { return user; }
  int SetAppInfo(const char*, const char*, const char*, const char*, const char*, const char*, const char*) override {
    return 0;
  }
  int SetNetworkType(int, const char*) override { return 0; }
  int GetGlobalConfigValue() override { return 0; }
  int GetCloudLoginState() override { return 0; }
  int GetStashedMessage(char*, int32_t*, int32_t*, int32_t) override { return -3; }
  int SaveTrayOnClose(int) override { return 0; }
  int SaveExternalDataPath(const char* path) override {
    savedExternalPath = path;
    return saveFails ? -1 : 0;
  }
  int MessageForward(int32_t* request_id, const char*, bool, const char*, const char*) override {
    *request_id = 0;
    return -1;
  }

  int32_t nextId = 100;
  int getCalls = 0;
  bool postFails = false;
  bool saveFails = false;
  std::vector<std::string> vmsIds;
  std::vector<ShellNetworkConfig> setCalls;
  ShellNetworkConfig config;
  int32_t state = 0;
  int language = 0;
  char dataPath[512] = {};
  char externalPath[512] = {};
  std::string savedExternalPath;
};

}  // namespace settings_test
