/*
 * Measures the average delay to one IPv4 host with a small state machine. Init stores either an
 * address or a name still to be resolved, and each Ping call then advances ping_state_: open,
 * build, send, wait for the reply, pause, and back to build until enough echoes are counted.
 * Replies and time-outs both go through AddDelay, which keeps the sum, count and average. Init
 * must succeed before Ping, and Close discards the figures, so the average has to be read first.
 */
#include "net/icmp_client.h"
#include "net/transport.h"

#include <cinttypes>
#include <cstring>

#include "net/internal/dns_cache.h"
#include "platform/icmp.h"
#include "platform/result.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/net_addr.h"
#include "util/time_util.h"

namespace {

const int kIcmpModule = HVLOG_MODULE_NET;
const uint8_t kIcmpEchoRequest = 8;
const uint8_t kIcmpEchoReply = 0;
const uint8_t kIcmpFiller = 0x5A;
const int32_t kIcmpHeaderBytes = 8;

}  // namespace

#define ICMP_LOG(level, fmt, ...) \
  hvwlog_print(kIcmpModule, level, "ICMPClient(0x%p): " fmt, static_cast<const void*>(this), ##__VA_ARGS__)

uint16_t icmp_checksum(const uint8_t* data, size_t length) {
  // 32 bits hold the carries of up to 65537 words, far above the 32 words of an echo packet.
  uint32_t sum = 0;
  size_t i = 0;
  // The sum of 16-bit words as they lie in memory; storing the result the same
  // way makes the packet sum to all ones on either byte order.
  for (; i + 1 < length; i += 2) {
    uint16_t word;
    memcpy(&word, data + i, 2);
    sum += word;
  }
  if (i < length) {
    // An odd last byte is summed as if a zero byte followed it; copying into a zeroed word puts it
    // in the right half on either byte order.
    uint16_t word = 0;
    memcpy(&word, data + i, 1);
    sum += word;
  }
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  // The fold above adds carries back in: words 0xFFFF and 0x0002 sum to 0x10001, fold to 0x0002,
  // and give 0xFFFD here.
  return static_cast<uint16_t>(~sum & 0xFFFF);
}

void icmp_build_echo(uint8_t packet[ICMP_ECHO_SIZE], uint16_t identifier, uint16_t sequence) {
  memset(packet, kIcmpFiller, ICMP_ECHO_SIZE);
  packet[0] = kIcmpEchoRequest;
  packet[1] = 0;
  // The checksum field must be zero while the sum is taken, otherwise the filler bytes would be
  // counted in it.
  packet[2] = 0;
  packet[3] = 0;
  memcpy(packet + 4, &identifier, 2);  // host order, as the system's own ping tools do
  packet[6] = static_cast<uint8_t>(sequence >> 8);
  packet[7] = static_cast<uint8_t>(sequence & 0xFF);
  uint16_t sum = icmp_checksum(packet, ICMP_ECHO_SIZE);
  memcpy(packet + 2, &sum, 2);
}

int32_t icmp_header_offset(int raw, const uint8_t* data, int32_t length) {
  if (!raw) return 0;
  if (data == nullptr || length < 1 || (data[0] >> 4) != 4) return -1;
  // The low four bits count 32-bit words: 0x45 gives 20, 0x46 gives 24, and 0x44 gives 16, which
  // is below the IPv4 minimum and refused. The result may exceed length, so callers compare the
  // two before reading.
  int32_t ihl = (data[0] & 0x0F) * 4;
  return ihl >= 20 ? ihl : -1;
}

int icmp_is_echo_reply(const uint8_t* data, int32_t length, int32_t icmp_offset, const plat::SocketAddress& from,
                       const plat::SocketAddress& target, uint16_t sequence) {
  if (data == nullptr || icmp_offset < 0 || length < icmp_offset + kIcmpHeaderBytes) return 0;
  const uint8_t* icmp = data + icmp_offset;
  if (icmp[0] != kIcmpEchoReply) return 0;
  if (from.family != plat::kSockInet4 || memcmp(from.addr, target.addr, 4) != 0) return 0;
  uint16_t got = static_cast<uint16_t>((icmp[6] << 8) | icmp[7]);
  return got == sequence ? 1 : 0;
}

ICMPClient::ICMPClient() {
  identifier_ = plat::icmp_process_identifier();
  // With an identifier of 100 the echoes carry 100, 101, 103, 106, wrapping at 16 bits. Close
  // resets neither the sequence nor its counter, so a reused client carries on from where it was.
  sequence_ = identifier_;
  idgen_init(&sequence_counter_, 0);
}

ICMPClient::~ICMPClient() {
  // Close returns early on a client that is not initialised, hence the separate CloseSocket; a
  // repeated call finds socket_ at -1 and does nothing. During destruction these calls reach this
  // class's CloseSocket, not a subclass override.
  Close();
  CloseSocket();
  idgen_destroy(&sequence_counter_);
}

int ICMPClient::OpenSocket(int* fd, int* raw, int* sys_error) {
  return plat::icmp_open_v4(1, fd, raw, sys_error) == HV_PLAT_OK ? 0 : -1;
}

int64_t ICMPClient::SendPacket(const void* data, size_t length, const plat::SocketAddress& to) {
  return plat::socket_send_to(socket_, data, length, to);
}

int64_t ICMPClient::RecvPacket(void* buffer, size_t size, plat::SocketAddress* from) {
  return plat::socket_recv_from(socket_, buffer, size, from);
}

void ICMPClient::CloseSocket() {
  if (socket_ >= 0) plat::socket_close(socket_);
  socket_ = -1;
}

int ICMPClient::Init(const char* host) {
  if (host == nullptr || host[0] == '\0') {
    ICMP_LOG(HVLOG_ERROR, "ip or domain not valid");
    return -1;
  }
  if (net_startup() != 0) {
    ICMP_LOG(HVLOG_ERROR, "network start up error");
    return -1;
  }
  // A failure above leaves the earlier target in place; one below leaves the client closed, and
  // Ping then answers -1.
  Close();
  uint32_t version = 1;
  // IPv6 text is accepted here too, but OpenStep refuses it when it needs an IPv4 target.
  if (net_ip_version(host, &version)) {
    if (str_copy_field(address_, host) != 0) return -1;
    ICMP_LOG(HVLOG_INFO, "just the [%s] is a valid ip, version:%d", address_, static_cast<int>(version));
    version_ = version;
    client_state_ = kClientAddress;
    return 0;
  }
  int32_t port = -1;
  const char* name = url_strip_http_scheme(host, &port);
  // A cut name would be looked up as another host: refuse it instead.
  if (name == nullptr || name[0] == '\0' || strlen(name) >= sizeof(host_)) {
    ICMP_LOG(HVLOG_ERROR, "ip or domain not valid");
    return -1;
  }
  str_copy_field(host_, name);
  client_state_ = kClientResolve;
  return 0;
}

int ICMPClient::Close() {
  if (client_state_ == kClientNone) return 0;
  CloseSocket();
  client_state_ = kClientNone;
  ping_state_ = kPingOpen;
  host_[0] = '\0';
  address_[0] = '\0';
  delay_sum_ms_ = 0;
  echo_count_ = 0;
  average_ms_ = 0;
  echo_done_ = 0;
  ICMP_LOG(HVLOG_INFO, "close the client");
  return 0;
}

// Success shows as ping_state_ moving to kPingBuild, not as a 0 result. A host name needs at least
// two calls, one to finish the lookup and one to open the socket.
int ICMPClient::OpenStep() {
  if (client_state_ == kClientNone) {
    ICMP_LOG(HVLOG_ERROR, "Please init the client first!");
    return -1;
  }
  if (client_state_ == kClientResolve) {
    int32_t version = 1;
    // Asked again on each Ping while the lookup runs. address_ must hold HV_HOST_ADDR_TEXT_SIZE
    // bytes; both are 48.
    int rc = HvHostInfo::Instance()->ResolveAsync(host_, nullptr, address_, &version);
    if (rc == HV_HOST_LOOKUP_RUNNING) return HV_NET_IN_PROGRESS;
    if (rc != 0) {
      ICMP_LOG(HVLOG_ERROR, "gethostbyname error in async, [%s]", host_);
      return -1;
    }
    version_ = static_cast<uint32_t>(version);
    ICMP_LOG(HVLOG_INFO, "%p, gethostbyname, [%s -> %s]", static_cast<const void*>(this), host_, address_);
    client_state_ = kClientAddress;
    return HV_NET_IN_PROGRESS;
  }
  plat::SocketAddress target;
  target.family = plat::kSockInet4;
  if (net_text_to_addr(NET_FAMILY_IPV4, address_, target.addr) != 1) {
    ICMP_LOG(HVLOG_ERROR, "only IPv4 targets can be pinged, [%s]", address_);
    return -1;
  }
  int fd = -1;
  int raw = 0;
  int err = 0;
  if (OpenSocket(&fd, &raw, &err) != 0) {
    char text[128];
    plat::socket_error_text(err, text, sizeof(text));
    ICMP_LOG(HVLOG_ERROR, "client socket failed with error (%d), %s", err, text);
    return -1;
  }
  CloseSocket();
  socket_ = fd;
  raw_ = raw;
  target_ = target;
  ping_state_ = kPingBuild;
  return HV_NET_IN_PROGRESS;
}

// Closes the current echo: echo_done_ stops Ping from counting it a second time as a time-out. The
// average is truncated, so delays of 20, 30 and 45 give 95 / 3 = 31.
void ICMPClient::AddDelay(int64_t delay_ms) {
  delay_sum_ms_ += delay_ms;
  echo_count_ += 1;
  average_ms_ = static_cast<int32_t>(delay_sum_ms_ / echo_count_);
  echo_done_ = 1;
  ICMP_LOG(HVLOG_INFO, "delay: %" PRId64 ", sum: %" PRId64 ", count: %d, iPingAverage: %d", delay_ms, delay_sum_ms_,
           static_cast<int>(echo_count_), static_cast<int>(average_ms_));
}

int ICMPClient::CheckReply(const uint8_t* data, int32_t length) {
  int32_t offset = icmp_header_offset(raw_, data, length);
  if (offset < 0 || length < offset + kIcmpHeaderBytes) {
    ICMP_LOG(HVLOG_ERROR, "The length of received ICMP packet is too short!");
    return -1;
  }
  return icmp_is_echo_reply(data, length, offset, last_source_, target_, sequence_) ? 0 : -1;
}

// Takes at most one datagram per call. Errors and foreign datagrams leave the state at
// kPingWaitReply, so the time-out in Ping ends the wait.
int ICMPClient::ReceiveStep() {
  uint8_t buffer[ICMP_RECV_SIZE];
  plat::SocketAddress from;
  int64_t n = RecvPacket(buffer, sizeof(buffer), &from);
  if (n < 0) {
    if (!net_is_would_block(static_cast<int>(n))) {
      int err = plat::socket_last_error();
      char text[128];
      plat::socket_error_text(err, text, sizeof(text));
      ICMP_LOG(HVLOG_ERROR, "recv ping failed with error (%d), %s", err, text);
    }
    return HV_NET_IN_PROGRESS;
  }
  // Must be set before CheckReply, which compares this source with the target.
  last_source_ = from;
  if (CheckReply(buffer, static_cast<int32_t>(n)) == 0) {
    AddDelay(time_tick_ms() - echo_start_ms_);
    ping_state_ = kPingInterval;
  }
  return HV_NET_IN_PROGRESS;
}

int ICMPClient::Ping(int32_t wanted, int32_t timeout_ms, int32_t interval_ms) {
  int result = -3;
  switch (ping_state_) {
    // Returns without reaching the time-out test below, which would otherwise count an echo that
    // was never built.
    case kPingOpen: {
      int rc = OpenStep();
      return rc == -1 ? -1 : -3;
    }
    case kPingBuild:
      // Timed-out echoes count towards wanted. The state stays at kPingBuild, so a later call with
      // a larger wanted continues the same series.
      if (echo_count_ >= wanted) {
        ICMP_LOG(HVLOG_INFO, "no more times to ping");
        return 0;
      }
      // The counter gives 0, 1, 2, ...: the first echo carries the process
      // id's low bits, then +1, then +2 more, and so on.
      sequence_ = static_cast<uint16_t>(sequence_ + idgen_next(&sequence_counter_));
      icmp_build_echo(echo_, identifier_, sequence_);
      // The clock starts at build, so the delay includes the gaps between Ping calls; infrequent
      // calls inflate it.
      echo_start_ms_ = time_tick_ms();
      echo_done_ = 0;
      ping_state_ = kPingSend;
      break;
    case kPingSend: {
      int64_t n = SendPacket(echo_, sizeof(echo_), target_);
      // Any other result keeps kPingSend, and the next call sends the same packet again with its
      // original start time.
      if (n > 0) {
        ping_state_ = kPingWaitReply;
      } else if (n < 0 && !net_is_would_block(static_cast<int>(n))) {
        int err = plat::socket_last_error();
        char text[128];
        plat::socket_error_text(err, text, sizeof(text));
        ICMP_LOG(HVLOG_ERROR, "send ping failed with error (%d), %s", err, text);
      }
      break;
    }
    case kPingWaitReply:
      ReceiveStep();
      break;
    case kPingInterval:
      // The interval runs from the echo's start, not its reply: with 1000 ms and a reply after 40
      // ms, about 960 ms remain.
      if (time_tick_ms() - echo_start_ms_ > interval_ms) ping_state_ = kPingBuild;
      return HV_NET_IN_PROGRESS;
    default:
      result = -1;
      break;
  }
  // Reached after a build, send or receive step, so a reply read in this very call wins over the
  // time-out. A timeout_ms of 0 or less waits without limit.
  if (!echo_done_) {
    int64_t waited = time_tick_ms() - echo_start_ms_;
    if (timeout_ms > 0 && waited > timeout_ms) {
      AddDelay(waited);
      ping_state_ = kPingInterval;
    }
  }
  return result;
}
