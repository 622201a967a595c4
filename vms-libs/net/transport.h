// The narrow interface every byte transport offers to the layers above it (the
// HTTP client drives TCP and TLS alike through it): a non-blocking connect
// step, send, receive and close. Not thread-safe: one thread drives an object.
// Results: a byte count, or one of the HV_NET_ codes of platform/result.h (0
// success, -1 failure, -2 time-out, -3 in progress: call again, -4 peer closed,
// -5 no buffer space offered).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/result.h"

// Readiness a transport's next step waits for on its socket (WaitEvents).
enum HvTransportWait : int {
  HV_WAIT_READ = 1,
  HV_WAIT_WRITE = 2,
};

class HvTransport {
 public:
  virtual ~HvTransport() = default;

  // Sets the target (host name, address text or "http(s)://" host); no traffic.
  virtual int Init(const char* host, int32_t port) = 0;
  // One step of resolving and connecting: 0 connected, -3 in progress, else an error.
  virtual int Connect() = 0;
  // Connects first when needed; returns the bytes sent or a result code.
  virtual int Send(const void* data, int32_t length) = 0;
  // Connects first when needed; returns the bytes received or a result code.
  virtual int Recv(void* buffer, int32_t size) = 0;
  // Closes the connection and forgets the target.
  virtual int Close() = 0;

  // The numeric peer address when connected, else an empty text; -1 without output.
  virtual int GetConnectedAddress(char* text, size_t size) const = 0;
  // 1 while connected.
  virtual int IsConnected() const = 0;
  // 4 while a connect is in progress, else 0.
  virtual int IsConnecting() const = 0;
  // Zero-wait readiness: 1 readable (writable) or in error, else 0.
  virtual int PollReadable() const = 0;
  virtual int PollWritable() const = 0;
  virtual int GetSocket() const = 0;
  // What the next step waits for on GetSocket(): HV_WAIT_READ and/or
  // HV_WAIT_WRITE; 0 when no socket can tell (none open, a name being resolved).
  virtual int WaitEvents() const { return GetSocket() >= 0 ? HV_WAIT_READ : 0; }
  // Bytes already received and held inside the transport (decrypted or buffered
  // TLS records) that a Recv returns without the socket becoming readable.
  virtual int PendingBytes() const { return 0; }
  // For a connection kept open between requests: true when it cannot carry the
  // next request (the peer closed it while it lay idle). Never waits.
  virtual bool IdlePeerGone() const { return IsConnected() == 0; }
  // The request just went out whole: the receive time-out runs from now, even
  // though the first Recv comes later (once the socket is readable).
  virtual void StartReplyClock() {}

  virtual int SetConnectTimeout(int32_t ms) = 0;
  // A negative receive time-out selects the idle time-out instead.
  virtual int SetRecvTimeout(int32_t ms, int32_t idle_ms) = 0;
  virtual int SetSendTimeout(int32_t ms) = 0;
  virtual int SetRecvNoTimeout(int flag) = 0;
  virtual int SetSendNoTimeout(int flag) = 0;
  virtual int SetResolveRetries(int32_t count) = 0;
};

namespace plat {
class Poller;
}

// What the transport's next step waits for on its socket, as plat::SocketReady
// bits (kReadyRead, kReadyWrite; the poller's too); 0 when no socket can tell.
// sending: the caller has bytes for the transport. Once connected, they add
// room to write; a connect or a handshake waits only for what its step named
// (a handshake waiting for the peer's flight would find room to write at once).
// Bytes held inside the transport are the caller's to look at (PendingBytes).
int transport_ready_wanted(const HvTransport* transport, bool sending);

// Blocks until the transport's next step can move on (its socket is ready for
// what WaitEvents names) or max_ms pass; while no socket can tell (a name being
// resolved) it waits 1 ms. For callers that drive a connect to its end on
// their own thread instead of polling it every millisecond.
void transport_wait_step(const HvTransport* transport, int max_ms);
// The same for a whole exchange, on the caller's poller (its set is rebuilt
// here), so that another thread's Wake ends the wait: returns at once while
// bytes are held inside the transport; once connected, sending (the caller has
// request bytes for the next step) waits for room to write as well as for
// bytes to read. A connect or a handshake waits only for what its step named.
void transport_wait_exchange(const HvTransport* transport, bool sending, plat::Poller* poller, int max_ms);
