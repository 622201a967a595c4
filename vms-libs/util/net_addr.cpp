/*
 * Converts IPv4, IPv6 and MAC addresses between binary and text, checks address, netmask and port
 * texts, splits URLs into host, port and path, and wraps a few socket calls of the platform layer.
 * The parsers na_parse_ipv4 and na_parse_ipv6 serve both the public conversions and the URL
 * splitters, which use them to recognise literal hosts. The splitters differ in how they skip the
 * scheme and whether a domain keeps it; na_split_part does the rest. Nothing is remembered between
 * calls. A part absent from a URL leaves its output untouched, so callers set defaults such as the
 * port beforehand.
 */
#include "util/net_addr.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/net_if.h"
#include "platform/result.h"
#include "platform/socket.h"
#include "util/bounded_copy.h"

namespace {

bool na_is_digit(char c) { return c >= '0' && c <= '9'; }

// The -1 doubles as the "not a hex digit" test that ends a group in na_parse_ipv6 and rejects a
// text in net_parse_mac.
int na_hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char na_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The prefix decides the length of the comparison. A text that ends first fails at its terminator,
// so nothing behind it is read.
bool na_starts_with_nocase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text == '\0' || na_lower(*text) != na_lower(*prefix)) return false;
  }
  return true;
}

// Exactly four decimal numbers 0..255 separated by dots, nothing else, within
// the first len characters of text.
bool na_parse_ipv4(const char* text, size_t len, uint8_t out[4]) {
  size_t i = 0;
  for (int group = 0; group < 4; ++group) {
    if (group > 0) {
      if (i >= len || text[i] != '.') return false;
      ++i;
    }
    // Each group needs at least one digit, which refuses "1..2.3" and a text ending in a dot.
    if (i >= len || !na_is_digit(text[i])) return false;
    int value = 0;
    while (i < len && na_is_digit(text[i])) {
      value = value * 10 + (text[i] - '0');
      // Checked after every digit, so a long run of digits stops here before value can overflow.
      // Leading zeros pass and stay decimal: "010" is 10.
      if (value > 255) return false;
      ++i;
    }
    out[group] = static_cast<uint8_t>(value);
  }
  return i == len;
}

bool na_parse_ipv6(const char* text, uint8_t out[16]) {
  size_t len = strlen(text);
  if (len == 0 || text[0] == '.') return false;
  const char* dot = strchr(text, '.');
  size_t head_len = len;
  uint8_t tail[4] = {0, 0, 0, 0};
  bool has_tail = false;
  if (dot != nullptr) {
    // The first dot lies behind the tail's first number, so step back over its digits to find
    // where the tail starts.
    size_t start = static_cast<size_t>(dot - text);
    while (start > 0 && na_is_digit(text[start - 1])) --start;
    if (!na_parse_ipv4(text + start, len - start, tail)) return false;
    has_tail = true;
    head_len = start;
    // The tail follows a separator (or stands alone).
    if (head_len > 0 && text[head_len - 1] != ':') return false;
  }
  uint16_t groups[8] = {};
  int count = 0;
  int elide = -1;
  size_t i = 0;
  // A leading "::" is handled here because the loop below expects every group to start with a
  // digit; this also refuses a single leading ':'.
  if (head_len >= 2 && text[0] == ':' && text[1] == ':') {
    elide = 0;
    i = 2;
  }
  while (i < head_len) {
    int digits = 0;
    uint32_t value = 0;
    while (i < head_len && na_hex_value(text[i]) >= 0) {
      if (++digits > 4) return false;
      value = value * 16 + static_cast<uint32_t>(na_hex_value(text[i]));
      ++i;
    }
    if (digits == 0) return false;
    // Refused before the store, as groups has room for eight.
    if (count >= 8) return false;
    groups[count++] = static_cast<uint16_t>(value);
    if (i == head_len) break;
    if (text[i] != ':') return false;
    // elide records how many groups stand before the "::". A second "::" is refused, since the
    // split of zeros between the two would be ambiguous.
    if (i + 1 < head_len && text[i + 1] == ':') {
      if (elide >= 0) return false;
      elide = count;
      i += 2;
    } else {
      ++i;
      // A single trailing ':' needs the dotted tail after it.
      if (i == head_len && !has_tail) return false;
    }
  }
  // The dotted tail counts as two groups. Without "::" exactly eight must be written; with it at
  // most seven, because here "::" has to stand for at least one zero group. The limit also keeps
  // the two tail groups stored below inside the array.
  int total = count + (has_tail ? 2 : 0);
  if (total > 8) return false;
  if (elide < 0 && total != 8) return false;
  if (elide >= 0 && total == 8) return false;
  if (has_tail) {
    groups[count++] = static_cast<uint16_t>((tail[0] << 8) | tail[1]);
    groups[count++] = static_cast<uint16_t>((tail[2] << 8) | tail[3]);
  }
  uint16_t full[8] = {};
  if (elide < 0) {
    memcpy(full, groups, sizeof(full));
  } else {
    // Groups before the "::" keep their place, those after it move to the end, and the gap stays
    // zero. For "1::2:3" elide is 1 and after is 2, so 2 and 3 land in groups 6 and 7.
    int after = count - elide;
    for (int g = 0; g < elide; ++g) full[g] = groups[g];
    for (int g = 0; g < after; ++g) full[8 - after + g] = groups[elide + g];
  }
  for (int g = 0; g < 8; ++g) {
    out[2 * g] = static_cast<uint8_t>(full[g] >> 8);
    out[2 * g + 1] = static_cast<uint8_t>(full[g] & 0xff);
  }
  return true;
}

