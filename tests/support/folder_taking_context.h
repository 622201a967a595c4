// Test support: a context whose data folder is taken as its start takes it,
// without the rest of a start (stores, request objects), for cases that ask
// only what is built on the data folder (its deployment.ini, version files, a
// download's target). The caller's thread.
#pragma once
#include <string>

#include "context/ipc_app_context.h"

namespace testsupport {

class FolderTakingContext : public IPCAppContext {
 public:
  // The start's take of path: 0, or -1 when it refused the folder.
  int TakeDataFolderOf(const std::string& path) {
    SetDataPath(path.c_str());
    return TakeDataFolder();
  }
};

}  // namespace testsupport
