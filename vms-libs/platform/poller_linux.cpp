// poll() over a flat array whose first entry is an eventfd: a stateless set, so
// nothing goes stale when a descriptor is closed between two waits.
#include "platform/poller.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/result.h"

namespace plat {

// A wake sets pending and writes the wake descriptor only while the owner is
// (about to be) inside poll: the owner raises sleeping before it looks at
// pending, the waker raises pending before it looks at sleeping, so either the
// owner sees the wake before it sleeps or the waker sees the sleeper and wakes
// it. A wake that finds the owner awake costs no system call on either side.
struct Poller::Impl {
  int wakeFd = -1;
  std::vector<pollfd> fds;  // [0] is the wake descriptor (or -1, ignored by poll)
  // fd -> its position in fds, 0 when not in the set. Indexed by the fd itself:
  // the set is rebuilt before every wait, and a map would allocate a node per
  // descriptor each time; this grows to the highest fd seen and then stays.
  std::vector<uint32_t> position;
  int woken = 0;
  std::atomic<int> pending{0};
  std::atomic<int> sleeping{0};
  bool wakeFdArmed = false;  // a write may be waiting in the descriptor (owner only)
};

namespace {

short ToPollEvents(int want) {
  short events = 0;
  if (want & kReadyRead) events |= POLLIN;
  if (want & kReadyWrite) events |= POLLOUT;
  return events;
}

int FromPollEvents(short revents) {
  int ready = 0;
  if (revents & (POLLIN | POLLPRI)) ready |= kReadyRead;
  if (revents & POLLOUT) ready |= kReadyWrite;
  if (revents & (POLLERR | POLLHUP | POLLNVAL)) ready |= kReadyError;
  return ready;
}

}  // namespace

Poller::Poller() : impl_(new Impl) {
  impl_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  impl_->fds.push_back(pollfd{impl_->wakeFd, POLLIN, 0});
}

Poller::~Poller() {
  if (impl_->wakeFd >= 0) close(impl_->wakeFd);
}

int Poller::CanWake() const { return impl_->wakeFd >= 0 ? 1 : 0; }

int Poller::Add(int fd, int want) {
  short events = ToPollEvents(want);
  if (fd < 0 || events == 0) return HV_PLAT_FAILED;
  std::vector<uint32_t>& position = impl_->position;
  const size_t slot = static_cast<size_t>(fd);
  if (slot < position.size() && position[slot] != 0) {
    impl_->fds[position[slot]].events |= events;
    return HV_PLAT_OK;
  }
  if (slot >= position.size()) position.resize(std::max(slot + 1, position.size() * 2), 0);
  position[slot] = static_cast<uint32_t>(impl_->fds.size());
  impl_->fds.push_back(pollfd{fd, events, 0});
  return HV_PLAT_OK;
}

int Poller::Remove(int fd) {
  std::vector<uint32_t>& position = impl_->position;
  const size_t slot = static_cast<size_t>(fd);
  if (fd < 0 || slot >= position.size() || position[slot] == 0) return HV_PLAT_FAILED;
  const size_t pos = position[slot];
  position[slot] = 0;
  const size_t last = impl_->fds.size() - 1;
  if (pos != last) {
    impl_->fds[pos] = impl_->fds[last];
    position[static_cast<size_t>(impl_->fds[pos].fd)] = static_cast<uint32_t>(pos);
  }
  impl_->fds.pop_back();
  return HV_PLAT_OK;
}

void Poller::Clear() {
  for (size_t i = 1; i < impl_->fds.size(); ++i) impl_->position[static_cast<size_t>(impl_->fds[i].fd)] = 0;
  impl_->fds.resize(1);
}

int Poller::Count() const { return static_cast<int>(impl_->fds.size()) - 1; }

void Poller::Wake() {
  if (impl_->wakeFd < 0) return;
  if (impl_->pending.exchange(1) != 0) return;  // a wake is on its way already
  if (impl_->sleeping.load() == 0) return;      // the owner sees pending before it sleeps
  uint64_t one = 1;
  // A full counter (EAGAIN) already means "woken"; nothing else can fail here.
  ssize_t n = write(impl_->wakeFd, &one, sizeof one);
  (void)n;
}

int Poller::Wait(int timeout_ms) {
  impl_->woken = 0;
  for (pollfd& p : impl_->fds) p.revents = 0;
  const bool sockets = impl_->fds.size() > 1;
  if (impl_->pending.exchange(0) != 0) {
    // Woken before the wait: only look whether a socket is ready too.
    impl_->woken = 1;
    if (!sockets) return 0;
    timeout_ms = 0;
  }
  if (timeout_ms == 0 && !sockets) return 0;
  // The wake descriptor is watched only while a wake may come through it.
  pollfd& wake = impl_->fds[0];
  const short wakeEvents = wake.events;
  if (timeout_ms == 0 && !impl_->wakeFdArmed) wake.events = 0;
  if (timeout_ms != 0) {
    impl_->sleeping.store(1);
    impl_->wakeFdArmed = true;
    if (impl_->pending.exchange(0) != 0) {
      impl_->woken = 1;
      timeout_ms = 0;
    }
  }
  int n = poll(impl_->fds.data(), static_cast<nfds_t>(impl_->fds.size()), timeout_ms < 0 ? -1 : timeout_ms);
  impl_->sleeping.store(0);
  wake.events = wakeEvents;
  if (n < 0) {
    // A signal ends the wait like a wake would: the caller looks again.
    return errno == EINTR ? 0 : result_from_errno(errno);
  }
  if (wake.fd >= 0 && (wake.revents & POLLIN) != 0) {
    uint64_t count = 0;
    ssize_t r = read(wake.fd, &count, sizeof count);
    (void)r;
    impl_->wakeFdArmed = false;
    impl_->woken = 1;
    --n;
  }
  if (impl_->pending.exchange(0) != 0) impl_->woken = 1;
  return n;
}

int Poller::ReadyOf(int fd) const {
  const size_t slot = static_cast<size_t>(fd);
  if (fd < 0 || slot >= impl_->position.size() || impl_->position[slot] == 0) return 0;
  return FromPollEvents(impl_->fds[impl_->position[slot]].revents);
}

int Poller::Woken() const { return impl_->woken; }

}  // namespace plat
