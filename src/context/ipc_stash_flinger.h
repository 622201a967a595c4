// IPCERRORMESSAGESTASH: the context's result-text stash, whose negative ids give
// the SDK's standard text of a result code. IPCEVENTFLINGER: the thread that
// hands the records of queues 0, 1, 2, 7 and 9 to the shell's callback; it parks
// while they are empty and is woken by the task executor it is registered with.
// Callbacks run on the flinger's thread. The run, idle and thread callbacks may
// be installed while the thread runs; the per-message callback before it starts.
#pragma once
#include <atomic>
#include <cstdint>

#include "util/error_stash.h"
#include "util/event_flinger_base.h"

class IPCERRORMESSAGESTASH : public HVERRORMESSAGESTASH {
 public:
  // Maps the code to its text id (0 537, -2 540, -3 541, -13 539, -15 542,
  // -16 543, any other 708) and copies that text. 0.
  int GetCodeMessage(char* text, int32_t code) override;
  // Text 538 with code -1.
  void GetDefaultMessage(char* text, int32_t* code_out) override;
  static int32_t CodeTextId(int32_t code);
};

typedef int (*IPCFlingerIdleFn)(void* user_data);

class IPCEVENTFLINGER : public HvEventFlinger {
 public:
  IPCEVENTFLINGER();
  ~IPCEVENTFLINGER() override;

  void SetQueueRegistry(msgq_registry* registry) {
    registry_ = registry;
    SetRegistry(registry);
  }
  // The run callback replaces the queue poll; the idle callback (may be null)
  // replaces the emptiness test.
  void SetRunCallback(HvFlingerRunFn run, IPCFlingerIdleFn idle, void* user_data);
  void SetThreadCallbacks(HvFlingerEnterFn enter, HvFlingerExitFn exit, void* user_data);
  void SetMessageCallback(HvFlingerMessageFn message, void* user_data);

  int IsIdle() override;
  // Runs the parking loop of HVTASKEXECUTOR rather than the base's own loop.
  int Start() override { return HVTASKEXECUTOR::Start(); }
  void Stop() override { HVTASKEXECUTOR::Stop(); }
  int Join() override { return HVTASKEXECUTOR::Join(); }
  void OnRun() override;
  void OnThreadEnter() override;
  void OnThreadExit() override;

 private:
  msgq_registry* registry_ = nullptr;
  // user data is stored before the callbacks that use it (release/acquire).
  std::atomic<void*> user_data_{nullptr};
  std::atomic<HvFlingerRunFn> run_{nullptr};
  std::atomic<IPCFlingerIdleFn> idle_{nullptr};
  std::atomic<HvFlingerEnterFn> enter_{nullptr};
  std::atomic<HvFlingerExitFn> exit_{nullptr};
};
