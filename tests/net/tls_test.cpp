#include "net/tls_client.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

#include "loopback/loopback_server.h"
#include "loopback/test_ca.h"
#include "net/internal/dns_cache.h"
#include "net/tls_context.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "support/socket_drive.h"
#include "support/temp_dir.h"
#include "support/tls_record_peer.h"
#include "support/wait_for.h"
#include "util/thread_record.h"

namespace {

// Every name resolves to 127.0.0.1 (the stand-ins listen there only).
class TlsTestResolver : public HvResolver {
 public:
  int Resolve(const char*, const char*, plat::ResolvedAddress* out, int max, int* count) override {
    if (max < 1) return -1;
    out[0] = plat::ResolvedAddress();
    out[0].family = 4;
    out[0].addr[0] = 127;
    out[0].addr[3] = 1;
    *count = 1;
    return 0;
  }
};

// Repeats a stepped call of the transport while it answers "in progress",
// waiting for its socket in between.
template <typename Step>
int TlsTestDrive(const HvTransport* transport, Step step) {
  return testsupport::DriveWhileBlocked(step, [transport] { return testsupport::TransportWait(transport); });
}

// The CAs and certificates are made once for the whole suite (key generation is
// the slow part); nothing is written to disk.
class TlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ca_ = new standin::TestCa(standin::TestCa::Create("Omnel Test Root"));
    other_ca_ = new standin::TestCa(standin::TestCa::Create("Omnel Other Root"));
    cloud_ = new standin::TestCert(ca_->Issue("cloud.omnel.test", {"cloud.omnel.test"}, {}));
    wrong_name_ = new standin::TestCert(ca_->Issue("wrong.omnel.test", {"wrong.omnel.test"}, {}));
    other_signed_ = new standin::TestCert(other_ca_->Issue("cloud.omnel.test", {"cloud.omnel.test"}, {}));
    self_a_ = new standin::TestCert(standin::TestCa::SelfSigned("device", {}, {"127.0.0.1"}));
  }
  static void TearDownTestSuite() {
    delete ca_;
    delete other_ca_;
    delete cloud_;
    delete wrong_name_;
    delete other_signed_;
    delete self_a_;
  }
  void SetUp() override {
    HvHostInfo::Instance()->Clear();
    HvHostInfo::Instance()->SetResolver(std::make_shared<TlsTestResolver>());
  }
  void TearDown() override {
    HvHostInfo::Instance()->SetResolver(nullptr);
    HvHostInfo::Instance()->Clear();
  }

  // Serves one "ping"/"pong" exchange with the identity; returns the connect result.
  int ConnectTo(SSLCtxManager* mgr, const standin::TestCert& id, const char* host, standin::LoopbackServer* server,
                HV_SSLCLIENT* client) {
    EXPECT_EQ(0, server->StartHttps({id.cert_pem, id.key_pem}));
    standin::LoopbackCase c;
    c.expect = "ping";
    c.reply = {"pong"};
    server->AddCase(c);
    client->SetContextManager(mgr);
    client->SetConnectTimeout(5000);
    if (client->Init(host, server->port()) != 0) return -100;
    return TlsTestDrive(client, [&] { return client->Connect(); });
  }

  static void ExpectPingPong(HV_SSLCLIENT* client) {
    ASSERT_EQ(4, TlsTestDrive(client, [&] { return client->Send("ping", 4); }));
    char buf[8] = {};
    ASSERT_EQ(4, TlsTestDrive(client, [&] { return client->Recv(buf, sizeof buf - 1); }));
    EXPECT_STREQ("pong", buf);
  }

  static standin::TestCa* ca_;
  static standin::TestCa* other_ca_;
  static standin::TestCert* cloud_;
  static standin::TestCert* wrong_name_;
  static standin::TestCert* other_signed_;
  static standin::TestCert* self_a_;
};

standin::TestCa* TlsTest::ca_ = nullptr;
standin::TestCa* TlsTest::other_ca_ = nullptr;
standin::TestCert* TlsTest::cloud_ = nullptr;
standin::TestCert* TlsTest::wrong_name_ = nullptr;
standin::TestCert* TlsTest::other_signed_ = nullptr;
standin::TestCert* TlsTest::self_a_ = nullptr;

