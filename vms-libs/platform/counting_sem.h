// Counting semaphore with a maximum, and the release-one-and-wait-on-another
// step the waitable condition is built from. Thread-safe; the creator owns it.
#pragma once
#include <cstdint>

namespace plat {

struct BinarySem;
struct CountingSem;

CountingSem* counting_sem_create(uint32_t initial, uint32_t maximum);
void counting_sem_destroy(CountingSem* sem);
// HV_PLAT_OK, or HV_PLAT_FAILED when the count would pass the maximum.
int counting_sem_release(CountingSem* sem, uint32_t count);
// timeout_ms < 0 waits without limit. HV_PLAT_OK, HV_PLAT_TIMEOUT or HV_PLAT_FAILED.
int counting_sem_wait(CountingSem* sem, int64_t timeout_ms);
// Releases lock, then waits on sem (monotonic clock). Units released between
// the two steps stay counted, so no wake-up is lost.
int release_and_wait(BinarySem* lock, CountingSem* sem, int64_t timeout_ms);

}  // namespace plat
