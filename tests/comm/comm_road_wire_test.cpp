// End-to-end request bytes per protocol word: the maker's cloud and the local
// back end over HTTPS, a device over HTTP with Digest; each test asserts the exact
// request the stand-in read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm_road_fixture.h"
#include "comm/request_signature.h"
#include "util/scramble.h"
#include "util/sha1_hmac.h"

namespace {

using roadtest::ReplyCase;

// Runs a cloud engine with protocol word 0x40004 against a loopback HTTPS server. No test here
// starts the executor's thread; requests go forward while Run drives the executor, so results are
// read without locking. Members are destroyed in reverse order, so the engine goes first and the
// schema and its table outlive it.
class RoadCloudWire : public ::testing::Test {
 protected:
  // The order matters: the server has to listen before Init, since its port is known only then,
  // and it keeps requests from before the first connection. A failed ASSERT here skips the test
  // body, but TearDown still runs.
  void SetUp() override {
    const roadtest::Pki& pki = roadtest::SharedPki();
    ASSERT_TRUE(pki.ca.ok());
    ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
    server.KeepRequests();
    ASSERT_EQ(0, server.StartHttps(pki.server));
    ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", server.port(), ""));
    ASSERT_EQ(0, engine.SetProtocol(0x40004, 0));
    // This text becomes the tail of the query string in each expected path, after the token when
    // there is one: "?token=tok123&appver=1.2&os=linux".
    engine.SetClientInfo("appver=1.2&os=linux");
    ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
  }
  // The engine leaves the executor before its own destructor runs, so the executor is not left
  // holding a pointer to a dead member.
  void TearDown() override {
    rig.executor.UnregisterComm(&engine);
    server.Stop();
  }
  // Gives the exact head up to and including the blank line; callers append the body. Tests
  // compare whole strings, so header order, spacing and the computed Content-Length all count.
  std::string Head(const char* verb, const std::string& path, size_t bodyLength) {
    return std::string(verb) + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n" +
           "User-Agent: HALVERN_APP\r\nContent-Type: application/json; charset=UTF-8\r\n" +
           "Content-Length: " + std::to_string(bodyLength) + "\r\n\r\n";
  }
  // Returns 0 once the result message for id has been taken from callerQueue into msg. That says
  // the request ended, not that it succeeded; success is in msg->code and msg->value.
  int Run(int32_t id, HVMESSAGE* msg) { return roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, msg); }

  std::vector<char> table = roadtest::CloudTable();
  CommConfig schema;
  standin::LoopbackServer server;
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
};

