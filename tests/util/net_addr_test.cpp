/*
 * Exercises the address helpers through their return codes and output buffers: IPv6 and IPv4 text,
 * masks, ports, MAC addresses, URL splitting, a socket pair and the list of local addresses. The
 * cases share no state and can run in any order. Success codes differ by function: the text
 * parsers and validators return 1, while the URL splitters, net_format_mac and net_socketpair
 * return 0. Table rows print their input on failure, so a broken row can be found without a
 * debugger.
 */
#include "util/net_addr.h"

#include "util/sem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Parses and formats again, so the result shows the form the formatter prefers, not the input's
// spelling. The two marker strings can't equal an address and tell which half failed.
std::string Ipv6RoundText(const char* input) {
  uint8_t bin[16];
  if (net_text_to_addr(NET_FAMILY_IPV6, input, bin) != 1) return "<invalid>";
  char text[NET_ADDR_TEXT_SIZE];
  const char* out = net_addr_to_text(NET_FAMILY_IPV6, bin, text, sizeof(text));
  return out != nullptr ? std::string(out) : "<no fit>";
}

TEST(NetAddrTest, Ipv6TextForms) {
  struct Case {
    const char* input;
    const char* text;
  };
  const Case cases[] = {
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},  // first of two equal runs
      {"::", "::"},
      {"0:0:0:0:0:0:0:0", "::"},
      {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},
      {"::1.2.3.4", "::1.2.3.4"},
      {"1::", "1::"},
      {"::1", "::1"},
      {"fe80::1:2", "fe80::1:2"},
      {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
      {"1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},  // a single zero group is not elided
      {"ABCD:0:0:0:0:0:0:1", "abcd::1"},
      {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, Ipv6RoundText(c.input)) << c.input;
}

// A "::" must stand for at least one group, so eight written groups plus "::" are refused wherever
// it appears. A dotted tail needs four parts of at most 255.
TEST(NetAddrTest, Ipv6TextRejected) {
  const char* bad[] = {":::",
                       "12345::",
                       "1:2:3:4:5:6:7",
                       "1:2:3:4:5:6:7:8:9",
                       "1::2::3",
                       "1:2:3:4:5:6:7::8",
                       "1:2:3:4::5:6:7:8",
                       ".1::",
                       "::1.2.3",
                       "::1.2.3.256",
                       "g::1",
                       "1:2:",
                       "",
                       "::a1.2.3.4",
                       "1:2:3:4:5:6:7:8::"};
  for (const char* text : bad) {
    uint8_t bin[16];
    EXPECT_EQ(0, net_text_to_addr(NET_FAMILY_IPV6, text, bin)) << text;
  }
  uint8_t bin[16];
  // An unknown family gives -1, not the 0 of malformed text, so callers must compare with 1 rather
  // than test for nonzero.
  EXPECT_EQ(-1, net_text_to_addr(7, "1.2.3.4", bin));
}

TEST(NetAddrTest, Ipv6MappedBytesAndSmallBuffer) {
  // Bytes 13 and 14 stay zero from the initializer, which makes the last four bytes 10.0.0.1.
  uint8_t bin[16] = {};
  bin[10] = 0xff;
  bin[11] = 0xff;
  bin[12] = 10;
  bin[15] = 1;
  char text[NET_ADDR_TEXT_SIZE];
  ASSERT_NE(nullptr, net_addr_to_text(NET_FAMILY_IPV6, bin, text, sizeof(text)));
  EXPECT_STREQ("::ffff:10.0.0.1", text);
  // The text needs 15 characters and a terminator, so 8 bytes can't hold it; the result is null
  // rather than a shortened address.
  char small[8];
  EXPECT_EQ(nullptr, net_addr_to_text(NET_FAMILY_IPV6, bin, small, sizeof(small)));
  EXPECT_EQ(nullptr, net_addr_to_text(99, bin, text, sizeof(text)));
}

TEST(NetAddrTest, Ipv4Validators) {
  struct Case {
    const char* text;
    int strict;  // net_ipv4_text_valid
    int input;   // net_is_ipv4_text
  };
  const Case cases[] = {
      {"192.168.1.10", 1, 1}, {"10.0.0.0", 1, 1},   {"1.2.3.4.5", 0, 0}, {"01.2.3.4", 1, 1},
      {"256.1.1.1", 0, 0},    {"1.2.3", 0, 0},      {"1.2.3.4x", 0, 0},  {"..1.5", 0, 1},
      {" 1.2.3.4", 0, 0},     {"1.2.3.1000", 0, 0}, {"", 0, 0},          {"172.16.1.0", 1, 1},
      {"0.0.0.0", 1, 0},      {"0.0.0.00", 1, 0},   {"1.2.3.", 0, 0},    {"...", 0, 0},
      {"1.2.3.256", 0, 0},    {"1.2.3.255", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.strict, net_ipv4_text_valid(c.text)) << c.text;
    EXPECT_EQ(c.input, net_is_ipv4_text(c.text)) << c.text;
  }
  // The version is 1 for IPv4 and 2 for IPv6, not 4 and 6; the return value only says whether the
  // text is an address.
  uint32_t version = 0;
  EXPECT_EQ(1, net_ip_version("10.1.2.3", &version));
  EXPECT_EQ(1u, version);
  EXPECT_EQ(1, net_ip_version("::1", &version));
  EXPECT_EQ(2u, version);
  EXPECT_EQ(0, net_ip_version("example.com", &version));
}

TEST(NetAddrTest, NetmaskPortAndHostOrder) {
  EXPECT_EQ(1, net_is_netmask_text("255.255.255.0"));
  EXPECT_EQ(1, net_is_netmask_text("0.0.0.0"));
  EXPECT_EQ(1, net_is_netmask_text("255.255.255.255"));
  // The set bits must be contiguous from the top; here zeros are followed by ones again.
  EXPECT_EQ(0, net_is_netmask_text("255.0.255.0"));
  EXPECT_EQ(1, net_is_port_text("65535"));
  EXPECT_EQ(0, net_is_port_text("65536"));
  EXPECT_EQ(0, net_is_port_text("80a"));
  // Twenty digits exceed even 64 bits, so an overflowing conversion must not wrap into the valid
  // range.
  EXPECT_EQ(0, net_is_port_text("99999999999999999999"));
  EXPECT_EQ(0x0A000001u, net_ipv4_text_to_host("10.0.0.1"));
  EXPECT_EQ(0xFFFFFFFFu, net_ipv4_text_to_host("bad"));
  char text[NET_ADDR_TEXT_SIZE] = "stale";
  EXPECT_EQ(-1, net_ipv4_host_to_text(0, text));
  EXPECT_STREQ("", text);
  EXPECT_EQ(0, net_ipv4_host_to_text(0xC0A80101u, text));
  EXPECT_STREQ("192.168.1.1", text);
}

TEST(NetAddrTest, MacText) {
  // Six pairs of digits, five separators and the terminator take exactly 18 bytes.
  char text[18];
  ASSERT_EQ(0, net_format_mac(0x0011AABBCCDDull, '-', text, sizeof(text)));
  EXPECT_STREQ("00-11-AA-BB-CC-DD", text);
  ASSERT_EQ(0, net_format_mac(0x0011AABBCCDDull, ':', text, sizeof(text)));
  EXPECT_STREQ("00:11:AA:BB:CC:DD", text);
  EXPECT_EQ(0x0011AABBCCDDull, net_parse_mac("00-11:aa-BB:cc-dd"));
  // This text has the usual 17 characters but misplaced separators, so checking the length alone
  // would let it through.
  EXPECT_EQ(0ull, net_parse_mac("000-11-AA-BB-CC-D"));
  EXPECT_EQ(0ull, net_parse_mac("00-11-AA-BB-CC-DG"));
}

// A host name keeps its http or https scheme, while an IP literal loses it along with any
// brackets. Colons after the first slash belong to the path, as in "?t=12:30". A port may have
// leading zeros within five digits: "080" gives 80, but the six digits of "000080" are refused.
TEST(NetAddrTest, UrlSplitTable) {
  struct Case {
    const char* url;
    int rc;
    const char* host;
    int32_t port;
    const char* path;
  };
  const Case cases[] = {
      {"https://cloud.example.com:8443/api/v1?a=b", 0, "https://cloud.example.com", 8443, "/api/v1?a=b"},
      {"http://192.168.0.10:8080/x", 0, "192.168.0.10", 8080, "/x"},
      {"https://10.0.0.1/login", 0, "10.0.0.1", -7, "/login"},
      {"HTTPS://Example.com/p", 0, "HTTPS://Example.com", -7, "/p"},
      {"https://bare.example.com", 0, "https://bare.example.com", -7, ""},
      {"10.1.1.1:554", 0, "10.1.1.1", 554, ""},
      {"https://h.example.com/a?t=12:30", 0, "https://h.example.com", -7, "/a?t=12:30"},
      {"httpnocolon", -1, "", -7, ""},
      {"http:", 0, "http:", -7, ""},
      // IPv6 literals come bare, like IPv4 text.
      {"https://[::1]:443/x", 0, "::1", 443, "/x"},
      {"https://[2001:db8::7]/p:q", 0, "2001:db8::7", -7, "/p:q"},
      {"https://[::1]", 0, "::1", -7, ""},
      {"[::1]:8100", 0, "::1", 8100, ""},
      {"https://[::1]x/", -1, "", -7, ""},
      {"https://[::1", -1, "", -7, ""},
      {"https://[]:1/", -1, "", -7, ""},
      {"https://[zz]:1/", -1, "", -7, ""},
      // A port is 1 to 65535 in digits and nothing else.
      {"https://h.example.com:65535/a", 0, "https://h.example.com", 65535, "/a"},
      {"https://h.example.com:1", 0, "https://h.example.com", 1, ""},
      {"https://h.example.com:80x/a", -1, "", -7, ""},
      {"https://h.example.com:/a", -1, "", -7, ""},
      {"https://h.example.com:0/a", -1, "", -7, ""},
      {"https://h.example.com:65536/a", -1, "", -7, ""},
      {"https://h.example.com:99999", -1, "", -7, ""},
      {"https://h.example.com:-1/a", -1, "", -7, ""},
      {"https://h.example.com:080/a", 0, "https://h.example.com", 80, "/a"},
      {"https://h.example.com:000080/a", -1, "", -7, ""},
      {"10.1.1.1:554x", -1, "", -7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    char host[128] = "";
    char path[128] = "";
    // No valid port is negative, so a remaining -7 proves the call didn't write one, either
    // because the URL has none or because it was refused.
    int32_t port = -7;
    EXPECT_EQ(c.rc, url_split(host, sizeof(host), &port, path, sizeof(path), c.url));
    if (c.rc != 0) {
      EXPECT_EQ(c.port, port);  // a refused address hands out no port
      continue;
    }
    EXPECT_STREQ(c.host, host);
    EXPECT_EQ(c.port, port);
    EXPECT_STREQ(c.path, path);
  }
  // A host that doesn't fit fails the call instead of being cut off.
  char tiny[8];
  EXPECT_EQ(-1, url_split(tiny, sizeof(tiny), nullptr, nullptr, 0, "https://long.example.com/x"));
  EXPECT_EQ(-1, url_split(nullptr, 0, nullptr, nullptr, 0, nullptr));
}

// Unlike url_split, these two drop the scheme from host names as well.
TEST(NetAddrTest, RtspSslSplitAndSchemeStrip) {
  char host[64] = "";
  char path[64] = "";
  int32_t port = 0;
  ASSERT_EQ(0, url_split_rtsp(host, sizeof(host), &port, path, sizeof(path), "RTSP://cam.local:554/stream1"));
  EXPECT_STREQ("cam.local", host);
  EXPECT_EQ(554, port);
  EXPECT_STREQ("/stream1", path);
  // The path output is optional: null with size 0 still succeeds.
  ASSERT_EQ(0, url_split_ssl(host, sizeof(host), &port, nullptr, 0, "ssl://push.example.com:9443"));
  EXPECT_STREQ("push.example.com", host);
  EXPECT_EQ(9443, port);
  for (const char* bad : {"ssl://push.example.com:0", "ssl://push.example.com:70000", "ssl://push.example.com:9443x"}) {
    port = -7;
    EXPECT_EQ(-1, url_split_ssl(host, sizeof(host), &port, nullptr, 0, bad)) << bad;
    EXPECT_EQ(-7, port) << bad;
  }

  // The port comes from the scheme, 443 or 80, and -1 reports that there was none.
  EXPECT_STREQ("a.com", url_strip_http_scheme("HtTpS://a.com", &port));
  EXPECT_EQ(443, port);
  EXPECT_STREQ("a.com", url_strip_http_scheme("http://a.com", &port));
  EXPECT_EQ(80, port);
  EXPECT_STREQ("a.com", url_strip_http_scheme("a.com", &port));
  EXPECT_EQ(-1, port);
}

TEST(NetAddrTest, SocketPairCarriesBytes) {
  int pair[2] = {-1, -1};
  // Only IPv4 with protocol 0 is accepted below; another family or an explicit protocol is
  // refused.
  EXPECT_EQ(-1, net_socketpair(NET_FAMILY_IPV6, NET_SOCK_STREAM, 0, pair));
  EXPECT_EQ(-1, net_socketpair(NET_FAMILY_IPV4, NET_SOCK_STREAM, 6, pair));
  ASSERT_EQ(0, net_socketpair(NET_FAMILY_IPV4, NET_SOCK_STREAM, 0, pair));
  EXPECT_GE(pair[0], 0);
  EXPECT_GE(pair[1], 0);
  EXPECT_EQ(1, net_is_would_block(-3));
  EXPECT_EQ(0, net_is_would_block(-1));
  net_set_nonblocking(pair[1], 1);
  // The caller owns both ends and must close each one.
  EXPECT_EQ(0, sock_close(pair[0]));
  EXPECT_EQ(0, sock_close(pair[1]));
}

TEST(NetAddrTest, LocalAddressesSkipLoopback) {
  char texts[16][NET_ADDR_TEXT_SIZE];
  char names[16][NET_ADAPTER_NAME_SIZE];
  int n = net_local_ipv4_addresses(texts, names, 16);
  // Zero is a valid count on a machine with no address besides loopback, so the loop may check
  // nothing.
  ASSERT_GE(n, 0);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(1, net_ipv4_text_valid(texts[i])) << texts[i];
    EXPECT_STRNE("127.0.0.1", texts[i]);
    EXPECT_NE('\0', names[i][0]);
  }
  EXPECT_EQ(0, net_local_ipv4_addresses(texts, nullptr, 0));
}

}  // namespace
