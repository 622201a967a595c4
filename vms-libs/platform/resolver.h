// The system's host-name resolver (IPv4 stream lookups, as the DNS cache asks
// for them). Thread-safe; blocks while the system resolves, so callers keep
// their locks released around it.
#pragma once
#include <cstdint>

namespace plat {

struct ResolvedAddress {
  int family = 4;         // 4 IPv4, 6 IPv6
  uint8_t addr[16] = {};  // network byte order; IPv4 uses the first 4 bytes
};

// Resolves host (and an optional service text) with the passive flag, IPv4
// family and stream sockets. Writes at most max results in the resolver's
// order and sets *count to how many were written. HV_PLAT_OK, or HV_PLAT_FAILED when the
// lookup failed or gave nothing.
int resolve_host(const char* host, const char* service, ResolvedAddress* out, int max, int* count);

}  // namespace plat
