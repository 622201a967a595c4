#include "loopback/loopback_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "loopback/test_ca.h"
#include "net/http_client.h"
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

// The peers below run over plain TCP and over TLS with this identity.
const standin::TestCert& LoopbackTestIdentity() {
  static const standin::TestCert self = standin::TestCa::SelfSigned("loopback", {}, {"127.0.0.1"});
  return self;
}

// A client of the server driven by hand: over TLS with its handshake done
// (mgr trusts the server), else plain; unconnected when connect is false.
std::unique_ptr<HV_TCPCLIENT> LoopbackTestPeer(bool tls, SSLCtxManager* mgr, uint16_t port, bool connect = true) {
  std::unique_ptr<HV_TCPCLIENT> c;
  if (tls) {
    auto ssl = std::make_unique<HV_SSLCLIENT>();
    ssl->SetContextManager(mgr);
    c = std::move(ssl);
  } else {
    c = std::make_unique<HV_TCPCLIENT>();
  }
  if (c->Init("127.0.0.1", port) != 0) return nullptr;
  if (connect && LoopbackTestDrive(c.get(), [&] { return c->Connect(); }) != 0) return nullptr;
  return c;
}

// A reply too large for the socket buffers: a peer that does not read it keeps
// its writer waiting.
const std::string& LoopbackTestBigReply() {
  static const std::string reply = [] {
    const std::string body(6 * 1024 * 1024, 'b');
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }();
  return reply;
}

// "ok" for every request, the big reply for GET /big.
std::string LoopbackTestAnswer(const std::string& request) {
  return request.rfind("GET /big ", 0) == 0 ? LoopbackTestBigReply() : std::string(kOkReply);
}

// The ways a peer holds a connection while never being silent for long: its
// first bytes, and one more byte now and then.
struct LoopbackTestTrickle {
  const char* what;
  bool tls_only;
  bool handshake;  // over TLS: finishes its handshake first
  std::string first;
  std::string rest;  // what makes its request whole ("" for the handshake trickler)
  bool reads_slowly;
};

const std::vector<LoopbackTestTrickle>& LoopbackTestTrickles() {
  static const std::vector<LoopbackTestTrickle> trickles = {
      {"a handshake sent byte by byte", true, false, std::string("\x16\x03", 2), "", false},
      {"a request head sent byte by byte", false, true, "GET /slow HTTP/1.1\r\nHo", "st: 127.0.0.1\r\n\r\n", false},
      {"a body sent byte by byte", false, true, "POST /slow HTTP/1.1\r\nContent-Length: 8\r\n\r\nbo", "dy-end", false},
      {"a reply read byte by byte", false, true, "GET /big HTTP/1.1\r\n\r\n", "", true},
  };
  return trickles;
}

// How long the program's client gives a request of the cloud: the usual time.
constexpr int kLoopbackTestUsualMs = 5000;

// The program's HTTP client asks GET /; its result (0: the whole reply came)
// and the reply's body.
int LoopbackTestProgramRequest(bool tls, SSLCtxManager* mgr, uint16_t port, std::string* body) {
  std::unique_ptr<HV_HTTPCLIENT> client;
  if (tls) {
    auto* https = new HV_HTTPSCLIENT();
    static_cast<HV_SSLCLIENT*>(https->Transport())->SetContextManager(mgr);
    client.reset(https);
  } else {
    client = std::make_unique<HV_HTTPCLIENT>();
  }
  if (client->Init("127.0.0.1", port) != 0) return -1;
  client->SetConnectTimeout(kLoopbackTestUsualMs);
  client->SetTimeout(kLoopbackTestUsualMs);
  if (client->SendRequest(HV_HTTPCLIENT::kGet, "/", nullptr, 0) != 0) return -1;
  HV_HTTPCLIENT* c = client.get();
  const int rc = testsupport::DriveWhileBlocked(
      [c] {
        const int r = c->Execute(nullptr, 0, nullptr);
        return r > 0 ? -3 : r;
      },
      [c] { return testsupport::TransportWait(c->Transport(), (c->WantedEvents() & 2) != 0); },
      2 * kLoopbackTestUsualMs);
  if (rc == 0) body->assign(c->GetResponse(0), static_cast<size_t>(c->GetResponseLength(0)));
  return rc;
}

