// Test support: takes a record by its code from a queue, woken by each post to
// it (no polling), within limit_ms of the installed clock or the system's,
// whichever passes first. Thread-safe as the queue is.
#pragma once
#include <cstdint>

#include "platform/clock.h"
#include "util/msgq.h"

namespace testsupport {

// The first record with the code into out (null: dropped): true, or false when
// none came within the limit.
inline bool TakeByCode(msgq* queue, int32_t code, HVMESSAGE* out, int64_t limit_ms = 30000) {
  HVMESSAGE dropped;
  const plat::WaitLimit limit(limit_ms);
  for (;;) {
    // Read before the look: a post after it ends the wait at once.
    const uint32_t seen = msgq_post_count(queue);
    if (msgq_fetch_by_code(code, out != nullptr ? out : &dropped, 1, queue) == MSGQ_OK) return true;
    const int64_t left = limit.LeftMs();
    if (left == 0) return false;
    msgq_wait_post(queue, seen, left);
  }
}

}  // namespace testsupport
