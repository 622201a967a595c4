/*
 * Walks the system's interface list once and copies the matching entries into the caller's records
 * before freeing it.
 */
#include "platform/net_if.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "platform/result.h"

namespace plat {

int net_if_ipv4_addresses(NetInterfaceAddress* out, int max) {
  if (out == nullptr || max <= 0) return 0;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return HV_PLAT_FAILED;
  int n = 0;
  for (ifaddrs* it = list; it != nullptr && n < max; it = it->ifa_next) {
    // ifa_addr is null for an entry that has no address.
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
    if ((it->ifa_flags & IFF_UP) == 0) continue;
    const auto* s4 = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&s4->sin_addr);
    char text[48];
    snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    if (strcmp(text, "127.0.0.1") == 0) continue;
    snprintf(out[n].address, sizeof(out[n].address), "%s", text);
    snprintf(out[n].name, sizeof(out[n].name), "%s", it->ifa_name != nullptr ? it->ifa_name : "");
    ++n;
  }
  freeifaddrs(list);
  return n;
}

}  // namespace plat
