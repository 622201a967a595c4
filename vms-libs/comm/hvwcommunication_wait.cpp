// What the comm executor sleeps on, and what lets it pass over an idle engine:
// the sockets each waiting request, media transfer and push connection needs
// (the executor's period stays the upper bound of every sleep, so time-outs and
// transports without a socket are stepped as before), the count of pending
// requests, and the deadline before which no purge or expiry can find anything.
// Lock order: engine lock, then the pool's and the stores' locks.
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_value_check.h"

#include <cstdint>

#include "comm/comm_executor.h"
#include "net/http_client.h"
#include "net/tcp_client.h"
#include "net/tls_client.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "platform/poller.h"

namespace {

constexpr int64_t kNoDeadline = INT64_MAX;

int64_t WallSeconds() { return plat::wall_epoch_ms() / 1000; }

// Adds what t's next step waits for; 1 when the step can move on at once (bytes
// already held inside the transport). A transport with no socket to watch (a
// name being resolved) adds nothing: the period decides when it is stepped.
int WaitOnTransport(plat::Poller* poller, const HvTransport* t, bool sending) {
  if (t == nullptr) return 0;
  if (t->PendingBytes() > 0) return 1;
  const int want = transport_ready_wanted(t, sending);
  if (want != 0) poller->Add(t->GetSocket(), want);
  return 0;
}

}  // namespace

// ---- pending work and the sweep deadline ----

void HVWCOMMUNICATION::ReleaseSlotLocked(CommMethod* m) {
  const int32_t id = comm_method_id(m);
  // Heap requests of a nested chain end the same way but were never counted.
  bool slot = false;
  for (MethodQueueBlock* b = queue_; b != nullptr && !slot; b = b->next) slot = b->methods.IndexOf(m) >= 0;
  if (slot) {
    comm_method_set_held(m, 1);  // before the comm id: a submission that sees -1 sees it
    heldSlots_.fetch_add(1, std::memory_order_acq_rel);
  }
  comm_method_set_id(m, -1);
  comm_method_set_status(m, HVWCOMM_METHOD_STATUS_FINISHED);
  if (!slot || id <= 0) return;
  pendingWork_.fetch_sub(1, std::memory_order_acq_rel);
  // The client just handed back keeps its connection for the keep-alive time.
  LowerSweepDue(WallSeconds() + CLIENT_POOL_KEEPALIVE_S);
}

void HVWCOMMUNICATION::FreeHeldSlotsLocked() {
  // Counted and cleared under the engine lock only: a load, no exchange, in a pass with none.
  if (heldSlots_.load(std::memory_order_relaxed) == 0) return;
  heldSlots_.store(0, std::memory_order_relaxed);
  for (MethodQueueBlock* b = queue_; b != nullptr; b = b->next)
    for (CommMethod& m : b->methods)
      if (comm_method_held(&m) != 0) comm_method_set_held(&m, 0);
}

void HVWCOMMUNICATION::LowerSweepDue(int64_t dueS) {
  int64_t current = sweepDueS_.load(std::memory_order_acquire);
  while (dueS < current && !sweepDueS_.compare_exchange_weak(current, dueS, std::memory_order_acq_rel)) {
  }
}

void HVWCOMMUNICATION::SweepIfDue(int64_t now) {
  const int64_t due = sweepDueS_.load(std::memory_order_acquire);
  if (now <= due) return;
  // The executor spreads sweeps that fall due together over its passes.
  HVWCOMMEXECUTOR* executor = executor_.load(std::memory_order_acquire);
  if (executor != nullptr && executor->TakeSweep() == 0) return;
  // Lowerings from other threads during the sweep land on the cleared deadline
  // and are kept by the final minimum.
  sweepDueS_.store(kNoDeadline, std::memory_order_release);
  int64_t next = kNoDeadline;
  int64_t storeNext = kNoDeadline;
  requestStore_.Purge(&storeNext);
  next = storeNext < next ? storeNext : next;
  replyStore_.Purge(&storeNext);
  next = storeNext < next ? storeNext : next;
  if (clientPool_ != nullptr) {
    int64_t poolNext = clientPool_->Expire();
    next = poolNext < next ? poolNext : next;
  }
  {
    SemGuard guard(&lock_);
    int64_t blockNext = ExpireBlocksLocked();
    next = blockNext < next ? blockNext : next;
  }
  // Requests still running hand their clients back later; the pass looks again
  // then (their ending lowers the deadline too).
  if (pendingWork_.load(std::memory_order_acquire) > 0 && now + CLIENT_POOL_KEEPALIVE_S < next)
    next = now + CLIENT_POOL_KEEPALIVE_S;
  LowerSweepDue(next);
}

