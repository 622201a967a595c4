// What the desktop shell asks of the SDK context: start and stop, paths, the
// event callback, client information, result texts and the few requests the
// windows send. AppGlobals owns the one instance; every call but the event
// callback is made on the GUI thread.
#pragma once
#include <cstdint>

#include "shell/bus/QtSafeMsgq.h"

// Called on the context's event flinger thread with its queue registry.
typedef int (*ShellEventCallback)(msgq_registry* registry, void* user);

class ShellContext {
 public:
  virtual ~ShellContext() = default;

  // Posts the start (stop) task; with wait, blocks up to 15000 ms for its result
  // and returns the result code (-2 on time-out), else 0 once posted.
  virtual int StartApp(int32_t* request_id, int wait, int background) = 0;
  virtual int StopApp(int32_t* request_id, int wait) = 0;

  virtual int SetDataPath(const char* path) = 0;
  virtual int SetExternalDataPath(const char* path) = 0;
  virtual int SetCachePath(const char* path) = 0;
  virtual const char* GetDataPath() = 0;
  virtual const char* GetExternalDataPath() = 0;

  virtual void* SetEventCallback(ShellEventCallback callback, void* user) = 0;
  virtual int SetAppInfo(const char* os_name, const char* os_version, const char* os_build,
                         const char* app_name, const char* app_version,
                         const char* global_config, const char* guid) = 0;
  virtual int SetNetworkType(int type, const char* detail) = 0;
  virtual int SetLanguage(int index) = 0;
  virtual int GetGlobalConfigValue() = 0;
  virtual int GetCloudLoginState() = 0;
  // Text of a stashed result (buffer of at least 512 bytes); 0 or -3.
  virtual int GetStashedMessage(char* text, int32_t* code, int32_t* value, int32_t stash_id) = 0;
  virtual int SaveTrayOnClose(int to_tray) = 0;
  virtual int SaveExternalDataPath(const char* path) = 0;
  // The window-mode notice and other messages to the front end through the back end.
  virtual int MessageForward(int32_t* request_id, const char* vms_id, bool open_modal,
                             const char* message_to, const char* message_type) = 0;
};

// The context the program runs with.
ShellContext* CreateShellContext();
