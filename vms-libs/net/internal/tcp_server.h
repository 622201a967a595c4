// HVTCPSERVER accepts TCP connections on its own thread ("hv-tcp-accept") and
// hands each to a callback or OnAccept; the running flag is the only shared
// field. HVTCPSERVERCLIENT wraps one accepted connection (time-outs on the
// monotonic clock, socket options); one thread drives it; it owns its socket.
// Results: -1 failure, -2 time-out, -3 would block, -4 closed, -5 no buffer.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/socket.h"
#include "util/sem.h"
#include "platform/poller.h"
#include "util/thread_record.h"

struct RingBuf;
struct bytestream;

enum {
  HV_TCPSERVER_BACKLOG = 24,
  HV_TCPSERVER_PEER_TEXT_SIZE = 33,  // dotted IPv4 text, at most 32 characters
};

// The callback owns the accepted socket.
typedef void (*HvTcpAcceptCallback)(int socket, const char* peer_address, void* user_data);

class HVTCPSERVER {
 public:
  // nonblocking = 1 makes the listening socket non-blocking.
  HVTCPSERVER(uint16_t port, int nonblocking);
  // Stops a running accept thread, then closes the listening socket.
  virtual ~HVTCPSERVER();
  HVTCPSERVER(const HVTCPSERVER&) = delete;
  HVTCPSERVER& operator=(const HVTCPSERVER&) = delete;

  // address is IPv4 in network byte order (0 = any).
  void SetAddress(uint16_t port, uint32_t address_net_order);
  // Socket, blocking mode, bind and listen (backlog 24); 0, or -1 with the
  // socket closed.
  int Open();
  void SetAcceptCallback(HvTcpAcceptCallback callback, void* user_data);
  // Starts the accept thread; 0, or -1 when it cannot start or one is running.
  virtual int Start();
  // Clears the running flag and joins the thread; -1 when there was none to join.
  virtual int Stop();
  // 0 keeps the connection (the caller's override now owns the socket), -1
  // makes the server close it. The base returns -1: nobody else would own it.
  // A subclass that overrides OnAccept must Stop() in its own destructor: the
  // base destructor stops the accept thread only after the subclass is gone.
  virtual int OnAccept(int socket, const char* peer_address);
  // One accept step: -3 when no connection is pending, -1 without a listening
  // socket or on a failed accept, else 0.
  int AcceptOnce();
  int CloseListen();

  int GetListenSocket() const { return listen_socket_; }
  // The bound port (useful after binding port 0), or -1.
  int32_t GetListenPort() const;
  int IsRunning() const { return running_.load(); }

 private:
  static void* AcceptThread(void* self);
  int StopThread();
  // Hands one accepted socket on.
  void Deliver(int socket, const plat::SocketAddress& peer);

  int listen_socket_ = -1;
  plat::SocketAddress bind_address_;
  HVTHREAD thread_;
  std::atomic<int> running_{0};
  plat::Poller accept_wait_;  // the accept thread's; Stop wakes it
  void* user_data_ = nullptr;
  HvTcpAcceptCallback callback_ = nullptr;
  int nonblocking_ = 0;
};

class HVTCPSERVERCLIENT {
 public:
  HVTCPSERVERCLIENT();
  // Closes the socket when it is 0 or above and releases the lock.
  virtual ~HVTCPSERVERCLIENT();
  HVTCPSERVERCLIENT(const HVTCPSERVERCLIENT&) = delete;
  HVTCPSERVERCLIENT& operator=(const HVTCPSERVERCLIENT&) = delete;

  // Takes over an accepted socket (a socket held before is closed).
  void Attach(int socket);
  int GetSocket() const { return socket_; }

  // One receive: a count, 0 peer closed, -3 would block, -1 failure.
  int RecvRaw(void* buffer, int32_t size);
  // A count; -5 size 0; -3 would block; -2 no data for the receive time-out;
  // -4 peer closed; -1 failure.
  int Recv(void* buffer, int32_t size);
  // A count; -3 would block; -2 blocked for the send time-out; -1 failure.
  int Send(const void* data, int32_t length);
  // Receives into the stream's free space (capacity - pos) and advances pos.
  int RecvIntoStream(bytestream* stream);
  // Receives into the contiguous free space of the ring and commits it.
  int RecvIntoRing(RingBuf* ring);
  int RecvIntoOwnRing();
  // Sends the unread bytes (pos..limit) and consumes what was sent: the count
  // when all went, -3 while bytes remain or on would-block, -1 on failure.
  int SendFromStream(bytestream* stream);

  int SetKeepAlive(int32_t idle_seconds, int32_t interval_seconds);
  int SetRecvBufferSize(int32_t bytes);
  int SetSendBufferSize(int32_t bytes);
  // Sets the socket's mode; always 0.
  int SetNonBlocking(int flag);

  int32_t GetRecvTimeout() const { return recv_timeout_ms_; }
  void SetRecvTimeout(int32_t ms) { recv_timeout_ms_ = ms; }
  int32_t GetSendTimeout() const { return send_timeout_ms_; }
  void SetSendTimeout(int32_t ms) { send_timeout_ms_ = ms; }
  int GetRecvNoTimeout() const { return recv_no_timeout_; }
  void SetRecvNoTimeout(int flag) { recv_no_timeout_ = flag; }
  RingBuf* GetRecvRing() const { return recv_ring_; }
  void SetRecvRing(RingBuf* ring) { recv_ring_ = ring; }
  RingBuf* GetOwnerRing() const { return owner_ring_; }
  void SetOwnerRing(RingBuf* ring) { owner_ring_ = ring; }
  // The owner's lock (this object never takes it).
  HVSEM* Lock() { return &lock_; }

  int Close();
  // While a receive wait runs, moves its start by new_base - old_base.
  void ShiftRecvClock(int64_t new_base, int64_t old_base);

 private:
  int socket_ = -1;
  RingBuf* recv_ring_ = nullptr;   // not owned
  RingBuf* owner_ring_ = nullptr;  // kept for the owner, not owned
  int recv_no_timeout_ = 0;
  int64_t recv_wait_start_ms_ = 0;
  int64_t send_wait_start_ms_ = 0;
  int32_t recv_timeout_ms_ = 60000;
  int32_t send_timeout_ms_ = 30000;
  HVSEM lock_ = nullptr;
};