// Picks one of three spellings: "::ffff:a.b.c.d" for IPv4-mapped addresses, "::a.b.c.d" when only
// the last two groups are set and both are nonzero, and plain hex groups otherwise. The nonzero
// test keeps ::1 in the hex form. The text is built in a local buffer, so one that does not fit
// leaves the caller's buffer unchanged.
const char* na_ipv6_to_text(const uint8_t* b, char* text, size_t size) {
  uint16_t g[8];
  for (int i = 0; i < 8; ++i) g[i] = static_cast<uint16_t>((b[2 * i] << 8) | b[2 * i + 1]);
  char buf[64];
  bool zero0to4 = g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0;
  if (zero0to4 && g[5] == 0xffff) {
    snprintf(buf, sizeof(buf), "::%x:%d.%d.%d.%d", 0xffff, b[12], b[13], b[14], b[15]);
  } else if (zero0to4 && g[5] == 0 && g[6] != 0 && g[7] != 0) {
    snprintf(buf, sizeof(buf), "::%d.%d.%d.%d", b[12], b[13], b[14], b[15]);
  } else {
    int best_start = -1, best_len = 0;
    for (int i = 0; i < 8;) {
      if (g[i] != 0) {
        ++i;
        continue;
      }
      int j = i;
      while (j < 8 && g[j] == 0) ++j;
      // Strictly greater, so the first of two equally long zero runs is the one shortened.
      if (j - i > best_len) {
        best_start = i;
        best_len = j - i;
      }
      i = j;
    }
    // A lone zero group is written as "0"; only a run of two or more becomes "::".
    if (best_len < 2) best_start = -1;
    size_t pos = 0;
    buf[0] = '\0';
    for (int i = 0; i < 8; ++i) {
      if (i == best_start) {
        pos += static_cast<size_t>(snprintf(buf + pos, sizeof(buf) - pos, "%s", "::"));
        // Jump to the last group of the run; the loop's own increment then moves past it.
        i += best_len - 1;
        continue;
      }
      // The "::" already ends in a colon, so the group right after the run gets none.
      // 1:0:0:2:0:0:0:3 thus becomes "1:0:0:2::3".
      bool sep = i > 0 && !(best_start >= 0 && i == best_start + best_len);
      pos += static_cast<size_t>(snprintf(buf + pos, sizeof(buf) - pos, "%s%x", sep ? ":" : "", g[i]));
    }
  }
  if (strlen(buf) >= size) return nullptr;
  memcpy(text, buf, strlen(buf) + 1);
  return text;
}

