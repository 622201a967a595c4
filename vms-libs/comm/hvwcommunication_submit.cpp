// Method paths, cancellation, queue expiry and result slots of
// the request engine. Lock order: engine lock, then a value store's lock or the
// schema's message lock (never the other way round).
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_value_check.h"

#include <cstring>
#include <string>
#include <vector>

#include "comm/comm_executor.h"
#include "comm/internal/comm_template.h"
#include "net/http_client.h"
#include "net/tcp_client.h"
#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/idgen.h"
#include "util/msgq.h"

namespace {

// Whole seconds of wall time, rounded down: 1999 ms gives 1. Block expiries are kept in this unit,
// so they follow any change of the system clock.
int64_t NowSeconds() { return plat::wall_epoch_ms() / 1000; }

}  // namespace

// Builds the path in out from o.path and the engine's path mode. For a path of "/a", mode 1 gives
// "/video/a", mode 2 puts the cloud-access forward prefix with cloudAccessId_ in front, and any
// other mode copies it as it is. Returns -1 when the bounded helper reports a failure.
int HVWCOMMUNICATION::BuildMethodPath(char* out, size_t cap, const MethodOption& o) {
  int mode = pathMode_;
  // A login keeps its plain path in every mode, so it is never forwarded or prefixed.
  if (o.commName != nullptr && strcmp(o.commName, "login") == 0) mode = 0;
  if (mode == 1) return str_format_bounded(out, cap, "/video%s", o.path != nullptr ? o.path : "") < 0 ? -1 : 0;
  if (mode == 2) {
    // With no path there is nothing to forward, so the result is empty; mode 1 in the same case
    // still gives "/video".
    if (o.path == nullptr) return str_copy_bounded(out, cap, "") < 0 ? -1 : 0;
    return str_format_bounded(out, cap, "/api/v1/vms/cloud-access/%s/forward%s", cloudAccessId_, o.path) < 0 ? -1 : 0;
  }
  return str_copy_bounded(out, cap, o.path != nullptr ? o.path : "") < 0 ? -1 : 0;
}

// ---- template parsing (comm_template) ----

int HVWCOMMUNICATION::ParseMethod(CommMethod* m, const char* tmpl, const char* comm) {
  return comm_parse_template(schema_, this, logLevel_, m, tmpl, comm);
}

int HVWCOMMUNICATION::ParseCommTemplate(CommMethod* m, int listIdx, int commIdx, const char* keyPart) {
  return comm_parse_key_list(schema_, this, m, listIdx, commIdx, keyPart);
}

// ---- cancellation, expiry, picking ----

CommMethod* HVWCOMMUNICATION::FindSlotLocked(int32_t commId) {
  // Free slots carry the id -1, so a search for -1 would return one of them. Callers rule out
  // negative ids first, and hold the engine lock because the pointer leads into a block that
  // expiry may delete.
  for (MethodQueueBlock* b = queue_; b != nullptr; b = b->next)
    for (CommMethod& m : b->methods)
      if (comm_method_id(&m) == commId) return &m;
  return nullptr;
}

int HVWCOMMUNICATION::CancelMethod(int32_t commId) {
  SemGuard guard(&lock_);
  void* self = static_cast<void*>(this);
  CommMethod* m = commId >= 0 ? FindSlotLocked(commId) : nullptr;
  if (m == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): MethodQueue, can not find: %d\n", self, commId);
    return -1;
  }
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): MethodQueue, cancel a method: %d, in: %d, %p\n", self, commId,
               comm_method_status(m), static_cast<void*>(m));
  // A request with a nested chain reports through the chain's members; otherwise it posts its own
  // result. Either way this happens before the slot is released, while its queue is still known.
  if (m->nestedRequest != nullptr) {
    FinishNestedMethod(m->nestedRequest, HV_COMM_CANCELLED, 0);
    m->nestedRequest = nullptr;
  } else {
    PostResult(commId, m->outQueue, HV_COMM_CANCELLED, 0);
  }
  stream_.RequestEnded();
  // Must come before the release: RecycleClient reads the execute state to decide whether to close
  // the connection, and the slot should not be given up while it still holds a client.
  RecycleClient(m);
  ReleaseSlotLocked(m);
  // A stale pointer here would keep later serial requests and notifications waiting, since they
  // start only once no request is current.
  if (currentRequest_ == m) currentRequest_ = nullptr;
  return 0;
}

