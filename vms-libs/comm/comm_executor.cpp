// Client pool and comm executor thread.
// Lock order: executor lock, then an engine's lock, then the engine pool's lock.
#include "comm/comm_executor.h"

#include <algorithm>

#include "net/http_client.h"
#include "comm/hvwcommunication.h"
#include "platform/clock.h"
#include "util/hvwlog.h"
#include "util/msgq.h"

namespace {
int64_t PoolNowSeconds() { return plat::wall_epoch_ms() / 1000; }
constexpr int64_t kLongestParkMs = 60000;
}  // namespace

// ---- ClientPool ----

ClientPool::~ClientPool() { Destroy(); }

int ClientPool::Init(int32_t type, int32_t size) {
  if (size_ > 0) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR,
                 "(0x%p): ClientPool is inited, int failed, current type = %d, size = %d\n", static_cast<void*>(this),
                 type_, size_);
    return -1;
  }
  if ((type != CLIENT_POOL_TYPE_HTTP && type != CLIENT_POOL_TYPE_HTTPS) || size <= 0) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): ClientPool not support client type\n",
                 static_cast<void*>(this));
    return -1;
  }
  type_ = type;
  inUse_.assign(static_cast<size_t>(size), 0);
  clients_.assign(static_cast<size_t>(size), nullptr);
  size_ = size;
  return 0;
}

int ClientPool::SetKeepAlive(int32_t on) {
  keepAlive_ = on ? 1 : 0;
  if (keepAlive_)
    expiry_.assign(static_cast<size_t>(size_), 0);
  else
    expiry_.clear();
  return 0;
}

int ClientPool::SetLogLevel(int32_t level) {
  logLevel_ = level;
  return 0;
}

HV_HTTPCLIENT* ClientPool::GetAvaliableClient() {
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < size_; ++i) {
    if (inUse_[static_cast<size_t>(i)]) continue;
    HV_HTTPCLIENT*& c = clients_[static_cast<size_t>(i)];
    if (c == nullptr) c = type_ == CLIENT_POOL_TYPE_HTTPS ? new HV_HTTPSCLIENT() : new HV_HTTPCLIENT();
    inUse_[static_cast<size_t>(i)] = 1;
    if (keepAlive_) expiry_[static_cast<size_t>(i)] = PoolNowSeconds() + CLIENT_POOL_KEEPALIVE_S;
    if (logLevel_ >= 4)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): ClientPool GetAvaliableClient in %d, %p\n",
                   static_cast<void*>(this), i, static_cast<void*>(c));
    return c;
  }
  return nullptr;
}

int ClientPool::HasAvaliableClient() {
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < size_; ++i)
    if (!inUse_[static_cast<size_t>(i)]) return 1;
  if (logLevel_ >= 4)
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): HasAvaliableClient iPoolSize %d\n",
                 static_cast<void*>(this), size_);
  return 0;
}

int ClientPool::Recycle(HV_HTTPCLIENT* client) {
  if (client == nullptr || size_ == 0) return 0;
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < size_; ++i) {
    if (clients_[static_cast<size_t>(i)] != client) continue;
    if (keepAlive_) expiry_[static_cast<size_t>(i)] = PoolNowSeconds() + CLIENT_POOL_KEEPALIVE_S;
    inUse_[static_cast<size_t>(i)] = 0;
    client->ReleaseResponse();  // an idle client holds no reply buffer
    if (logLevel_ >= 4)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): ClientPool recycle in %d, %p\n",
                   static_cast<void*>(this), i, static_cast<void*>(client));
    return 0;
  }
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): ClientPool can not recycle %p\n", static_cast<void*>(this),
               static_cast<void*>(client));
  return -1;
}

int64_t ClientPool::Expire() {
  int64_t earliest = INT64_MAX;
  if (!keepAlive_ || size_ == 0) return earliest;
  SemGuard guard(&lock_);
  int64_t now = PoolNowSeconds();
  for (int32_t i = 0; i < size_; ++i) {
    size_t k = static_cast<size_t>(i);
    if (inUse_[k] || expiry_[k] == 0) continue;
    if (expiry_[k] >= now) {
      if (expiry_[k] < earliest) earliest = expiry_[k];
      continue;
    }
    if (clients_[k] != nullptr) clients_[k]->CloseConnection();
    expiry_[k] = 0;
    if (logLevel_ >= 4)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): ClientPool expire %d, %p\n", static_cast<void*>(this), i,
                   static_cast<void*>(clients_[k]));
  }
  return earliest;
}

