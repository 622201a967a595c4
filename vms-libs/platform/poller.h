// Poller: waits until one descriptor of a set is ready, another thread wakes it,
// or a time-out passes. The owner rebuilds the set before each wait (Clear, Add),
// so a descriptor closed and reused in between never stands for an old one; a
// descriptor closed while a wait is under way only ends that wait early.
// Thread-safety: one thread owns the set and waits; Wake may be called from any
// thread, and a wake that comes before the wait ends the next wait at once.
#pragma once
#include <memory>

#include "platform/socket.h"

namespace plat {

class Poller {
 public:
  Poller();
  ~Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  // 1 when the wake descriptor exists (without it Wait is a plain timed wait
  // over the set and Wake does nothing).
  int CanWake() const;

  // Adds fd with a mask of kReadyRead/kReadyWrite, merged with the interest an
  // earlier Add gave the same fd. HV_PLAT_OK; HV_PLAT_FAILED for a negative fd or an empty mask.
  int Add(int fd, int want);
  // HV_PLAT_OK, or HV_PLAT_FAILED when fd is not in the set.
  int Remove(int fd);
  void Clear();
  int Count() const;

  // Ends the current wait early, or the next one when none is under way. A
  // wake while the owner is not waiting costs no system call.
  void Wake();
  // Waits at most timeout_ms (0 does not wait, a negative time waits without
  // limit): the number of descriptors of the set that are ready (0 after a
  // time-out or a wake alone), or HV_PLAT_FAILED. A pending wake is used up.
  int Wait(int timeout_ms);
  // SocketReady bits of fd after the last Wait (kReadyError for a descriptor
  // that was closed); 0 when not ready or not in the set.
  int ReadyOf(int fd) const;
  // 1 when the last Wait used up a wake.
  int Woken() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
