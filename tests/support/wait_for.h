// Test support: waits up to ten seconds (the system's clock) for a condition.
// What a test waits for is usually changed by a test double or a queue: a
// double calls NoteChange() after each change, which wakes every waiter at
// once (Noted values do it themselves); a state that nothing notifies is looked at again after a back-off that
// doubles from 1 ms to 16 ms. Thread-safe.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace testsupport {

// A generation count that moves with every noted change.
class Changes {
 public:
  void Note() {
    std::lock_guard<std::mutex> lock(mu_);
    ++generation_;
    cv_.notify_all();
  }
  uint64_t Generation() {
    std::lock_guard<std::mutex> lock(mu_);
    return generation_;
  }
  // Until the generation differs from seen or the time has passed.
  void WaitPast(uint64_t seen, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_for(lock, limit, [&] { return generation_ != seen; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  uint64_t generation_ = 0;
};

inline Changes& TestChanges() {
  static Changes changes;
  return changes;
}

// A test double changed something a test may wait for.
inline void NoteChange() { TestChanges().Note(); }

// An atomic value of a test double whose every change is noted: a test that
// waits for it wakes at once.
template <typename T>
class Noted {
 public:
  constexpr Noted(T value = T()) : value_(value) {}
  T load() const { return value_.load(); }
  operator T() const { return value_.load(); }
  Noted& operator=(T value) {
    store(value);
    return *this;
  }
  T operator++(int) { return fetch_add(1); }
  void store(T value) {
    value_.store(value);
    NoteChange();
  }
  T fetch_add(T n) {
    const T before = value_.fetch_add(n);
    NoteChange();
    return before;
  }
  T fetch_sub(T n) {
    const T before = value_.fetch_sub(n);
    NoteChange();
    return before;
  }

 private:
  std::atomic<T> value_;
};

template <typename F>
bool WaitFor(F done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  Changes& changes = TestChanges();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::chrono::milliseconds back_off(1);
  for (;;) {
    // Read before the look: a change after it ends the wait at once.
    const uint64_t seen = changes.Generation();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    changes.WaitPast(seen, std::min(back_off, left + std::chrono::milliseconds(1)));
    back_off = std::min(back_off * 2, std::chrono::milliseconds(16));
  }
}

}  // namespace testsupport