TEST_F(TlsTest, PinnedPatternVerifiedAgainstItsRootOnly) {
  struct {
    const char* name;
    const standin::TestCert* server_cert;
    int want;
  } cases[] = {
      {"issued by the pinned root", cloud_, 0},
      {"issued by another root", other_signed_, kTlsCertificateError},
      {"name mismatch (CN and SAN)", wrong_name_, kTlsCertificateError},
  };
  for (const auto& c : cases) {
    SSLCtxManager mgr;
    ASSERT_EQ(0, mgr.AddDomain("*.omnel.test", ca_->cert_pem().c_str()));
    ASSERT_EQ(0, mgr.AddDomain("*", ""));
    standin::LoopbackServer server;
    HV_SSLCLIENT client;
    EXPECT_EQ(c.want, ConnectTo(&mgr, *c.server_cert, "cloud.omnel.test", &server, &client)) << c.name;
    EXPECT_EQ(kTlsVerifyPinnedRoots, client.VerifyMode()) << c.name;
    if (c.want == 0) {
      ExpectPingPong(&client);
    } else {
      EXPECT_EQ(0, client.IsConnected()) << c.name;  // the refusal closed the client
    }
  }
}

TEST_F(TlsTest, HostOutsidePinnedPatternsNeedsSystemTrustUnlessInsecure) {
  for (bool insecure : {false, true}) {
    SSLCtxManager mgr;
    ASSERT_EQ(0, mgr.AddDomain("*.omnel.test", ca_->cert_pem().c_str()));
    ASSERT_EQ(0, mgr.AddDomain("*", ""));
    mgr.SetInsecureForTests(insecure);
    standin::LoopbackServer server;
    HV_SSLCLIENT client;
    // Our test root is in no system store.
    int rc = ConnectTo(&mgr, *cloud_, "https://cloud.example.test", &server, &client);
    EXPECT_EQ(insecure ? 0 : kTlsCertificateError, rc) << insecure;
    EXPECT_EQ(insecure ? kTlsVerifyNone : kTlsVerifySystemTrust, client.VerifyMode());
    if (insecure) ExpectPingPong(&client);
  }
}

TEST_F(TlsTest, LoopbackPinnedOnFirstUseAndChangedCertificateRefused) {
  SSLCtxManager mgr;
  ASSERT_EQ(0, mgr.AddDomain("*", ""));
  {
    standin::LoopbackServer server;
    HV_SSLCLIENT client;
    ASSERT_EQ(0, ConnectTo(&mgr, *self_a_, "127.0.0.1", &server, &client));
    EXPECT_EQ(kTlsVerifyPinOnFirstUse, client.VerifyMode());
    ExpectPingPong(&client);
    EXPECT_EQ(1u, mgr.Pins().Count());
    // The same certificate again on a new connection: accepted.
    client.Close();
    standin::LoopbackCase again;
    again.expect = "ping";
    again.reply = {"pong"};
    server.AddCase(again);
    ASSERT_EQ(0, client.Init("127.0.0.1", server.port()));
    ASSERT_EQ(0, TlsTestDrive(&client, [&] { return client.Connect(); }));
    ExpectPingPong(&client);
  }
  {
    // A different certificate where one was pinned: a certificate error.
    standin::LoopbackServer server;
    HV_SSLCLIENT client;
    standin::TestCert self_b = standin::TestCa::SelfSigned("device", {}, {"127.0.0.1"});
    ASSERT_EQ(0, server.StartHttps({self_b.cert_pem, self_b.key_pem}));
    unsigned char bogus[32] = {1, 2, 3};
    mgr.Pins().Check("127.0.0.1", server.port(), bogus);
    client.SetContextManager(&mgr);
    ASSERT_EQ(0, client.Init("127.0.0.1", server.port()));
    EXPECT_EQ(kTlsCertificateError, TlsTestDrive(&client, [&] { return client.Connect(); }));
  }
}

