#include "platform/sleep.h"

#include <sched.h>

#include <cerrno>
#include <ctime>

namespace plat {

void sleep_ms(uint32_t ms) {
  timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

void yield_thread() { sched_yield(); }

}  // namespace plat
