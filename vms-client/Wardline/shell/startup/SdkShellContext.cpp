/*
 * Turns the shell's calls into calls on the member IPCAppContext, adapting arguments on the way:
 * flags become integers, the text buffer gets a fixed size, and the network record is copied field
 * by field into the shell's own type. Bad language indexes, null message targets and a missing VMS
 * request object are refused here, before the context acts on them. Events run the other way: the
 * context calls RunEvents, which finds the shell's callback in two atomics that SetEventCallback
 * fills.
 */
#include "shell/startup/SdkShellContext.h"

#include "comm/hvwcommhl.h"
#include "util/hvwlog.h"

namespace {
const int kLogModule = 6;
const int kHvLanguageCount = 23;
const int32_t kForegroundMode = 0;
const int32_t kBackgroundMode = 1;
}  // namespace

int SdkShellContext::StartApp(int32_t* request_id, int wait, int background) {
  return context_.StartApp(request_id, wait, background ? kBackgroundMode : kForegroundMode);
}

int SdkShellContext::StopApp(int32_t* request_id, int wait) { return context_.StopApp(request_id, wait); }

int SdkShellContext::SetDeploymentSettings(const DeploymentSettings& settings) {
  context_.SetDeploymentSettings(settings);
  return 0;
}

// The OS name is the model the cloud sees; the GUID is the terminal id; the
// second id and the application identifier keep the context's own.
int SdkShellContext::SetAppInfo(const char* os_name, const char* os_version, const char* os_build, const char* app_name,
                                const char* app_version, const char* global_config, const char* guid) {
  return context_.SetAppInfo(os_name, os_version, os_build, app_name, app_version, global_config, guid, nullptr,
                             nullptr);
}

int SdkShellContext::SetLanguage(int index) {
  // Indexes 0 to 22 pass; 23, the count itself, is refused, and the context's language stays as it
  // was.
  if (index < 0 || index >= kHvLanguageCount) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "SdkShellContext:: language %d refused\n", index);
    return -1;
  }
  return context_.SetLanguage(index);
}

int SdkShellContext::SetVmsAddress(const char* host, int32_t port, const char* token) {
  HVWCOMMHL* vms = context_.GetVMSComm();
  if (vms == nullptr || host == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "SdkShellContext:: no VMS request object to point at the back end\n");
    return -1;
  }
  // The token first: no request reaches the new address without it.
  if (vms->SetLocalToken(token != nullptr ? token : "") != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "SdkShellContext:: the back end's token was refused\n");
    return -1;
  }
  // Reached only once the token was accepted, so a refused token leaves the address untouched.
  return vms->SetIPDomain(host, port, "");
}

void SdkShellContext::RunEvents(msgq_registry* registry, void* self) {
  auto* ctx = static_cast<SdkShellContext*>(self);
  // Loaded before the user pointer, the reverse of the store order in SetEventCallback: a thread
  // that sees a new callback also sees the user pointer stored ahead of it.
  ShellEventCallback callback = ctx->callback_.load(std::memory_order_acquire);
  if (callback != nullptr) callback(registry, ctx->callback_user_.load(std::memory_order_acquire));
}

void* SdkShellContext::SetEventCallback(ShellEventCallback callback, void* user) {
  callback_user_.store(user, std::memory_order_release);
  callback_.store(callback, std::memory_order_release);
  // Registered last, so the trampoline finds both values in place. A null callback leaves the
  // trampoline registered, but it then does nothing.
  context_.SetEventCallback(&SdkShellContext::RunEvents, this);
  return user;
}

int SdkShellContext::GetStashedMessage(char* text, int32_t* code, int32_t* value, int32_t stash_id) {
  uint32_t v = 0;
  int rc = context_.GetStashedMessage(text, 512, code, &v, stash_id);
  // Written whatever rc says, so after a failure the caller may read the initial 0. An unsigned
  // 4294967295 arrives as -1.
  if (value != nullptr) *value = static_cast<int32_t>(v);
  return rc;
}

int SdkShellContext::MessageForward(int32_t* request_id, const char* vms_id, bool open_modal, const char* target,
                                    const char* type) {
  if (target == nullptr || type == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "SdkShellContext:: message forward without target or type\n");
    return -1;
  }
  return context_.MessageForward(request_id, vms_id, open_modal ? 1 : 0, target, type);
}

int SdkShellContext::RequestNetworkConfig(int32_t* request_id, const char* vms_id) {
  return context_.RequestNetworkConfig(request_id, vms_id);
}

int SdkShellContext::SetNetworkConfig(int32_t* request_id, const char* vms_id, const ShellNetworkConfig& config) {
  // The set task stores the back end's code only when a reply carries one: a
  // stale 0 from an earlier save must not read as this save's success.
  context_.StoreNetworkConfigState(kNetworkConfigStatePending);
  return context_.SetNetworkConfig(request_id, vms_id, config.isDefault ? 1 : 0, config.starts, config.ends);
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

// The caller owns the object and may delete it through ShellContext, whose destructor is virtual.
ShellContext* CreateShellContext() { return new SdkShellContext(); }
