/*
 * Asks getaddrinfo for a host's IPv4 addresses and copies up to max of them into the caller's
 * array. They are copied as raw bytes because the system's list is freed before returning.
 */
#include "platform/resolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/result.h"

namespace plat {

int resolve_host(const char* host, const char* service, ResolvedAddress* out, int max, int* count) {
  // Set before the argument checks, so a caller that reads the count after a failure finds 0.
  if (count != nullptr) *count = 0;
  if (host == nullptr || host[0] == '\0' || out == nullptr || max <= 0) return HV_PLAT_FAILED;
  addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_flags = AI_PASSIVE;
  hints.ai_family = AF_INET;
  // Without a socket type the list could repeat one address for each type and use up max.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = 0;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, service, &hints, &list) != 0 || list == nullptr) {
    if (list != nullptr) freeaddrinfo(list);
    return HV_PLAT_FAILED;
  }
  int n = 0;
  for (addrinfo* it = list; it != nullptr && n < max; it = it->ai_next) {
    if (it->ai_addr == nullptr) continue;
    ResolvedAddress r;
    if (it->ai_family == AF_INET6) {
      r.family = 6;
      memcpy(r.addr, &reinterpret_cast<const sockaddr_in6*>(it->ai_addr)->sin6_addr, 16);
    } else if (it->ai_family == AF_INET) {
      r.family = 4;
      memcpy(r.addr, &reinterpret_cast<const sockaddr_in*>(it->ai_addr)->sin_addr, 4);
    } else {
      continue;
    }
    out[n++] = r;
  }
  freeaddrinfo(list);
  if (count != nullptr) *count = n;
  return n > 0 ? HV_PLAT_OK : HV_PLAT_FAILED;
}

}  // namespace plat
