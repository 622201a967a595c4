#include "shell/startup/SdkShellContext.h"

#include "util/bounded_copy.h"

namespace {
const int32_t kForegroundMode = 0;
const int32_t kBackgroundMode = 1;
}  // namespace

int SdkShellContext::StartApp(int32_t* request_id, int wait, int background) {
  return context_.StartApp(request_id, wait, background ? kBackgroundMode : kForegroundMode);
}

int SdkShellContext::StopApp(int32_t* request_id, int wait) {
  return context_.StopApp(request_id, wait);
}

// The context gets each path too: its stores (dev.db, appconfig.db) open in the
// data folder at the start. Paths of 512 bytes or more are refused by both.
int SdkShellContext::SetDataPath(const char* path) {
  if (str_copy_field(data_path_, path) != 0) return -1;
  return context_.SetDataPath(path);
}

int SdkShellContext::SetExternalDataPath(const char* path) {
  if (str_copy_field(external_path_, path) != 0) return -1;
  return context_.SetExternalDataPath(path);
}

int SdkShellContext::SetCachePath(const char* path) {
  if (str_copy_field(cache_path_, path) != 0) return -1;
  return context_.SetCachePath(path);
}

void SdkShellContext::RunEvents(msgq_registry* registry, void* self) {
  auto* ctx = static_cast<SdkShellContext*>(self);
  ShellEventCallback callback = ctx->callback_.load(std::memory_order_acquire);
  if (callback != nullptr) callback(registry, ctx->callback_user_.load(std::memory_order_acquire));
}

void* SdkShellContext::SetEventCallback(ShellEventCallback callback, void* user) {
  callback_user_.store(user, std::memory_order_release);
  callback_.store(callback, std::memory_order_release);
  context_.SetEventCallback(&SdkShellContext::RunEvents, this);
  return user;
}

int SdkShellContext::GetStashedMessage(char* text, int32_t* code, int32_t* value, int32_t stash_id) {
  uint32_t v = 0;
  int rc = context_.GetStashedMessage(text, 512, code, &v, stash_id);
  if (value != nullptr) *value = static_cast<int32_t>(v);
  return rc;
}

int SdkShellContext::MessageForward(int32_t* request_id, const char* vms_id, bool open_modal,
                                    const char* target, const char* type) {
  if (target == nullptr || type == nullptr) return -1;
  return context_.MessageForward(request_id, vms_id, open_modal ? 1 : 0, target, type);
}

int SdkShellContext::RequestNetworkConfig(int32_t* request_id, const char* vms_id) {
  return context_.RequestNetworkConfig(request_id, vms_id);
}

int SdkShellContext::SetNetworkConfig(int32_t* request_id, const char* vms_id,
                                      const ShellNetworkConfig& config) {
  // The set task stores the back end's code only when a reply carries one: a
  // stale 0 from an earlier save must not read as this save's success.
  context_.StoreNetworkConfigState(kNetworkConfigStatePending);
  return context_.SetNetworkConfig(request_id, vms_id, config.isDefault ? 1 : 0, config.starts,
                                   config.ends);
}

ShellNetworkConfig SdkShellContext::GetNetworkConfig() {
  IPCAppNetworkConfig_s record = context_.GetNetworkConfig();
  ShellNetworkConfig config;
  config.errorCode = record.errorCode;
  config.isDefault = record.isDefault;
  config.starts = record.starts;
  config.ends = record.ends;
  return config;
}

ShellContext* CreateShellContext() { return new SdkShellContext(); }
