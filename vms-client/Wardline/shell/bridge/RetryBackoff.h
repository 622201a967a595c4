// RetryBackoff: the waits between retries of the bridge's health request and the
// status client's reconnection: 250 ms, doubling up to 10 s, back to 250 ms after
// a success. Plain value; GUI thread only.
#pragma once

class RetryBackoff {
 public:
  static constexpr int kFirstMs = 250;
  static constexpr int kLastMs = 10000;

  // The wait before the next attempt; each call doubles the following one.
  int nextDelayMs();
  void reset() { next_ms_ = kFirstMs; }

 private:
  int next_ms_ = kFirstMs;
};
