// Suspends the calling thread. Thread-safe.
#pragma once
#include <cstdint>

namespace plat {

void sleep_ms(uint32_t ms);
// Sleeps until monotonic_ms() (the installed clock) reaches deadline_ms. A test
// clock that moves wakes it to look again; one that stands still keeps it asleep.
void sleep_until_ms(int64_t deadline_ms);
void yield_thread();

}  // namespace plat
