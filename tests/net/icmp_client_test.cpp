/*
 * Tests the ping client in three layers. The packet helpers are checked on plain bytes. The
 * client's stepped Ping then runs over a scripted network and a fake clock, and a last test pings
 * the real loopback. Ping answers -3 while it has more to do, 0 when the wanted echoes are counted
 * and -1 on failure, so tests call it repeatedly and move the clock themselves. The scripted
 * client overrides the four socket calls, which makes inbox and sent_sequences the whole network.
 */
#include "net/icmp_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "net/internal/dns_cache.h"
#include "platform/clock.h"
#include "platform/icmp.h"
#include "platform/result.h"
#include "support/socket_drive.h"
#include "support/wait_for.h"
#include "util/net_addr.h"
#include "util/thread_record.h"

namespace {

plat::SocketAddress IcmpTestAddress(const char* text) {
  plat::SocketAddress a;
  a.family = plat::kSockInet4;
  // The conversion result is not checked, so text must be well-formed dotted IPv4.
  net_text_to_addr(NET_FAMILY_IPV4, text, a.addr);
  return a;
}

// A received datagram as the system hands it over: with a 20-byte IPv4 header
// in front (raw socket) or starting at the ICMP header (datagram socket).
std::vector<uint8_t> IcmpTestDatagram(uint8_t type, uint16_t sequence, bool with_ip_header) {
  std::vector<uint8_t> d;
  if (with_ip_header) {
    d.assign(20, 0);
    d[0] = 0x45;  // version 4, header 5 words
    d[9] = 1;     // protocol ICMP
  }
  uint8_t icmp[ICMP_ECHO_SIZE];
  icmp_build_echo(icmp, 0x1234, sequence);
  // The builder writes a request (type 8) and its checksum. Changing the type afterwards leaves
  // that checksum stale, and the identifier is always 0x1234, so tests that expect these replies
  // to count rely on sender, type and sequence alone.
  icmp[0] = type;
  d.insert(d.end(), icmp, icmp + sizeof(icmp));
  return d;
}

TEST(IcmpClientTest, EchoRequestLayout) {
  uint8_t p[ICMP_ECHO_SIZE];
  icmp_build_echo(p, 0xBEEF, 0x0102);
  EXPECT_EQ(8, p[0]);
  EXPECT_EQ(0, p[1]);
  uint16_t id;
  memcpy(&id, p + 4, 2);
  EXPECT_EQ(0xBEEF, id);  // host order
  EXPECT_EQ(0x01, p[6]);  // sequence big-endian
  EXPECT_EQ(0x02, p[7]);
  for (int i = 8; i < ICMP_ECHO_SIZE; ++i) ASSERT_EQ(0x5A, p[i]) << i;
  // A correct checksum makes the whole packet sum to all ones.
  EXPECT_EQ(0, icmp_checksum(p, sizeof(p)));
  // RFC 1071 example words 0001 f203 f4f5 f6f7 sum to ddf2; checksum 220d.
  const uint8_t rfc[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  // Worked through: the words add up to 2ddf0, folding the carry gives ddf0 + 2 = ddf2, and its
  // complement is 220d.
  uint16_t sum = icmp_checksum(rfc, sizeof(rfc));
  // Looking at the bytes in memory, not at the number, makes the check hold on either byte order:
  // the result must be ready to store in a packet as it is.
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&sum);
  EXPECT_EQ(0x22, b[0]);
  EXPECT_EQ(0x0d, b[1]);
}

TEST(IcmpClientTest, ReplyCheckAtBothHeaderOffsets) {
  plat::SocketAddress target = IcmpTestAddress("127.0.0.1");
  plat::SocketAddress other = IcmpTestAddress("127.0.0.2");
  struct Case {
    const char* what;
    uint8_t type;
    uint16_t sequence;
    bool from_target;
    int truncate_to;  // -1 keeps the whole datagram
    int expected;
  } cases[] = {
      {"echo reply from the target", 0, 77, true, -1, 1},
      {"echo request (our own, seen by a raw socket)", 8, 77, true, -1, 0},
      {"reply from another host", 0, 77, false, -1, 0},
      {"reply with another sequence", 0, 78, true, -1, 0},
      {"too short for an ICMP header", 0, 77, true, 5, 0},
  };
  for (bool raw : {true, false}) {
    for (const auto& c : cases) {
      std::vector<uint8_t> d = IcmpTestDatagram(c.type, c.sequence, raw);
      // The cut is counted from the ICMP header: 5 becomes 25 bytes for a raw socket, so the IP
      // header stays whole and the offset is still 20.
      if (c.truncate_to >= 0) d.resize(static_cast<size_t>(c.truncate_to + (raw ? 20 : 0)));
      int32_t offset = icmp_header_offset(raw ? 1 : 0, d.data(), static_cast<int32_t>(d.size()));
      EXPECT_EQ(raw ? 20 : 0, offset);
      EXPECT_EQ(c.expected, icmp_is_echo_reply(d.data(), static_cast<int32_t>(d.size()), offset,
                                               c.from_target ? target : other, target, 77))
          << c.what << (raw ? " (raw)" : " (datagram)");
    }
  }
  // A raw datagram whose header is not IPv4 has no ICMP offset.
  uint8_t junk[28] = {0x60};
  // 28 bytes would hold both headers, so the refusal comes from the first byte (version 6, header
  // length 0), not from the size.
  EXPECT_EQ(-1, icmp_header_offset(1, junk, sizeof(junk)));
}

struct IcmpScriptedDatagram {
  std::vector<uint8_t> bytes;
  plat::SocketAddress from;
};

// The client over a scripted network: sends are recorded, receives come from
// the inbox; with auto_reply set every echo is answered at once by its target.
class IcmpScriptedClient : public ICMPClient {
 public:
  // Read both by OpenSocket and by Queue, so set it before the first Ping and before queueing;
  // otherwise the datagrams would not have the form the client was told to expect.
  bool raw_socket = false;
  bool auto_reply = false;
  bool open_fails = false;
  std::deque<IcmpScriptedDatagram> inbox;
  std::vector<uint16_t> sent_sequences;
  // Filled together with sent_sequences: the same index is the same packet.
  std::vector<plat::SocketAddress> sent_to;

