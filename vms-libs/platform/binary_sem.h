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
// timeout_ms < 0 waits without limit, 0 only tests. kOk or kTimedOut.
int binary_sem_take(BinarySem* sem, int64_t timeout_ms);
// kOk, or kFailed when the semaphore is already available.
int binary_sem_release(BinarySem* sem);

}  // namespace plat
