#include "loopback/loopback_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "loopback/test_ca.h"
#include "net/tcp_client.h"
#include "net/tls_client.h"
#include "net/tls_context.h"
#include "platform/clock.h"
#include "support/socket_drive.h"
#include "support/wait_for.h"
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
  server.KeepRequests();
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

// The whole reply of a handler that says "ok".
constexpr char kOkReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
constexpr char kGet[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// Sends the whole of text; the last answer of the client.
int LoopbackTestSend(HV_TCPCLIENT& c, const std::string& text) {
  return LoopbackTestDrive(&c, [&] { return c.Send(text.data(), static_cast<int32_t>(text.size())); });
}

// A peer that connects (over TLS: completes the handshake) and then says
// nothing is closed once the idle deadline has passed, and holds up the next
// client's request no longer than that. Before, the server waited for its
// first byte without a limit: the other request was never answered. The
// drive's limit of 8 s is only a fault detector.
TEST(LoopbackServer, ASilentPeerHoldsUpTheNextRequestOnlyUntilTheIdleDeadline) {
  const standin::TestCert self = standin::TestCa::SelfSigned("loopback", {}, {"127.0.0.1"});
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    SSLCtxManager mgr;
    ASSERT_EQ(0, mgr.AddDomain("*", ""));
    auto client = [&]() -> std::unique_ptr<HV_TCPCLIENT> {
      if (!tls) return std::make_unique<HV_TCPCLIENT>();
      auto c = std::make_unique<HV_SSLCLIENT>();
      c->SetContextManager(&mgr);
      return c;
    };
    standin::LoopbackServer server;
    server.SetIdleDeadlineMs(300);
    server.SetHandler([](const std::string&) { return std::string(kOkReply); });
    ASSERT_EQ(0, tls ? server.StartHttps({self.cert_pem, self.key_pem}) : server.StartHttp());

    std::unique_ptr<HV_TCPCLIENT> silent = client();
    ASSERT_EQ(0, silent->Init("127.0.0.1", server.port()));
    ASSERT_EQ(0, LoopbackTestDrive(silent.get(), [&] { return silent->Connect(); }));
    ASSERT_TRUE(testsupport::WaitFor([&] { return server.Connections() == 1; }));

    std::unique_ptr<HV_TCPCLIENT> other = client();
    ASSERT_EQ(0, other->Init("127.0.0.1", server.port()));
    ASSERT_EQ(static_cast<int>(sizeof kGet - 1), LoopbackTestSend(*other, kGet));
    EXPECT_EQ(kOkReply, LoopbackTestReadAll(*other));

    // The silent peer reads the close (-4), not "still waiting" (-3).
    char buf[16];
    EXPECT_EQ(-4, LoopbackTestDrive(silent.get(), [&] { return silent->Recv(buf, sizeof buf); }));
    server.Stop();
  }
}

// An idle server's thread sleeps until a connection comes: it never wakes on a
// period (it used to look for a connection every 20 ms). What is checked is
// that nothing happens in a short real interval; a connection then shows the
// count does count.
TEST(LoopbackServer, AnIdleServerSleepsUntilAConnectionComes) {
  standin::LoopbackServer server;
  server.SetHandler([](const std::string&) { return std::string(kOkReply); });
  ASSERT_EQ(0, server.StartHttp());
  sleep_ms(300);
  EXPECT_EQ(0, server.Wakeups());
  HV_TCPCLIENT client;
  ASSERT_EQ(0, client.Init("127.0.0.1", server.port()));
  ASSERT_EQ(static_cast<int>(sizeof kGet - 1), LoopbackTestSend(client, kGet));
  EXPECT_EQ(kOkReply, LoopbackTestReadAll(client));
  EXPECT_GT(server.Wakeups(), 0);
}

// A request longer than the bound is never read whole (it used to be read up
// to the 2 GiB a Content-Length can name): the handler is not asked, the
// client gets 413 and the close; a request within the bound is served.
TEST(LoopbackServer, ARequestPastTheBoundIsNeitherReadNorAnswered) {
  constexpr size_t kMost = 4096;
  const struct {
    const char* what;
    std::string request;
    bool answered;
  } cases[] = {
      {"a body past the bound (only the head is sent)", "POST / HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n", false},
      {"a head past the bound", "GET / HTTP/1.1\r\nX-Long: " + std::string(kMost, 'h'), false},
      {"within the bound", "POST / HTTP/1.1\r\nContent-Length: 4000\r\n\r\n" + std::string(4000, 'b'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    standin::LoopbackServer server;
    server.SetMostRequestBytes(kMost);
    std::atomic<int> asked{0};
    server.SetHandler([&](const std::string&) {
      ++asked;
      return std::string(kOkReply);
    });
    ASSERT_EQ(0, server.StartHttp());
    HV_TCPCLIENT client;
    ASSERT_EQ(0, client.Init("127.0.0.1", server.port()));
    ASSERT_EQ(static_cast<int>(c.request.size()), LoopbackTestSend(client, c.request));
    const std::string got = LoopbackTestReadAll(client);
    if (c.answered) {
      EXPECT_EQ(kOkReply, got);
    } else {
      EXPECT_EQ(0u, got.rfind("HTTP/1.1 413 ", 0)) << got;
    }
    server.Stop();
    EXPECT_EQ(c.answered ? 1 : 0, asked.load());
  }
}

// A server keeps no request unless a test asks (the stand-ins a person runs
// used to keep every request they read); asking one that keeps none for its
// requests is a test's mistake and ends the process loudly.
TEST(LoopbackServerDeathTest, RequestsOfAServerThatKeepsNoneEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  standin::LoopbackServer server;
  EXPECT_DEATH(server.Requests(), "KeepRequests");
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