void ClientPool::ConnectivityChanged() {
  if (!keepAlive_ || size_ == 0) return;
  SemGuard guard(&lock_);
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "(0x%p): ClientPool connectivity changed\n", static_cast<void*>(this));
  for (int32_t i = 0; i < size_; ++i) {
    size_t k = static_cast<size_t>(i);
    if (clients_[k] != nullptr) clients_[k]->CloseConnection();
    expiry_[k] = 0;
  }
}

void ClientPool::Destroy() {
  for (HV_HTTPCLIENT* c : clients_) delete c;
  clients_.clear();
  inUse_.clear();
  expiry_.clear();
  size_ = 0;
}

int64_t ClientPool::ExpiryOf(int32_t i) const {
  if (!keepAlive_ || i < 0 || i >= size_) return 0;
  return expiry_[static_cast<size_t>(i)];
}

int ClientPool::IsConnected(int32_t i) const {
  HV_HTTPCLIENT* c = ClientAt(i);
  return c != nullptr && c->Transport()->IsConnected() != 0 ? 1 : 0;
}

HV_HTTPCLIENT* ClientPool::ClientAt(int32_t i) const {
  if (i < 0 || i >= size_) return nullptr;
  return clients_[static_cast<size_t>(i)];
}

// ---- HVWCOMMEXECUTOR ----

HVWCOMMEXECUTOR::HVWCOMMEXECUTOR() { SetTickInterval(100); }

HVWCOMMEXECUTOR::~HVWCOMMEXECUTOR() {
  Stop();
  Join();
  // Engines are unregistered by their owners before either side is destroyed.
}

// The poller's wake stays set until a wait uses it, so a kick before the sleep
// ends that sleep at once and one during it ends it early.
void HVWCOMMEXECUTOR::Kick() {
  poller_.Wake();
  WakeIfParked();  // parked while every engine was idle
}

void HVWCOMMEXECUTOR::Stop() {
  HVTASKEXECUTOR::Stop();
  Kick();
}

int HVWCOMMEXECUTOR::InitSlots(int32_t count) {
  if (count <= 0) return -1;
  SemGuard guard(&lock_);
  slots_.assign(static_cast<size_t>(count), nullptr);
  return 0;
}

int HVWCOMMEXECUTOR::SetOutQueue(msgq* queue) {
  if (queue == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "pOutQueue is null, set error\n");
    return -1;
  }
  outQueue_ = queue;
  return 0;
}

int HVWCOMMEXECUTOR::RegisterComm(HVWCOMMUNICATION* engine) {
  if (engine == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "Comm device is null, register error\n");
    return -1;
  }
  SemGuard guard(&lock_);
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i] != nullptr) continue;
    if (outQueue_ != nullptr) engine->SetDefaultOutQueue(outQueue_);
    engine->SetExecutor(this);
    slots_[i] = engine;
    return static_cast<int>(i);
  }
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "Comm device register unknow error\n");
  return -1;
}

int HVWCOMMEXECUTOR::UnregisterComm(HVWCOMMUNICATION* engine) {
  if (engine == nullptr) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "Comm device is null, unregister error\n");
    return -1;
  }
  SemGuard guard(&lock_);
  for (HVWCOMMUNICATION*& s : slots_) {
    if (s == engine) {
      engine->SetExecutor(nullptr);
      s = nullptr;
      return 0;
    }
  }
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "Can't not find communication, unregster failed\n");
  return -1;
}

void HVWCOMMEXECUTOR::ResetConnections() {
  SemGuard guard(&lock_);
  for (HVWCOMMUNICATION* s : slots_)
    if (s != nullptr) s->ConnectivityChanged();
}

int HVWCOMMEXECUTOR::IsIdle() {
  SemGuard guard(&lock_);
  for (HVWCOMMUNICATION* s : slots_)
    if (s != nullptr && s->IsIdle() == 0) return 0;
  return 1;
}