// Follows the token through its life. Without a token a request goes to "/" whatever path the
// caller gave; with one it goes to the caller's path with the token first in the query. The four
// calls cover both sides: before login, after it, the logout itself, and after logout.
TEST_F(RoadCloudWire, LoginThenTokenRequestThenLogout) {
  // Replies are served in the order they are added, one per request, so these four lines must
  // match the order of the calls below.
  server.AddCase(ReplyCase("{\"errorCode\":0,\"token\":\"tok123\"}"));
  server.AddCase(ReplyCase("{\"errorCode\":0,\"result\":{\"total\":2,\"name\":\"n\"}}"));
  server.AddCase(ReplyCase("{\"errorCode\":0}"));
  server.AddCase(ReplyCase("{\"errorCode\":0}"));

  // One id ties the steps together: values are stored under it, the call picks them up by it and
  // returns it, and the result message carries it.
  int32_t id = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(0, engine.SetValueChar(id, "ann", "username", "login"));
  ASSERT_EQ(0, engine.SetValueChar(id, "pw 1", "password", "login"));
  // The template "username password" names the stored values to send, in that order. The path
  // given here does not reach the wire, because no token is held yet: got[0] starts with "POST
  // /?appver".
  ASSERT_EQ(id, engine.CallPathMethod(0, "/api/v1/app/account", "username password", 5000, &rig.callerQueue, "login",
                                      id, nullptr));
  HVMESSAGE msg{};
  ASSERT_EQ(0, Run(id, &msg));
  EXPECT_EQ(0, msg.code);
  EXPECT_EQ(1, engine.GetLoginState());

  int32_t id2 = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(0, engine.SetValueInt(id2, 3, "page", "getDeviceList"));
  ASSERT_EQ(id2,
            engine.CallPathMethod(0, "api/v1/devices", "page", 5000, &rig.callerQueue, "getDeviceList", id2, nullptr));
  ASSERT_EQ(0, Run(id2, &msg));
  int32_t total = 0;
  // Reply fields are read with the id and method name of the request: page 3 went out under id2,
  // and total 2 comes back under the same id2.
  ASSERT_EQ(0, engine.GetValueInt(&total, "total", id2, "getDeviceList"));
  EXPECT_EQ(2, total);

  int32_t id3 = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(id3, engine.CallPathMethod(0, "api/v1/logout", "", 5000, &rig.callerQueue, "logout", id3, nullptr));
  ASSERT_EQ(0, Run(id3, &msg));
  // Starts as "x" so that the empty string expected below proves GetToken wrote to the buffer.
  char token[64] = "x";
  engine.GetToken(token, sizeof token);
  EXPECT_STREQ("", token);
  EXPECT_EQ(0, engine.GetLoginState());

  // Same path as the second call, but the logout reply has cleared the token, so this one falls
  // back to "/". The empty template sends "params":{}.
  int32_t id4 = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(id4, engine.CallPathMethod(0, "api/v1/devices", "", 5000, &rig.callerQueue, "getDeviceList", id4, nullptr));
  ASSERT_EQ(0, Run(id4, &msg));

  std::vector<std::string> got = server.Requests();
  ASSERT_EQ(4u, got.size());
  const std::string loginBody = "{\"method\":\"login\",\"params\":{\"username\":\"ann\",\"password\":\"pw 1\"}}";
  EXPECT_EQ(Head("POST", "/?appver=1.2&os=linux", loginBody.size()) + loginBody, got[0]);
  const std::string listBody = "{\"method\":\"getDeviceList\",\"params\":{\"page\":3}}";
  EXPECT_EQ(Head("POST", "/api/v1/devices?token=tok123&appver=1.2&os=linux", listBody.size()) + listBody, got[1]);
  const std::string logoutBody = "{\"method\":\"logout\",\"params\":{}}";
  // The logout request still carries tok123: the token is dropped when the reply is handled, not
  // when the request is built.
  EXPECT_EQ(Head("POST", "/api/v1/logout?token=tok123&appver=1.2&os=linux", logoutBody.size()) + logoutBody, got[2]);
  const std::string afterBody = "{\"method\":\"getDeviceList\",\"params\":{}}";
  EXPECT_EQ(Head("POST", "/?appver=1.2&os=linux", afterBody.size()) + afterBody, got[3]);
  // Keep-alive: one TLS connection carried all four.
  EXPECT_EQ(1, server.Connections());
}

// A body that cannot be built must end its request with a message and leave the connection unused.
// The caller learns of it from the queue, since storing the value and submitting both succeed.
TEST_F(RoadCloudWire, OversizedBodyFinishesWithMinusOneAndSendsNothing) {
  server.AddCase(ReplyCase("{\"errorCode\":0}"));
  // A first request fills the request buffer; the oversized one must not resend it.
  int32_t first = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(first,
            engine.CallPathMethod(0, "api/v1/devices", "", 5000, &rig.callerQueue, "getDeviceList", first, nullptr));
  HVMESSAGE msg{};
  ASSERT_EQ(0, Run(first, &msg));
  int32_t id = HVWCOMMUNICATION::NewCommID();
  // The 33000 characters are accepted by SetValueChar; the size is refused later, when the request
  // body is put together.
  std::string big(33000, 'a');
  ASSERT_EQ(0, engine.SetValueChar(id, big.c_str(), "note", "getDeviceList"));
  ASSERT_EQ(id,
            engine.CallPathMethod(0, "api/v1/devices", "note", 5000, &rig.callerQueue, "getDeviceList", id, nullptr));
  ASSERT_EQ(0, Run(id, &msg));
  EXPECT_EQ(-1, msg.code);
  // The count stays at the one request sent before, which shows that neither a cut body nor the
  // earlier buffer content went out.
  EXPECT_EQ(1u, server.Requests().size());
  EXPECT_EQ(1, engine.IsIdle());
}

