/*
 * Returns the stored wait and doubles it for next time, up to the cap.
 */
#include "shell/bridge/RetryBackoff.h"

int RetryBackoff::nextDelayMs() {
  const int delay = next_ms_;
  // 4000 gives 8000; 8000 is past half the cap, so 10000.
  next_ms_ = next_ms_ >= kLastMs / 2 ? kLastMs : next_ms_ * 2;
  return delay;
}