// Posts one result for each member of the chain, innermost first: for A holding B holding C the
// order is C, B, A. Deletion comes last because the posts read ids and queues from the members;
// the caller must then drop its own pointer.
void HVWCOMMUNICATION::FinishNestedMethod(CommMethod* nested, int32_t code, int32_t rval) {
  std::vector<CommMethod*> chain;
  for (CommMethod* n = nested; n != nullptr; n = n->nestedRequest) chain.push_back(n);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) PostResult((*it)->commId, (*it)->outQueue, code, rval);
  comm_method_delete(nested);
}

// Only cuts the link to the given engine. The matching requests keep their slot, id and status,
// and no result is posted for them. Every slot is visited, as several may point to the same
// engine.
int HVWCOMMUNICATION::CancelPassthroughMethod(HVWCOMMUNICATION* engine) {
  if (engine == nullptr) return 0;
  SemGuard guard(&lock_);
  for (MethodQueueBlock* b = queue_; b != nullptr; b = b->next) {
    for (CommMethod& m : b->methods) {
      if (m.nestedEngine == engine) {
        m.nestedEngine = nullptr;
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO,
                     "(0x%p): MethodQueue, cancel passthrough method: %d, in: %d, %p\n", static_cast<void*>(this),
                     comm_method_id(&m), comm_method_status(&m), static_cast<void*>(&m));
      }
    }
  }
  return 0;
}

// Runs the expiry on demand and drops the deadline it returns; SweepIfDue calls the inner function
// directly because it needs that value.
int HVWCOMMUNICATION::ExpireMethodQueue() {
  SemGuard guard(&lock_);
  ExpireBlocksLocked();
  return 0;
}

// Removes expired, empty blocks and returns the earliest expiry among those that stay, or
// INT64_MAX if there are none. The head block is never removed nor counted. The caller holds the
// engine lock; the queue lock is taken inside it.
int64_t HVWCOMMUNICATION::ExpireBlocksLocked() {
  int64_t earliest = INT64_MAX;
  SemGuard queueGuard(&queueLock_);  // no submission is claiming a slot of a block it removes
  MethodQueueBlock* head = queue_;
  if (head == nullptr) return earliest;
  int64_t now = NowSeconds();
  MethodQueueBlock* prev = head;
  MethodQueueBlock* b = head->next;
  while (b != nullptr) {
    MethodQueueBlock* next = b->next;
    // Strictly later: a block with expiry 100 stays at 100 and is looked at from 101 on.
    if (now > b->expiry) {
      bool busy = false;
      for (const CommMethod& m : b->methods) busy = busy || comm_method_id(&m) > 0;
      if (busy) {
        // A block with a live request gets a full new term, since deleting it would free the slot
        // under that request.
        b->expiry = now + COMM_QUEUE_TTL_S;
        if (logLevel_ >= 4)
          hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL,
                       "(0x%p): MethodQueue, up to expire, still have method, just update time queue, %p\n",
                       static_cast<void*>(this), static_cast<void*>(b));
        if (b->expiry < earliest) earliest = b->expiry;
        prev = b;
      } else {
        // prev stays where it is after a removal, so the next block is linked to the last one
        // kept; next was saved before the delete.
        prev->next = next;
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): MethodQueue, delete queue, %p\n",
                     static_cast<void*>(this), static_cast<void*>(b));
        method_queue_block_delete(b);
      }
    } else {
      if (b->expiry < earliest) earliest = b->expiry;
      prev = b;
    }
    b = next;
  }
  return earliest;
}

// Reads the atomic count alone, without the engine lock, so the answer may be out of date as soon
// as it is returned.
int HVWCOMMUNICATION::IsIdle() { return pendingWork_.load(std::memory_order_acquire) == 0 ? 1 : 0; }

