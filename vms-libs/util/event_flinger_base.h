// HvEventFlinger: watches up to 64 queues of a registry and hands each message
// to a callback on its own thread (own 1 ms polling loop, or, in a derived
// class, the parking loop of HVTASKEXECUTOR). Configure queues and callbacks
// before starting or registering it; the registry and queues are the caller's
// and outlive the thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "util/msgq.h"
#include "util/task_executor.h"
#include "util/thread_record.h"

typedef void (*HvFlingerEnterFn)(void* user_data);
typedef void (*HvFlingerExitFn)(void* user_data);
typedef void (*HvFlingerMessageFn)(int32_t queue_id, HVMESSAGE* message, void* user_data);
typedef void (*HvFlingerRunFn)(msgq_registry* registry, void* user_data);

class HvEventFlinger : public HVTASKEXECUTOR {
 public:
  enum { kMaxQueues = 64 };

  HvEventFlinger();
  // Sets stop and joins its own thread; a derived class run by the base loop
  // stops and joins that loop in its own destructor.
  ~HvEventFlinger() override;

  // 1 when every watched queue is empty (a registry slot without a queue
  // counts as empty).
  int IsIdle() override;
  // Starts the own polling loop; -1 (logged) when the thread cannot be made.
  int Start() override;
  // Sets stop.
  void Stop() override;
  // Joins the own thread when one was started; 0.
  int Join() override;
  void OnThreadEnter() override;
  // The run callback when set, else one poll of the watched queues.
  void OnRun() override;
  void OnTick() override {}
  void OnThreadExit() override;
  const char* GetName() override { return "event flinger"; }

  // The new count of watched ids, or -1 when 64 are watched already.
  int AddQueue(int32_t id);
  void SetRegistry(msgq_registry* registry) { registry_ = registry; }
  void SetCallbacks(HvFlingerMessageFn message, HvFlingerEnterFn enter, HvFlingerExitFn exit, void* user_data);
  void SetRunCallbacks(HvFlingerRunFn run, HvFlingerEnterFn enter, HvFlingerExitFn exit, void* user_data);
  // Takes one message from queue id into message_out and hands it to the
  // message callback: 1, or 0 when there was none.
  int DispatchFromQueue(HVMESSAGE* message_out, int32_t id);
  uint32_t IsStarted() const { return started_.load(std::memory_order_acquire); }
  int32_t GetQueueCount() const { return queue_count_; }

 protected:
  // One message from each watched queue, in order.
  void PollQueues();

 private:
  static void* OwnThreadMain(void* self);
  void OwnLoop();

  HVTHREAD own_thread_;
  std::atomic<uint32_t> started_{0};
  char name_[32];
  std::atomic<uint32_t> stop_{0};
  msgq_registry* registry_ = nullptr;
  int32_t queue_ids_[kMaxQueues] = {};
  int32_t queue_count_ = 0;
  void* user_data_ = nullptr;
  HvFlingerEnterFn on_enter_ = nullptr;
  HvFlingerMessageFn on_message_ = nullptr;
  HvFlingerExitFn on_exit_ = nullptr;
  HvFlingerRunFn on_run_ = nullptr;
  HVMESSAGE scratch_{};  // flinger thread only
};