// The server presents the certificate from the stranger entry of the shared set, which the client
// must reject. The result code is -6, and it has to arrive exactly once.
TEST_F(RoadCloudWire, RejectedCertificateEndsWithMinusSixOnce) {
  standin::LoopbackServer stranger;
  stranger.KeepRequests();
  ASSERT_EQ(0, stranger.StartHttps(roadtest::SharedPki().stranger));
  // Points the engine at the second server after Init; the next request connects there instead of
  // to the fixture's server.
  engine.SetIPDomain("127.0.0.1", stranger.port(), "");
  int32_t id = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(id, engine.CallPathMethod(0, "api/v1/devices", "", 5000, &rig.callerQueue, "getDeviceList", id, nullptr));
  HVMESSAGE msg{};
  ASSERT_EQ(0, Run(id, &msg));
  EXPECT_EQ(-6, msg.code);
  EXPECT_EQ(1, engine.IsIdle());
  // Further passes give a finished request the chance to post again. The -3 below is the queue's
  // own answer for "no message with this id", not a result code of the request.
  for (int i = 0; i < 20; ++i) rig.executor.RunOnce();
  EXPECT_EQ(-3, msgq_fetch_by_id(static_cast<uint32_t>(id), &msg, 1, &rig.callerQueue));
  // The handshake fails before any HTTP is written, so the server has no request to keep.
  EXPECT_TRUE(stranger.Requests().empty());
  stranger.Stop();
}

TEST(RoadSignatures, OrderAndSecuritySignaturesWithFixedClock) {
  // Order: whole seconds times 1000, then SHA-1 of the decimal and the salt,
  // a deployment setting: nothing is compiled in and nothing signs without it.
  char sig[kRequestSignatureSize];
  // The salt is shared by the whole process. This check needs it to be empty at the start, so a
  // test that sets it has to clear it again before it ends.
  EXPECT_STREQ("", order_signature_salt());
  EXPECT_EQ(-1, order_signature(1700000000123LL, sig));
  ASSERT_EQ(0, set_order_signature_salt("0123456789abcdef0123456789abcdef01234567"));
  // The return value is the time that was signed, cut to whole seconds: 1700000000123 becomes
  // 1700000000000. A caller has to send this number, not its own, or the signature will not match.
  EXPECT_EQ(1700000000000LL, order_signature(1700000000123LL, sig));
  char want[kSha1HexSize];
  // The 13 digits of 1700000000000 followed directly by the salt, with no separator.
  const std::string text = "17000000000000123456789abcdef0123456789abcdef01234567";
  ASSERT_EQ(0, sha1_hex(want, text.data(), text.size()));
  EXPECT_STREQ(want, sig);
  ASSERT_EQ(0, set_order_signature_salt("other"));
  order_signature(1700000000123LL, sig);
  // Length 18 is 13 digits plus the 5 letters of "other". The new salt replaces the old one at
  // once.
  ASSERT_EQ(0, sha1_hex(want, "1700000000000other", 18));
  EXPECT_STREQ(want, sig);
  // A salt of 128 characters is refused, and the refusal also drops the salt set before: "other"
  // is gone and the next line reads an empty string.
  EXPECT_EQ(-1, set_order_signature_salt(std::string(128, 's').c_str()));
  EXPECT_STREQ("", order_signature_salt());
  set_order_signature_salt(nullptr);
  // Security: SHA-1 of token and timespan / 1000.
  ASSERT_EQ(0, security_signature("tokA", "1700000000999", sig));
  // 1700000000999 / 1000 gives 1700000000, so the text is 4 letters plus 10 digits, 14 in all. A
  // timespan that is not a number gives -1.
  ASSERT_EQ(0, sha1_hex(want, "tokA1700000000", 14));
  EXPECT_STREQ(want, sig);
  EXPECT_EQ(-1, security_signature("tokA", "abc", sig));
}