TEST_F(TlsTest, DeviceHostRegisteredWithoutRootsIsPinnedOnFirstUse) {
  SSLCtxManager mgr;
  ASSERT_EQ(0, mgr.AddDomain("*", ""));
  // Refused as covered by "*", but the host is remembered as a device.
  EXPECT_EQ(-1, mgr.AddDomain("camera.lan.test", ""));
  standin::LoopbackServer server;
  HV_SSLCLIENT client;
  ASSERT_EQ(0, ConnectTo(&mgr, *self_a_, "camera.lan.test", &server, &client));
  EXPECT_EQ(kTlsVerifyPinOnFirstUse, client.VerifyMode());
  ExpectPingPong(&client);
}

TEST_F(TlsTest, RegistrationRulesAndPatternMatching) {
  SSLCtxManager mgr;
  EXPECT_EQ(-1, mgr.AddDomain(nullptr, "x"));
  EXPECT_EQ(-1, mgr.AddDomain("*.a.test", nullptr));
  ASSERT_EQ(0, mgr.AddDomain("*.a.test", ca_->cert_pem().c_str()));
  EXPECT_EQ(-1, mgr.AddDomain("*.a.test", ca_->cert_pem().c_str()));   // twice
  EXPECT_EQ(-1, mgr.AddDomain("*x.a.test", ca_->cert_pem().c_str()));  // holds a registered tail
  ASSERT_EQ(0, mgr.AddDomain("*.b.test", ca_->cert_pem().c_str()));
  ASSERT_EQ(0, mgr.AddDomain("*", ""));
  EXPECT_EQ(-1, mgr.AddDomain("*.c.test", ca_->cert_pem().c_str()));  // after "*"
  ssl_ctx_st* a = mgr.FindContext("h.a.test", nullptr);
  ssl_ctx_st* b = mgr.FindContext("https://h.b.test", nullptr);
  ssl_ctx_st* any = mgr.FindContext("elsewhere.test", nullptr);
  EXPECT_NE(nullptr, a);
  EXPECT_NE(a, b);
  EXPECT_NE(a, any);
  // The tail may occur anywhere in the host; the first registration wins.
  EXPECT_EQ(a, mgr.FindContext("x.a.test.b.test", nullptr));
  EXPECT_EQ(b, mgr.FindContext("elsewhere.test", "*.B.TEST"));
  EXPECT_EQ(1, SSLCtxManager::PatternMatches("*", "anything"));
  EXPECT_EQ(0, SSLCtxManager::PatternMatches("*.a.test", "a.test"));
  EXPECT_EQ(1, SSLCtxManager::IsLoopbackHost("127.0.0.1"));
  EXPECT_EQ(1, SSLCtxManager::IsLoopbackHost("localhost"));
  EXPECT_EQ(0, SSLCtxManager::IsLoopbackHost("127.example.test"));
  SSLCtxManager empty;
  EXPECT_EQ(nullptr, empty.NewConnection("h.a.test"));
}

// The server's TLS close (its close alert) reads as a close (-4), as on TCP: a
// body that ends with the connection is then known to be whole.
TEST_F(TlsTest, ReuseSameHostAndPeerCloseReadsAsClose) {
  SSLCtxManager mgr;
  ASSERT_EQ(0, mgr.AddDomain("*.omnel.test", ca_->cert_pem().c_str()));
  standin::LoopbackServer server;
  server.KeepRequests();
  ASSERT_EQ(0, server.StartHttps({cloud_->cert_pem, cloud_->key_pem}));
  standin::LoopbackCase c;
  c.expect = "ping";
  c.reply = {"pong"};
  c.close_after = true;
  server.AddCase(c);
  HV_SSLCLIENT client;
  client.SetContextManager(&mgr);
  ASSERT_EQ(0, client.Init("cloud.omnel.test", server.port()));
  ASSERT_EQ(0, TlsTestDrive(&client, [&] { return client.Connect(); }));
  // Same host while connected: kept as it is.
  EXPECT_EQ(0, client.Init("https://cloud.omnel.test", server.port()));
  EXPECT_EQ(1, client.IsConnected());
  EXPECT_EQ(HV_SSLCLIENT::kTlsEstablished, client.GetTlsState());
  ExpectPingPong(&client);
  char buf[8];
  EXPECT_EQ(HV_NET_PEER_CLOSED, TlsTestDrive(&client, [&] { return client.Recv(buf, sizeof buf); }));
  EXPECT_EQ(0, client.IsConnected());
  client.Close();
  // Writing to a peer that has gone fails by result, never by signal.
  ASSERT_EQ(0, client.Init("cloud.omnel.test", server.port()));
  standin::LoopbackCase drop;
  drop.expect = "x";
  drop.close_without_reply = true;
  server.AddCase(drop);
  ASSERT_EQ(0, TlsTestDrive(&client, [&] { return client.Connect(); }));
  ASSERT_EQ(1, TlsTestDrive(&client, [&] { return client.Send("x", 1); }));
  // The server has read the request (and closes right after it).
  ASSERT_TRUE(testsupport::WaitFor([&] { return server.Requests().size() == 2; }));
  int rc = 0;
  EXPECT_TRUE(testsupport::WaitFor([&] {
    rc = TlsTestDrive(&client, [&] { return client.Send("more", 4); });
    return rc < 0;
  }));
  EXPECT_LT(rc, 0);
  client.Close();
  EXPECT_EQ(HV_SSLCLIENT::kTlsTcpFirst, client.GetTlsState());
}

