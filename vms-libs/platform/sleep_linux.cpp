#include "platform/sleep.h"

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/clock.h"
#include "platform/counting_sem.h"
#include "platform/result.h"

namespace plat {

namespace {
void ReleaseOne(void* sem) { counting_sem_release(static_cast<CountingSem*>(sem), 1); }
std::atomic<uint64_t> g_sleeps_begun{0};
}  // namespace

uint64_t clock_sleeps_begun() { return g_sleeps_begun.load(); }

void sleep_until_ms(int64_t deadline_ms) {
  CountingSem* moved = counting_sem_create(0, 1);
  if (moved == nullptr || clock_watch(&ReleaseOne, moved) != HV_PLAT_OK) {
    // No watcher place: look again every few milliseconds instead.
    while (monotonic_ms() < deadline_ms) sleep_ms(2);
    counting_sem_destroy(moved);
    return;
  }
  // Counted once watched: a clock moved from now on wakes the sleeper.
  ++g_sleeps_begun;
  for (int64_t left; (left = deadline_ms - monotonic_ms()) > 0;) counting_sem_wait(moved, left);
  clock_unwatch(&ReleaseOne, moved);
  counting_sem_destroy(moved);
}

void sleep_ms(uint32_t ms) {
  timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

void yield_thread() { sched_yield(); }

}  // namespace plat
