#include "shell/bridge/IPCAppVMSPushClientManager.h"

IPCAppVMSPushClientManager* IPCAppVMSPushClientManager::instance() {
  // Lives to the end of the process, as the program's other globals do.
  static IPCAppVMSPushClientManager* manager = new IPCAppVMSPushClientManager();
  return manager;
}