  // Closing here, while the object is still an IcmpScriptedClient, lets virtual calls reach the
  // overrides below; from the base destructor they would no longer do so.
  ~IcmpScriptedClient() override { Close(); }

  void Queue(uint8_t type, uint16_t sequence, const char* from) {
    inbox.push_back({IcmpTestDatagram(type, sequence, raw_socket), IcmpTestAddress(from)});
  }

 protected:
  // The descriptor stays -1 even on success, so only the return value tells whether opening
  // worked.
  int OpenSocket(int* fd, int* raw, int* sys_error) override {
    *fd = -1;
    *raw = raw_socket ? 1 : 0;
    *sys_error = open_fails ? 1 : 0;
    return open_fails ? -1 : 0;
  }
  int64_t SendPacket(const void* data, size_t length, const plat::SocketAddress& to) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The sequence is big-endian in bytes 6 and 7: 0x01, 0x02 gives 0x0102.
    uint16_t seq = static_cast<uint16_t>((p[6] << 8) | p[7]);
    sent_sequences.push_back(seq);
    sent_to.push_back(to);
    // The answer is in the inbox before the send returns, so a receive finds it without the clock
    // moving.
    if (auto_reply) {
      char text[48];
      net_addr_to_text(NET_FAMILY_IPV4, to.addr, text, sizeof(text));
      Queue(0, seq, text);
    }
    return static_cast<int64_t>(length);
  }
  int64_t RecvPacket(void* buffer, size_t size, plat::SocketAddress* from) override {
    if (inbox.empty()) return HV_PLAT_WOULD_BLOCK;
    IcmpScriptedDatagram d = inbox.front();
    inbox.pop_front();
    // One call takes one whole datagram; what does not fit the buffer is dropped, as with a real
    // datagram socket.
    size_t n = d.bytes.size() < size ? d.bytes.size() : size;
    memcpy(buffer, d.bytes.data(), n);
    *from = d.from;
    return static_cast<int64_t>(n);
  }
  void CloseSocket() override { socket_ = -1; }
};

// Steps the client, moving the fake clock step_ms after every -3, until it
// answers something else or max_steps pass.
int IcmpDrive(ICMPClient* c, plat::FakeClock* clock, int32_t step_ms, int max_steps, int32_t timeout_ms,
              int32_t interval_ms, int wanted) {
  // Starting at -3 enters the loop, and -3 is also the answer when the steps run out.
  int rc = -3;
  for (int i = 0; i < max_steps && rc == -3; ++i) {
    rc = c->Ping(wanted, timeout_ms, interval_ms);
    if (rc == -3) clock->AdvanceMs(step_ms);
  }
  return rc;
}

class IcmpClientFakeTest : public ::testing::Test {
 protected:
  plat::FakeClock clock_;
  // Must stay below clock_: it takes that member's address, and members are destroyed in reverse
  // order, so the clock outlives it.
  plat::ScopedClockSource use_{&clock_};
};

