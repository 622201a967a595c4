/*
 * Opens IPv4 ICMP sockets through one helper that differs only in the socket type; icmp_open_v4
 * tries the datagram type first and falls back to the raw one.
 */
#include "platform/icmp.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/result.h"

namespace plat {
namespace {

int icmp_open_kind(int type, int nonblocking, int* fd, int* sys_error) {
  if (fd == nullptr) return HV_PLAT_FAILED;
  *fd = -1;
  // Setting the flags in the socket call itself leaves no moment in which a child started by
  // another thread could inherit the descriptor.
  int flags = SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0);
  int s = ::socket(AF_INET, type | flags, IPPROTO_ICMP);
  if (s < 0) {
    if (sys_error != nullptr) *sys_error = errno;
    return HV_PLAT_FAILED;
  }
  *fd = s;
  if (sys_error != nullptr) *sys_error = 0;
  return HV_PLAT_OK;
}

}  // namespace

int icmp_open_datagram_v4(int nonblocking, int* fd, int* sys_error) {
  return icmp_open_kind(SOCK_DGRAM, nonblocking, fd, sys_error);
}

int icmp_open_raw_v4(int nonblocking, int* fd, int* sys_error) {
  return icmp_open_kind(SOCK_RAW, nonblocking, fd, sys_error);
}

int icmp_open_v4(int nonblocking, int* fd, int* raw, int* sys_error) {
  if (fd == nullptr || raw == nullptr) return HV_PLAT_FAILED;
  // The datagram kind needs no privilege (net.ipv4.ping_group_range); the raw
  // kind needs CAP_NET_RAW.
  if (icmp_open_datagram_v4(nonblocking, fd, sys_error) == HV_PLAT_OK) {
    *raw = 0;
    return HV_PLAT_OK;
  }
  // This attempt overwrites sys_error, so the datagram error is lost: 0 on success, the raw error
  // on failure.
  if (icmp_open_raw_v4(nonblocking, fd, sys_error) == HV_PLAT_OK) {
    *raw = 1;
    return HV_PLAT_OK;
  }
  return HV_PLAT_FAILED;
}

uint16_t icmp_process_identifier() { return static_cast<uint16_t>(::getpid() & 0xFFFF); }

}  // namespace plat
