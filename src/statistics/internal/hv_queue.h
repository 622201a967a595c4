// HvQueue: a ring of fixed capacity holding copies of event records, oldest at
// the head. One slot stays free (slots = capacity + 1), so it holds at most
// capacity records. Not thread-safe: its owner (the event cache) locks it.
#pragma once
#include <cstdint>
#include <vector>

#include "statistics/internal/hv_data_event.h"

class HvQueue {
 public:
  explicit HvQueue(uint32_t capacity);
  virtual ~HvQueue() = default;

  // Copies the record in at the tail; 0, or -1 when full.
  int Push(const HvDataEventRecord& record);
  // Drops the head; 0, or -1 when empty.
  int Pop();
  uint32_t Size() const { return (tail_ + slots_ - head_) % slots_; }
  bool IsFull() const { return (tail_ + 1) % slots_ == head_; }
  // Copies up to n records, oldest first; the count copied.
  uint32_t CopyOut(HvDataEventRecord* out, uint32_t n) const;
  void Clear() { head_ = tail_ = 0; }
  // The record i places after the head (i < Size()).
  const HvDataEventRecord& At(uint32_t i) const { return items_[(head_ + i) % slots_]; }

 private:
  uint32_t head_ = 0;
  uint32_t tail_ = 0;
  uint32_t slots_;
  std::vector<HvDataEventRecord> items_;
};