// Peers that trickle their handshake, their request head or body, or read
// their reply a byte at a time hold up no other request: the program's own
// request is answered within its usual time, round after round. Before, the
// server served one connection at a time and each phase had its own idle
// deadline, so such peers held every other request for 5 s each.
TEST(LoopbackServer, TricklingPeersHoldUpNoOtherRequest) {
  constexpr int kRounds = 20;
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    SSLCtxManager mgr;
    ASSERT_EQ(0, mgr.AddDomain("*", ""));
    standin::LoopbackServer server;
    server.SetHandler(LoopbackTestAnswer);
    ASSERT_EQ(0, tls ? server.StartHttps({LoopbackTestIdentity().cert_pem, LoopbackTestIdentity().key_pem})
                     : server.StartHttp());
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      std::vector<std::unique_ptr<HV_TCPCLIENT>> peers;
      std::vector<const LoopbackTestTrickle*> kinds;
      for (const LoopbackTestTrickle& t : LoopbackTestTrickles()) {
        if (t.tls_only && !tls) continue;
        peers.push_back(LoopbackTestPeer(tls && t.handshake, &mgr, server.port()));
        ASSERT_NE(nullptr, peers.back()) << t.what;
        kinds.push_back(&t);
        ASSERT_EQ(static_cast<int>(t.first.size()), LoopbackTestSend(*peers.back(), t.first)) << t.what;
      }
      // Each trickles once more while the program's request is on its way.
      char byte = 0;
      for (size_t i = 0; i < peers.size(); ++i) {
        if (kinds[i]->reads_slowly) {
          EXPECT_EQ(1, LoopbackTestDrive(peers[i].get(), [&] { return peers[i]->Recv(&byte, 1); })) << kinds[i]->what;
        } else {
          EXPECT_EQ(1, LoopbackTestSend(*peers[i],
                                        kinds[i]->rest.empty() ? std::string("\x01", 1) : kinds[i]->rest.substr(0, 1)))
              << kinds[i]->what;
        }
      }
      std::string body;
      ASSERT_EQ(0, LoopbackTestProgramRequest(tls, &mgr, server.port(), &body));
      EXPECT_EQ("ok", body);
    }
    server.Stop();
  }
}

// Each connection has one deadline on the server's clock from its accept to
// the last byte of its reply, however it trickles: a peer that completes its
// request just before the deadline is answered whole, its twin accepted at
// the same time is closed once the deadline has passed. The time is the
// server's own test clock: nothing waits the deadline out.
TEST(LoopbackServer, ATricklingPeerIsClosedAtItsTotalDeadline) {
  for (const bool tls : {false, true}) {
    for (const LoopbackTestTrickle& t : LoopbackTestTrickles()) {
      if (t.tls_only && !tls) continue;
      SCOPED_TRACE(std::string(tls ? "TLS: " : "plain: ") + t.what);
      SSLCtxManager mgr;
      ASSERT_EQ(0, mgr.AddDomain("*", ""));
      plat::FakeClock clock;
      standin::LoopbackServer server;
      server.SetClock(&clock);
      server.SetHandler(LoopbackTestAnswer);
      ASSERT_EQ(0, tls ? server.StartHttps({LoopbackTestIdentity().cert_pem, LoopbackTestIdentity().key_pem})
                       : server.StartHttp());
      std::unique_ptr<HV_TCPCLIENT> early = LoopbackTestPeer(tls && t.handshake, &mgr, server.port());
      std::unique_ptr<HV_TCPCLIENT> late = LoopbackTestPeer(tls && t.handshake, &mgr, server.port());
      ASSERT_NE(nullptr, early);
      ASSERT_NE(nullptr, late);
      for (HV_TCPCLIENT* peer : {early.get(), late.get()}) {
        ASSERT_EQ(static_cast<int>(t.first.size()), LoopbackTestSend(*peer, t.first));
      }
      ASSERT_TRUE(testsupport::WaitFor([&] { return server.Connections() == 2; }));
      if (t.reads_slowly) {
        ASSERT_TRUE(testsupport::WaitFor([&] { return server.RequestsBegun() == 2; }));
      }

      clock.AdvanceMs(standin::LoopbackServer::kTotalDeadlineMs - 1);
      if (t.reads_slowly) {
        EXPECT_EQ(LoopbackTestBigReply(), LoopbackTestReadAll(*early));
      } else if (!t.rest.empty()) {
        ASSERT_EQ(static_cast<int>(t.rest.size()), LoopbackTestSend(*early, t.rest));
        EXPECT_EQ(kOkReply, LoopbackTestReadAll(*early));
      }
      clock.AdvanceMs(1);
      // The late twin reads the close (what of its reply it got, never all of it).
      const std::string got = LoopbackTestReadAll(*late);
      EXPECT_LT(got.size(), t.reads_slowly ? LoopbackTestBigReply().size() : 1u);
      server.Stop();
    }
  }
}

