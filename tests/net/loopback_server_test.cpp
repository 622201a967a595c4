#include "loopback/loopback_server.h"

#include <gtest/gtest.h>

#include <string>

#include "loopback/test_ca.h"
#include "net/tcp_client.h"
#include "platform/clock.h"
#include "support/socket_drive.h"
#include "util/thread_record.h"

namespace {

// Repeats a stepped call of the transport while it answers "in progress",
// waiting for its socket in between.
template <typename Step>
int LoopbackTestDrive(const HvTransport* transport, Step step) {
  return testsupport::DriveWhileBlocked(step, [transport] { return testsupport::TransportWait(transport); });
}

std::string LoopbackTestReadAll(HV_TCPCLIENT& c) {
  std::string got;
  char buf[256];
  for (;;) {
    int rc = LoopbackTestDrive(&c, [&] { return c.Recv(buf, sizeof buf); });
    if (rc <= 0) break;
    got.append(buf, static_cast<size_t>(rc));
  }
  return got;
}

TEST(LoopbackServer, RecordsExactBytesAndRepliesInParts) {
  standin::LoopbackServer server;
  ASSERT_EQ(0, server.StartHttp());
  standin::LoopbackCase c;
  c.expect = "PING 1\r\n";
  c.reply = {"po", "ng"};
  c.close_after = true;
  server.AddCase(c);
  HV_TCPCLIENT client;
  ASSERT_EQ(0, client.Init("127.0.0.1", server.port()));
  ASSERT_EQ(8, LoopbackTestDrive(&client, [&] { return client.Send("PING 1\r\n", 8); }));
  EXPECT_EQ("pong", LoopbackTestReadAll(client));
  server.Stop();
  ASSERT_EQ(1u, server.Requests().size());
  EXPECT_EQ("PING 1\r\n", server.Requests()[0]);
  EXPECT_EQ(0, server.Mismatches());
}

TEST(LoopbackServer, CountsMismatchesAndClosesEarly) {
  standin::LoopbackServer server;
  ASSERT_EQ(0, server.StartHttp());
  standin::LoopbackCase c;
  c.expect = "GET / HTTP/1.1\r\n\r\n";
  c.close_without_reply = true;
  server.AddCase(c);
  HV_TCPCLIENT client;
  ASSERT_EQ(0, client.Init("127.0.0.1", server.port()));
  const std::string other = "PUT / HTTP/1.1\r\n\r\n";
  ASSERT_EQ(static_cast<int>(other.size()),
            LoopbackTestDrive(&client, [&] { return client.Send(other.data(), static_cast<int32_t>(other.size())); }));
  char buf[16];
  EXPECT_EQ(-4, LoopbackTestDrive(&client, [&] { return client.Recv(buf, sizeof buf); }));
  server.Stop();
  EXPECT_EQ(1, server.Mismatches());
}

TEST(LoopbackServer, TestCaIssuesParsableCertificates) {
  standin::TestCa ca = standin::TestCa::Create("Omnel Test Root");
  ASSERT_TRUE(ca.ok());
  standin::TestCert leaf = ca.Issue("localhost", {"localhost"}, {"127.0.0.1"});
  EXPECT_NE(std::string::npos, leaf.cert_pem.find("BEGIN CERTIFICATE"));
  EXPECT_NE(std::string::npos, leaf.key_pem.find("PRIVATE KEY"));
  standin::LoopbackServer server;
  EXPECT_EQ(0, server.StartHttps({leaf.cert_pem, leaf.key_pem}));
  standin::LoopbackServer bad;
  EXPECT_EQ(-1, bad.StartHttps({leaf.cert_pem, "not a key"}));
}

}  // namespace