// The order API (0x40200) signs its URL with the injected clock.
TEST(RoadSignatures, OrderRequestCarriesTheSignedPath) {
  // Both objects come first so that they are destroyed last: the engine and executor see the fixed
  // time for their whole life, and the clock outlives the scope that installs it.
  plat::FakeClock clock(1000, 1700000000456LL);
  plat::ScopedClockSource scoped(&clock);
  const roadtest::Pki& pki = roadtest::SharedPki();
  std::vector<char> table = roadtest::CloudTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  standin::LoopbackServer server;
  server.KeepRequests();
  ASSERT_EQ(0, server.StartHttps(pki.server));
  // This API reports its result as errCode. The 7 shows up in msg.value while msg.code stays 0,
  // because the exchange itself worked.
  server.AddCase(ReplyCase("{\"errCode\":7}"));
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
  ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", server.port(), ""));
  engine.SetProtocol(0x40200, 0);
  engine.SetToken("t");
  ASSERT_EQ(0, set_order_signature_salt("test-salt"));
  rig.executor.RegisterComm(&engine);
  int32_t id = HVWCOMMUNICATION::NewCommID();
  // The short path "pay" is expanded by the engine to "/pay/order" with timespan and signature.
  // The token set above does not appear in the expected URL.
  ASSERT_EQ(id, engine.CallPathMethod(0, "pay", "", 5000, &rig.callerQueue, "getDeviceList", id, nullptr));
  HVMESSAGE msg{};
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
  EXPECT_EQ(0, msg.code);
  EXPECT_EQ(7, static_cast<int32_t>(msg.value));
  char sig[kRequestSignatureSize];
  // Recomputed with the same clock value and while the salt is still set; after the reset below it
  // could not be produced.
  order_signature(1700000000456LL, sig);
  ASSERT_EQ(1u, server.Requests().size());
  EXPECT_EQ(0u, server.Requests()[0].find(std::string("POST /pay/order?timespan=1700000000000&signature=") + sig +
                                          " HTTP/1.1\r\n"));
  // Without the salt the engine signs nothing and sends nothing.
  set_order_signature_salt(nullptr);
  // The request is accepted and gets an id as before; the lack of a salt shows as a nonzero code
  // in the result message, and the server's request count stays at 1.
  id = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(id, engine.CallPathMethod(0, "pay", "", 5000, &rig.callerQueue, "getDeviceList", id, nullptr));
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
  EXPECT_NE(0, msg.code);
  EXPECT_EQ(1u, server.Requests().size());
  rig.executor.UnregisterComm(&engine);
  server.Stop();
}

// ---- the local back end (0x40800) ----

class RoadVmsWire : public ::testing::Test {
 protected:
  // Same order as the cloud fixture, with protocol word 0x40800 and the matching table. No client
  // info is set, so the expected paths have no query string.
  void SetUp() override {
    ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
    server.KeepRequests();
    ASSERT_EQ(0, server.StartHttps(roadtest::SharedPki().server));
    ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", server.port(), ""));
    ASSERT_EQ(0, engine.SetProtocol(0x40800, 0));
    ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
  }
  void TearDown() override {
    rig.executor.UnregisterComm(&engine);
    server.Stop();
  }
  // Scripts a login reply with the given body and a session cookie, then logs in. Returns -1 if
  // the call is not accepted, otherwise what DriveUntil returns. Callers choose the JSON to steer
  // what the engine learns from the login.
  int Login(const std::string& replyBody, HVMESSAGE* msg) {
    server.AddCase(ReplyCase(replyBody, "Set-Cookie: SESSION=abc; Path=/; HttpOnly\r\n"));
    int32_t id = HVWCOMMUNICATION::NewCommID();
    engine.SetValueChar(id, "admin", "username", "login");
    engine.SetValueChar(id, "pw", "password", "login");
    if (engine.CallPathMethod(0, "/api/v1/app/vms", "username password", 5000, &rig.callerQueue, "login", id,
                              nullptr) != id)
      return -1;
    return roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, msg);
  }
  std::vector<char> table = roadtest::VmsTable();
  CommConfig schema;
  standin::LoopbackServer server;
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
};

