// Test support: without a run callback the context's event flinger takes (and
// drops) whatever reaches the queues it watches, the app-out queue among them,
// from its own thread; a test that reads those queues itself races it. This
// installs a callback that takes nothing and says the queues are idle.
#pragma once
#include "context/ipc_app_context.h"

namespace testsupport {

inline void KeepOutQueues(IPCAppContext* ctx) {
  ctx->SetEventCallbacks([](msgq_registry*, void*) {}, [](void*) { return 1; }, nullptr);
}

}  // namespace testsupport