TEST_F(IcmpClientFakeTest, NoRepliesAverageTheTimeOut) {
  IcmpScriptedClient c;
  ASSERT_EQ(0, c.Init("127.0.0.1"));
  int rc = -3;
  // At 10 ms a call this allows 10 s of fake time, enough for three 2 s time-outs and the 1 s
  // intervals between them.
  for (int i = 0; i < 1000 && c.EchoCount() < 3; ++i) {
    rc = c.Ping(3, 2000, 1000);
    ASSERT_EQ(-3, rc);
    clock_.AdvanceMs(10);
  }
  ASSERT_EQ(3, c.EchoCount());
  EXPECT_GT(c.GetAverageDelay(), 2000);
  // A time-out is noticed only at a step, so the measured delay may overshoot the limit; two steps
  // of 10 ms are allowed.
  EXPECT_LE(c.GetAverageDelay(), 2020);
  // Done without any more time passing.
  rc = c.Ping(3, 2000, 1000);
  // The third echo is counted in a call that still answers -3, so finishing may take one or two
  // more calls.
  if (rc == -3) rc = c.Ping(3, 2000, 1000);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(3u, c.sent_sequences.size());
}

TEST_F(IcmpClientFakeTest, AnsweredEchoesAverageTheirDelaysAndSequencesAdvance) {
  IcmpScriptedClient c;
  c.auto_reply = true;
  ASSERT_EQ(0, c.Init("127.0.0.1"));
  EXPECT_EQ(0, IcmpDrive(&c, &clock_, 5, 10000, 2000, 100, 3));
  EXPECT_EQ(3, c.EchoCount());
  // EchoCount includes timed-out echoes, so the count alone does not prove that replies came; had
  // all three timed out, the average would be above 2000.
  EXPECT_LT(c.GetAverageDelay(), 2000);
  ASSERT_EQ(3u, c.sent_sequences.size());
  uint16_t first = plat::icmp_process_identifier();
  EXPECT_EQ(first, c.sent_sequences[0]);
  // The cast keeps the expectation in 16 bits: after 0xFFFF comes 0.
  EXPECT_EQ(static_cast<uint16_t>(first + 1), c.sent_sequences[1]);
  // The steps are 1 and then 2, so sequences are not consecutive.
  EXPECT_EQ(static_cast<uint16_t>(first + 3), c.sent_sequences[2]);
}

TEST_F(IcmpClientFakeTest, ReplyInTheStepOfTheTimeOutCountsOnceWithItsDelay) {
  IcmpScriptedClient c;
  ASSERT_EQ(0, c.Init("127.0.0.1"));
  // Open, build, send: now waiting for the reply.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(-3, c.Ping(2, 2000, 1000));
  ASSERT_EQ(ICMPClient::kPingWaitReply, c.GetPingState());
  clock_.AdvanceMs(2500);
  // At 2500 ms the reply is waiting and the 2000 ms limit has passed, both seen by the same call;
  // the echo must still count once.
  c.Queue(0, c.CurrentSequence(), "127.0.0.1");
  EXPECT_EQ(-3, c.Ping(2, 2000, 1000));
  EXPECT_EQ(1, c.EchoCount());
  EXPECT_EQ(2500, c.GetAverageDelay());
  // The interval state never counts it again.
  EXPECT_EQ(-3, c.Ping(2, 2000, 1000));
  EXPECT_EQ(1, c.EchoCount());
}

TEST_F(IcmpClientFakeTest, OtherHostsAndOtherSequencesAreIgnored) {
  IcmpScriptedClient c;
  ASSERT_EQ(0, c.Init("127.0.0.1"));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(-3, c.Ping(2, 2000, 10));
  uint16_t seq = c.CurrentSequence();
  // Each of these three fails just one condition: the sender, the sequence, then the type.
  c.Queue(0, seq, "10.1.2.3");
  c.Queue(0, static_cast<uint16_t>(seq + 7), "127.0.0.1");
  c.Queue(8, seq, "127.0.0.1");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(-3, c.Ping(2, 2000, 10));
  EXPECT_EQ(0, c.EchoCount());
  // The genuine reply still counts, and the next echo goes to the target again.
  clock_.AdvanceMs(40);
  c.Queue(0, seq, "127.0.0.1");
  EXPECT_EQ(-3, c.Ping(2, 2000, 10));
  EXPECT_EQ(1, c.EchoCount());
  // The clock stood still until now, so exactly 40 shows that the ignored datagrams did not
  // restart the timing.
  EXPECT_EQ(40, c.GetAverageDelay());
  c.auto_reply = true;
  EXPECT_EQ(0, IcmpDrive(&c, &clock_, 5, 1000, 2000, 10, 2));
  ASSERT_EQ(2u, c.sent_to.size());
  plat::SocketAddress target = IcmpTestAddress("127.0.0.1");
  EXPECT_EQ(0, memcmp(target.addr, c.sent_to[1].addr, 4));
}

