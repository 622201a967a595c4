// ClientPool: the HTTP or HTTPS clients of one request engine, borrowed by a
// request and returned when it ends; HTTPS pools keep idle connections 20 s.
// HVWCOMMEXECUTOR: the one thread that steps every registered engine; between
// passes it sleeps until a socket its engines wait for is ready, a request is
// submitted, or the period has passed.
// Thread-safety: the pool is driven by the executor thread (a host change may
// close its clients from a caller thread, under the engine's pool lock); the
// executor's lock guards its slot array. Lock order: executor lock, engine lock.
#pragma once
#include <cstdint>
#include <vector>

#include <atomic>

#include "platform/mutex.h"
#include "platform/poller.h"
#include "util/sem.h"
#include "util/task_executor.h"

struct msgq;
class HV_HTTPCLIENT;
class HVWCOMMUNICATION;

enum {
  CLIENT_POOL_TYPE_HTTP = 0,
  CLIENT_POOL_TYPE_HTTPS = 1,
  CLIENT_POOL_HTTPS_SIZE = 10,
  CLIENT_POOL_HTTP_SIZE = 128,
  CLIENT_POOL_SERIAL_SIZE = 1,
  CLIENT_POOL_KEEPALIVE_S = 20,
  COMM_EXECUTOR_SLOTS = 368,
  // Engines used together let their kept-alive connections expire together:
  // at most this many engines sweep in one pass, and after a pass that used
  // them all the next sweeps wait this long, so closing 304 connections is
  // spread over seconds instead of one burst.
  COMM_EXECUTOR_SWEEPS_PER_PASS = 64,
  COMM_EXECUTOR_SWEEP_GAP_MS = 1000,
};

class ClientPool {
 public:
  ClientPool() = default;
  ~ClientPool();
  ClientPool(const ClientPool&) = delete;
  ClientPool& operator=(const ClientPool&) = delete;

  // type 0 HTTP, 1 HTTPS. 0; -1 when already initialised or for another type.
  int Init(int32_t type, int32_t size);
  int SetKeepAlive(int32_t on);
  int SetLogLevel(int32_t level);
  // The first free client, now in use; null when all are in use. Clients are
  // constructed on first borrow; a returned one gives up its reply buffer.
  HV_HTTPCLIENT* GetAvaliableClient();
  int HasAvaliableClient();
  // 0 (also for null); -1 for a client that is not in the pool.
  int Recycle(HV_HTTPCLIENT* client);
  // Closes kept-alive connections past their expiry; the earliest expiry of
  // those left (seconds since 1970), INT64_MAX when none can expire.
  int64_t Expire();
  void ConnectivityChanged();
  void Destroy();

  int32_t Size() const { return size_; }
  int32_t Type() const { return type_; }
  int32_t IsKeepAlive() const { return keepAlive_; }
  int IsInitialized() const { return size_ > 0 ? 1 : 0; }
  // Expiry of client i in seconds since 1970 (0 none); tests.
  int64_t ExpiryOf(int32_t i) const;
  // 1 while client i holds an open connection; tests.
  int IsConnected(int32_t i) const;
  HV_HTTPCLIENT* ClientAt(int32_t i) const;

 private:
  int32_t keepAlive_ = 0;
  int32_t size_ = 0;
  int32_t type_ = -1;
  std::vector<int32_t> inUse_;
  std::vector<HV_HTTPCLIENT*> clients_;
  std::vector<int64_t> expiry_;
  int32_t logLevel_ = 4;
  plat::Mutex lock_;  // a host change on a caller thread closes clients
};

class HVWCOMMEXECUTOR : public HVTASKEXECUTOR {
 public:
  HVWCOMMEXECUTOR();
  ~HVWCOMMEXECUTOR() override;

  int InitSlots(int32_t count);
  int SetOutQueue(msgq* queue);
  // The slot index, or -1.
  int RegisterComm(HVWCOMMUNICATION* engine);
  int UnregisterComm(HVWCOMMUNICATION* engine);
  void ResetConnections();
  int32_t GetSlotCount() const { return static_cast<int32_t>(slots_.size()); }

  int IsIdle() override;
  void OnThreadEnter() override {}
  void OnRun() override;
  void OnTick() override;
  // Sleeps at most the period: until a socket the engines wait for is ready or
  // a submission kicks; not at all when an engine can move on at once.
  void Pause() override;
  // Also ends the current sleep.
  void Stop() override;
  // With every engine idle: the earliest time an engine's sweep (value pages,
  // kept-alive connections, queue blocks) is due, not before the sweep gap
  // ends; the tick interval while a push connection is open (its frames are
  // read on the ticks); INT64_MAX when nothing is due.
  int64_t NextDueMs() override;
  void OnThreadExit() override;
  const char* GetName() override { return "comm executor"; }

  // Ends the current sleep early, or the next one (new work was submitted). Any thread.
  void Kick();
  // Asked by an engine whose sweep is due, during a pass: 1 when it may sweep
  // now (one of the pass's sweeps is used up), 0 when the pass has used them
  // all or the gap after such a pass has not ended. The thread of the pass.
  int TakeSweep();
  // Sleeps that ended on a ready socket or a kick before the period (tests).
  int64_t EarlyWakeCount() const { return earlyWakeCount_.load(std::memory_order_acquire); }
  // Sleeps (waits of up to the period) begun and ended so far: while more have
  // begun than ended, the thread sleeps and only a socket, a kick or the period
  // ends it. Read SleepsBegun first. Tests hand bytes over to a sleeping thread.
  int64_t SleepsBegun() const { return sleepsBegun_.load(std::memory_order_acquire); }
  int64_t SleepsEnded() const { return sleepsEnded_.load(std::memory_order_acquire); }

  // Sleeps skipped in a row, and sleeps taken so far (tests of the pause rule).
  int32_t SkipCount() const { return skipCount_; }
  int64_t SleepCount() const { return sleepCount_; }

  // One pass as the thread makes it (tests drive engines without the thread).
  void RunOnce() {
    OnRun();
    OnTick();
  }
  // Whether the sleep after the pass just made would last: every engine waits
  // on its sockets, none of them is ready now and no kick is pending (one is
  // used up, as by the sleep). Tests that drive passes with RunOnce, the thread
  // not started, ask it where the thread would sleep or come back at once.
  bool WouldSleep();

 private:
  std::vector<HVWCOMMUNICATION*> slots_;
  msgq* outQueue_ = nullptr;
  plat::Mutex lock_;
  int32_t skipCount_ = 0;
  int64_t sleepCount_ = 0;
  int64_t passStartUs_ = 0;
  plat::Poller poller_;  // the executor thread's; Wake from any thread
  std::atomic<int64_t> earlyWakeCount_{0};
  std::atomic<int64_t> sleepsBegun_{0};
  std::atomic<int64_t> sleepsEnded_{0};
  // Monotonic ms before which no engine sweeps (set by a pass that used up its sweeps).
  std::atomic<int64_t> sweepResumeMs_{0};
  int32_t sweepsLeft_ = COMM_EXECUTOR_SWEEPS_PER_PASS;  // in the current pass

  // Fills the poller from every engine; 1 when one can move on without a sleep.
  int GatherWaits();
};
