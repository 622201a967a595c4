// Clocks: monotonic milliseconds/microseconds, wall time, local calendar time.
// A ClockSource can be installed for tests (FakeClock); the pointer is read
// atomically, the installer owns the source and removes it before freeing it.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/scoped_source.h"

namespace plat {

struct CalendarTime {
  int year;   // four digits
  int month;  // 1-12
  int day;    // 1-31
  int hour;
  int minute;
  int second;
  int millisecond;
  int weekday;  // 0 = Sunday
  int yearday;  // 0-365
};

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual int64_t MonotonicMs() = 0;
  virtual int64_t MonotonicUs() = 0;
  virtual int64_t WallEpochMs() = 0;
};

int64_t monotonic_ms();
int64_t monotonic_us();
int64_t wall_epoch_ms();
// The system's monotonic clock whatever source is installed: for the limits of
// real waits (a test clock that stands still must not make them endless).
int64_t steady_ms();

// A time limit that passes when either the installed clock or the system's
// monotonic clock has moved limit_ms on since the limit was set. In the program
// both are one clock; under a test clock the test passes the limit by moving the
// clock, and a test clock that stands still cannot make a wait endless. Once
// another source is installed, only the system's clock counts. Copyable; no lock.
class WaitLimit {
 public:
  explicit WaitLimit(int64_t limit_ms);  // < 0: no limit
  // Milliseconds left (> 0), 0 once passed, -1 without a limit.
  int64_t LeftMs() const;

 private:
  ClockSource* source_;  // installed when the limit was set (null: the system's); compared, read only while installed
  int64_t clock_end_ms_;
  int64_t steady_end_ms_;  // -1: no limit
};

// Local time (time zone of the process) of an epoch-milliseconds value.
void local_time_of(int64_t epoch_ms, CalendarTime* out);
void utc_time_of(int64_t epoch_ms, CalendarTime* out);
void local_time_now(CalendarTime* out);
void utc_time_now(CalendarTime* out);

// nullptr restores the system clock. Watchers are told (the time may have jumped).
void clock_set_source(ClockSource* source);

// Threads that sleep until a deadline read from these clocks register a watcher, so a
// test clock that jumps (FakeClock) or a set of the system's wall clock (a kernel timer
// cancelled on set, one thread waits on it) wakes them to look again. The callback runs
// on the thread that moved the clock, under the watcher list's lock: it signals (it may
// take the sleeper's own lock), and never watches, unwatches or moves the clock.
// HV_PLAT_OK (HV_PLAT_FAILED for a null callback).
using ClockMovedFn = void (*)(void* user);
int clock_watch(ClockMovedFn fn, void* user);
// After it returns the callback is not running and is not called again.
void clock_unwatch(ClockMovedFn fn, void* user);
// Calls every watcher; FakeClock does it on every move.
void clock_moved();

// A clock that moves only when told to.
class FakeClock : public ClockSource {
 public:
  explicit FakeClock(int64_t start_ms = 1000000, int64_t wall_ms = 1700000000000LL)
      : mono_us_(start_ms * 1000), wall_ms_(wall_ms) {}
  void AdvanceMs(int64_t ms) {
    mono_us_ += ms * 1000;
    wall_ms_ += ms;
    clock_moved();
  }
  void SetWallMs(int64_t ms) {
    wall_ms_ = ms;
    clock_moved();
  }
  int64_t MonotonicMs() override { return mono_us_.load() / 1000; }
  int64_t MonotonicUs() override { return mono_us_.load(); }
  int64_t WallEpochMs() override { return wall_ms_.load(); }

 private:
  std::atomic<int64_t> mono_us_;
  std::atomic<int64_t> wall_ms_;
};

// Installs a source for the lifetime of the guard.
using ScopedClockSource = ScopedSource<ClockSource, &clock_set_source>;

}  // namespace plat
