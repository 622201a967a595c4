// UDPCLIENT: a small non-blocking IPv4 UDP socket with a peer address, a
// broadcast switch and a receive time-out (device discovery uses one). No lock:
// one thread drives a client. The client owns its socket unless detached.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/socket.h"

struct bytestream;

class UDPCLIENT {
 public:
  UDPCLIENT() = default;
  ~UDPCLIENT();
  UDPCLIENT(const UDPCLIENT&) = delete;
  UDPCLIENT& operator=(const UDPCLIENT&) = delete;

  // Binds to local_address (IPv4, host byte order, 0 = any) and local_port (0 =
  // any) with a 10 MiB receive buffer; 0 or -1.
  int Open(uint16_t local_port, uint32_t local_address);
  // 0, or -1 for text that is not IPv4.
  int SetPeer(uint16_t port, const char* ipv4_text);
  // text of 48 bytes; -1 without outputs.
  int GetPeer(char* text, int32_t* port) const;
  static int GetLocalAddress(int socket, char* text, size_t length, int32_t* port);

  int EnableBroadcast();
  int IsBroadcastEnabled() const;

  // Counts, -3 would block, -1 failure.
  int Send(const void* data, int32_t length);
  int SendTo(const void* data, int32_t length, const char* ipv4_text, uint16_t port);
  // Counts, -3 would block (no time-out yet), -2 time-out, -1 failure.
  // source_text of 48 bytes.
  int RecvFrom(void* buffer, int32_t size, char* source_text, int32_t* source_port);
  // Like RecvFrom; the sender becomes the peer, so a following Send answers it.
  int Recv(void* buffer, int32_t size);
  // Empties the stream, receives into it and advances pos by the count; -3
  // and -2 pass through, any other result of 0 or less becomes -1.
  int RecvIntoStream(bytestream* stream);
  // Sends the unread bytes to the peer; the result is not reported: 0.
  int SendStream(bytestream* stream);

  int SetRecvTimeout(int32_t ms, int refresh);
  int SetNonBlocking(int flag);
  int SetOption(plat::SocketOption option, int value);
  int GetOption(plat::SocketOption option, int* value) const;
  int Close();
  // Closes the current socket first.
  int Attach(int socket);
  // Returns the socket; with clear set the client forgets it (no close).
  int Detach(int clear);
  int GetSocket() const { return socket_; }
  const plat::SocketAddress& LocalAddress() const { return local_; }

 private:
  int OnWouldBlock();

  int socket_ = -1;
  plat::SocketAddress local_;
  plat::SocketAddress peer_;
  int32_t recv_timeout_ms_ = 10000;
  int refresh_on_recv_ = 1;
  int64_t wait_start_ms_ = 0;
};