TEST_F(TlsTest, SameHostOnAnotherPortReachesTheOtherPeer) {
  SSLCtxManager mgr;
  ASSERT_EQ(0, mgr.AddDomain("*.omnel.test", ca_->cert_pem().c_str()));
  standin::LoopbackServer first, second;
  HV_SSLCLIENT client;
  ASSERT_EQ(0, ConnectTo(&mgr, *cloud_, "cloud.omnel.test", &first, &client));
  ExpectPingPong(&client);
  ASSERT_EQ(0, second.StartHttps({cloud_->cert_pem, cloud_->key_pem}));
  standin::LoopbackCase c;
  c.expect = "ping";
  c.reply = {"pong"};
  second.AddCase(c);
  // Keeping the first connection here would talk to the wrong peer.
  ASSERT_EQ(0, client.Init("cloud.omnel.test", second.port()));
  EXPECT_EQ(second.port(), client.Port());
  ASSERT_EQ(0, TlsTestDrive(&client, [&] { return client.Connect(); }));
  ExpectPingPong(&client);
  client.Close();
}

// What a wait on the connection must know from it. A handshake waiting for
// the server's answer waits to read, whatever its owner has to send. Records
// read ahead that the socket no longer shows are ready when whole; a part of
// one is not (its rest must come from the socket), so a wait does not return
// at once while the server says nothing.
TEST_F(TlsTest, HandshakeAndHeldRecordsNameWhatTheNextStepWaitsFor) {
  SSLCtxManager mgr;
  ASSERT_EQ(0, mgr.AddDomain("*.omnel.test", ca_->cert_pem().c_str()));
  testsupport::TlsRecordPeer peer;
  ASSERT_TRUE(peer.Start(cloud_->cert_pem, cloud_->key_pem, true));
  HV_SSLCLIENT client;
  client.SetContextManager(&mgr);
  ASSERT_EQ(0, client.Init("cloud.omnel.test", peer.port()));
  ASSERT_TRUE(testsupport::WaitFor([&] { return client.Connect() == HV_NET_IN_PROGRESS && peer.HelloSeen(); }));
  EXPECT_EQ(plat::kReadyRead, transport_ready_wanted(&client, true));
  peer.Release();
  ASSERT_EQ(0, TlsTestDrive(&client, [&] { return client.Connect(); }));
  EXPECT_EQ(plat::kReadyRead | plat::kReadyWrite, transport_ready_wanted(&client, true));
  const std::string request = "GET / HTTP/1.1\r\n\r\n";
  ASSERT_EQ(static_cast<int>(request.size()),
            TlsTestDrive(&client, [&] { return client.Send(request.data(), static_cast<int32_t>(request.size())); }));
  ASSERT_TRUE(peer.AwaitRequest());

  const std::vector<std::string> records = peer.Records({"first", "second", "third"});
  char buf[16] = {};
  const auto recv = [&] {
    std::memset(buf, 0, sizeof buf);
    return TlsTestDrive(&client, [&] { return client.Recv(buf, sizeof buf - 1); });
  };
  // Two whole records in one segment: the second is read without the socket.
  peer.SendRaw(records[0] + records[1]);
  ASSERT_EQ(5, recv());
  EXPECT_STREQ("first", buf);
  EXPECT_GT(client.PendingBytes(), 0);
  EXPECT_EQ(0, plat::socket_poll(client.GetSocket(), plat::kReadyRead, 0));
  EXPECT_EQ(6, client.Recv(buf, sizeof buf - 1));
  EXPECT_EQ(0, client.PendingBytes());
  // Half a record: taken in, nothing to read, a wait on the socket.
  const size_t half = records[2].size() / 2;
  peer.SendRaw(records[2].substr(0, half));
  ASSERT_NE(0, plat::socket_poll(client.GetSocket(), plat::kReadyRead, 5000));
  EXPECT_EQ(HV_NET_IN_PROGRESS, client.Recv(buf, sizeof buf - 1));
  EXPECT_EQ(0, client.PendingBytes());
  EXPECT_EQ(0, plat::socket_poll(client.GetSocket(), plat::kReadyRead, 0));
  EXPECT_EQ(plat::kReadyRead, testsupport::TransportWait(&client).want);
  peer.SendRaw(records[2].substr(half));
  ASSERT_EQ(5, recv());
  EXPECT_STREQ("third", buf);
}

