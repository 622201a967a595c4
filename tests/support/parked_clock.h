// Test support: moves a test clock only while the task executor is parked on
// it (every task waits for a time alone, none for a reply on its way), so a
// time-out the test passes is the task's own and never a request's that the
// clock outran. Thread-safe as the executor is; the caller owns the clock.
#pragma once
#include <cstdint>

#include "util/executor_thread.h"

namespace testsupport {

// Runs f() once the executor parks (see HVEXECUTORTHREAD::RunWhenParked):
// true once it ran, false when the executor did not park within limit_ms.
template <typename F>
bool WhenParked(HVEXECUTORTHREAD* executor, F f, int64_t limit_ms = 30000) {
  return executor->RunWhenParked([](void* user) { (*static_cast<F*>(user))(); }, &f, limit_ms) == 1;
}

// Each time the executor parks, step() looks for what the test waits for
// (true: found, the clock stays) or moves the clock (false). True once found;
// false when the executor did not park or after max_moves moves.
template <typename F>
bool MoveClockWhileParked(HVEXECUTORTHREAD* executor, F step, int max_moves = 100000) {
  for (int moves = 0; moves <= max_moves; ++moves) {
    bool found = false;
    if (!WhenParked(executor, [&] { found = step(); })) return false;
    if (found) return true;
  }
  return false;
}

}  // namespace testsupport