// The shared tail of the URL splitters: host up to ':' or '/', port, path.
// The port after a ':' up to the path or the end: 1 to 65535 in decimal digits,
// nothing else ("80x", "", "0", "65536" are refused).
bool na_parse_port(const char* p, const char* end, int32_t* port) {
  // Five characters at most, so value cannot exceed 99999 and the range check below needs no
  // overflow guard.
  if (p == end || end - p > 5) return false;
  int32_t value = 0;
  for (; p < end; ++p) {
    if (!na_is_digit(*p)) return false;
    value = value * 10 + (*p - '0');
  }
  if (value < 1 || value > 65535) return false;
  *port = value;
  return true;
}

// With keep_scheme_for_domains a host that is not IPv4 text is written from the
// URL's very start, scheme included. An IPv6 literal in brackets is written bare.
int na_split_part(char* host, size_t host_size, int32_t* port, char* path, size_t path_size, const char* url,
                  const char* part, bool keep_scheme_for_domains) {
  const char* host_begin = part;
  const char* host_end = nullptr;
  const char* after = nullptr;  // the first character after the host
  bool is_v6 = false;
  if (*part == '[') {
    const char* close = strchr(part, ']');
    if (close == nullptr) return -1;
    char literal[NET_ADDR_TEXT_SIZE];
    size_t n = static_cast<size_t>(close - part - 1);
    uint8_t v6[16];
    if (n == 0 || n >= sizeof(literal)) return -1;
    // The parser needs a terminated string, so the text between the brackets is copied out first.
    // Anything that is not a valid IPv6 address fails the whole split.
    memcpy(literal, part + 1, n);
    literal[n] = '\0';
    if (!na_parse_ipv6(literal, v6)) return -1;
    host_begin = part + 1;
    host_end = close;
    after = close + 1;
    if (*after != '\0' && *after != ':' && *after != '/') return -1;
    is_v6 = true;
  }
  // For a bracketed host the search starts behind the ']', since the colons inside the literal
  // must not be taken for a port separator.
  const char* slash = strchr(is_v6 ? after : part, '/');
  const char* colon = is_v6 ? (*after == ':' ? after : nullptr) : strchr(part, ':');
  // A ':' after the first '/' belongs to the path, not to a port.
  if (colon != nullptr && slash != nullptr && colon > slash) colon = nullptr;
  if (!is_v6) host_end = colon != nullptr ? colon : (slash != nullptr ? slash : part + strlen(part));
  // The port is checked before any output is written, so a bad one leaves host, port and path as
  // they were.
  int32_t parsed_port = -1;
  if (colon != nullptr &&
      !na_parse_port(colon + 1, slash != nullptr ? slash : colon + 1 + strlen(colon + 1), &parsed_port)) {
    return -1;
  }
  if (host != nullptr) {
    size_t host_len = static_cast<size_t>(host_end - host_begin);
    uint8_t v4[4];
    bool bare = is_v6 || na_parse_ipv4(host_begin, host_len, v4);
    const char* from = (keep_scheme_for_domains && !bare) ? url : host_begin;
    size_t n = static_cast<size_t>(host_end - from);
    if (host_size == 0 || n >= host_size) return -1;
    memcpy(host, from, n);
    host[n] = '\0';
    if (keep_scheme_for_domains && !bare && colon == nullptr && slash == nullptr) return 0;
  }
  if (port != nullptr && colon != nullptr) *port = parsed_port;
  // The path keeps its leading '/' and everything after it. Host and port are already written when
  // the path turns out too long, so the outputs count only after a return of 0.
  if (path != nullptr && slash != nullptr) {
    if (path_size == 0 || strlen(slash) >= path_size) return -1;
    memcpy(path, slash, strlen(slash) + 1);
  }
  return 0;
}

