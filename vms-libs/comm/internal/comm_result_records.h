// CommResultRecords: what an engine remembers of its finished requests until
// the caller asks once: the peer that answered and the comm whose success text
// applies, in COMM_RESULT_SLOTS records (when all are taken, the oldest goes).
// The records are made on the first request that leaves one: an engine that
// never sends (most of a long device list) holds none.
// Not thread-safe: the engine's lock guards every call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "comm/internal/comm_method.h"

class CommResultRecords {
 public:
  CommResultRecords();
  CommResultRecords(const CommResultRecords&) = delete;
  CommResultRecords& operator=(const CommResultRecords&) = delete;

  void RecordPeer(int32_t commId, const char* address);
  void RecordSuccess(int32_t commId, int32_t commIdx);
  // Takes the record of commId: *successCommIdx gets its comm (-1 none) and
  // address (capacity cap) its peer; 0, or -1 when there is none.
  int Take(int32_t commId, int32_t* successCommIdx, char* address, size_t cap);

 private:
  struct Slots {
    CommResultSlot slot[COMM_RESULT_SLOTS];
  };
  // The record of commId, a free one or the oldest; null only when the
  // records cannot be made (out of memory, logged).
  CommResultSlot* Find(int32_t commId);
  std::unique_ptr<Slots> slots_;
};