int64_t HVWCOMMEXECUTOR::NextDueMs() {
  int64_t dueS = INT64_MAX;
  {
    SemGuard guard(&lock_);
    for (HVWCOMMUNICATION* s : slots_) {
      if (s == nullptr) continue;
      if (s->PushActive()) return 0;
      dueS = std::min(dueS, s->SweepDueS());
    }
  }
  if (dueS == INT64_MAX) return INT64_MAX;
  // A sweep runs in the first pass after its wall second has passed. The wall
  // clock may jump: look again within a minute whatever the deadline says.
  const int64_t leftMs = std::min<int64_t>((dueS + 1) * 1000 - plat::wall_epoch_ms(), kLongestParkMs);
  return std::max(plat::monotonic_ms() + std::max<int64_t>(leftMs, 0), sweepResumeMs_.load(std::memory_order_acquire));
}

void HVWCOMMEXECUTOR::OnRun() {
  // Every result of the pass is in its queue before its reader is woken, once
  // for them all (after the executor lock is let go): a reader woken per result
  // takes one, sleeps again and is woken for the next.
  MsgqWakeHold wakes;
  SemGuard guard(&lock_);
  passStartUs_ = plat::monotonic_us();
  const int64_t nowS = PoolNowSeconds();  // one clock read for every engine's deadline
  const int64_t nowMs = passStartUs_ / 1000;
  const bool gap = nowMs < sweepResumeMs_.load(std::memory_order_acquire);
  sweepsLeft_ = gap ? 0 : COMM_EXECUTOR_SWEEPS_PER_PASS;
  for (HVWCOMMUNICATION* s : slots_)
    if (s != nullptr) s->ExecuteMethods(nowS);
  if (!gap && sweepsLeft_ == 0) sweepResumeMs_.store(nowMs + COMM_EXECUTOR_SWEEP_GAP_MS, std::memory_order_release);
}

int HVWCOMMEXECUTOR::TakeSweep() {
  if (sweepsLeft_ <= 0) return 0;
  --sweepsLeft_;
  return 1;
}

void HVWCOMMEXECUTOR::OnTick() {
  MsgqWakeHold wakes;  // as in OnRun
  SemGuard guard(&lock_);
  passStartUs_ = plat::monotonic_us();
  for (HVWCOMMUNICATION* s : slots_)
    if (s != nullptr) s->ExecutePush();
}

void HVWCOMMEXECUTOR::Pause() {
  // Every engine idle in a thread that parks: the loop parks next, a sleep
  // before that only delays it.
  if (IsWaitWhenIdle() && IsIdle()) return;
  // A busy pass (1 ms or more) skips up to 11 sleeps in a row to keep up.
  if (plat::monotonic_us() - passStartUs_ >= 1000 && skipCount_ <= 10) {
    ++skipCount_;
    return;
  }
  skipCount_ = 0;
  ++sleepCount_;
  int32_t ms = GetPeriod();
  if (ms <= 0) return;
  if (GatherWaits() != 0) {
    // The pass that follows sees whatever a pending kick announced: use it up.
    // A socket found ready here is served by that pass as after a sleep it
    // ended: counted alike.
    const int ready = poller_.Wait(0);
    if (ready > 0 || poller_.Woken()) earlyWakeCount_.fetch_add(1, std::memory_order_acq_rel);
    return;
  }
  // The sockets may be closed by a caller thread once the locks are let go: a
  // closed or reused descriptor only ends this sleep early.
  sleepsBegun_.fetch_add(1, std::memory_order_acq_rel);
  int ready = poller_.Wait(static_cast<int>(ms));
  if (ready > 0 || poller_.Woken()) earlyWakeCount_.fetch_add(1, std::memory_order_acq_rel);
  sleepsEnded_.fetch_add(1, std::memory_order_acq_rel);
}

int HVWCOMMEXECUTOR::GatherWaits() {
  poller_.Clear();
  SemGuard guard(&lock_);
  for (HVWCOMMUNICATION* s : slots_)
    if (s != nullptr && s->AddWaits(&poller_) != 0) return 1;
  return 0;
}

bool HVWCOMMEXECUTOR::WouldSleep() {
  if (GatherWaits() != 0) return false;
  const int ready = poller_.Wait(0);
  return ready == 0 && poller_.Woken() == 0;
}

void HVWCOMMEXECUTOR::OnThreadExit() {
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "comm executor thread stopped\n");
}