// The prefix is optional: a URL without it is split from its first character. The host is always
// written without the scheme.
int na_split_prefixed(char* host, size_t host_size, int32_t* port, char* path, size_t path_size, const char* url,
                      const char* prefix) {
  if (url == nullptr) return -1;
  const char* part = na_starts_with_nocase(url, prefix) ? url + strlen(prefix) : url;
  return na_split_part(host, host_size, port, path, path_size, url, part, false);
}

}  // namespace

const char* net_addr_to_text(int family, const void* binary, char* text, size_t size) {
  if (binary == nullptr || text == nullptr || size == 0) return nullptr;
  const uint8_t* b = static_cast<const uint8_t*>(binary);
  if (family == NET_FAMILY_IPV4) {
    char buf[20];
    snprintf(buf, sizeof(buf), "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    if (strlen(buf) >= size) return nullptr;
    memcpy(text, buf, strlen(buf) + 1);
    return text;
  }
  if (family == NET_FAMILY_IPV6) return na_ipv6_to_text(b, text, size);
  return nullptr;
}

// With binary null this only validates, which is how the validators below use it. The bytes are
// parsed into a local array first, so an invalid text leaves binary untouched.
int net_text_to_addr(int family, const char* text, void* binary) {
  if (family != NET_FAMILY_IPV4 && family != NET_FAMILY_IPV6) return -1;
  if (text == nullptr) return 0;
  if (family == NET_FAMILY_IPV4) {
    uint8_t b[4];
    if (!na_parse_ipv4(text, strlen(text), b)) return 0;
    if (binary != nullptr) memcpy(binary, b, 4);
    return 1;
  }
  uint8_t b[16];
  if (!na_parse_ipv6(text, b)) return 0;
  if (binary != nullptr) memcpy(binary, b, 16);
  return 1;
}

uint32_t net_ipv4_text_to_host(const char* text) {
  uint8_t b[4];
  if (text == nullptr || !na_parse_ipv4(text, strlen(text), b)) return 0xffffffffu;
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

// text is emptied before the checks, so address 0 leaves an empty string rather than old content.
int net_ipv4_host_to_text(uint32_t address, char* text) {
  if (text != nullptr) text[0] = '\0';
  if (address == 0 || text == nullptr) return -1;
  str_format_bounded(text, NET_ADDR_TEXT_SIZE, "%u.%u.%u.%u", (address >> 24) & 0xff, (address >> 16) & 0xff,
                     (address >> 8) & 0xff, address & 0xff);
  return 0;
}

int net_ipv4_text_valid(const char* text) { return net_text_to_addr(NET_FAMILY_IPV4, text, nullptr) == 1; }

int net_is_ipv4_text(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  int dots = 0, digits = 0, value = 0;
  bool all_zero = true;
  for (const char* p = text;; ++p) {
    if (*p == '.' || *p == '\0') {
      bool last = *p == '\0';
      if (value != 0) all_zero = false;
      if (last) {
        // A host address may end in 0 (x.y.1.0 in a /16); the last group must
        // be written, and the unspecified address 0.0.0.0 is no host's.
        if (dots != 3 || digits == 0 || value > 255 || all_zero) return 0;
        return 1;
      }
      if (value >= 256) return 0;
      if (++dots > 3) return 0;
      digits = 0;
      value = 0;
    } else if (na_is_digit(*p)) {
      if (++digits > 3) return 0;
      value = value * 10 + (*p - '0');
    } else {
      return 0;
    }
  }
}

int net_is_ipv6_text(const char* text) { return net_text_to_addr(NET_FAMILY_IPV6, text, nullptr) == 1; }

int net_ip_version(const char* text, uint32_t* version) {
  if (net_ipv4_text_valid(text)) {
    if (version != nullptr) *version = 1;
    return 1;
  }
  if (net_is_ipv6_text(text)) {
    if (version != nullptr) *version = 2;
    return 1;
  }
  return 0;
}

int net_is_netmask_text(const char* text) {
  if (!net_ipv4_text_valid(text)) return 0;
  uint32_t inverse = ~net_ipv4_text_to_host(text);
  return (inverse & (inverse + 1)) == 0 ? 1 : 0;
}

// Port 0 passes here and in net_is_port_number, whereas a port inside a URL must be at least 1.
int net_is_port_text(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  int64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!na_is_digit(*p)) return 0;
    value = value * 10 + (*p - '0');
    // Leaving at the first value out of range also keeps a long digit string from overflowing.
    if (value >= 65536) return 0;
  }
  return 1;
}