// A login leaves four things behind that shape later requests: the cookie, the CSRF token, the
// path mode and the login state. The test reads them through the accessors first, then checks them
// in the bytes of the next request.
TEST_F(RoadVmsWire, LoginSetsCookieCsrfAndPathModeThenSessionHeadersGoOut) {
  HVMESSAGE msg{};
  ASSERT_EQ(0, Login("{\"errorCode\":0,\"result\":{\"csrfToken\":\"c1\",\"type\":\"HEMS\"}}", &msg));
  EXPECT_EQ(0, msg.code);
  char text[64];
  engine.GetToken(text, sizeof text);
  // Just the name=value pair is kept; Path and HttpOnly from the Set-Cookie line are cut off.
  EXPECT_STREQ("SESSION=abc", text);
  engine.GetCsrfToken(text, sizeof text);
  EXPECT_STREQ("c1", text);
  EXPECT_EQ(1, engine.GetPathMode());
  EXPECT_EQ(1, engine.GetRegionState());
  EXPECT_EQ(1, engine.GetLoginState());

  // -5213 carries the real code as JSON text in "message".
  server.AddCase(ReplyCase("{\"errorCode\":-5213,\"message\":\"{\\\"error_code\\\":-40401}\"}"));
  int32_t id = HVWCOMMUNICATION::NewCommID();
  engine.SetValueInt(id, 2, "page", "devices");
  ASSERT_EQ(id, engine.CallPathMethod(0, "/api/v1/app/vms", "page", 5000, &rig.callerQueue, "devices", id, nullptr));
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
  EXPECT_EQ(0, msg.code);
  // The inner -40401 replaces the outer -5213, so callers see the real reason. The code stays 0
  // because a reply did arrive.
  EXPECT_EQ(-40401, static_cast<int32_t>(msg.value));

  // A reply without any error field counts as success.
  server.AddCase(ReplyCase("{\"result\":{\"count\":4}}"));
  id = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(id, engine.CallPathMethod(0, "/api/v1/app/vms", "", 5000, &rig.callerQueue, "devices", id, nullptr));
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
  EXPECT_EQ(0, static_cast<int32_t>(msg.value));

  std::vector<std::string> got = server.Requests();
  ASSERT_EQ(3u, got.size());
  const std::string referer = "Referer: https://127.0.0.1:" + std::to_string(server.port()) + "/\r\n";
  const std::string loginBody = "{\"method\":\"login\",\"params\":{\"username\":\"admin\",\"password\":\"pw\"}}";
  // The login goes out without Cookie, CSRF-TOKEN and SourceType, as no session exists yet.
  // Referer carries the port while Host does not.
  EXPECT_EQ("POST /api/v1/app/vms/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n" + referer +
                "User-Agent: HALVERN_APP\r\nContent-Type: application/json; charset=UTF-8\r\nContent-Length: " +
                std::to_string(loginBody.size()) + "\r\n\r\n" + loginBody,
            got[0]);
  const std::string body = "{\"method\":\"devices\",\"params\":{\"page\":2}}";
  // With path mode 1 the path gains "/video" in front. The method name is appended to the caller's
  // path: "/api/v1/app/vms" plus "/devices".
  EXPECT_EQ(
      "POST /video/api/v1/app/vms/devices HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n"
      "Cookie: SESSION=abc\r\n" +
          referer +
          "User-Agent: HALVERN_APP\r\nContent-Type: application/json; charset=UTF-8\r\n"
          "CSRF-TOKEN: c1\r\nSourceType: vms_pc_client\r\nContent-Length: " +
          std::to_string(body.size()) + "\r\n\r\n" + body,
      got[1]);
}

// A login reply may move the session only to a host of a configured pattern.
TEST_F(RoadVmsWire, RegionUrlAcceptedOnlyForConfiguredPattern) {
  // The pattern needs a label in front of ".region.test". A bare "*" would match any host and is
  // turned down with -1.
  ASSERT_EQ(0, engine.AddRegionPattern("*.region.test"));
  EXPECT_EQ(-1, engine.AddRegionPattern("*"));
  struct Case {
    const char* url;
    bool moved;
    const char* host;
    int32_t port;
  };
  // The refused rows cover a foreign host, the pattern's text in the middle of a longer name, the
  // bare domain without a label, and an unreadable port. The accepted rows show that a path is
  // dropped, that the scheme is optional, and that case is ignored in matching but kept in the
  // result. Port -1 stands for "unchanged".
  const Case cases[] = {
      {"https://evil.example.net:9443/x", false, nullptr, 0},
      {"https://eu.region.test.attacker.net", false, nullptr, 0},
      {"https://region.test", false, nullptr, 0},
      {"https://eu.region.test:bad", false, nullptr, 0},
      {"https://eu.region.test:8443/path", true, "eu.region.test", 8443},
      {"EU2.Region.Test", true, "EU2.Region.Test", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // An accepted row leaves the engine pointing at the new host. Without this reset the next
    // login would go to eu.region.test:8443 instead of the loopback server.
    engine.SetIPDomain("127.0.0.1", server.port(), "");
    HVMESSAGE msg{};
    ASSERT_EQ(0, Login(std::string("{\"errorCode\":0,\"result\":{\"regionUrl\":\"") + c.url + "\"}}", &msg));
    if (c.moved) {
      EXPECT_STREQ(c.host, engine.GetIPDomain());
      EXPECT_EQ(c.port < 0 ? server.port() : c.port, engine.GetPort());
      EXPECT_EQ(0, engine.GetRegionState());
    } else {
      EXPECT_STREQ("127.0.0.1", engine.GetIPDomain());
      EXPECT_EQ(1, engine.GetRegionState());
    }
  }
}

// ---- a device over HTTP (0x20002, serial) with Digest ----

class RoadDeviceWire : public ::testing::Test {
 protected:
  // The user name and password set here answer the Digest challenge. They are separate from the
  // username and password values a login call puts in its JSON body.
  void SetUp() override {
    ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
    server.KeepRequests();
    ASSERT_EQ(0, server.StartHttp());
    ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", server.port(), ""));
    ASSERT_EQ(0, engine.SetProtocol(0x20002, 1));
    engine.SetUserName("admin");
    engine.SetPassword("secret");
    ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
  }
  void TearDown() override {
    rig.executor.UnregisterComm(&engine);
    server.Stop();
  }
  // Unlike the cloud head, a device request has no Connection header, so the two helpers cannot be
  // swapped.
  std::string Head(const char* verb, const std::string& path, size_t bodyLength) {
    return std::string(verb) + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: HALVERN_APP\r\n" +
           "Content-Type: application/json; charset=UTF-8\r\nContent-Length: " + std::to_string(bodyLength) +
           "\r\n\r\n";
  }
  int Run(int32_t id, HVMESSAGE* msg) { return roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, msg); }
  std::vector<char> table = roadtest::DeviceTable();
  CommConfig schema;
  standin::LoopbackServer server;
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
};

