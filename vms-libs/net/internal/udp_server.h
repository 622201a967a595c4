// UDPSERVER: a non-blocking IPv4 datagram socket bound to a local port that
// answers whoever sent the last datagram. One thread drives it; it owns its
// socket. Results: a count, -1 failure, -2 time-out, -3 nothing waiting.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/socket.h"

struct bytestream;

class UDPSERVER {
 public:
  // timeout_flag = 1: an empty socket for longer than the receive time-out
  // answers -2.
  explicit UDPSERVER(int timeout_flag);
  ~UDPSERVER();
  UDPSERVER(const UDPSERVER&) = delete;
  UDPSERVER& operator=(const UDPSERVER&) = delete;

  // Where Open binds (IPv4 in network byte order; any address and port 0 by default).
  void SetLocalAddress(uint16_t port, uint32_t address_net_order);
  // Socket, non-blocking, bind, read the bound address back; 0, or -1 with the
  // socket closed.
  int Open();
  // 0, or -1 for text that is not IPv4.
  int SetPeer(uint16_t port, const char* ipv4_text);
  void SetRecvTimeout(int32_t ms) { recv_timeout_ms_ = ms; }

  // One datagram; its sender becomes the peer.
  int RecvFrom(void* buffer, int32_t size);
  // Rewinds the stream, receives into it and advances pos by the count;
  // results of 0 or less are returned as they are.
  int RecvIntoStream(bytestream* stream);
  // Send to the peer; the send result is not reported: 0.
  int SendTo(const void* data, int32_t length);
  int SendStream(bytestream* stream);
  int Close();
  void ShiftRecvClock(int64_t new_base, int64_t old_base);

  int GetSocket() const { return socket_; }
  const plat::SocketAddress& LocalAddress() const { return local_; }
  const plat::SocketAddress& PeerAddress() const { return peer_; }

 private:
  int socket_ = -1;
  plat::SocketAddress local_;
  plat::SocketAddress peer_;
  int timeout_flag_ = 0;
  int32_t recv_timeout_ms_ = 30000;
  int64_t wait_start_ms_ = 0;
};
