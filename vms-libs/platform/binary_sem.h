// Binary semaphore used as a lock: any thread may release it, it is not
// re-entrant (a holder that takes it again blocks), and a release while it is
// already available is refused. Thread-safe; the creator owns the handle.
#pragma once
#include <cstdint>

namespace plat {

struct BinarySem;

// available = 1 creates it released (free to take).
BinarySem* binary_sem_create(int available);
void binary_sem_destroy(BinarySem* sem);
// timeout_ms < 0 waits without limit, 0 only tests. HV_PLAT_OK or HV_PLAT_TIMEOUT.
int binary_sem_take(BinarySem* sem, int64_t timeout_ms);
// HV_PLAT_OK, or HV_PLAT_FAILED when the semaphore is already available.
int binary_sem_release(BinarySem* sem);

}  // namespace plat