// Three calls make four requests, since the login is sent twice: once bare, then again with the
// Digest answer. The stok from the login reply then moves later requests from "/" to
// "/stok=abc123/ds".
TEST_F(RoadDeviceWire, DigestLoginStokGetAndSet) {
  standin::LoopbackCase login = ReplyCase("{\"error_code\":0,\"stok\":\"abc123\"}");
  login.use_digest = true;
  login.digest.user = "admin";
  // Devices check the scrambled password.
  char scrambled[64];
  device_password_scramble("secret", scrambled);
  login.digest.password = scrambled;
  server.AddCase(login);
  server.AddCase(ReplyCase("{\"error_code\":0,\"network\":{\"mtu\":\"1400\"}}"));
  server.AddCase(ReplyCase("{\"error_code\":0}"));

  int32_t id = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(0, engine.SetValueChar(id, "admin", "username", "login"));
  ASSERT_EQ(0, engine.SetValueChar(id, "pw x", "passwordNoCheck", "login"));
  // Typed calls take a method type instead of a path. In this file 5 is sent as "do", 1 as "get",
  // 2 as "set", 3 as "add" and 4 as "delete".
  ASSERT_EQ(id, engine.CallTypedMethod(5, "username passwordNoCheck", 5000, &rig.callerQueue, "login", id));
  HVMESSAGE msg{};
  ASSERT_EQ(0, Run(id, &msg));
  EXPECT_EQ(0, msg.code);
  EXPECT_EQ(1, engine.GetLoginState());
  EXPECT_EQ(1, server.DigestAccepted());

  int32_t get = HVWCOMMUNICATION::NewCommID();
  // One flat template is sorted by the schema: lan and wifi go out under "name", dhcp_list under
  // "table".
  ASSERT_EQ(get, engine.CallTypedMethod(1, "lan wifi dhcp_list", 5000, &rig.callerQueue, "network", get));
  ASSERT_EQ(0, Run(get, &msg));
  int32_t mtu = 0;
  // The device sends mtu as the text "1400"; GetValueInt still yields the number.
  EXPECT_EQ(0, engine.GetValueInt(&mtu, "mtu", get, "network"));
  EXPECT_EQ(1400, mtu);

  int32_t set = HVWCOMMUNICATION::NewCommID();
  // Both values are stored as integers, yet mtu goes out as "1500" in quotes and port as plain
  // 8080: the schema decides the form on the wire, not the setter.
  ASSERT_EQ(0, engine.SetValueInt(set, 1500, "mtu", "network"));
  ASSERT_EQ(0, engine.SetValueInt(set, 8080, "port", "network"));
  ASSERT_EQ(0, engine.SetValueIntInGroup(set, 0x0A010203, "ipaddr", "lan", "network"));
  ASSERT_EQ(0, engine.SetValueCharInGroup(set, "my net", "ssid", "wifi", "network"));
  // The parentheses pick the fields of a group, here ipaddr of lan. The bare wifi goes out with
  // its stored ssid.
  ASSERT_EQ(set, engine.CallTypedMethod(2, "mtu port lan ( ipaddr ) wifi", 5000, &rig.callerQueue, "network", set));
  ASSERT_EQ(0, Run(set, &msg));

  std::vector<std::string> got = server.Requests();
  ASSERT_EQ(4u, got.size());
  const std::string loginBody = "{\"method\":\"do\",\"login\":{\"username\":\"admin\",\"password\":\"pw%20x\"}}";
  EXPECT_EQ(Head("POST", "/", loginBody.size()) + loginBody, got[0]);
  // Compared just up to the user name; whether the rest of the Digest answer is right was settled
  // by DigestAccepted above.
  EXPECT_EQ(0u, got[1].find("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Digest username=admin,"));
  EXPECT_NE(std::string::npos, got[1].find("\r\n\r\n" + loginBody));
  const std::string getBody =
      "{\"method\":\"get\",\"network\":{\"name\":[\"lan\",\"wifi\"],\"table\":[\"dhcp_list\"]}}";
  EXPECT_EQ(Head("GET", "/stok=abc123/ds", getBody.size()) + getBody, got[2]);
  const std::string setBody =
      "{\"method\":\"set\",\"network\":{\"mtu\":\"1500\",\"port\":8080,\"lan\":{\"ipaddr\":\"10.1.2.3\"},"
      "\"wifi\":{\"ssid\":\"my%20net\"}}}";
  EXPECT_EQ(Head("POST", "/stok=abc123/ds", setBody.size()) + setBody, got[3]);
}