TEST_F(TlsTest, FailedHandshakeRetriesWithAFreshConnection) {
  SSLCtxManager mgr;
  ASSERT_EQ(0, mgr.AddDomain("*", ""));
  // A plain server that drops each connection after the first byte of the hello.
  standin::LoopbackServer server;
  ASSERT_EQ(0, server.StartHttp());
  for (int i = 0; i < 2; ++i) {
    standin::LoopbackCase drop;
    drop.expect = "\x16";
    drop.close_without_reply = true;
    server.AddCase(drop);
  }
  HV_SSLCLIENT client;
  client.SetContextManager(&mgr);
  client.SetResolveRetries(1);
  ASSERT_EQ(0, client.Init("127.0.0.1", server.port()));
  EXPECT_EQ(-1, TlsTestDrive(&client, [&] { return client.Connect(); }));
  server.Stop();
  EXPECT_EQ(2, server.Connections());
  EXPECT_EQ(0, server.Mismatches());
}

TEST_F(TlsTest, PinnedOnFirstUseHandshakeFailureIsNoCertificateError) {
  SSLCtxManager mgr;
  ASSERT_EQ(0, mgr.AddDomain("*", ""));
  // The server accepts nothing without a client certificate: the handshake
  // fails after our callback accepted the self-signed certificate.
  standin::LoopbackServer server;
  standin::LoopbackIdentity id{self_a_->cert_pem, self_a_->key_pem};
  id.require_client_cert = true;
  ASSERT_EQ(0, server.StartHttps(id));
  HV_SSLCLIENT client;
  client.SetContextManager(&mgr);
  client.SetResolveRetries(1);
  ASSERT_EQ(0, client.Init("127.0.0.1", server.port()));
  EXPECT_EQ(kTlsVerifyPinOnFirstUse, client.VerifyMode());
  EXPECT_EQ(-1, TlsTestDrive(&client, [&] { return client.Connect(); }));
  server.Stop();
  EXPECT_EQ(2, server.Connections());  // the resolve retry was spent
}

