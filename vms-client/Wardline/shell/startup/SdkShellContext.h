// The shell's adapter to the SDK: owns the one IPCAppContext and forwards every
// call to it; a call the context cannot serve fails with -1 and a log line,
// never 0 for nothing. Holds no copy of what the context keeps (paths,
// language). GUI thread, except the event trampoline, which the context's
// flinger thread runs.
#pragma once
#include <atomic>

#include "shell/startup/ShellContext.h"
#include "context/ipc_app_context.h"

class SdkShellContext : public ShellContext {
 public:
  SdkShellContext() = default;
  ~SdkShellContext() override = default;

  int StartApp(int32_t* request_id, int wait, int background) override;
  int StopApp(int32_t* request_id, int wait) override;
  std::string GetStartRefusal() override { return context_.GetStartRefusal(); }
  std::string GetStartRefusedStore() override { return context_.GetStartRefusedStore(); }
  int SetDeploymentSettings(const DeploymentSettings& settings) override;
  int SetDataPath(const char* path) override { return context_.SetDataPath(path); }
  int SetExternalDataPath(const char* path) override { return context_.SetExternalDataPath(path); }
  int SetCachePath(const char* path) override { return context_.SetCachePath(path); }
  const char* GetDataPath() override { return context_.GetDataPath(); }
  const char* GetExternalDataPath() override { return context_.GetExternalDataPath(); }
  void* SetEventCallback(ShellEventCallback callback, void* user) override;
  int SetAppInfo(const char* os_name, const char* os_version, const char* os_build, const char* app_name,
                 const char* app_version, const char* global_config, const char* guid) override;
  int SetNetworkType(int type, const char* detail) override { return context_.SetNetType(type, detail); }
  int SetLanguage(int index) override;
  int GetLanguage() override { return context_.GetLanguage(); }
  int GetGlobalConfigValue() override { return context_.GetGlobalConfigValue(); }
  int GetCloudLoginState() override { return context_.GetCloudLoginState(); }
  int GetStashedMessage(char* text, int32_t* code, int32_t* value, int32_t stash_id) override;
  int SaveTrayOnClose(int to_tray) override { return context_.SetTrayOnClose(to_tray ? 1 : 0); }
  int SaveExternalDataPath(const char* path) override { return context_.SaveExternalDataPath(path); }
  int SetVmsAddress(const char* host, int32_t port, const char* token) override;
  int MessageForward(int32_t* request_id, const char*, bool, const char*, const char*) override;
  int RequestNetworkConfig(int32_t* request_id, const char* vms_id) override;
  int SetNetworkConfig(int32_t* request_id, const char* vms_id, const ShellNetworkConfig& config) override;
  ShellNetworkConfig GetNetworkConfig() override;
  int32_t GetNetworkConfigState() override { return context_.GetNetworkConfigState(); }
  // The cloud service manager's two requests (handler tasks of the context).
  int CloudCheckProbation(int32_t* request_id, const char* device_id, int32_t service_type) override {
    return context_.CloudCheckProbation(request_id, device_id, service_type);
  }
  int CloudGetServiceInfo(int32_t* request_id, const char* device_id, int32_t channel, int32_t service_type) override {
    return context_.CloudGetServiceInfo(request_id, device_id, channel, service_type);
  }

  IPCAppContext& context() { return context_; }

 private:
  static void RunEvents(msgq_registry* registry, void* self);

  IPCAppContext context_;
  std::atomic<ShellEventCallback> callback_{nullptr};
  std::atomic<void*> callback_user_{nullptr};
};
