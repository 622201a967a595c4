// The shell's view of the SDK context: owns the one IPCAppContext and forwards
// start, stop, the event callback and the result texts to it; keeps the folders
// and client texts the shell hands over. GUI thread, except the event
// trampoline, which the context's flinger thread runs.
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
  int SetDataPath(const char* path) override;
  int SetExternalDataPath(const char* path) override;
  int SetCachePath(const char* path) override;
  const char* GetDataPath() override { return data_path_; }
  const char* GetExternalDataPath() override { return external_path_; }
  void* SetEventCallback(ShellEventCallback callback, void* user) override;
  int SetAppInfo(const char*, const char*, const char*, const char*, const char*, const char*,
                 const char*) override {
    return 0;
  }
  int SetNetworkType(int, const char*) override { return 0; }
  int SetLanguage(int index) override {
    language_ = index;
    return 0;
  }
  int GetLanguage() override { return language_; }
  int GetGlobalConfigValue() override { return context_.GetGlobalConfigValue(); }
  int GetCloudLoginState() override { return 0; }
  int GetStashedMessage(char* text, int32_t* code, int32_t* value, int32_t stash_id) override;
  int SaveTrayOnClose(int to_tray) override { return context_.SetTrayOnClose(to_tray ? 1 : 0); }
  int SaveExternalDataPath(const char* path) override { return context_.SaveExternalDataPath(path); }
  int MessageForward(int32_t* request_id, const char*, bool, const char*, const char*) override;
  int RequestNetworkConfig(int32_t* request_id, const char* vms_id) override;
  int SetNetworkConfig(int32_t* request_id, const char* vms_id, const ShellNetworkConfig& config) override;
  ShellNetworkConfig GetNetworkConfig() override;
  int32_t GetNetworkConfigState() override { return context_.GetNetworkConfigState(); }

  IPCAppContext& context() { return context_; }

 private:
  static void RunEvents(msgq_registry* registry, void* self);

  IPCAppContext context_;
  std::atomic<ShellEventCallback> callback_{nullptr};
  std::atomic<void*> callback_user_{nullptr};
  int language_ = 0;  // the program always starts in English
  char data_path_[512] = {};
  char external_path_[512] = {};
  char cache_path_[512] = {};
};
