// HvWakeEvent: an auto-reset event for one waiting thread. Any thread may Set;
// a Set that finds nobody waiting ends the next Wait at once, and several Sets
// before a Wait count as one (at most one early return more). Set costs no
// system call while the waiter is awake. The creator owns it.
#pragma once
#include <cstdint>

namespace plat {
struct CountingSem;
}

class HvWakeEvent {
 public:
  HvWakeEvent();
  ~HvWakeEvent();
  HvWakeEvent(const HvWakeEvent&) = delete;
  HvWakeEvent& operator=(const HvWakeEvent&) = delete;

  void Set();
  // 1 when the event was set (it is clear again), 0 after timeout_ms; a
  // negative time waits without limit, 0 only tests.
  int Wait(int64_t timeout_ms);

 private:
  plat::CountingSem* sem_ = nullptr;  // count 0 or 1: the event's state
};
