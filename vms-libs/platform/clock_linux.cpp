#include "platform/clock.h"

#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mutex.h"
#include "platform/result.h"

namespace plat {

namespace {
std::atomic<ClockSource*> g_source{nullptr};
// Threads inside a call of an installed source. A source is replaced only once
// none is left, so its owner may destroy it as soon as the replacement returns.
std::atomic<int> g_source_readers{0};

// A reading through the installed source, or the system's when none is.
template <typename Read, typename System>
int64_t read_source(Read read, System system) {
  if (g_source.load(std::memory_order_acquire) == nullptr) return system();
  // Counted before the source is looked at again: either the replacement sees
  // this reader and waits for it, or this reader sees the replacement.
  g_source_readers.fetch_add(1);
  ClockSource* s = g_source.load();
  const int64_t v = s != nullptr ? read(s) : system();
  g_source_readers.fetch_sub(1, std::memory_order_release);
  return v;
}

int64_t read_clock_us(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void fill_calendar(const tm& t, int ms, CalendarTime* out) {
  out->year = t.tm_year + 1900;
  out->month = t.tm_mon + 1;
  out->day = t.tm_mday;
  out->hour = t.tm_hour;
  out->minute = t.tm_min;
  out->second = t.tm_sec;
  out->millisecond = ms;
  out->weekday = t.tm_wday;
  out->yearday = t.tm_yday;
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Watcher {
  ClockMovedFn fn;
  void* user;
};

struct Watchers {
  Mutex lock;
  std::vector<Watcher> list;  // guarded by lock
};

// Never destroyed: an object with static storage may unwatch during exit.
Watchers& TheWatchers() {
  static Watchers* w = new Watchers;
  return *w;
}

// A set of the system's wall clock (date, an NTP step) calls the watchers too,
// so threads that sleep until a wall-clock deadline need not look at the clock
// every few seconds: one thread, started with the first watcher, waits on a
// far timer that the kernel cancels whenever the wall clock is set. It takes
// no CPU otherwise and lives as long as the process.
void WatchWallClockSets() {
  const int fd = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
  if (fd < 0) return;
  // Named here, before the first watcher goes on: it would otherwise carry the
  // name of whichever thread watched first (the comm executor, typically).
  std::thread watch([fd] {
    for (;;) {
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      itimerspec far{};
      far.it_value.tv_sec = now.tv_sec + 10LL * 365 * 86400;
      if (timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) != 0) break;
      uint64_t expirations = 0;
      const ssize_t n = read(fd, &expirations, sizeof expirations);
      if (n < 0 && errno == ECANCELED) {
        clock_moved();
      } else if (n < 0 && errno != EINTR) {
        break;
      }
    }
    close(fd);
  });
  pthread_setname_np(watch.native_handle(), "clock watch");
  watch.detach();
}
}  // namespace

void clock_set_source(ClockSource* source) {
  g_source.store(source);
  // A reading still inside the old source ends first (a few loads). Sequentially
  // consistent like the reader's count and look: with a weaker load the two
  // sides could each miss the other's write.
  while (g_source_readers.load() != 0) std::this_thread::yield();
  clock_moved();
}

int clock_watch(ClockMovedFn fn, void* user) {
  if (fn == nullptr) return HV_PLAT_FAILED;
  static std::once_flag wall_sets;
  std::call_once(wall_sets, WatchWallClockSets);
  Watchers& w = TheWatchers();
  w.lock.Lock();
  w.list.push_back(Watcher{fn, user});
  w.lock.Unlock();
  return HV_PLAT_OK;
}

void clock_unwatch(ClockMovedFn fn, void* user) {
  Watchers& w = TheWatchers();
  w.lock.Lock();
  for (size_t i = 0; i < w.list.size(); ++i) {
    if (w.list[i].fn == fn && w.list[i].user == user) {
      w.list.erase(w.list.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  w.lock.Unlock();
}

void clock_moved() {
  Watchers& w = TheWatchers();
  w.lock.Lock();
  for (const Watcher& x : w.list) x.fn(x.user);
  w.lock.Unlock();
}

int64_t monotonic_us() {
  return read_source([](ClockSource* s) { return s->MonotonicUs(); }, [] { return read_clock_us(CLOCK_MONOTONIC); });
}

int64_t monotonic_ms() {
  return read_source([](ClockSource* s) { return s->MonotonicMs(); },
                     [] { return read_clock_us(CLOCK_MONOTONIC) / 1000; });
}

int64_t steady_ms() { return read_clock_us(CLOCK_MONOTONIC) / 1000; }

WaitLimit::WaitLimit(int64_t limit_ms) : source_(nullptr), clock_end_ms_(-1), steady_end_ms_(-1) {
  if (limit_ms < 0) return;
  const int64_t steady_now = steady_ms();
  steady_end_ms_ = steady_now + limit_ms;
  // The source and its reading are taken inside one counted reading: a source
  // taken away meanwhile is either not seen or still alive while it is read.
  clock_end_ms_ = read_source(
                      [this](ClockSource* s) {
                        source_ = s;
                        return s->MonotonicMs();
                      },
                      [steady_now] { return steady_now; }) +
                  limit_ms;
}

int64_t WaitLimit::LeftMs() const {
  if (steady_end_ms_ < 0) return -1;
  int64_t left = steady_end_ms_ - steady_ms();
  if (source_ != nullptr) {
    // The source of the start counts only while it is still the installed one;
    // it is compared and read inside a counted reading, so the installer cannot
    // have freed it in between.
    const int64_t on_source =
        read_source([this](ClockSource* s) { return s == source_ ? clock_end_ms_ - s->MonotonicMs() : INT64_MAX; },
                    [] { return INT64_MAX; });
    left = std::min(left, on_source);
  }
  return left > 0 ? left : 0;
}

int64_t wall_epoch_ms() {
  return read_source([](ClockSource* s) { return s->WallEpochMs(); },
                     [] { return read_clock_us(CLOCK_REALTIME) / 1000; });
}

void local_time_of(int64_t epoch_ms, CalendarTime* out) {
  time_t secs = static_cast<time_t>(floor_div(epoch_ms, 1000));
  tm t{};
  localtime_r(&secs, &t);
  fill_calendar(t, static_cast<int>(epoch_ms - static_cast<int64_t>(secs) * 1000), out);
}

void utc_time_of(int64_t epoch_ms, CalendarTime* out) {
  time_t secs = static_cast<time_t>(floor_div(epoch_ms, 1000));
  tm t{};
  gmtime_r(&secs, &t);
  fill_calendar(t, static_cast<int>(epoch_ms - static_cast<int64_t>(secs) * 1000), out);
}

void local_time_now(CalendarTime* out) { local_time_of(wall_epoch_ms(), out); }
void utc_time_now(CalendarTime* out) { utc_time_of(wall_epoch_ms(), out); }

}  // namespace plat
