// LogThrottle: keeps a repeating log line (a retry that keeps failing) from filling
// the log: the first kBurst lines pass, then one line a minute that carries how
// many were held back; reset() after a success starts a new burst. GUI thread only.
#pragma once
#include <QElapsedTimer>

class LogThrottle {
 public:
  static constexpr int kBurst = 5;
  static constexpr qint64 kSummaryMs = 60000;

  LogThrottle() { clock_.start(); }
  // True when this line is to be written; *held_back then holds the number of lines
  // suppressed since the last one written. now_ms < 0 reads the monotonic clock.
  bool admit(int* held_back, qint64 now_ms = -1);
  void reset();

 private:
  QElapsedTimer clock_;
  int written_ = 0;
  int held_ = 0;
  qint64 last_ms_ = 0;
};
