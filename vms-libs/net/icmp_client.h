// ICMPClient: round-trip delay to a host by ICMP echo, one non-blocking step
// per Ping call (the owner repeats it while it answers -3). Lost echoes count
// with the time waited, so the average reflects losses. One thread drives a
// client; the client owns its socket. Socket calls are virtual so tests can
// put a scripted network underneath.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/socket.h"
#include "util/idgen.h"

enum {
  ICMP_ECHO_SIZE = 64,
  ICMP_RECV_SIZE = 1024,
  ICMP_ADDR_TEXT_SIZE = 48,
  ICMP_HOST_TEXT_SIZE = 64,
};

// The reply test on one received datagram: icmp_offset is where the ICMP
// header starts (0 for datagram sockets, the IPv4 header length for raw ones).
// 1 when it is an echo reply (type 0) from target carrying sequence, else 0.
int icmp_is_echo_reply(const uint8_t* data, int32_t length, int32_t icmp_offset, const plat::SocketAddress& from,
                       const plat::SocketAddress& target, uint16_t sequence);
// Where the ICMP header of a received datagram starts: 0 for a datagram socket;
// for a raw socket the IPv4 header length (-1 when the header is not IPv4).
int32_t icmp_header_offset(int raw, const uint8_t* data, int32_t length);
// Fills the 64-byte echo request: type 8, code 0, identifier (host order),
// sequence (big-endian), filler 0x5A, RFC 1071 checksum over all 64 bytes.
void icmp_build_echo(uint8_t packet[ICMP_ECHO_SIZE], uint16_t identifier, uint16_t sequence);
uint16_t icmp_checksum(const uint8_t* data, size_t length);

class ICMPClient {
 public:
  enum ClientState : int { kClientNone = 0, kClientResolve = 1, kClientAddress = 2 };
  enum PingState : int {
    kPingOpen = -1,
    kPingBuild = 0,
    kPingSend = 1,
    kPingWaitReply = 2,
    kPingInterval = 3,
  };

  ICMPClient();
  virtual ~ICMPClient();
  ICMPClient(const ICMPClient&) = delete;
  ICMPClient& operator=(const ICMPClient&) = delete;

  // An IPv4/IPv6 address text, or a host name (any "http://"/"https://" is
  // dropped) looked up through the DNS cache. 0 or -1.
  int Init(const char* host);
  // One step: -3 while running, 0 when wanted echoes are done, -1 on failure.
  int Ping(int32_t wanted, int32_t timeout_ms, int32_t interval_ms);
  int32_t GetAverageDelay() const { return average_ms_; }
  int Close();
  // The reply test against the target, the current sequence and the source of
  // the last received datagram: 0 an answer, -1 not.
  int CheckReply(const uint8_t* data, int32_t length);

  int32_t EchoCount() const { return echo_count_; }
  int GetClientState() const { return client_state_; }
  int GetPingState() const { return ping_state_; }
  int IsRaw() const { return raw_; }
  uint16_t CurrentSequence() const { return sequence_; }
  const char* AddressText() const { return address_; }

 protected:
  // The socket calls, each as in platform/icmp.h and platform/socket.h.
  virtual int OpenSocket(int* fd, int* raw, int* sys_error);
  virtual int64_t SendPacket(const void* data, size_t length, const plat::SocketAddress& to);
  virtual int64_t RecvPacket(void* buffer, size_t size, plat::SocketAddress* from);
  virtual void CloseSocket();

  int socket_ = -1;

 private:
  int OpenStep();
  void AddDelay(int64_t delay_ms);
  int ReceiveStep();

  uint8_t echo_[ICMP_ECHO_SIZE] = {};
  char address_[ICMP_ADDR_TEXT_SIZE] = {};
  char host_[ICMP_HOST_TEXT_SIZE] = {};
  uint32_t version_ = 1;
  int raw_ = 0;
  uint16_t sequence_ = 0;
  int client_state_ = kClientNone;
  int ping_state_ = kPingOpen;
  int32_t echo_count_ = 0;
  int32_t average_ms_ = 0;
  int64_t delay_sum_ms_ = 0;
  int64_t echo_start_ms_ = 0;
  int echo_done_ = 0;  // 1 once the current echo was counted (answer or time-out)
  uint16_t identifier_ = 0;
  idgen sequence_counter_;
  plat::SocketAddress target_;
  plat::SocketAddress last_source_;
};
