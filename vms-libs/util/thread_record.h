// Thread records (start, join, close), sleeping, the naming hook and the small
// HvThreadClass. A joinable record must outlive its thread and be joined or
// closed once; a detached record comes from thread_record_new() and belongs to
// the thread once it started.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/thread.h"

typedef void* (*HVTHREADENTRY)(void* argument);

struct HVTHREAD {
  plat::ThreadHandle handle;
  std::atomic<uint32_t> thread_id{0};
  // 1 while starting and after the handle was closed, 0 while it is open.
  std::atomic<uint32_t> closed{1};
  void* argument = nullptr;
  HVTHREADENTRY entry = nullptr;
  void* result = nullptr;
  uint32_t detached = 0;
};

// A heap record for a detached thread (freed by the thread itself).
HVTHREAD* thread_record_new();

// 0, or -1 (entry cleared) when the thread cannot be started.
int thread_start(HVTHREADENTRY entry, void* argument, int detached, HVTHREAD* record);
// -1 when the record is closed; otherwise waits for the thread, closes the handle, 0.
int thread_join(HVTHREAD* record);
// Closes the handle once without waiting (the thread runs on unjoined); 0.
int thread_close(HVTHREAD* record);
void* thread_result(HVTHREAD* record);
// Forcing a thread to end is refused on this platform: always -1.
int thread_kill(HVTHREAD* record);

void sleep_ms(uint32_t ms);
void sleep_seconds(uint32_t seconds);
// Names the calling thread; 0, or -1 for a null name.
int thread_set_name(const char* name);

class HvThreadClass {
 public:
  HvThreadClass();
  virtual ~HvThreadClass();
  virtual void Run() = 0;

  void SetName(const char* name);
  const char* GetName() const { return name_; }
  int Start();
  void Stop() { running_.store(0); }
  uint32_t IsRunning() const { return running_.load(); }
  int Join();

 private:
  static void* ThreadBody(void* self);

  HVTHREAD record_;
  std::atomic<uint32_t> running_{0};
  char name_[64];
};
