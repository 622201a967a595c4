// Suspends the calling thread. Thread-safe.
#pragma once
#include <cstdint>

namespace plat {

void sleep_ms(uint32_t ms);
void yield_thread();

}  // namespace plat
