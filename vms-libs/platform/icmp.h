// ICMP echo sockets (IPv4): an unprivileged datagram "ping" socket where the
// system allows it, else a raw ICMP socket (needs privilege). Thread-safe; the
// caller owns the descriptor and closes it with socket_close. Sending and
// receiving use socket_send_to / socket_recv_from with port 0.
#pragma once
#include <cstdint>

namespace plat {

// Opens a datagram ICMP socket, or a raw one when the system refuses that.
// HV_PLAT_OK with *fd and *raw (1 raw: replies carry the IPv4 header; 0 datagram:
// replies start at the ICMP header and the system sets the identifier), or
// HV_PLAT_FAILED with *sys_error holding the system error of the last attempt.
int icmp_open_v4(int nonblocking, int* fd, int* raw, int* sys_error);
// The two kinds on their own (tests and callers that need one kind).
int icmp_open_datagram_v4(int nonblocking, int* fd, int* sys_error);
int icmp_open_raw_v4(int nonblocking, int* fd, int* sys_error);

// The low 16 bits of the process id: the default echo identifier.
uint16_t icmp_process_identifier();

}  // namespace plat
