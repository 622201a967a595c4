// IPCSubResultDrainTask: takes the result message of a sub-task off its queue
// when the task that waited for it ended first (cancelled, timed out, its
// device gone), so that no record of it stays in the queue unread. Bounded: it
// gives up with a log line once its time has passed on the wall clock.
// Executor thread only; it owns nothing (the queue outlives it).
#pragma once
#include <cstdint>

#include "util/msgq.h"
#include "util/thread_task.h"

class TaskHost;

class IPCSubResultDrainTask : public HVTHREADTASK {
 public:
  // result_id: the sub-task's id (its result message's id); timeout_s: how
  // long the sub-task may still take.
  IPCSubResultDrainTask(uint32_t result_id, msgq* queue, int32_t timeout_s);
  int Run() override;
  // A stopping executor: what is there already is taken, the rest is left.
  int Cancel() override;

  // Hands the wait for result_id over to a new drain task on host's task
  // executor. 0, or the post's failure (logged; the record then stays).
  static int Post(TaskHost* host, uint32_t result_id, msgq* queue, int32_t timeout_s);

 private:
  // 1 when the record was there and is taken now.
  int TakeIfThere();

  uint32_t result_id_;
  msgq* queue_;
  int64_t until_s_;
};
