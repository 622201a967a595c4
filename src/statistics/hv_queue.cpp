/*
 * A fixed-size ring of event records whose one spare slot keeps full distinct from empty: capacity
 * 3 makes 4 slots, and index 3 advances to 0.
 */
#include "statistics/internal/hv_queue.h"

HvQueue::HvQueue(uint32_t capacity) : slots_(capacity + 1), items_(capacity + 1) {}

int HvQueue::Push(const HvDataEventRecord& record) {
  if (IsFull()) return -1;
  items_[tail_] = record;
  tail_ = (tail_ + 1) % slots_;
  return 0;
}

int HvQueue::Pop() {
  if (head_ == tail_) return -1;
  items_[head_] = HvDataEventRecord();
  head_ = (head_ + 1) % slots_;
  return 0;
}

uint32_t HvQueue::CopyOut(HvDataEventRecord* out, uint32_t n) const {
  uint32_t count = Size() < n ? Size() : n;
  for (uint32_t i = 0; i < count; ++i) out[i] = At(i);
  return count;
}