// How a peer holding a waiting place goes on: its request so far, then one
// more byte at every step of the test or none, and what makes its request
// whole. A reply peer asks for the big reply and takes none of it.
struct LoopbackTestHolder {
  const char* what;
  std::string first;
  bool steady;
  std::string rest;  // "": the rest of its body
  bool unread_reply;
};

// The body of a holder's request: more bytes than its steps send.
constexpr int kLoopbackTestHolderBody = 24;

const LoopbackTestHolder& LoopbackTestHolderOf(const std::string& kind) {
  // A whole head whose body comes byte by byte, a head that comes byte by
  // byte, a reply the peer does not take.
  const std::string body_head =
      "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(kLoopbackTestHolderBody) + "\r\n\r\n";
  const std::string head_start = "POST / HTTP/1.1\r\nX-Pad: ";
  static const std::vector<LoopbackTestHolder> holders = {
      {"steady body", body_head + "b", true, "", false},
      {"stopped body", body_head + "b", false, "", false},
      {"steady head", head_start, true, "\r\nContent-Length: 4\r\n\r\nbody", false},
      {"stopped head", "PO", false, "ST / HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody", false},
      {"unread reply", "GET /big HTTP/1.1\r\n\r\n", false, "", true},
  };
  for (const LoopbackTestHolder& h : holders) {
    if (kind == h.what) return h;
  }
  ADD_FAILURE() << "no holder " << kind;
  return holders.front();
}

