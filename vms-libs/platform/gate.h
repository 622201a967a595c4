// Gate: a generation count that threads wait on to move. Any number of threads
// may wait; opening the gate moves the count on and wakes every one of them, so
// no wake meant for one waiter can be taken by another (the waitable condition
// built on a counting semaphore lets a late waiter take a broadcast's unit).
// A waiter reads the generation before it tests its own condition and waits
// for that generation to pass: an open between the two ends the wait at once.
// Thread-safe; the creator owns it.
#pragma once
#include <cstdint>

namespace plat {

struct Gate;

Gate* gate_create();
void gate_destroy(Gate* gate);
uint64_t gate_generation(Gate* gate);
// 1 once the generation differs from seen, 0 when timeout_ms (monotonic) passed
// first; timeout_ms < 0 waits without limit.
int gate_wait(Gate* gate, uint64_t seen, int64_t timeout_ms);
// Moves the generation on and wakes every waiting thread.
void gate_open(Gate* gate);

}  // namespace plat
