// What the desktop shell asks of the SDK context: start and stop, paths, the
// event callback, client information, result texts and the few requests the
// windows send. AppGlobals owns the one instance; every call but the event
// callback is made on the GUI thread.
#pragma once
#include <string>
#include <climits>
#include <cstdint>
#include <vector>

#include "util/msgq.h"

class DeploymentSettings;

// Called on the context's event flinger thread with its queue registry.
typedef int (*ShellEventCallback)(msgq_registry* registry, void* user);

// The back end's device-search setting as the shell sees it: the reply's own
// code, the default flag and the first and last IPv4 addresses of each range
// (first octet most significant, carried as 64-bit numbers).
struct ShellNetworkConfig {
  int32_t errorCode = 0;
  bool isDefault = true;
  std::vector<int64_t> starts;
  std::vector<int64_t> ends;
};

// Value of GetNetworkConfigState while a set request has no answer yet.
constexpr int32_t kNetworkConfigStatePending = INT32_MIN;

// The requests of the device-search settings and the interface language. Their
// results arrive as bus messages carrying the request id; a context without them
// sends nothing and returns -1.
class ShellSettingsRequests {
 public:
  virtual ~ShellSettingsRequests() = default;
  virtual int RequestNetworkConfig(int32_t* request_id, const char* /*vms_id*/) {
    if (request_id != nullptr) *request_id = 0;
    return -1;
  }
  // Resets the set state to kNetworkConfigStatePending before it sends.
  virtual int SetNetworkConfig(int32_t* request_id, const char* /*vms_id*/, const ShellNetworkConfig& /*config*/) {
    if (request_id != nullptr) *request_id = 0;
    return -1;
  }
  // The record the last get request filled.
  virtual ShellNetworkConfig GetNetworkConfig() { return ShellNetworkConfig(); }
  // The back end's code for the last set request, kNetworkConfigStatePending
  // until its answer was read.
  virtual int32_t GetNetworkConfigState() { return kNetworkConfigStatePending; }
  // The interface language index (0..22) last set.
  virtual int GetLanguage() { return 0; }
};

// The cloud value-added service requests the cloud service manager sends: the
// probation check and the service information of a service type. Their results
// arrive as bus messages carrying the request id; a context without them sends
// nothing and returns -1.
class ShellCloudServiceRequests {
 public:
  virtual ~ShellCloudServiceRequests() = default;
  virtual int CloudCheckProbation(int32_t* request_id, const char* /*device_id*/, int32_t /*service_type*/) {
    if (request_id != nullptr) *request_id = 0;
    return -1;
  }
  virtual int CloudGetServiceInfo(int32_t* request_id, const char* /*device_id*/, int32_t /*channel*/,
                                  int32_t /*service_type*/) {
    if (request_id != nullptr) *request_id = 0;
    return -1;
  }
};

class ShellContext : public ShellSettingsRequests, public ShellCloudServiceRequests {
 public:
  virtual ~ShellContext() = default;

  // Posts the start (stop) task; with wait, blocks up to 15000 ms for its result
  // and returns the result code (-2 on time-out), else 0 once posted.
  virtual int StartApp(int32_t* request_id, int wait, int background) = 0;
  virtual int StopApp(int32_t* request_id, int wait) = 0;
  // Why the last start was refused (its data folder, or a store that could not
  // be opened), and that store's path; empty when it was not refused.
  virtual std::string GetStartRefusal() = 0;
  virtual std::string GetStartRefusedStore() = 0;

  // The deployment settings the session read; the context reads no file itself.
  virtual int SetDeploymentSettings(const DeploymentSettings& settings) = 0;
  virtual int SetDataPath(const char* path) = 0;
  virtual int SetExternalDataPath(const char* path) = 0;
  virtual int SetCachePath(const char* path) = 0;
  // The data folder as the context's start took it; "" before a start took
  // it and after a refused one.
  virtual const char* GetDataPath() = 0;
  virtual const char* GetExternalDataPath() = 0;

  virtual void* SetEventCallback(ShellEventCallback callback, void* user) = 0;
  virtual int SetAppInfo(const char* os_name, const char* os_version, const char* os_build, const char* app_name,
                         const char* app_version, const char* global_config, const char* guid) = 0;
  virtual int SetNetworkType(int type, const char* detail) = 0;
  virtual int SetLanguage(int index) = 0;
  virtual int GetGlobalConfigValue() = 0;
  virtual int GetCloudLoginState() = 0;
  // Text of a stashed result (buffer of at least 512 bytes); 0 or -3.
  virtual int GetStashedMessage(char* text, int32_t* code, int32_t* value, int32_t stash_id) = 0;
  virtual int SaveTrayOnClose(int to_tray) = 0;
  virtual int SaveExternalDataPath(const char* path) = 0;
  // Points the request object of the back end's utility requests at host:port;
  // its requests carry token (this start's local status token), which the
  // back end takes on its utility routes.
  virtual int SetVmsAddress(const char* host, int32_t port, const char* token) = 0;
  // The window-mode notice and other messages to the front end through the back end.
  virtual int MessageForward(int32_t* request_id, const char* vms_id, bool open_modal, const char* message_to,
                             const char* message_type) = 0;
};

// The context the program runs with.
ShellContext* CreateShellContext();
