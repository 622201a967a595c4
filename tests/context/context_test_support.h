// Shared pieces of the context tests: a counting task, a task that reports on
// demand, and a latch a handler task can wait on.
#pragma once
#include <string>

#include "context/ipc_app_context.h"
#include "support/out_queues.h"
#include "support/wait_for.h"
#include "tasks/ipc_thread_task.h"
#include "util/msgq.h"

namespace ctxtest {

// Counts destructions; Run returns `answer` every step (0 keeps an executor task).
class CountingTask : public IPCThreadTask {
 public:
  CountingTask(IPCAppContext* ctx, testsupport::Noted<int>* deleted, int answer = -1)
      : IPCThreadTask(nullptr, ctx), deleted_(deleted), answer_(answer) {}
  ~CountingTask() override {
    if (deleted_ != nullptr) deleted_->fetch_add(1);
  }
  int Run() override { return answer_; }

 private:
  testsupport::Noted<int>* deleted_;
  int answer_;
};

// A task whose result and error code a test sets before reporting.
class ReportTask : public IPCThreadTask {
 public:
  ReportTask(int32_t* id, IPCAppContext* ctx) : IPCThreadTask(id, ctx) {}
  void Set(int32_t result, int32_t error) {
    result_ = result;
    error_code_ = error;
  }
  int Run() override { return -1; }
};

// A handler task that blocks until released, so the queue behind it can fill.
class BlockingTask : public IPCThreadTask {
 public:
  BlockingTask(IPCAppContext* ctx, testsupport::Noted<int>* started, testsupport::Noted<int>* release)
      : IPCThreadTask(nullptr, ctx), started_(started), release_(release) {}
  int Run() override;

 private:
  testsupport::Noted<int>* started_;
  testsupport::Noted<int>* release_;
};

using testsupport::KeepOutQueues;

// Takes every record of a queue; counts those whose id has the given prefix.
int CountWithPrefix(msgq* q, uint32_t prefix, int32_t code);

}  // namespace ctxtest