// When every waiting place is taken, a newcomer waits for one, and is served
// once a holder stalls: it owes bytes (its head, its body, taking its reply)
// and has made no progress for the stall limit. That one is shed, the one
// longest without progress (the oldest on a tie), however far its request
// had come; holders that keep moving (a byte every half limit of the
// server's clock) are not shed, though each takes three limits or more overall.
// Before, the newcomer was refused when every holder had sent its head, a
// holder in its head was shed at once however it moved, and a reply the peer
// did not take held no place.
TEST(LoopbackServer, TooManyWaitingShedTheOneThatStalled) {
  constexpr int kStepMs = standin::LoopbackServer::kStallMs / 2;
  constexpr int kSteps = 6;
  constexpr int kMoreSteps = 8;
  LoopbackTestBigReply();  // made before the clock starts, not by the server's handler
  const struct {
    const char* what;
    std::vector<std::string> holders;  // oldest first
    int shed;                          // which one goes for the newcomer, -1: none
  } cases[] = {
      {"every place a whole head whose body stopped coming", {"stopped body", "stopped body", "stopped body"}, 0},
      {"a body that stops beside steady ones", {"steady body", "stopped body", "steady body"}, 1},
      {"a reply the peer stops taking", {"steady body", "unread reply", "steady head"}, 1},
      {"a head that stops beside steady bodies", {"steady body", "stopped head", "steady body"}, 1},
      {"a head still coming beside a body that stopped", {"steady head", "stopped body"}, 1},
      {"every holder moving: the newcomer waits for a place", {"steady body", "steady head", "steady body"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plat::FakeClock clock;
    standin::LoopbackServer server;
    server.SetClock(&clock);
    server.SetMostWaiting(c.holders.size());
    server.SetHandler(LoopbackTestAnswer);
    ASSERT_EQ(0, server.StartHttp());
    std::vector<std::unique_ptr<HV_TCPCLIENT>> peers;
    std::vector<const LoopbackTestHolder*> kinds;
    int begun = 0;
    for (const std::string& kind : c.holders) {
      kinds.push_back(&LoopbackTestHolderOf(kind));
      const LoopbackTestHolder& h = *kinds.back();
      peers.push_back(LoopbackTestPeer(false, nullptr, server.port()));
      ASSERT_NE(nullptr, peers.back());
      ASSERT_EQ(static_cast<int>(h.first.size()), LoopbackTestSend(*peers.back(), h.first));
      const int accepted = static_cast<int>(peers.size());
      ASSERT_TRUE(testsupport::WaitFor([&] { return server.Connections() == accepted; }));
      if (h.first.find("\r\n\r\n") != std::string::npos) {
        ++begun;
        ASSERT_TRUE(testsupport::WaitFor([&] { return server.RequestsBegun() == begun; }));
      }
      if (h.unread_reply) {
        // Its reply is under way: the first byte came.
        char byte = 0;
        ASSERT_EQ(1, LoopbackTestDrive(peers.back().get(), [&] { return peers.back()->Recv(&byte, 1); }));
      }
    }
    // The newcomer's connection and request wait in the listening queue.
    std::unique_ptr<HV_TCPCLIENT> newcomer = LoopbackTestPeer(false, nullptr, server.port());
    ASSERT_NE(nullptr, newcomer);
    ASSERT_EQ(static_cast<int>(sizeof kGet - 1), LoopbackTestSend(*newcomer, kGet));
    std::vector<int> sent(peers.size(), 1);
    // The unsent rest of a holder's body.
    const auto body_rest = [&](size_t i) {
      return std::string(static_cast<size_t>(kLoopbackTestHolderBody - sent[i]), 'b');
    };
    // The steady holders send a byte each, then the clock moves half a limit.
    const auto step = [&] {
      for (size_t i = 0; i < peers.size(); ++i) {
        if (!kinds[i]->steady) continue;
        ASSERT_EQ(1, LoopbackTestSend(*peers[i], kinds[i]->rest.empty() ? "b" : "a")) << i;
        ++sent[i];
      }
      clock.AdvanceMs(kStepMs);
    };
    for (int s = 0; s < kSteps; ++s) step();
    if (c.shed >= 0) {
      // A holder's last bytes are stamped when the server's threads moved
      // them, which may come after some steps (the rest of the unread reply):
      // the clock goes on until the shed comes, a few steps at most.
      for (int more = 0; more < kMoreSteps &&
                         !testsupport::WaitFor([&] { return server.Shed() == 1; }, std::chrono::milliseconds(100));
           ++more) {
        step();
      }
      ASSERT_TRUE(testsupport::WaitFor([&] { return server.Shed() == 1; }));
    } else {
      // The first holder's request comes whole: its place frees once it is answered.
      const std::string rest = body_rest(0);
      ASSERT_EQ(static_cast<int>(rest.size()), LoopbackTestSend(*peers[0], rest));
      EXPECT_EQ(kOkReply, LoopbackTestReadAll(*peers[0]));
    }
    EXPECT_EQ(kOkReply, LoopbackTestReadAll(*newcomer));
    for (size_t i = 0; i < peers.size(); ++i) {
      SCOPED_TRACE(kinds[i]->what);
      SCOPED_TRACE(i);
      if (c.shed < 0 && i == 0) continue;
      if (static_cast<int>(i) == c.shed) {
        // Closed without its reply (or with a part of the big one).
        EXPECT_LT(LoopbackTestReadAll(*peers[i]).size(), kinds[i]->unread_reply ? LoopbackTestBigReply().size() : 1u);
        continue;
      }
      const std::string rest = kinds[i]->rest.empty() ? body_rest(i) : kinds[i]->rest;
      ASSERT_EQ(static_cast<int>(rest.size()), LoopbackTestSend(*peers[i], rest));
      EXPECT_EQ(kOkReply, LoopbackTestReadAll(*peers[i]));
    }
    server.Stop();
    EXPECT_EQ(c.shed >= 0 ? 1 : 0, server.Shed());
  }
}

// Names of this process's threads that begin with prefix.
int LoopbackTestThreadsNamed(const std::string& prefix) {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind(prefix, 0) == 0) ++n;
  }
  return n;
}

