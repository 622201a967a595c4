// The machine's network interfaces: IPv4 unicast addresses of interfaces that
// are up. Thread-safe; results are copied into caller-owned records.
#pragma once
#include <cstdint>

namespace plat {

struct NetInterfaceAddress {
  char address[48];  // dotted IPv4 text
  char name[64];     // the interface's system name
};

// Writes at most max records (loopback 127.0.0.1 skipped) and returns the
// count, or HV_PLAT_FAILED when the interface list cannot be read.
int net_if_ipv4_addresses(NetInterfaceAddress* out, int max);

}  // namespace plat