// The catch-all context serves loopback peers (pinned on first use) and hosts
// that need the system's roots alike, from several threads at once. The first
// of the latter reads the system's roots for its own connection: the context,
// and the store the others verify against, stay as they were (replaced, the
// store went away under any handshake verifying against it at the time).
TEST_F(TlsTest, AHostNeedingTheSystemRootsLeavesTheSharedContextAlone) {
  constexpr int kClients = 3;
  SSLCtxManager mgr;
  ASSERT_EQ(0, mgr.AddDomain("*", ""));
  ssl_ctx_st* shared = mgr.FindContext("127.0.0.1", nullptr);
  ASSERT_NE(nullptr, shared);
  const x509_store_st* store = SSL_CTX_get_cert_store(shared);
  standin::LoopbackServer server;
  server.KeepRequests();
  ASSERT_EQ(0, server.StartHttps({self_a_->cert_pem, self_a_->key_pem}));
  for (int i = 0; i < 2 * kClients; ++i) {
    standin::LoopbackCase c;
    c.expect = "ping";
    c.reply = {"pong"};
    c.close_after = true;
    server.AddCase(c);
  }
  const auto handshakes = [&mgr, &server] {
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.emplace_back([&mgr, &server] {
        HV_SSLCLIENT client;
        client.SetContextManager(&mgr);
        client.SetConnectTimeout(5000);
        ASSERT_EQ(0, client.Init("127.0.0.1", server.port()));
        ASSERT_EQ(0, TlsTestDrive(&client, [&] { return client.Connect(); }));
        EXPECT_EQ(kTlsVerifyPinOnFirstUse, client.VerifyMode());
        ExpectPingPong(&client);
      });
    }
    return clients;
  };
  std::vector<std::thread> before = handshakes();
  HV_SSLCLIENT cloud;
  cloud.SetContextManager(&mgr);
  ASSERT_EQ(0, cloud.Init("service.example.test", 443));
  EXPECT_EQ(kTlsVerifySystemTrust, cloud.VerifyMode());
  std::vector<std::thread> after = handshakes();
  for (std::thread& t : before) t.join();
  for (std::thread& t : after) t.join();
  EXPECT_EQ(store, SSL_CTX_get_cert_store(shared));
  EXPECT_EQ(static_cast<size_t>(2 * kClients), server.Requests().size());
  EXPECT_EQ(0, server.Mismatches());
}

// Host names are compared without regard to case everywhere: a name in other
// letters finds its pinned pattern (it never falls through to the catch-all,
// where a loopback name would be pinned on first use), its kept connection and
// its pinned certificate.
TEST_F(TlsTest, HostNamesCompareWithoutCaseEverywhere) {
  struct {
    const char* name;
    const char* pattern;
    const standin::TestCert* server_cert;
    const char* host;
    int want;
  } cases[] = {
      {"pinned root, host in capitals", "*.omnel.test", cloud_, "CLOUD.Omnel.TEST", 0},
      {"other root, host in capitals", "*.omnel.test", other_signed_, "CLOUD.OMNEL.TEST", kTlsCertificateError},
      {"self-signed loopback name in capitals", "*localhost", self_a_, "LOCALHOST", kTlsCertificateError},
  };
  for (const auto& c : cases) {
    SSLCtxManager mgr;
    ASSERT_EQ(0, mgr.AddDomain(c.pattern, ca_->cert_pem().c_str()));
    ASSERT_EQ(0, mgr.AddDomain("*", ""));
    standin::LoopbackServer server;
    HV_SSLCLIENT client;
    EXPECT_EQ(c.want, ConnectTo(&mgr, *c.server_cert, c.host, &server, &client)) << c.name;
    EXPECT_EQ(kTlsVerifyPinnedRoots, client.VerifyMode()) << c.name;
    if (c.want == 0) {
      // The same host in other letters reuses the open connection.
      EXPECT_EQ(0, client.Init("cloud.omnel.test", server.port())) << c.name;
      EXPECT_EQ(1, client.IsConnected()) << c.name;
      ExpectPingPong(&client);
      EXPECT_EQ(1, server.Connections()) << c.name;
    }
  }
  SSLCtxManager mgr;
  ASSERT_EQ(0, mgr.AddDomain("*.omnel.test", ca_->cert_pem().c_str()));
  EXPECT_EQ(-1, mgr.AddDomain("*.OMNEL.Test", ca_->cert_pem().c_str()));  // registered already
  ASSERT_EQ(0, mgr.AddDomain("*", ""));
  EXPECT_EQ(mgr.FindContext("api.omnel.test", nullptr), mgr.FindContext("API.OMNEL.TEST", nullptr));
  EXPECT_NE(mgr.FindContext("api.omnel.test", nullptr), mgr.FindContext("api.other.test", nullptr));

  CertPinStore pins;
  unsigned char first[32] = {0xab};
  unsigned char second[32] = {0xcd};
  EXPECT_EQ(CertPinStore::kPinAdded, pins.Check("Cam.Lan", 443, first));
  EXPECT_EQ(CertPinStore::kPinMismatch, pins.Check("cam.lan", 443, second));
  EXPECT_EQ(CertPinStore::kPinMatched, pins.Check("CAM.LAN", 443, first));
}