// An idle server's threads sleep until a connection comes: they never wake on
// a period (the server used to look for a connection every 20 ms), nor once a
// request was served and its connection closed. What is checked is that
// nothing happens in a short real interval; a connection first shows the count
// does count. Every thread is named, and none is left once the server stops.
TEST(LoopbackServer, AnIdleServerSleepsUntilAConnectionComes) {
  standin::LoopbackServer server;
  server.SetHandler([](const std::string&) { return std::string(kOkReply); });
  ASSERT_EQ(0, server.StartHttp());
  EXPECT_TRUE(testsupport::WaitFor(
      [] { return LoopbackTestThreadsNamed("loopback-") == 1 + standin::LoopbackServer::kWorkers; }));
  sleep_ms(300);
  EXPECT_EQ(0, server.Wakeups());
  HV_TCPCLIENT client;
  ASSERT_EQ(0, client.Init("127.0.0.1", server.port()));
  ASSERT_EQ(static_cast<int>(sizeof kGet - 1), LoopbackTestSend(client, kGet));
  EXPECT_EQ(kOkReply, LoopbackTestReadAll(client));
  EXPECT_GT(server.Wakeups(), 0);
  // The server closed the connection after its reply: it sleeps again.
  const int64_t served = server.Wakeups();
  sleep_ms(300);
  EXPECT_EQ(served, server.Wakeups());
  server.Stop();
  EXPECT_EQ(0, LoopbackTestThreadsNamed("loopback-"));
}

// A clock that moves without telling its watchers, as the system's own does
// while the server sleeps; it counts its readings.
class LoopbackTestSilentClock : public plat::ClockSource {
 public:
  int64_t MonotonicMs() override {
    reads_++;
    return ms_.load();
  }
  int64_t MonotonicUs() override { return ms_.load() * 1000; }
  int64_t WallEpochMs() override { return 1700000000000LL; }
  void MoveSilentlyMs(int64_t ms) { ms_ += ms; }
  int Reads() const { return reads_.load(); }

 private:
  std::atomic<int64_t> ms_{1000000};
  std::atomic<int> reads_{0};
};

// A connection's deadline counts from its accept: a server that slept idle
// for longer than a whole deadline still answers the peer that woke it (its
// deadline was once counted from before the sleep, and the peer was dropped
// in its handshake).
TEST(LoopbackServer, ADeadlineCountsFromTheAcceptNotFromBeforeAnIdleSleep) {
  LoopbackTestSilentClock clock;
  standin::LoopbackServer server;
  server.SetClock(&clock);
  server.SetHandler([](const std::string&) { return std::string(kOkReply); });
  ASSERT_EQ(0, server.StartHttp());
  // The loop has read its clock and sleeps until a peer comes.
  ASSERT_TRUE(testsupport::WaitFor([&] { return clock.Reads() > 0; }));
  clock.MoveSilentlyMs(standin::LoopbackServer::kTotalDeadlineMs + 5000);
  HV_TCPCLIENT client;
  ASSERT_EQ(0, client.Init("127.0.0.1", server.port()));
  ASSERT_EQ(static_cast<int>(sizeof kGet - 1), LoopbackTestSend(client, kGet));
  EXPECT_EQ(kOkReply, LoopbackTestReadAll(client));
  server.Stop();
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
