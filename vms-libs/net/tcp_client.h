// HV_TCPCLIENT: the SDK's non-blocking TCP client. Every operation is a step the
// caller repeats while it answers -3; names go through the process-wide DNS
// cache, a failed connect falls over to the next address. No lock: one thread
// drives a client at a time. The TLS client derives from it and replaces
// SendRaw, RecvRaw and ConnectStep. The client owns its socket.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/transport.h"

struct RingBuf;
struct bytestream;

class HV_TCPCLIENT : public HvTransport {
 public:
  enum State : int {
    kStateNone = 0,
    kStateResolve = 1,
    kStateAddress = 2,
    kStateConnecting = 3,
    kStateConnected = 4,
  };
  enum ConnectSubState : int {
    kConnectIssue = 1,
    kConnectWait = 2,
  };

  HV_TCPCLIENT();
  ~HV_TCPCLIENT() override;
  HV_TCPCLIENT(const HV_TCPCLIENT&) = delete;
  HV_TCPCLIENT& operator=(const HV_TCPCLIENT&) = delete;

  int Init(const char* host, int32_t port) override;
  int Connect() override;
  int Close() override;
  int Send(const void* data, int32_t length) override;
  int Recv(void* buffer, int32_t size) override;

  // One socket call each: a count, -3 would block, -1 other error.
  virtual int SendRaw(const void* data, int32_t length);
  virtual int RecvRaw(void* buffer, int32_t size);
  // One step of the connect proper: 0 connected, -3, -2 time-out, -1 failure.
  virtual int ConnectStep();

  // Recv into the contiguous free space of the ring and commit it; -5 when full.
  int RecvIntoRing(RingBuf* ring);
  // Recv into the stream's free space (capacity - pos) and advance pos by the count.
  int RecvIntoStream(bytestream* stream);
  // Sends the unread bytes (pos..limit) and consumes what was sent: 0 all sent,
  // -3 while bytes remain or the socket would block, -1 on failure.
  int SendFromStream(bytestream* stream);

  int GetConnectedAddress(char* text, size_t size) const override;
  // Local IPv4/IPv6 address text and port of the socket; 0 or -1.
  int GetLocalAddress(char* text, size_t size, int32_t* port) const;
  int IsConnected() const override { return state_ == kStateConnected ? 1 : 0; }
  int IsConnecting() const override { return state_ == kStateConnecting ? 4 : 0; }
  int IsResolved() const { return state_ > kStateAddress ? 1 : 0; }
  int GetSocket() const override { return socket_; }
  // Connecting: writable once the connect has an outcome; connected: readable.
  int WaitEvents() const override;
  int PollReadable() const override;
  int PollWritable() const override;

  int SetConnectTimeout(int32_t ms) override;
  int SetRecvTimeout(int32_t ms, int32_t idle_ms) override;
  int SetSendTimeout(int32_t ms) override;
  int SetRecvNoTimeout(int flag) override;
  int SetSendNoTimeout(int flag) override;
  int SetResolveRetries(int32_t count) override;

  // For a connection kept open between requests: true when the peer has closed
  // it, or sent something unasked, while it lay idle (the socket is readable
  // before any request went out). Never waits.
  bool IdlePeerGone() const override;
  void StartReplyClock() override;

  int State() const { return state_; }
  int32_t Port() const { return port_; }
  const char* HostText() const { return host_; }
  const char* AddressText() const { return address_; }

 protected:
  // Closes the socket only (the target is kept); used by derived clients too.
  void CloseSocket();
  // Handles a failed connect step: next address, fresh lookup, or failure.
  int OnConnectFailed(int failure);

  int socket_ = -1;
  uint32_t version_ = 1;  // 1 IPv4, 2 IPv6
  char address_[48] = {};
  char host_[128] = {};
  int32_t port_ = -1;
  int32_t resolve_retries_ = 0;
  int32_t connect_timeout_ms_ = 15000;
  int32_t send_timeout_ms_ = 10000;
  int32_t recv_timeout_ms_ = 20000;
  int32_t recv_idle_timeout_ms_ = 20000;
  int send_no_timeout_ = 0;
  int recv_no_timeout_ = 0;
  int64_t op_start_ms_ = 0;
  int64_t last_recv_ms_ = 0;
  int state_ = kStateNone;
  int connect_sub_state_ = kConnectIssue;
};