// A device that refuses the Digest answer is a refused login (code 0 with the
// device's verdict), never a network failure: its own error code when its 401
// carries one, else "Failed to verify" (-40401).
TEST_F(RoadDeviceWire, WrongDigestPasswordIsARefusedLogin) {
  // Left open on purpose: it has no Content-Length and no blank line, so every user of it adds its
  // own ending and body.
  const std::string challenge =
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"cam\", qop=\"auth\", nonce=\"n1\", "
      "opaque=\"o1\"\r\n";
  const std::string verdict = "{\"error_code\":-40404,\"data\":{\"code\":-40404}}";
  struct {
    const char* name;
    std::string second_reply;
    int32_t want_rval;
  } cases[] = {
      {"401 without a body", challenge + "Content-Length: 0\r\n\r\n", -40401},
      {"401 with an HTML body", challenge + "Content-Type: text/html\r\nContent-Length: 13\r\n\r\n<p>denied</p>",
       -40401},
      {"401 with the device's verdict",
       challenge + "Content-Length: " + std::to_string(verdict.size()) + "\r\n\r\n" + verdict, -40404},
  };
  for (const auto& c : cases) {
    // Each login consumes two scripted replies: the first 401 draws out the Digest answer, the
    // second refuses it.
    standin::LoopbackCase first;
    first.reply = {challenge + "Content-Length: 0\r\n\r\n"};
    server.AddCase(first);
    standin::LoopbackCase second;
    second.reply = {c.second_reply};
    server.AddCase(second);
    int32_t id = HVWCOMMUNICATION::NewCommID();
    ASSERT_EQ(0, engine.SetValueChar(id, "admin", "username", "login"));
    ASSERT_EQ(0, engine.SetValueChar(id, "pw", "passwordNoCheck", "login"));
    ASSERT_EQ(id, engine.CallTypedMethod(5, "username passwordNoCheck", 5000, &rig.callerQueue, "login", id));
    HVMESSAGE msg{};
    ASSERT_EQ(0, Run(id, &msg)) << c.name;
    // The code reports the exchange and the value reports the device's verdict, so a refused login
    // has code OK and a negative value.
    EXPECT_EQ(HV_COMM_OK, msg.code) << c.name;
    EXPECT_EQ(c.want_rval, static_cast<int32_t>(msg.value)) << c.name;
    EXPECT_EQ(0, engine.GetLoginState()) << c.name;
  }
  // Three logins of two requests each: after the second 401 the client gives up instead of
  // answering again.
  EXPECT_EQ(6u, server.Requests().size());
}