TEST(CertPinStore, PinsPersistInTheirFile) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "omnel-pins-XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(&tmpl[0]));
  const std::string path = tmpl + "/pins.txt";
  unsigned char first[32] = {0xab};
  unsigned char second[32] = {0xcd};
  {
    CertPinStore store;
    ASSERT_EQ(0, store.SetFile(path.c_str()));
    EXPECT_EQ(CertPinStore::kPinAdded, store.Check("10.0.0.5", 443, first));
    EXPECT_EQ(CertPinStore::kPinMatched, store.Check("10.0.0.5", 443, first));
    EXPECT_EQ(CertPinStore::kPinAdded, store.Check("10.0.0.5", 8443, second));
  }
  {
    CertPinStore store;
    ASSERT_EQ(0, store.SetFile(path.c_str()));
    EXPECT_EQ(2u, store.Count());
    EXPECT_EQ(CertPinStore::kPinMismatch, store.Check("10.0.0.5", 443, second));
    EXPECT_EQ(0, store.Forget("10.0.0.5", 443));
    EXPECT_EQ(-1, store.Forget("10.0.0.5", 443));
  }
  {
    CertPinStore store;
    ASSERT_EQ(0, store.SetFile(path.c_str()));
    EXPECT_EQ(CertPinStore::kPinAdded, store.Check("10.0.0.5", 443, second));
  }
  {
    // A file holding one host in two letter cases: the first pin holds.
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fprintf(f, "Cam.Lan:443 %s\ncam.lan:443 %s\n", std::string(64, 'a').c_str(), std::string(64, 'b').c_str());
    std::fclose(f);
    CertPinStore store;
    ASSERT_EQ(0, store.SetFile(path.c_str()));
    EXPECT_EQ(1u, store.Count());
    unsigned char aa[32];
    std::memset(aa, 0xaa, sizeof aa);
    EXPECT_EQ(CertPinStore::kPinMatched, store.Check("CAM.lan", 443, aa));
  }
  std::filesystem::remove_all(tmpl);
}

// The pin file as an interrupted write leaves it, and host texts that would not
// read back from it as the same host.
TEST(CertPinStore, EveryPinReadsBackAsItsOwnHost) {
  testsupport::TempDir dir{"omnel-pins"};
  const std::string path = dir.path() + "/pins.txt";
  unsigned char first[32] = {0xab};
  unsigned char second[32];
  std::memset(second, 0xcd, sizeof second);
  {
    // The last line lost its end: the next pin goes on a line of its own.
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::string hex;
    for (int i = 0; i < 32; ++i) hex += "cd";
    std::fprintf(f, "127.0.0.1:8443 %s", hex.c_str());
    std::fclose(f);
    CertPinStore store;
    ASSERT_EQ(0, store.SetFile(path.c_str()));
    EXPECT_EQ(CertPinStore::kPinAdded, store.Check("10.0.0.5", 443, first));
    // A host text with white space or a control character is never pinned: a
    // line break in it would read back as the pin of another host.
    for (const char* host : {"evil\nbank.lan", "a b", "tab\tname", "cr\r", "del\x7f"}) {
      EXPECT_EQ(CertPinStore::kPinMismatch, store.Check(host, 443, second)) << host;
    }
    EXPECT_EQ(2u, store.Count());
  }
  CertPinStore store;
  ASSERT_EQ(0, store.SetFile(path.c_str()));
  EXPECT_EQ(2u, store.Count());
  EXPECT_EQ(CertPinStore::kPinMatched, store.Check("10.0.0.5", 443, first));
  EXPECT_EQ(CertPinStore::kPinMatched, store.Check("127.0.0.1", 8443, second));
  EXPECT_EQ(CertPinStore::kPinAdded, store.Check("bank.lan", 443, first));

  // A file that is there but cannot be read is never written over.
  CertPinStore unreadable;
  EXPECT_EQ(-1, unreadable.SetFile(dir.path().c_str()));
  EXPECT_EQ(CertPinStore::kPinAdded, unreadable.Check("10.0.0.6", 443, first));
  EXPECT_EQ(0, unreadable.Forget("10.0.0.6", 443));
}

}  // namespace
