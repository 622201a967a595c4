// The context's two task threads: IPCEXECUTORTHREAD (368 stepped task slots)
// and IPCHANDLERTHREAD (a 64-entry queue of one-shot tasks). Both only add the
// owning context (not owned) to the base library's threads, plus the executor's
// cancel, find and wait calls by task id. Thread-safety as the bases.
#pragma once
#include <cstdint>

#include "util/executor_thread.h"
#include "util/handler_thread.h"

class IPCAppContext;

enum {
  kExecutorSlots = 368,
  kHandlerQueueEntries = 64,
};

class IPCEXECUTORTHREAD : public HVEXECUTORTHREAD {
 public:
  void SetContext(IPCAppContext* context) { context_ = context; }
  IPCAppContext* GetContext() const { return context_; }
  // Marks the slot holding the task for cancel; 0, or -1 (logged) when no slot holds it.
  int CancelTask(int32_t task_id, uint32_t lock);
  // No lock taken: the caller holds the task lock or is the executor thread.
  HVTHREADTASK* FindTask(int32_t task_id);
  // 0 once no slot holds the id; wait 0 answers -2 at once while one does.
  int WaitTaskGone(int32_t task_id, uint32_t lock, uint32_t wait);

 private:
  IPCAppContext* context_ = nullptr;
};

class IPCHANDLERTHREAD : public HVHANDLERTHREAD {
 public:
  void SetContext(IPCAppContext* context) { context_ = context; }
  IPCAppContext* GetContext() const { return context_; }

 private:
  IPCAppContext* context_ = nullptr;
};
