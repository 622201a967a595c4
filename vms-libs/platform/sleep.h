// Suspends the calling thread. Thread-safe.
#pragma once
#include <cstdint>

namespace plat {

void sleep_ms(uint32_t ms);
// Sleeps until monotonic_ms() (the installed clock) reaches deadline_ms. A test
// clock that moves wakes it to look again; one that stands still keeps it asleep.
void sleep_until_ms(int64_t deadline_ms);
// How many sleep_until_ms calls have begun to wait on the clock (counted
// once a move of the clock wakes them): a test that drives a sleeper's clock
// moves it once each sleep has begun, never while the sleeper is on its way.
uint64_t clock_sleeps_begun();
void yield_thread();

}  // namespace plat