int net_is_port_number(int64_t value) { return value >= 0 && value < 65536 ? 1 : 0; }

// Takes two kinds of code: the platform layer's own result, compared directly, and a positive
// socket error, which is translated first.
int net_is_would_block(int error) {
  if (error == HV_PLAT_WOULD_BLOCK) return 1;
  return error > 0 && plat::result_from_errno(error) == HV_PLAT_WOULD_BLOCK ? 1 : 0;
}

int net_format_mac(uint64_t value, char separator, char* text, size_t size) {
  if (text == nullptr) return -1;
  unsigned g[6];
  // The highest of the low 48 bits come first, and bits above them are ignored: 0x0123456789AB
  // gives 01, 23, 45, 67, 89, AB.
  for (int i = 0; i < 6; ++i) g[i] = static_cast<unsigned>((value >> (40 - 8 * i)) & 0xff);
  int rc = separator == '-'
               ? str_format_bounded(text, size, "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", g[0], g[1], g[2], g[3], g[4], g[5])
               : str_format_bounded(text, size, "%.2X:%.2X:%.2X:%.2X:%.2X:%.2X", g[0], g[1], g[2], g[3], g[4], g[5]);
  return rc == 0 ? 0 : -1;
}

// Returns 0 for anything malformed, which is also the value of the all-zero address. Hex digits
// may be in either case, and '-' and ':' may be mixed.
uint64_t net_parse_mac(const char* text) {
  // Six pairs and five separators make 17 characters; the exact length keeps every index below
  // inside the text.
  if (text == nullptr || strlen(text) != 17) return 0;
  uint64_t value = 0;
  for (int i = 0; i < 6; ++i) {
    const char* p = text + 3 * i;
    int hi = na_hex_value(p[0]), lo = na_hex_value(p[1]);
    if (hi < 0 || lo < 0) return 0;
    if (i < 5 && p[2] != '-' && p[2] != ':') return 0;
    value = (value << 8) | static_cast<uint64_t>(hi * 16 + lo);
  }
  return value;
}

// The result points into text, so it lives only as long as the caller's string. A port of -1 tells
// the caller that neither scheme was found.
const char* url_strip_http_scheme(const char* text, int32_t* port) {
  if (text == nullptr) {
    if (port != nullptr) *port = -1;
    return text;
  }
  if (na_starts_with_nocase(text, "http://")) {
    if (port != nullptr) *port = 80;
    return text + 7;
  }
  if (na_starts_with_nocase(text, "https://")) {
    if (port != nullptr) *port = 443;
    return text + 8;
  }
  if (port != nullptr) *port = -1;
  return text;
}

const char* url_host_without_scheme(const char* text) {
  return text == nullptr ? "" : url_strip_http_scheme(text, nullptr);
}

// A URL that does not begin with "http" is split from its first character. Only this splitter lets
// a domain keep its scheme.
int url_split(char* host, size_t host_size, int32_t* port, char* path, size_t path_size, const char* url) {
  if (url == nullptr) return -1;
  const char* part = url;
  if (na_starts_with_nocase(url, "http")) {
    const char* colon = strchr(url, ':');
    if (colon == nullptr) return -1;
    part = colon + 1;
    // Skip "//", never past the end of a short text.
    for (int i = 0; i < 2 && *part != '\0'; ++i) ++part;
  }
  return na_split_part(host, host_size, port, path, path_size, url, part, true);
}

