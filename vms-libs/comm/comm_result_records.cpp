/*
 * Keeps a small table of request outcomes, the peer address and the index of the command that
 * succeeded, until someone takes them. Both record calls go through Find, which allocates the
 * table on first use and gives one slot per request id, so the two halves of a result may arrive
 * in either order. Take hands a result out once and empties its slot.
 */
#include "comm/internal/comm_result_records.h"

#include <cstring>
#include <new>

#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// Slots are free by an id of -1, which zeroing alone would not give: the slot would look taken by
// request 0.
void Clear(CommResultSlot* r) {
  memset(r, 0, sizeof *r);
  r->commId = -1;
  r->successCommIdx = -1;
}

}  // namespace

CommResultRecords::CommResultRecords() = default;

CommResultSlot* CommResultRecords::Find(int32_t commId) {
  if (slots_ == nullptr) {
    slots_.reset(new (std::nothrow) Slots);
    if (slots_ == nullptr) {
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "result records: no memory for %zu bytes\n", sizeof(Slots));
      return nullptr;
    }
    for (CommResultSlot& r : slots_->slot) Clear(&r);
  }
  for (CommResultSlot& r : slots_->slot)
    if (r.commId == commId) return &r;
  for (CommResultSlot& r : slots_->slot)
    if (r.commId == -1) return &r;
  // With no slot free, the result recorded longest ago is given up.
  CommResultSlot* oldest = &slots_->slot[0];
  for (CommResultSlot& r : slots_->slot)
    if (r.stampMs < oldest->stampMs) oldest = &r;
  return oldest;
}

void CommResultRecords::RecordPeer(int32_t commId, const char* address) {
  CommResultSlot* r = Find(commId);
  if (r == nullptr) return;
  // A slot taken over from another request still has that request's index.
  if (r->commId != commId) r->successCommIdx = -1;
  r->commId = commId;
  r->stampMs = static_cast<uint64_t>(plat::monotonic_ms());
  str_copy_field(r->peerAddress, address != nullptr ? address : "");
}

void CommResultRecords::RecordSuccess(int32_t commId, int32_t commIdx) {
  CommResultSlot* r = Find(commId);
  if (r == nullptr) return;
  if (r->commId != commId) r->peerAddress[0] = '\0';
  r->commId = commId;
  r->stampMs = static_cast<uint64_t>(plat::monotonic_ms());
  r->successCommIdx = commIdx;
}

int CommResultRecords::Take(int32_t commId, int32_t* successCommIdx, char* address, size_t cap) {
  if (slots_ == nullptr) return -1;
  CommResultSlot* r = nullptr;
  for (CommResultSlot& s : slots_->slot)
    if (s.commId == commId && commId != -1) r = &s;
  if (r == nullptr) return -1;
  *successCommIdx = r->successCommIdx;
  if (address != nullptr && cap > 0) str_copy_bounded(address, cap, r->peerAddress);
  Clear(r);
  return 0;
}