// Returns the first submitted slot in block order, not the oldest by time. The block's expiry is
// renewed, and its busy test keeps it alive while the slot has a positive id, so the pointer stays
// good after the lock is let go.
CommMethod* HVWCOMMUNICATION::GetSubmittedMethod() {
  SemGuard guard(&lock_);
  for (MethodQueueBlock* b = queue_; b != nullptr; b = b->next) {
    for (CommMethod& m : b->methods) {
      if (comm_method_id(&m) > 0 && comm_method_status(&m) == HVWCOMM_METHOD_STATUS_SUBMITTED) {
        b->expiry = NowSeconds() + COMM_QUEUE_TTL_S;
        SetExecuteState(&m, HVWCOMM_EXECUTE_STATE_CREATE);
        if (logLevel_ >= 4)
          hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): MethodQueue, get submitted method, %d, %p\n",
                       static_cast<void*>(this), comm_method_id(&m), static_cast<void*>(&m));
        return &m;
      }
    }
  }
  return nullptr;
}

int HVWCOMMUNICATION::QueueBlockCount() {
  SemGuard guard(&lock_);
  int n = 0;
  for (MethodQueueBlock* b = queue_; b != nullptr; b = b->next) ++n;
  return n;
}

// Clearing the pointer at the end makes a second call harmless, so one client cannot be handed
// back to the pool twice.
void HVWCOMMUNICATION::RecycleClient(CommMethod* m) {
  // A request dropped while it is being sent or received leaves its connection
  // mid-exchange: close it so the next borrower starts clean.
  if (m->client != nullptr &&
      (m->iExecuteState == HVWCOMM_EXECUTE_STATE_SEND || m->iExecuteState == HVWCOMM_EXECUTE_STATE_RECEIVE))
    m->client->CloseConnection();
  if (m->client != nullptr && clientPool_ != nullptr) clientPool_->Recycle(m->client);
  m->client = nullptr;
}

int HVWCOMMUNICATION::PostResult(int32_t commId, msgq* queue, int32_t code, int32_t rval) {
  msgq* q = queue != nullptr ? queue : defaultOutQueue_;
  if (logLevel_ >= 3)
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO,
                 "(0x%p): send message to queue[%p], id=[%d], errorcode=[%d], rval=[%d]\n", static_cast<void*>(this),
                 static_cast<void*>(q), commId, code, rval);
  if (q == nullptr) return -1;
  // While posts are held, 0 means only that the result was noted. The queue is settled now, so a
  // later change of the default queue does not redirect it.
  if (holdPosts_) {
    heldPosts_.push_back(HeldPost{commId, q, code, rval});
    return 0;
  }
  return msgq_post_header(static_cast<uint32_t>(commId), 0, code, static_cast<uint32_t>(rval), 0, q);
}

// Delivers the noted results in the order they were made; the outcome of each post is not reported
// to anyone.
void HVWCOMMUNICATION::PostHeldResults() {
  for (const HeldPost& p : heldPosts_)
    msgq_post_header(static_cast<uint32_t>(p.commId), 0, p.code, static_cast<uint32_t>(p.rval), 0, p.queue);
  heldPosts_.clear();
}

// ---- result records (CommResultRecords) ----

int HVWCOMMUNICATION::RecordPeer(int32_t commId, const char* address) {
  SemGuard guard(&lock_);
  results_.RecordPeer(commId, address);
  return 0;
}

int HVWCOMMUNICATION::RecordSuccess(int32_t commId, int32_t commIdx) {
  // Only a comm that has a success text gets one recorded.
  if (schema_ == nullptr || schema_->GetSuccessMessage(commIdx, nullptr, 0) != 0) return -1;
  SemGuard guard(&lock_);
  results_.RecordSuccess(commId, commIdx);
  return 0;
}

int HVWCOMMUNICATION::GetSuccessMessage(int32_t commId, char* text, size_t textCap, char* address, size_t addressCap) {
  SemGuard guard(&lock_);
  // Both buffers are emptied first, so a caller that gets -1 reads empty strings and not old
  // content.
  if (text != nullptr && textCap > 0) text[0] = '\0';
  if (address != nullptr && addressCap > 0) address[0] = '\0';
  int32_t successCommIdx = -1;
  if (results_.Take(commId, &successCommIdx, address, addressCap) != 0) return -1;
  // The text is copied out of the schema now, so a language switch in between
  // can never leave a dangling reference.
  if (text != nullptr && textCap > 0 && successCommIdx >= 0 && schema_ != nullptr &&
      schema_->GetSuccessMessage(successCommIdx, text, textCap) != 0)
    text[0] = '\0';
  return 0;
}