// ---- readiness ----

bool HVWCOMMUNICATION::PushStepsHere() const {
  const uint32_t pushBits = HVWCOMM_PROTOCOL_BUSINESS_CLOUD | HVWCOMM_PROTOCOL_BUSINESS_MSGCENTER |
                            HVWCOMM_PROTOCOL_BUSINESS_ENVELOPE | HVWCOMM_PROTOCOL_BUSINESS_VMS;
  // The envelope transport's pushes have nowhere to come from (see ExecutePush).
  if ((protocol_ & pushBits) == 0 || (protocol_ & HVWCOMM_PROTOCOL_BUSINESS_ENVELOPE) != 0) return false;
  // Without a push connection and without a request (a notification to send)
  // the push side has nothing to step or wait for: two loads, no lock.
  return pushLink_.Phase() == CommPushLink::kConnected || pendingWork_.load(std::memory_order_acquire) != 0;
}

int HVWCOMMUNICATION::AddWaits(plat::Poller* poller) {
  const bool push = PushStepsHere();
  if (!push && pendingWork_.load(std::memory_order_acquire) == 0 && mediaActive_.load(std::memory_order_acquire) == 0)
    return 0;
  SemGuard guard(&lock_);
  if (AddRequestWaitsLocked(poller) != 0) return 1;
  if (media_.StepReady() != 0 || WaitOnTransport(poller, media_.WaitClient(), false) != 0) return 1;
  return push ? AddPushWaitsLocked(poller) : 0;
}

int HVWCOMMUNICATION::AddRequestWaitsLocked(plat::Poller* poller) {
  int32_t left = pendingWork_.load(std::memory_order_acquire);
  for (MethodQueueBlock* b = queue_; b != nullptr; b = b->next) {
    for (CommMethod& slot : b->methods) {
      if (left <= 0) return 0;  // every pending request seen
      CommMethod* m = &slot;
      if (comm_method_id(m) <= 0) continue;
      --left;
      const int32_t status = comm_method_status(m);
      if (status == HVWCOMM_METHOD_STATUS_SUBMITTED) {
        // Ready to start when the pass can take it on: a notification once no
        // other one is current, a request once its transport is free.
        if (m->notification || serial_) {
          if (currentRequest_ == nullptr) return 1;
          if (currentRequest_ != m || m->notification) continue;
        }
        bool free = IsStreamTransport() ? (serial_ || !StreamBusyLocked())
                                        : (clientPool_ != nullptr && clientPool_->HasAvaliableClient());
        if (free) return 1;
        continue;
      }
      if (status != HVWCOMM_METHOD_STATUS_EXECUTING || m->notification) continue;
      const int32_t state = m->iExecuteState;
      if (state != HVWCOMM_EXECUTE_STATE_SEND && state != HVWCOMM_EXECUTE_STATE_RECEIVE) return 1;
      if (IsStreamTransport()) {
        // The system buffer is a pair of rings in this process: no socket.
        if (WaitOnTransport(poller, stream_.WaitTransport(), state == HVWCOMM_EXECUTE_STATE_SEND) != 0) return 1;
      } else if (m->client != nullptr) {
        if (WaitOnTransport(poller, m->client->Transport(), (m->client->WantedEvents() & 2) != 0) != 0) return 1;
      }
    }
  }
  return 0;
}

int HVWCOMMUNICATION::AddPushWaitsLocked(plat::Poller* poller) {
  // The connect thread owns the client until it reports.
  const HvTransport* client = pushLink_.WaitTransport();
  if (client == nullptr) return 0;
  CommMethod* m = currentRequest_;
  if (m != nullptr && m->notification && comm_method_id(m) > 0) {
    const int32_t state = m->iExecuteState;
    if (state != HVWCOMM_EXECUTE_STATE_SEND && state != HVWCOMM_EXECUTE_STATE_RECEIVE) return 1;
    if (state == HVWCOMM_EXECUTE_STATE_RECEIVE && pushLink_.HeldFrameBytes() > 0) return 1;
    return WaitOnTransport(poller, client, state == HVWCOMM_EXECUTE_STATE_SEND);
  }
  if (m != nullptr) return m->notification ? 1 : 0;  // an ended one to clear
  if (!pushLoggedIn_) return 0;
  if (pushLink_.HeldFrameBytes() > 0) return 1;
  return WaitOnTransport(poller, client, false);
}