int url_split_rtsp(char* host, size_t host_size, int32_t* port, char* path, size_t path_size, const char* url) {
  return na_split_prefixed(host, host_size, port, path, path_size, url, "rtsp://");
}

int url_split_ssl(char* host, size_t host_size, int32_t* port, char* path, size_t path_size, const char* url) {
  return na_split_prefixed(host, host_size, port, path, path_size, url, "ssl://");
}

int net_startup() { return 0; }

int net_set_nonblocking(int socket, int flag) { return plat::socket_set_nonblocking(socket, flag); }

int net_last_error() { return plat::socket_last_error(); }

int net_socketpair(int family, int type, int protocol, int pair[2]) {
  if (protocol != 0 || (family != NET_FAMILY_LOCAL && family != NET_FAMILY_IPV4)) {
    plat::socket_set_last_error(plat::kSockErrFamilyNotSupported);
    return -1;
  }
  if (pair == nullptr || (type != NET_SOCK_STREAM && type != NET_SOCK_DGRAM)) {
    plat::socket_set_last_error(plat::kSockErrInvalidArgument);
    return -1;
  }
  auto open_one = [type](int* fd) {
    return type == NET_SOCK_STREAM ? plat::socket_open_stream(plat::kSockInet4, 0, fd)
                                   : plat::socket_open_datagram(plat::kSockInet4, 0, fd);
  };
  // The -1 marks a socket not yet opened, so the cleanup closes just those that exist, wherever
  // the chain below stopped.
  int listener = -1, client = -1, accepted = -1;
  plat::SocketAddress loopback;
  loopback.addr[0] = 127;
  loopback.addr[3] = 1;
  plat::SocketAddress bound, own, peer;
  // The order matters: the bound address is read back to learn where the client must connect, and
  // the connection must exist before accept can return it.
  bool ok = open_one(&listener) == HV_PLAT_OK && plat::socket_bind(listener, loopback) == HV_PLAT_OK &&
            plat::socket_listen(listener, 1) == HV_PLAT_OK &&
            plat::socket_local_address(listener, &bound) == HV_PLAT_OK && open_one(&client) == HV_PLAT_OK &&
            plat::socket_connect(client, bound) == HV_PLAT_OK &&
            plat::socket_accept(listener, &accepted, &peer) == HV_PLAT_OK &&
            plat::socket_local_address(client, &own) == HV_PLAT_OK;
  // Another local program could reach the listening port first. The accepted peer must therefore
  // have the client's own address and port, or the two ends would not belong together. No call has
  // failed at this point, so the error is set by hand.
  if (ok && (peer.family != own.family || peer.port != own.port || memcmp(peer.addr, own.addr, 4) != 0)) {
    plat::socket_set_last_error(plat::kSockErrConnectionAborted);
    ok = false;
  }
  // The listener has served its purpose in either case; closing it does not affect the accepted
  // connection.
  if (listener >= 0) plat::socket_close(listener);
  if (!ok) {
    if (client >= 0) plat::socket_close(client);
    if (accepted >= 0) plat::socket_close(accepted);
    return -1;
  }
  pair[0] = client;
  pair[1] = accepted;
  return 0;
}

// maximum must be the capacity of texts, and of names when given. A failed query and a machine
// without addresses both return 0.
int net_local_ipv4_addresses(char (*texts)[NET_ADDR_TEXT_SIZE], char (*names)[NET_ADAPTER_NAME_SIZE], int maximum) {
  if (texts == nullptr || maximum <= 0) return 0;
  std::vector<plat::NetInterfaceAddress> list(static_cast<size_t>(maximum));
  int n = plat::net_if_ipv4_addresses(list.data(), maximum);
  if (n <= 0) return 0;
  for (int i = 0; i < n; ++i) {
    str_copy_bounded(texts[i], NET_ADDR_TEXT_SIZE, list[static_cast<size_t>(i)].address);
    if (names != nullptr) str_copy_bounded(names[i], NET_ADAPTER_NAME_SIZE, list[static_cast<size_t>(i)].name);
  }
  return n;
}
