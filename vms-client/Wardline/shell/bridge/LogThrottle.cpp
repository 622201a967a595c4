/*
 * Admits or counts each line from two counters and the last written time.
 */
#include "shell/bridge/LogThrottle.h"

bool LogThrottle::admit(int* held_back, qint64 now_ms) {
  const qint64 now = now_ms < 0 ? clock_.elapsed() : now_ms;
  *held_back = 0;
  if (written_ < kBurst || now - last_ms_ >= kSummaryMs) {
    ++written_;
    *held_back = held_;
    held_ = 0;
    last_ms_ = now;
    return true;
  }
  ++held_;
  return false;
}

void LogThrottle::reset() {
  // last_ms_ can stay: the burst test now passes first.
  written_ = 0;
  held_ = 0;
}
