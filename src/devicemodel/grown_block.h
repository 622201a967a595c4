// GrownBlock<T>: a record block that takes its memory on first use. A device
// record carries many large settings blocks that most devices never fill (the
// twenty smart-event settings, the firewall table); holding them inline made
// every listed device cost the sum of all of them. get() makes the block,
// zeroed, on first call; peek() gives it only when it exists (null reads as
// all zeroes; view() reads it so); clear() frees it, which equals zeroing it. Not thread-safe:
// it lives inside a record guarded by its owner's lock. Owns the block.
#pragma once
#include <memory>
#include <new>

#include "util/hvwlog.h"

template <typename T>
class GrownBlock {
 public:
  GrownBlock() = default;
  GrownBlock(const GrownBlock&) = delete;
  GrownBlock& operator=(const GrownBlock&) = delete;

  // The block, made zeroed on first use; null only when memory is out (logged).
  T* get() {
    if (block_ == nullptr) {
      block_.reset(new (std::nothrow) T());
      if (block_ == nullptr)
        hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "device record: no memory for a block of %zu bytes\n",
                     sizeof(T));
    }
    return block_.get();
  }
  const T* peek() const { return block_.get(); }
  // The block, or a zeroed one while it was never made: a read that makes nothing.
  const T& view() const {
    static const T kZero{};
    return block_ != nullptr ? *block_ : kZero;
  }
  void clear() { block_.reset(); }
  // Takes other's content: a block other never made stays unmade here too.
  void CopyFrom(const GrownBlock& other) {
    if (other.block_ == nullptr) {
      clear();
      return;
    }
    if (T* mine = get()) *mine = *other.block_;
  }

 private:
  std::unique_ptr<T> block_;
};