// A get whose head and body outgrow the client's head buffer goes out whole
// (device gets carry a JSON body), never cut and never refused.
TEST_F(RoadDeviceWire, GetLongerThanTheHeadBufferIsSentWhole) {
  // Setting the token directly stands in for a login and puts the request on "/stok=s1/ds".
  engine.SetToken("s1");
  int32_t id = HVWCOMMUNICATION::NewCommID();
  std::string value(1100, 'v');
  ASSERT_EQ(0, engine.SetValueChar(id, value.c_str(), "sys", "system"));
  ASSERT_EQ(id, engine.CallTypedMethod(1, "sys", 5000, &rig.callerQueue, "system", id));
  HVMESSAGE msg{};
  ASSERT_EQ(0, Run(id, &msg));  // no reply is scripted: only the request counts here
  // Exactly one request, so the long body was neither split in two nor sent again.
  const std::vector<std::string> got = server.Requests();
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(0u, got[0].find("GET /stok=s1/ds HTTP/1.1\r\n"));
  EXPECT_NE(std::string::npos, got[0].find("\r\n\r\n{\"method\":\"get\""));
  EXPECT_NE(std::string::npos, got[0].find(value));
}

// Bodies of the device table forms and the query string, built without sending.
TEST(RoadBodies, DeviceTableFormsAndQueryString) {
  std::vector<char> table = roadtest::DeviceTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  HVWCOMMUNICATION device;
  // Nothing connects to this address: the test stops at Create_JSON and reads the text with
  // RequestText.
  ASSERT_EQ(0, device.Init(&schema, "10.0.0.9", 80, ""));
  device.SetProtocol(0x20002, 1);
  struct Case {
    int32_t methodType;
    const char* tmpl;
    bool store;
    const char* body;
  };
  // Instance names are the table name plus the index, so index 2 is "dhcp_list_2". An add names
  // the table and puts the fields under "para", a set uses the instance name as the key, and the
  // numbers after the colon in a delete become a list of names.
  const Case cases[] = {
      {3, "dhcp_list", true,
       "{\"method\":\"add\",\"network\":{\"table\":\"dhcp_list\",\"name\":\"dhcp_list_2\",\"para\":{\"host\":\"pc1\"}}"
       "}"},
      {2, "dhcp_list", true, "{\"method\":\"set\",\"network\":{\"dhcp_list_2\":{\"host\":\"pc1\"}}}"},
      {4, "dhcp_list : 1 3", false, "{\"method\":\"delete\",\"network\":{\"name\":[\"dhcp_list_1\",\"dhcp_list_3\"]}}"},
      // A set without a stored instance leaves the section out.
      {2, "dhcp_list", false, "{\"method\":\"set\",\"network\":{}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    CommMethod* m = comm_method_new();
    ASSERT_EQ(0, device.ParseMethod(m, c.tmpl, "network"));
    // A fresh id per row keeps stored values apart. The last row depends on it: it would otherwise
    // find the pc1 stored by the earlier set and not come out empty.
    m->commId = HVWCOMMUNICATION::NewCommID();
    m->iMethodType = c.methodType;
    if (c.store) {
      ASSERT_EQ(0, device.SetValueCharInGroupByIndex(m->commId, "pc1", 2, "host", "dhcp_list", "network"));
    }
    ASSERT_EQ(0, device.Create_JSON(m));
    EXPECT_STREQ(c.body, device.RequestText());
    // These requests are not handed to an engine call, so the test still owns them and must delete
    // them.
    comm_method_delete(m);
  }

  std::vector<char> cloudTable = roadtest::CloudTable();
  CommConfig cloudSchema;
  ASSERT_EQ(0, cloudSchema.LoadFromMemory(cloudTable.data(), nullptr, 256, 0));
  HVWCOMMUNICATION cloud;
  ASSERT_EQ(0, cloud.Init(&cloudSchema, "127.0.0.1", 443, ""));
  cloud.SetProtocol(0x40004, 0);
  CommMethod* q = comm_method_new();
  // The template sets the order of the query. No value is stored for total, so it is left out
  // instead of being sent empty.
  ASSERT_EQ(0, cloud.ParseMethod(q, "page note total", "getDeviceList"));
  q->commId = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(0, cloud.SetValueInt(q->commId, 3, "page", "getDeviceList"));
  ASSERT_EQ(0, cloud.SetValueChar(q->commId, "abc", "note", "getDeviceList"));
  std::string url = "/list";
  // Appends to the text already in url, starting with "?" and joining further pairs with "&".
  ASSERT_EQ(0, cloud.BuildQueryString(q, &url));
  EXPECT_EQ("/list?page=3&note=abc", url);
  comm_method_delete(q);
}

}  // namespace