TEST_F(IcmpClientFakeTest, RawSocketRepliesCarryTheIpHeader) {
  IcmpScriptedClient c;
  c.raw_socket = true;
  c.auto_reply = true;
  ASSERT_EQ(0, c.Init("127.0.0.1"));
  EXPECT_EQ(0, IcmpDrive(&c, &clock_, 5, 1000, 2000, 10, 2));
  EXPECT_EQ(2, c.EchoCount());
  EXPECT_EQ(1, c.IsRaw());
  // If the IP header were not skipped, the type would be read from 0x45, no reply would match and
  // each echo would time out.
  EXPECT_LT(c.GetAverageDelay(), 2000);
}

TEST_F(IcmpClientFakeTest, InitAndOpeningFailures) {
  IcmpScriptedClient c;
  EXPECT_EQ(-1, c.Init(""));
  EXPECT_EQ(-1, c.Init(nullptr));
  EXPECT_EQ(-1, c.Ping(1, 2000, 10));  // not initialised
  std::string longname(64, 'a');
  EXPECT_EQ(-1, c.Init(longname.c_str()));
  c.open_fails = true;
  // Init succeeds although opening will fail, because the socket is opened only by Ping. A numeric
  // address needs no lookup, so the state is kClientAddress at once.
  ASSERT_EQ(0, c.Init("127.0.0.1"));
  EXPECT_EQ(ICMPClient::kClientAddress, c.GetClientState());
  EXPECT_EQ(-1, c.Ping(1, 2000, 10));
  // IPv6 text is accepted, but echoes go over IPv4 only.
  c.open_fails = false;
  ASSERT_EQ(0, c.Init("::1"));
  EXPECT_EQ(-1, c.Ping(1, 2000, 10));
  EXPECT_EQ(0, c.Close());
  EXPECT_EQ(ICMPClient::kClientNone, c.GetClientState());
}

class IcmpTestResolver : public HvResolver {
 public:
  int Resolve(const char* host, const char*, plat::ResolvedAddress* out, int max, int* count) override {
    if (strcmp(host, "pinghost.test") != 0 || max < 1) return HV_PLAT_FAILED;
    out[0].family = 4;
    net_text_to_addr(NET_FAMILY_IPV4, "127.0.0.1", out[0].addr);
    *count = 1;
    return HV_PLAT_OK;
  }
};

TEST_F(IcmpClientFakeTest, HostNamesGoThroughTheDnsCache) {
  // The cache is shared by the whole process: an entry left from before would bypass the test's
  // resolver, and the clean-up at the end keeps this one from later tests.
  HvHostInfo::Instance()->Clear();
  HvHostInfo::Instance()->SetResolver(std::make_shared<IcmpTestResolver>());
  IcmpScriptedClient c;
  c.auto_reply = true;
  ASSERT_EQ(0, c.Init("http://pinghost.test"));
  EXPECT_EQ(ICMPClient::kClientResolve, c.GetClientState());
  // The lookup runs on its own thread.
  ASSERT_TRUE(testsupport::WaitFor([&] {
    // The fake clock stands still here, so the wait for the lookup thread uses up none of the
    // ping's time-out.
    EXPECT_EQ(-3, c.Ping(1, 2000, 10));
    return c.GetClientState() == ICMPClient::kClientAddress;
  }));
  EXPECT_STREQ("127.0.0.1", c.AddressText());
  EXPECT_EQ(0, IcmpDrive(&c, &clock_, 5, 1000, 2000, 10, 1));
  HvHostInfo::Instance()->SetResolver(nullptr);
  HvHostInfo::Instance()->Clear();
}

TEST(IcmpClientLoopbackTest, ThreePingsToLoopbackAverageBelowTheTimeOut) {
  int fd = -1, raw = 0, err = 0;
  // Opened only to learn whether the system permits ICMP sockets, and closed again before the
  // client opens its own.
  if (plat::icmp_open_v4(1, &fd, &raw, &err) != HV_PLAT_OK) {
    GTEST_SKIP() << "neither a datagram nor a raw ICMP socket is allowed here (error " << err << ")";
  }
  plat::socket_close(fd);
  ICMPClient c;
  ASSERT_EQ(0, c.Init("127.0.0.1"));
  const int rc = testsupport::DriveWhileBlocked([&] { return c.Ping(3, 2000, 10); },
                                                [] {
                                                  return testsupport::SocketWait{-1, 0};
                                                });  // the echo socket is the client's own
  EXPECT_EQ(0, rc);
  EXPECT_EQ(3, c.EchoCount());
  // Real time passes here, so the delay can only be bounded, not named exactly.
  EXPECT_LT(c.GetAverageDelay(), 2000) << (c.IsRaw() ? "raw socket" : "datagram socket");
}

}  // namespace
