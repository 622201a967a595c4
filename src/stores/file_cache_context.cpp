/*
 * Stores the owner pointer before opening the cache, so a failed open still leaves it set.
 */
#include "stores/file_cache_context.h"

#include "stores/internal/stores_log.h"

int IPCFileCacheContext::SetupForContext(const char* folder, void* context) {
  context_ = context;
  if (Init(folder) != 0) {
    stores_log_error("IPCAppContext:: Failed to init HvFileCache!\n");
    return -1;
  }
  return 0;
}
