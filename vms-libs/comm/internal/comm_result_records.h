// CommResultRecords: what an engine remembers of its finished requests until
// the caller asks once: the peer that answered and the comm whose success text
// applies, in COMM_RESULT_SLOTS records (when all are taken, the oldest goes).
// Not thread-safe: the engine's lock guards every call.
#pragma once
#include <cstddef>
#include <cstdint>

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
  CommResultSlot* Find(int32_t commId);
  CommResultSlot slots_[COMM_RESULT_SLOTS];
};
