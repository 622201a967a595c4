// The shell's own small context: the ten out-queues, an event flinger that runs
// the installed event callback while queues 0, 1, 2, 7 or 9 hold messages, and a
// start and stop that answer on queue 3 at once. Used where no SDK context is
// linked. Queues are locked; the flinger thread reads the callback after it was
// set on the GUI thread before Start.
#pragma once
#include <memory>

#include "shell/startup/ShellContext.h"
#pragma push_macro("slots")
#undef slots
#include "util/event_flinger_base.h"
#pragma pop_macro("slots")

class LocalShellContext : public ShellContext {
 public:
  enum { kQueueCount = 10, kQueueRecords = 256 };

  LocalShellContext();
  ~LocalShellContext() override;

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
  int GetGlobalConfigValue() override { return 0; }
  int GetCloudLoginState() override { return 0; }
  int GetStashedMessage(char* text, int32_t* code, int32_t* value, int32_t stash_id) override;
  int SaveTrayOnClose(int) override { return 0; }
  int SaveExternalDataPath(const char*) override { return 0; }
  int MessageForward(int32_t* request_id, const char*, bool, const char*, const char*) override;

  msgq_registry* Registry() { return &registry_; }

 private:
  static void RunFlinger(msgq_registry* registry, void* self);
  int RunLifecycleTask(int32_t* request_id, int wait, int32_t ok_text);

  msgq queues_[kQueueCount];
  msgq_registry registry_{};
  HvEventFlinger flinger_;
  ShellEventCallback callback_ = nullptr;  // set before the flinger starts
  void* callback_user_ = nullptr;
  uint32_t next_id_ = 1;                   // GUI thread only
  int language_ = 0;
  char data_path_[512] = {};
  char external_path_[512] = {};
  char cache_path_[512] = {};
};
