// Text forms of network addresses (IPv4, IPv6, MAC), validators for addresses,
// netmasks and ports, URL splitting and small socket chores. Free functions,
// thread-safe; outputs are caller-owned buffers of the sizes stated.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
  NET_FAMILY_LOCAL = 1,
  NET_FAMILY_IPV4 = 2,
  NET_FAMILY_IPV6 = 23,
  NET_SOCK_STREAM = 1,
  NET_SOCK_DGRAM = 2,
  NET_ADDR_TEXT_SIZE = 48,
  NET_ADAPTER_NAME_SIZE = 64,
};

// Conversions. family NET_FAMILY_IPV4 (4 bytes) or NET_FAMILY_IPV6 (16 bytes).
// Returns text, or null when the family is another or the text does not fit.
const char* net_addr_to_text(int family, const void* binary, char* text, size_t size);
// 1 valid (binary written), 0 invalid, -1 another family.
int net_text_to_addr(int family, const char* text, void* binary);
// Host byte order; invalid text gives 0xffffffff.
uint32_t net_ipv4_text_to_host(const char* text);
// text of NET_ADDR_TEXT_SIZE bytes; -1 for address 0 or no output.
int net_ipv4_host_to_text(uint32_t address, char* text);

// Validators: 1 true, 0 false.
int net_ipv4_text_valid(const char* text);
int net_is_ipv4_text(const char* text);
int net_is_ipv6_text(const char* text);
// 1 with *version 1 (IPv4) or 2 (IPv6), else 0.
int net_ip_version(const char* text, uint32_t* version);
int net_is_netmask_text(const char* text);
int net_is_port_text(const char* text);
int net_is_port_number(int64_t value);
// True for the platform's would-block condition (HV_PLAT_WOULD_BLOCK) and the
// historical socket error values 10035 and 108.
int net_is_would_block(int error);

// MAC text: '-' separator gives AA-BB-..., anything else AA:BB:...; text of 18 bytes.
int net_format_mac(uint64_t value, char separator, char* text, size_t size);
uint64_t net_parse_mac(const char* text);

// URLs. Returns text past "http://" or "https://" (port 80/443), or text with port -1.
const char* url_strip_http_scheme(const char* text, int32_t* port);
// The text after an "http://" or "https://" prefix (either case); "" for null.
const char* url_host_without_scheme(const char* text);
// host of host_size bytes (domains keep their scheme), path of path_size bytes.
// 0, or -1 for no URL or "http..." without ':'.
int url_split(char* host, size_t host_size, int32_t* port, char* path, size_t path_size, const char* url);
int url_split_rtsp(char* host, size_t host_size, int32_t* port, char* path, size_t path_size, const char* url);
int url_split_ssl(char* host, size_t host_size, int32_t* port, char* path, size_t path_size, const char* url);

// Sockets.
int net_startup();
int net_set_nonblocking(int socket, int flag);
int net_last_error();
// A connected pair over IPv4 loopback; family 1 or 2, protocol 0. 0 or -1.
int net_socketpair(int family, int type, int protocol, int pair[2]);
// Address texts (NET_ADDR_TEXT_SIZE bytes each) and optional adapter names
// (NET_ADAPTER_NAME_SIZE bytes each); returns the count written.
int net_local_ipv4_addresses(char (*texts)[NET_ADDR_TEXT_SIZE], char (*names)[NET_ADAPTER_NAME_SIZE], int maximum);
