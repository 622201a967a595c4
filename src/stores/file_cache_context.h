// IPCFileCacheContext: the application context's file cache, bound to its owner.
// Thread-safety as HvFileCache; the context pointer is set once at set-up.
#pragma once
#include "hvdownloader/file_cache.h"

class IPCFileCacheContext : public HvFileCache {
 public:
  // Remembers the owner and opens the cache on folder (made with its parents,
  // its files indexed). 0, or -1 (logged) when the folder cannot be made or read.
  int SetupForContext(const char* folder, void* context);
  void* GetContext() const { return context_; }

 private:
  void* context_ = nullptr;  // not owned
};
