#include "net/http_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "loopback/loopback_server.h"
#include "loopback/test_ca.h"
#include "net/internal/dns_cache.h"
#include "net/http_parse.h"
#include "net/tcp_client.h"
#include "net/tls_client.h"
#include "net/tls_context.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "support/log_capture.h"
#include "support/socket_drive.h"
#include "util/scramble.h"
#include "util/ringbuf.h"
#include "util/thread_record.h"

namespace {

class HttpTestResolver : public HvResolver {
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

// What the client's next Execute waits for on its socket.
testsupport::SocketWait HttpTestWait(const HV_HTTPCLIENT* c) {
  return testsupport::TransportWait(c->Transport(), (c->WantedEvents() & 2) != 0);
}

// Runs Execute until it stops answering "in progress" (-3 or a positive count).
int HttpTestRun(HV_HTTPCLIENT* c, char* buf = nullptr, int32_t size = 0, std::string* body = nullptr) {
  int last = -3;
  testsupport::DriveWhileBlocked(
      [&] {
        int32_t delivered = 0;
        last = c->Execute(buf, size, buf != nullptr ? &delivered : nullptr);
        if (body != nullptr && delivered > 0) body->append(buf, static_cast<size_t>(delivered));
        return last > 0 ? -3 : last;  // a count: more may come
      },
      [c] { return HttpTestWait(c); });
  return last;
}

standin::LoopbackCase HttpTestCase(const std::string& expect, std::vector<std::string> reply) {
  standin::LoopbackCase c;
  c.expect = expect;
  c.reply = std::move(reply);
  return c;
}

const char kOk5[] = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HvHostInfo::Instance()->Clear();
    HvHostInfo::Instance()->SetResolver(std::make_shared<HttpTestResolver>());
    server_.KeepRequests();
    ASSERT_EQ(0, server_.StartHttp());
    client_ = std::make_unique<HV_HTTPCLIENT>();
  }
  void TearDown() override {
    client_.reset();
    server_.Stop();
    HvHostInfo::Instance()->SetResolver(nullptr);
    HvHostInfo::Instance()->Clear();
  }
  std::string Body() const {
    return std::string(client_->GetResponse(0), static_cast<size_t>(client_->GetResponseLength(0)));
  }
  // A request the server reads and never answers (it stalls until Stop()).
  void AddStalledCase() {
    standin::LoopbackCase kase = HttpTestCase("", {kOk5});
    kase.stall_ms = 60000;
    server_.AddCase(kase);
  }

  standin::LoopbackServer server_;
  std::unique_ptr<HV_HTTPCLIENT> client_;
};

TEST_F(HttpClientTest, HeaderOrderHostTableThenContentLength) {
  const std::string want =
      "POST /api?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: omnel/1\r\nContent-Type: application/json\r\n"
      "Content-Length: 7\r\n\r\n{\"a\":1}";
  server_.AddCase(HttpTestCase(want, {kOk5}));
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  // Set in reverse table order: the head follows the table.
  client_->SetHeader(15, "application/json");
  client_->SetHeader(10, "omnel/1");
  ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kPost, "/api?x=1", "{\"a\":1}", 0));
  EXPECT_EQ(0, HttpTestRun(client_.get()));
  EXPECT_EQ("hello", Body());
  ASSERT_EQ(1u, server_.Requests().size());
  EXPECT_EQ(want, server_.Requests()[0]);
  int32_t code = 0;
  EXPECT_EQ(0, client_->GetStatusCode(&code, nullptr));
  EXPECT_EQ(200, code);
}

TEST_F(HttpClientTest, DomainHostLineHasNoPort) {
  const std::string want = "GET /x HTTP/1.1\r\nHost: device.lan.test\r\n\r\n";
  server_.AddCase(HttpTestCase(want, {kOk5}));
  ASSERT_EQ(0, client_->Init("http://device.lan.test", server_.port()));
  ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/x", nullptr, 0));
  EXPECT_EQ(0, HttpTestRun(client_.get()));
  EXPECT_EQ(0, server_.Mismatches());
}

// A body that does not fit the head buffer goes out whole with its head, for a
// GET (device gets carry a JSON body) as for a POST.
TEST_F(HttpClientTest, LargeBodiesGoOutWholeForEveryMethod) {
  const std::string body(3000, 'b');
  const struct {
    int method;
    const char* word;
  } cases[] = {{HV_HTTPCLIENT::kGet, "GET"}, {HV_HTTPCLIENT::kPost, "POST"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string want =
        std::string(c.word) + " /up HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3000\r\n\r\n" + body;
    server_.AddCase(HttpTestCase(want, {kOk5}));
    ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
    ASSERT_EQ(0, client_->SendRequest(c.method, "/up", body.c_str(), static_cast<int32_t>(body.size())));
    EXPECT_EQ(HV_HTTPCLIENT::kQueuedWhileSending, client_->SendRequest(c.method, "/up", "x", 1));
    EXPECT_EQ(0, HttpTestRun(client_.get()));
    EXPECT_EQ("hello", Body());
  }
  EXPECT_EQ(0, server_.Mismatches());
  ASSERT_EQ(2u, server_.Requests().size());
  EXPECT_EQ(body.size(), server_.Requests()[0].size() - server_.Requests()[0].find("\r\n\r\n") - 4);
}

// What does not fit is refused with a log line and nothing sent: a head over
// kHeadSize, a body over kBodyMax (refused before it is read).
TEST_F(HttpClientTest, OverlongHeadsAndBodiesAreRefusedNotCut) {
  testsupport::LogCapture log(HVLOG_MODULE_NET, HVLOG_ERROR);
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  const char small[] = "{}";
  EXPECT_EQ(-1, client_->SendRequest(HV_HTTPCLIENT::kGet, "/", small, HV_HTTPCLIENT::kBodyMax + 1));
  for (int i = 0; i < 9; ++i) client_->SetHeader(i, std::string(1000, 'a').c_str());
  EXPECT_EQ(-1, client_->SendRequest(HV_HTTPCLIENT::kGet, "/", nullptr, 0));
  EXPECT_EQ(-1, client_->SendRequest(HV_HTTPCLIENT::kPost, "/", small, 2));
  EXPECT_EQ(0, HttpTestRun(client_.get()));  // nothing queued
  EXPECT_TRUE(server_.Requests().empty());
  const std::string text = log.Text();
  EXPECT_NE(std::string::npos, text.find("over 67108864, not sent")) << text;
  EXPECT_NE(std::string::npos, text.find("request head longer than 8191 bytes, not sent")) << text;
  EXPECT_EQ(std::string::npos, text.find("aaaa"));  // header values are not logged
}

TEST_F(HttpClientTest, ChunkedSizesSplitAcrossReads) {
  const std::vector<std::string> parts = {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5",
                                          "\r",
                                          "\nhel",
                                          "lo\r",
                                          "\n6;ext=1\r\n world\r\n1",
                                          "0\r\n0123456789abcdef\r\n0\r\n",
                                          "\r\n"};
  for (bool caller_buffer : {false, true}) {
    server_.AddCase(HttpTestCase("", parts));
    ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
    ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/c", nullptr, 0));
    if (caller_buffer) {
      char buf[7];  // smaller than the body: delivered in pieces
      std::string body;
      EXPECT_EQ(0, HttpTestRun(client_.get(), buf, sizeof buf, &body));
      EXPECT_EQ("hello world0123456789abcdef", body);
    } else {
      EXPECT_EQ(0, HttpTestRun(client_.get()));
      EXPECT_EQ("hello world0123456789abcdef", Body());
      EXPECT_EQ(0, client_->GetResponse(0)[client_->GetResponseLength(0)]);
    }
  }
}

TEST_F(HttpClientTest, RedirectsFollowedOnSameConnectionAndCapped) {
  // 302 with Location: the request goes out again with the Location target.
  server_.AddCase(HttpTestCase("GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                               {"HTTP/1.1 302 Found\r\nLocation: /b?t=1\r\nContent-Length: 0\r\n\r\n"}));
  server_.AddCase(HttpTestCase("GET /b?t=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", {kOk5}));
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/a", nullptr, 0));
  EXPECT_EQ(0, HttpTestRun(client_.get()));
  EXPECT_EQ("hello", Body());
  EXPECT_EQ(0, server_.Mismatches());
  EXPECT_EQ(1, server_.Connections());

  // 302 without Location fails.
  server_.AddCase(HttpTestCase("", {"HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"}));
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/a", nullptr, 0));
  EXPECT_EQ(-1, HttpTestRun(client_.get()));

  // A loop ends after five redirects.
  for (int i = 0; i < 6; ++i) {
    server_.AddCase(HttpTestCase("", {"HTTP/1.1 301 Moved\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n"}));
  }
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/loop", nullptr, 0));
  EXPECT_EQ(-1, HttpTestRun(client_.get()));
  EXPECT_EQ(3u + 6u, server_.Requests().size());
}

TEST_F(HttpClientTest, RedirectBodyNeverBecomesTheNextResponse) {
  // The 3xx body comes in a later write: it must not be read as the head of
  // the answer to the redirected request.
  server_.AddCase(HttpTestCase("GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n",
                               {"HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: 8\r\n\r\n", "\r\n\r\nmove"}));
  server_.AddCase(HttpTestCase("GET /b HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n",
                               {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}));
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  client_->SetHeader(6, "keep-alive");
  ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/a", nullptr, 0));
  EXPECT_EQ(0, HttpTestRun(client_.get()));
  EXPECT_EQ("ok", Body());
  EXPECT_EQ(0, server_.Mismatches());
  ASSERT_EQ(2u, server_.Requests().size());

  // A redirect whose whole body came with its head keeps the connection.
  standin::LoopbackServer one;
  ASSERT_EQ(0, one.StartHttp());
  one.AddCase(HttpTestCase("", {"HTTP/1.1 301 Moved\r\nLocation: /d\r\nContent-Length: 3\r\n\r\nabc"}));
  one.AddCase(HttpTestCase("", {kOk5}));
  HV_HTTPCLIENT client;
  ASSERT_EQ(0, client.Init("127.0.0.1", one.port()));
  client.SetHeader(6, "keep-alive");
  ASSERT_EQ(0, client.SendRequest(HV_HTTPCLIENT::kGet, "/c", nullptr, 0));
  EXPECT_EQ(0, HttpTestRun(&client));
  EXPECT_EQ(1, one.Connections());
  one.Stop();
}

TEST_F(HttpClientTest, DigestRetryAfter401) {
  struct {
    const char* name;
    const char* password;
    int want;
  } cases[] = {{"right password", "secret pw", 0}, {"wrong password", "wrong", HV_HTTPCLIENT::kAuthFailed}};
  for (const auto& c : cases) {
    standin::LoopbackServer server;
    server.KeepRequests();
    ASSERT_EQ(0, server.StartHttp());
    standin::LoopbackCase kase = HttpTestCase("", {kOk5});
    kase.use_digest = true;
    kase.digest.user = "admin";
    char scrambled[64];
    device_password_scramble("secret pw", scrambled);
    kase.digest.password = scrambled;  // devices keep the scrambled form
    server.AddCase(kase);
    HV_HTTPCLIENT client;
    ASSERT_EQ(0, client.Init("127.0.0.1", server.port()));
    ASSERT_EQ(0, client.SendRequest(HV_HTTPCLIENT::kPost, "/cgi?q=1", "{\"k\":2}", 0));
    ASSERT_EQ(HV_HTTPCLIENT::kAuthRequired, HttpTestRun(&client)) << c.name;
    ASSERT_EQ(0, client.RetryWithDigest("admin", c.password)) << c.name;
    EXPECT_EQ(c.want, HttpTestRun(&client)) << c.name;
    server.Stop();
    auto requests = server.Requests();
    ASSERT_EQ(2u, requests.size()) << c.name;
    // The second attempt carries the Digest answer (uri without query) and the body again.
    EXPECT_NE(std::string::npos, requests[1].find("Authorization: Digest username=admin, realm=")) << c.name;
    EXPECT_NE(std::string::npos, requests[1].find("uri=/cgi,")) << c.name;
    EXPECT_EQ("{\"k\":2}", requests[1].substr(requests[1].size() - 7)) << c.name;
    EXPECT_EQ(c.want == 0 ? 1 : 0, server.DigestAccepted()) << c.name;
  }
}

TEST_F(HttpClientTest, ConnectionCloseKeepsPeerAddress) {
  server_.AddCase(HttpTestCase("", {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok"}));
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  client_->SetHeader(6, "keep-alive");
  ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/", nullptr, 0));
  EXPECT_EQ(0, HttpTestRun(client_.get()));
  EXPECT_EQ(0, client_->Transport()->IsConnected());
  char peer[48] = {};
  EXPECT_EQ(0, client_->GetPeerAddress(peer, sizeof peer));
  EXPECT_STREQ("127.0.0.1", peer);
}

TEST_F(HttpClientTest, KeepAliveReusesTheConnection) {
  server_.AddCase(HttpTestCase("", {kOk5}));
  server_.AddCase(HttpTestCase("", {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}));
  // A host name (address text always starts a new connection).
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(0, client_->Init("keep.lan.test", server_.port()));
    client_->SetHeader(6, "keep-alive");
    ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/", nullptr, 0));
    EXPECT_EQ(0, HttpTestRun(client_.get())) << i;
  }
  EXPECT_EQ("", Body());  // Content-Length 0 completes at the head
  EXPECT_EQ(1, server_.Connections());
}

TEST_F(HttpClientTest, FailingResponses) {
  struct {
    const char* name;
    std::vector<std::string> reply;
    int want;
  } cases[] = {
      {"status 500", {"HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n"}, -1},
      {"chunk size ffffffff", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffff\r\nabc"}, -1},
      {"chunk size beyond the buffer", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffff\r\nab"}, -1},
      {"chunk size not hex", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"}, -1},
      {"closed inside the chunks", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab"}, -1},
      {"closed before Content-Length", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}, -1},
      {"not HTTP", {"garbage\r\n\r\n"}, -1},
      {"status line inside a header", {"X-A: HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, -1},
      {"two lengths", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nokk"}, -1},
      {"chunk data longer than its size",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n"},
       -1},
  };
  for (const auto& c : cases) {
    standin::LoopbackCase kase = HttpTestCase("", c.reply);
    kase.close_after = true;
    server_.AddCase(kase);
    ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
    ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/", nullptr, 0));
    EXPECT_EQ(c.want, HttpTestRun(client_.get())) << c.name;
  }
}

TEST_F(HttpClientTest, LongHeaderLineIsCutNotOverflowed) {
  const std::string long_value(10 * 1024, 'v');
  const std::string long_name(300, 'N');
  server_.AddCase(HttpTestCase("", {"HTTP/1.1 200 OK\r\nX-Token: " + long_value + "\r\n" + long_name +
                                    ": x\r\n: empty name\r\nno colon here\r\nContent-Length: 5\r\n\r\nhello"}));
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/", nullptr, 0));
  EXPECT_EQ(0, HttpTestRun(client_.get()));
  EXPECT_EQ("hello", Body());
  char value[2048];
  ASSERT_EQ(0, client_->GetResponseHeader(18, value, sizeof value));
  EXPECT_EQ(1023u, std::strlen(value));
}

// The reply buffer starts small, grows while a reply arrives and stops at the
// 1 MiB limit (a reply that fills it wholly fails as before); a released buffer
// comes back at its first size for the next reply.
TEST_F(HttpClientTest, ReplyBufferGrowsToTheLimitAndIsReleased) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: ";
  auto reply_of_total = [&](int32_t total) {
    // Head and body together take total bytes of the buffer.
    int32_t body = total - static_cast<int32_t>(head.size()) - 4;
    for (int i = 0; i < 3; ++i) body = total - static_cast<int32_t>(head.size() + std::to_string(body).size()) - 4;
    return head + std::to_string(body) + "\r\n\r\n" + std::string(static_cast<size_t>(body), 'b');
  };
  struct {
    const char* name;
    int32_t total;
    int want;
  } cases[] = {
      {"a small reply", 100, 0},
      {"just past the first size", HV_HTTPCLIENT::kResponseInitial + 1, 0},
      {"the most the buffer holds", HV_HTTPCLIENT::kResponseSize - 1, 0},
      {"one byte more", HV_HTTPCLIENT::kResponseSize, HV_NET_NO_BUFFER},
  };
  EXPECT_EQ(0, client_->ResponseCapacity());
  for (const auto& c : cases) {
    const std::string reply = reply_of_total(c.total);
    ASSERT_EQ(static_cast<size_t>(c.total), reply.size()) << c.name;
    standin::LoopbackCase kase = HttpTestCase("", {reply});
    kase.close_after = true;
    server_.AddCase(kase);
    ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
    ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/", nullptr, 0));
    EXPECT_EQ(c.want, HttpTestRun(client_.get())) << c.name;
    if (c.want == 0) {
      EXPECT_EQ(c.total, client_->GetResponseLength(1)) << c.name;
      EXPECT_EQ(reply.substr(reply.size() - 16), Body().substr(Body().size() - 16)) << c.name;
      EXPECT_GT(client_->ResponseCapacity(), c.total) << c.name;
    }
    EXPECT_LE(client_->ResponseCapacity(), HV_HTTPCLIENT::kResponseSize) << c.name;
    client_->CloseConnection();
    client_->ReleaseResponse();
    EXPECT_EQ(0, client_->ResponseCapacity()) << c.name;
    EXPECT_EQ("", Body()) << c.name;
  }
  // After the largest reply, a small one takes only the first size again.
  server_.AddCase(HttpTestCase("", {kOk5}));
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/", nullptr, 0));
  EXPECT_EQ(0, HttpTestRun(client_.get()));
  EXPECT_EQ("hello", Body());
  EXPECT_EQ(HV_HTTPCLIENT::kResponseInitial, client_->ResponseCapacity());
}

// A body without a length ends with the connection, whether the close comes
// in a later read or right behind the last bytes of a growing buffer.
TEST_F(HttpClientTest, BodyEndedByTheCloseIsReadWhole) {
  for (size_t size : {size_t{10}, size_t{5000}, size_t{200000}}) {
    for (bool caller : {false, true}) {
      std::string body_text(size, 'z');
      body_text.back() = 'e';
      standin::LoopbackCase kase = HttpTestCase("", {"HTTP/1.1 200 OK\r\n\r\n" + body_text});
      kase.close_after = true;
      server_.AddCase(kase);
      ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
      ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/", nullptr, 0));
      if (caller) {
        std::vector<char> buf(65536);
        std::string got;
        EXPECT_EQ(0, HttpTestRun(client_.get(), buf.data(), static_cast<int32_t>(buf.size()), &got)) << size;
        EXPECT_EQ(body_text, got) << size;
      } else {
        EXPECT_EQ(0, HttpTestRun(client_.get())) << size;
        EXPECT_EQ(body_text, Body()) << size;
      }
    }
  }
}

// Request headers are held as a list of the ones set: every one of the 44
// names can be set at once, a 45th index is refused as before, and a value is
// cut at 1023 characters.
TEST_F(HttpClientTest, EveryHeaderNameCanBeSetAndNoneBeyond) {
  for (int i = 0; i < kHttpHeaderCount; ++i) {
    if (i == 13) continue;  // Content-Length: the client writes it
    EXPECT_EQ(0, client_->SetHeader(i, ("v" + std::to_string(i)).c_str())) << i;
  }
  EXPECT_EQ(-1, client_->SetHeader(kHttpHeaderCount, "x"));
  EXPECT_EQ(-1, client_->SetHeader(-1, "x"));
  EXPECT_EQ(1, client_->SetHeader(8, std::string(2000, 'f').c_str()));
  EXPECT_EQ(0, client_->SetHeader(8, ""));  // an empty value drops the header
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/", nullptr, 0));
  const std::string sent = client_->RequestHead();
  size_t at = 0;
  for (int i = 0; i < kHttpHeaderCount; ++i) {
    const std::string line = std::string(kHttpHeaderNames[i]) + ": v" + std::to_string(i) + "\r\n";
    const size_t found = sent.find(line);
    if (i == 8 || i == 13) {
      EXPECT_EQ(std::string::npos, found) << i;
      continue;
    }
    ASSERT_NE(std::string::npos, found) << i;
    EXPECT_GT(found, at) << i;  // in table order
    at = found;
  }
}

TEST_F(HttpClientTest, HeaderValuesWithLineBreaksRefused) {
  EXPECT_EQ(-1, client_->SetHeader(10, "a\r\nX-Injected: 1"));
  EXPECT_EQ(-1, client_->SetHeader(44, "x"));
  EXPECT_EQ(0, client_->SetHeaderInt64(12, 1234567890123LL));
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  EXPECT_EQ(-1, client_->SendRequest(HV_HTTPCLIENT::kGet, "/a\r\nX: y", nullptr, 0));
}

TEST_F(HttpClientTest, StreamedPutFromRingCompletesAtHead) {
  const std::string body = "0123456789";
  server_.AddCase(HttpTestCase("PUT /file HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + body,
                               {"HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n"}));
  RingBuf ring;
  ASSERT_EQ(0, ringbuf_init(nullptr, 0, 0, 64, &ring));
  ASSERT_EQ(0, ringbuf_write(body.data(), static_cast<int32_t>(body.size()), &ring));
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  EXPECT_EQ(-1, client_->SendRequestFromBuffer(HV_HTTPCLIENT::kPut, "/file", nullptr, 0));
  ASSERT_EQ(0, client_->SendRequestFromBuffer(HV_HTTPCLIENT::kPut, "/file", &ring, 0));
  // An upload is not over with the response: its owner reads the head and closes.
  // The drive ends with the head (the body of 99 never comes: the client still
  // answers "in progress" then).
  testsupport::DriveWhileBlocked(
      [&] {
        const int rc = client_->Execute(nullptr, 0, nullptr);
        if (client_->HasResponseHead() != 0) return 0;
        return rc == -3 || rc > 0 ? -3 : rc;
      },
      [&] { return HttpTestWait(client_.get()); });
  ASSERT_EQ(1, client_->HasResponseHead());
  int32_t code = 0;
  client_->GetStatusCode(&code, nullptr);
  EXPECT_EQ(200, code);
  EXPECT_EQ(0, ringbuf_used(&ring));
  client_->CloseConnection();
  server_.Stop();
  EXPECT_EQ(0, server_.Mismatches());
  ringbuf_reset(1, &ring);
}

// A PUT's answer ends at its head; body bytes behind it do not end an upload
// that still streams from its ring (its owner closes the connection).
TEST_F(HttpClientTest, UploadGoesOnPastABodyBehindThePutAnswer) {
  server_.AddCase(
      HttpTestCase("PUT /file HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n0123456789",
                   {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}));
  RingBuf ring;
  ASSERT_EQ(0, ringbuf_init(nullptr, 0, 0, 64, &ring));
  ASSERT_EQ(0, ringbuf_write("0123456789", 10, &ring));
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  client_->SetHeader(6, "keep-alive");
  ASSERT_EQ(0, client_->SendRequestFromBuffer(HV_HTTPCLIENT::kPut, "/file", &ring, 0));
  for (int i = 0; i < 1000 && client_->HasResponseHead() == 0; ++i) {
    const int rc = client_->Execute(nullptr, 0, nullptr);
    ASSERT_TRUE(rc == -3 || rc > 0) << rc;
    plat::socket_poll(client_->Transport()->GetSocket(), plat::kReadyRead, 100);
  }
  ASSERT_EQ(1, client_->HasResponseHead());
  EXPECT_EQ(1, client_->Transport()->IsConnected());
  client_->CloseConnection();
  ringbuf_reset(1, &ring);
}

TEST_F(HttpClientTest, StalledServerTimesOutOnTheInjectedClock) {
  AddStalledCase();
  plat::FakeClock clock;
  plat::ScopedClockSource use_clock(&clock);
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  client_->SetTimeout(5000);
  ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/slow", nullptr, 0));
  // Until the server has the request (the reply never comes); the client still
  // answers "in progress" then, so the drive ends on the server's record.
  int sent_rc = -3;
  testsupport::DriveWhileBlocked(
      [&] {
        sent_rc = client_->Execute(nullptr, 0, nullptr);
        return server_.Requests().empty() && sent_rc == -3 ? -3 : 0;
      },
      [&] {
        // Once the request is out, nothing on the client's socket tells when the server has it.
        return (client_->WantedEvents() & 2) != 0 ? HttpTestWait(client_.get()) : testsupport::SocketWait{-1, 0};
      });
  ASSERT_EQ(-3, sent_rc);
  ASSERT_EQ(1u, server_.Requests().size());
  EXPECT_EQ(-3, client_->Execute(nullptr, 0, nullptr));
  clock.AdvanceMs(4000);
  EXPECT_EQ(-3, client_->Execute(nullptr, 0, nullptr));
  clock.AdvanceMs(1500);
  EXPECT_EQ(-2, client_->Execute(nullptr, 0, nullptr));
}

// Counts the reads the client asks of its transport.
class ReadCountingTcp : public HV_TCPCLIENT {
 public:
  int Recv(void* buffer, int32_t size) override {
    ++reads;
    return HV_TCPCLIENT::Recv(buffer, size);
  }
  int reads = 0;
};

// The step that sends a request whole does not read: the answer cannot be
// there yet, and the read would only cost a system call; the next step reads
// once the socket is readable. The answer's time-out still runs from the end of
// the send: a server silent for longer fails the first read.
TEST_F(HttpClientTest, SendStepDoesNotReadAndTheAnswerTimeOutRunsFromTheSend) {
  AddStalledCase();
  plat::FakeClock clock;
  plat::ScopedClockSource use_clock(&clock);
  ReadCountingTcp* transport = new ReadCountingTcp();
  client_ = std::make_unique<HV_HTTPCLIENT>(transport);
  ASSERT_EQ(0, client_->Init("127.0.0.1", server_.port()));
  client_->SetTimeout(5000);
  ASSERT_EQ(0, client_->SendRequest(HV_HTTPCLIENT::kGet, "/slow", nullptr, 0));
  // Step the connect and the send, waiting on the socket, until the request is out.
  int last = 0;
  testsupport::DriveWhileBlocked(
      [&] {
        last = client_->Execute(nullptr, 0, nullptr);
        return (client_->WantedEvents() & 6) != 0 ? -3 : 0;
      },
      [&] { return HttpTestWait(client_.get()); });
  ASSERT_EQ(0, client_->WantedEvents() & 6) << "the request is out";
  EXPECT_EQ(HV_NET_IN_PROGRESS, last);
  EXPECT_EQ(0, transport->reads) << "read in the step that sent";
  clock.AdvanceMs(5500);
  EXPECT_EQ(HV_NET_TIMEOUT, client_->Execute(nullptr, 0, nullptr));
  EXPECT_EQ(1, transport->reads);
}

// ---- behaviours a real web server shows (keep-alive closes, 401 closes, large
// chunked output, bodies ended by the close, redirects to other origins) ----

// An HTTP or an HTTPS client with a loopback server to match; the HTTPS pair
// trusts the server through a pinned root for "*.omnel.test" (one root for
// every pair), the server presenting a certificate for leaf_name.
class HttpPeerPair {
 public:
  explicit HttpPeerPair(bool tls, const char* leaf_name = "api.omnel.test") : tls_(tls) {
    server_.KeepRequests();
    if (tls_) {
      static const standin::TestCa ca = standin::TestCa::Create("Omnel Peer Root");
      const standin::TestCert leaf = ca.Issue(leaf_name, {leaf_name}, {});
      mgr_.AddDomain("*.omnel.test", ca.cert_pem().c_str());
      started_ = server_.StartHttps({leaf.cert_pem, leaf.key_pem});
      auto* https = new HV_HTTPSCLIENT();
      static_cast<HV_SSLCLIENT*>(https->Transport())->SetContextManager(&mgr_);
      client_.reset(https);
    } else {
      started_ = server_.StartHttp();
      client_ = std::make_unique<HV_HTTPCLIENT>();
    }
  }
  ~HttpPeerPair() {
    client_.reset();
    server_.Stop();
  }
  bool ok() const { return started_ == 0; }
  const char* host() const { return tls_ ? "https://api.omnel.test" : "http://keep.lan.test"; }
  const char* name() const { return tls_ ? "https" : "http"; }
  // Init and a keep-alive request.
  int Get(const char* target) {
    int rc = client_->Init(host(), server_.port());
    if (rc != 0) return rc;
    client_->SetHeader(6, "keep-alive");
    return client_->SendRequest(HV_HTTPCLIENT::kGet, target, nullptr, 0);
  }
  // Waits (on the socket, without sleeping) until the server's close of the
  // kept connection has reached the client.
  bool WaitPeerClosed() const {
    const int fd = client_->Transport()->GetSocket();
    return fd >= 0 && plat::socket_poll(fd, plat::kReadyRead, 5000) > 0;
  }
  std::string Body() const {
    return std::string(client_->GetResponse(0), static_cast<size_t>(client_->GetResponseLength(0)));
  }
  standin::LoopbackServer& server() { return server_; }
  HV_HTTPCLIENT* client() { return client_.get(); }

 private:
  bool tls_;
  SSLCtxManager mgr_;
  standin::LoopbackServer server_;
  std::unique_ptr<HV_HTTPCLIENT> client_;
  int started_ = -1;
};

class HttpPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HvHostInfo::Instance()->Clear();
    HvHostInfo::Instance()->SetResolver(std::make_shared<HttpTestResolver>());
  }
  void TearDown() override {
    HvHostInfo::Instance()->SetResolver(nullptr);
    HvHostInfo::Instance()->Clear();
  }
};

std::string HttpChunked(size_t total, size_t chunk) {
  std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (size_t done = 0; done < total; done += chunk) {
    const size_t n = total - done < chunk ? total - done : chunk;
    std::ostringstream size_line;
    size_line << std::hex << n << "\r\n";
    out += size_line.str();
    out += std::string(n, static_cast<char>('a' + (done / chunk) % 26));
    out += "\r\n";
  }
  return out + "0\r\n\r\n";
}

// A chunked answer larger than the response buffer ends with -5 (no buffer
// space) once it fills the buffer, whatever its chunk sizes, and the
// connection is closed so nothing of it is read as a later answer.
TEST_F(HttpPeerTest, ChunkedOutputOverTheBufferEndsWithNoBufferAndCloses) {
  struct {
    const char* name;
    size_t total;
    size_t chunk;
    int want;
  } cases[] = {
      {"one chunk larger than the buffer", 1200 * 1024, 1200 * 1024, HV_NET_NO_BUFFER},
      {"64 KiB chunks past the buffer", 1200 * 1024, 64 * 1024, HV_NET_NO_BUFFER},
      {"8 KiB chunks past the buffer", 1100 * 1024, 8 * 1024, HV_NET_NO_BUFFER},
      {"one chunk that fits", 1000 * 1000, 1000 * 1000, 0},
      {"64 KiB chunks that fit", 1000 * 1000, 64 * 1024, 0},
  };
  for (const auto& c : cases) {
    HttpPeerPair pair(false);
    ASSERT_TRUE(pair.ok());
    pair.server().AddCase(HttpTestCase("", {HttpChunked(c.total, c.chunk)}));
    ASSERT_EQ(0, pair.Get("/big")) << c.name;
    EXPECT_EQ(c.want, HttpTestRun(pair.client())) << c.name;
    if (c.want == 0) {
      ASSERT_EQ(c.total, pair.Body().size()) << c.name;
      EXPECT_EQ('a', pair.Body()[0]) << c.name;
      EXPECT_EQ(1, pair.client()->Transport()->IsConnected()) << c.name;
    } else {
      EXPECT_EQ(0, pair.client()->Transport()->IsConnected()) << c.name;
    }
  }
}

// A server closes a kept connection after a while idle (here at once, after
// its answer): the next request goes out on a new connection, never on the
// closed one; a request the server may have read is never sent twice.
TEST_F(HttpPeerTest, IdleConnectionClosedByTheServerIsNotReused) {
  for (bool tls : {false, true}) {
    HttpPeerPair pair(tls);
    ASSERT_TRUE(pair.ok());
    standin::LoopbackCase first = HttpTestCase("", {kOk5});
    first.close_after = true;  // no "Connection: close": the server just ends it
    pair.server().AddCase(first);
    pair.server().AddCase(HttpTestCase("", {"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond"}));
    standin::LoopbackCase dropped = HttpTestCase("", {});
    dropped.close_without_reply = true;
    pair.server().AddCase(dropped);

    ASSERT_EQ(0, pair.Get("/one")) << pair.name();
    ASSERT_EQ(0, HttpTestRun(pair.client())) << pair.name();
    EXPECT_EQ("hello", pair.Body()) << pair.name();
    ASSERT_TRUE(pair.WaitPeerClosed()) << pair.name();

    ASSERT_EQ(0, pair.Get("/two")) << pair.name();
    EXPECT_EQ(0, HttpTestRun(pair.client())) << pair.name();
    EXPECT_EQ("second", pair.Body()) << pair.name();
    EXPECT_EQ(2, pair.server().Connections()) << pair.name();

    // The server reads the next request and closes without an answer: a
    // failure, and the request went out once.
    ASSERT_EQ(0, pair.Get("/three")) << pair.name();
    EXPECT_GT(0, HttpTestRun(pair.client())) << pair.name();
    pair.server().Stop();
    const auto requests = pair.server().Requests();
    ASSERT_EQ(3u, requests.size()) << pair.name();
    EXPECT_EQ(0u, requests[2].find("GET /three ")) << pair.name();
  }
}

// A body without length or chunking ends with the server's close and is
// whole, on a keep-alive exchange and over TLS alike.
TEST_F(HttpPeerTest, BodyEndedByTheCloseIsCompleteOnKeepAliveAndTls) {
  for (bool tls : {false, true}) {
    for (bool caller : {false, true}) {
      HttpPeerPair pair(tls);
      ASSERT_TRUE(pair.ok());
      const std::string body(70000, 'c');
      standin::LoopbackCase kase = HttpTestCase("", {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", body});
      kase.close_after = true;
      pair.server().AddCase(kase);
      ASSERT_EQ(0, pair.Get("/stream")) << pair.name();
      if (caller) {
        std::vector<char> buf(4096);
        std::string got;
        EXPECT_EQ(0, HttpTestRun(pair.client(), buf.data(), static_cast<int32_t>(buf.size()), &got)) << pair.name();
        EXPECT_EQ(body, got) << pair.name();
      } else {
        EXPECT_EQ(0, HttpTestRun(pair.client())) << pair.name();
        EXPECT_EQ(body, pair.Body()) << pair.name();
      }
      EXPECT_EQ(0, pair.client()->Transport()->IsConnected()) << pair.name();
    }
  }
}

// A response never takes bytes past its Content-Length: the surplus is
// dropped and the connection, out of step, is not used again.
TEST_F(HttpPeerTest, BytesPastTheContentLengthAreNotHandedOver) {
  struct {
    const char* name;
    std::vector<std::string> reply;
    const char* body;
  } cases[] = {
      {"surplus with the head", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloHTTP/1.1 200 OK"}, "hello"},
      {"surplus in a later write", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", "world+junk"}, "helloworld"},
  };
  for (bool caller : {false, true}) {
    for (const auto& c : cases) {
      HttpPeerPair pair(false);
      ASSERT_TRUE(pair.ok());
      pair.server().AddCase(HttpTestCase("", c.reply));
      pair.server().AddCase(HttpTestCase("", {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnext"}));
      ASSERT_EQ(0, pair.Get("/a")) << c.name;
      if (caller) {
        std::vector<char> buf(64);
        std::string got;
        EXPECT_EQ(0, HttpTestRun(pair.client(), buf.data(), static_cast<int32_t>(buf.size()), &got)) << c.name;
        EXPECT_EQ(c.body, got) << c.name;
      } else {
        EXPECT_EQ(0, HttpTestRun(pair.client())) << c.name;
        EXPECT_EQ(c.body, pair.Body()) << c.name;
      }
      ASSERT_EQ(0, pair.Get("/b")) << c.name;
      EXPECT_EQ(0, HttpTestRun(pair.client())) << c.name;
      EXPECT_EQ("next", pair.Body()) << c.name;
      EXPECT_EQ(2, pair.server().Connections()) << c.name;
    }
  }
}

// A time-out leaves no connection behind: the rest of that answer would be
// read as the answer to the next request.
TEST_F(HttpPeerTest, TimeOutClosesTheConnection) {
  HttpPeerPair pair(false);
  ASSERT_TRUE(pair.ok());
  standin::LoopbackCase kase = HttpTestCase("", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello"});
  kase.stall_ms = 60000;  // ended by Stop()
  pair.server().AddCase(kase);
  plat::FakeClock clock;
  plat::ScopedClockSource use_clock(&clock);
  ASSERT_EQ(0, pair.Get("/slow"));
  pair.client()->SetTimeout(5000);
  // Step until the request is out and only the answer is awaited, waiting on
  // the socket for the connect and the send.
  for (int i = 0; i < 1000; ++i) {
    const int rc = pair.client()->Execute(nullptr, 0, nullptr);
    ASSERT_TRUE(rc == -3 || rc > 0) << rc;
    if (rc == -3 && (pair.client()->WantedEvents() & 6) == 0) break;
    plat::socket_poll(pair.client()->Transport()->GetSocket(), plat::kReadyWrite, 100);
  }
  EXPECT_EQ(-3, pair.client()->Execute(nullptr, 0, nullptr));
  clock.AdvanceMs(5500);
  EXPECT_EQ(HV_NET_TIMEOUT, pair.client()->Execute(nullptr, 0, nullptr));
  EXPECT_EQ(0, pair.client()->Transport()->IsConnected());
}

// A send time-out leaves part of the request on the connection: it is closed.
TEST_F(HttpPeerTest, SendTimeOutClosesTheConnection) {
  HttpPeerPair pair(false);
  ASSERT_TRUE(pair.ok());
  standin::LoopbackCase kase = HttpTestCase("POST /up ", {kOk5});
  kase.stall_ms = 60000;  // reads those bytes and no more until Stop()
  pair.server().AddCase(kase);
  plat::FakeClock clock;
  plat::ScopedClockSource use_clock(&clock);
  ASSERT_EQ(0, pair.client()->Init("127.0.0.1", pair.server().port()));
  pair.client()->SetSendTimeout(10000);
  const std::string body(32 * 1024 * 1024, 'u');
  ASSERT_EQ(0, pair.client()->SendRequest(HV_HTTPCLIENT::kPost, "/up", body.data(), static_cast<int32_t>(body.size())));
  // Step until the socket takes no more (the peer reads nothing), waiting on it.
  int rc = 0;
  for (int i = 0; i < 100000; ++i) {
    rc = pair.client()->Execute(nullptr, 0, nullptr);
    ASSERT_TRUE(rc == -3 || rc > 0) << rc;
    if (rc == -3 && pair.client()->Transport()->IsConnected() == 1 &&
        plat::socket_poll(pair.client()->Transport()->GetSocket(), plat::kReadyWrite, 200) == 0) {
      break;
    }
  }
  ASSERT_EQ(-3, rc);
  clock.AdvanceMs(11000);
  // The kernel may still take a little more (its buffers grow late); the time
  // counts from the send's start, so the first step that would block times out.
  for (int i = 0; i < 1000; ++i) {
    rc = pair.client()->Execute(nullptr, 0, nullptr);
    if (rc <= 0) break;
  }
  EXPECT_EQ(HV_NET_TIMEOUT, rc);
  EXPECT_EQ(0, pair.client()->Transport()->IsConnected());
}

std::string HttpChallenge(const std::string& nonce, const std::string& extra_params, const std::string& headers) {
  return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"omnel-loopback\", qop=\"auth\", nonce=\"" +
         nonce + "\", opaque=\"6f70\"" + extra_params + "\r\n" + headers + "Content-Length: 0\r\n\r\n";
}

// The Digest answer goes out on a new connection when the server closed the
// one its 401 came on (announced or not), with the same target and body and
// the Authorization in the devices' wire form; a stale nonce gets one new try.
TEST_F(HttpPeerTest, DigestAnswerAfterTheServerClosedAndStaleNonce) {
  const std::string body = "{\"k\":2}";
  struct {
    const char* name;
    std::string first_reply;
    bool close_after_first;
    bool wait_for_close;
  } cases[] = {
      {"401 with Connection: close", HttpChallenge("n1", "", "Connection: close\r\n"), true, false},
      {"401 then a silent close", HttpChallenge("n1", "", ""), true, true},
      {"401 on a connection that stays", HttpChallenge("n1", "", ""), false, false},
  };
  for (const auto& c : cases) {
    HttpPeerPair pair(false);
    ASSERT_TRUE(pair.ok());
    standin::LoopbackCase first = HttpTestCase("", {c.first_reply});
    first.close_after = c.close_after_first;
    pair.server().AddCase(first);
    pair.server().AddCase(HttpTestCase("", {kOk5}));
    HV_HTTPCLIENT* client = pair.client();
    ASSERT_EQ(0, client->Init("127.0.0.1", pair.server().port()));
    ASSERT_EQ(0, client->SendRequest(HV_HTTPCLIENT::kPost, "/cgi?q=1", body.c_str(), 0));
    ASSERT_EQ(HV_HTTPCLIENT::kAuthRequired, HttpTestRun(client)) << c.name;
    if (c.wait_for_close) {
      ASSERT_TRUE(pair.WaitPeerClosed()) << c.name;
    }
    ASSERT_EQ(0, client->RetryWithDigest("admin", "secret pw")) << c.name;
    EXPECT_EQ(0, HttpTestRun(client)) << c.name;
    EXPECT_EQ("hello", pair.Body()) << c.name;
    pair.server().Stop();
    const auto requests = pair.server().Requests();
    ASSERT_EQ(2u, requests.size()) << c.name;
    EXPECT_EQ(c.close_after_first ? 2 : 1, pair.server().Connections()) << c.name;
    EXPECT_EQ(0u, requests[1].find("POST /cgi?q=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Digest username=admin, "
                                   "realm=omnel-loopback, nonce=n1, uri=/cgi, response="))
        << c.name << requests[1];
    EXPECT_NE(std::string::npos, requests[1].find(", opaque=6f70, qop=auth, nc=00000001, cnonce=")) << c.name;
    EXPECT_EQ(body, requests[1].substr(requests[1].size() - body.size())) << c.name;
  }

  // stale=true: the same credentials once more with the new nonce; a second
  // stale answer is a refusal.
  for (int stale_answers : {1, 2}) {
    HttpPeerPair pair(false);
    ASSERT_TRUE(pair.ok());
    pair.server().AddCase(HttpTestCase("", {HttpChallenge("n1", "", "")}));
    pair.server().AddCase(HttpTestCase("", {HttpChallenge("n2", ", stale=TRUE", "")}));
    pair.server().AddCase(HttpTestCase("", {stale_answers == 1 ? std::string(kOk5) : HttpChallenge("n3", ", stale=true", "")}));
    HV_HTTPCLIENT* client = pair.client();
    ASSERT_EQ(0, client->Init("127.0.0.1", pair.server().port()));
    ASSERT_EQ(0, client->SendRequest(HV_HTTPCLIENT::kGet, "/s", nullptr, 0));
    ASSERT_EQ(HV_HTTPCLIENT::kAuthRequired, HttpTestRun(client));
    ASSERT_EQ(0, client->RetryWithDigest("admin", "pw"));
    ASSERT_EQ(HV_HTTPCLIENT::kAuthRequired, HttpTestRun(client)) << stale_answers;
    ASSERT_EQ(0, client->RetryWithDigest("admin", "pw"));
    EXPECT_EQ(stale_answers == 1 ? 0 : HV_HTTPCLIENT::kAuthFailed, HttpTestRun(client)) << stale_answers;
    pair.server().Stop();
    const auto requests = pair.server().Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_NE(std::string::npos, requests[1].find("nonce=n1,"));
    EXPECT_NE(std::string::npos, requests[2].find("nonce=n2,"));
  }
}

// The Digest retry sends exactly the target first sent, however long; an
// answer that cannot be written whole is refused, never cut.
TEST_F(HttpPeerTest, DigestRetrySendsTheLongTargetWhole) {
  HttpPeerPair pair(false);
  ASSERT_TRUE(pair.ok());
  const std::string target = "/ds?" + std::string(3000, 'q');
  pair.server().AddCase(HttpTestCase("", {HttpChallenge("n1", "", "")}));
  pair.server().AddCase(HttpTestCase("", {kOk5}));
  HV_HTTPCLIENT* client = pair.client();
  ASSERT_EQ(0, client->Init("127.0.0.1", pair.server().port()));
  ASSERT_EQ(0, client->SendRequest(HV_HTTPCLIENT::kGet, target.c_str(), nullptr, 0));
  ASSERT_EQ(HV_HTTPCLIENT::kAuthRequired, HttpTestRun(client));
  ASSERT_EQ(0, client->RetryWithDigest("admin", "pw"));
  EXPECT_EQ(0, HttpTestRun(client));
  pair.server().Stop();
  const auto requests = pair.server().Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(0u, requests[0].find("GET " + target + " HTTP/1.1\r\n"));
  EXPECT_EQ(0u, requests[1].find("GET " + target + " HTTP/1.1\r\n"));
  EXPECT_NE(std::string::npos, requests[1].find("uri=/ds,"));

  // A path so long that its Digest answer outgrows a header value.
  HttpPeerPair second(false);
  ASSERT_TRUE(second.ok());
  const std::string path = "/" + std::string(1500, 'p');
  second.server().AddCase(HttpTestCase("", {HttpChallenge("n1", "", "")}));
  client = second.client();
  ASSERT_EQ(0, client->Init("127.0.0.1", second.server().port()));
  ASSERT_EQ(0, client->SendRequest(HV_HTTPCLIENT::kGet, path.c_str(), nullptr, 0));
  ASSERT_EQ(HV_HTTPCLIENT::kAuthRequired, HttpTestRun(client));
  EXPECT_EQ(-1, client->RetryWithDigest("admin", "pw"));
  EXPECT_EQ(0, HttpTestRun(client));  // nothing queued
  second.server().Stop();
  EXPECT_EQ(1u, second.server().Requests().size());
}

// A redirect to another origin is asked of that origin (its Host, its port, a
// new connection) without this origin's session headers; 307 and 308 keep
// method and body; a redirect that closes its connection is followed on a new one.
TEST_F(HttpPeerTest, RedirectsToAnotherOriginAndKeepingTheBody) {
  HttpPeerPair a(false);
  HttpPeerPair b(false);
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  const std::string to_b = "http://B.lan.test:" + std::to_string(b.server().port()) + "/t?x=1";
  standin::LoopbackCase moved = HttpTestCase("", {"HTTP/1.1 302 Found\r\nLocation: " + to_b + "\r\nContent-Length: 0\r\n\r\n"});
  a.server().AddCase(moved);
  b.server().AddCase(
      HttpTestCase("GET /t?x=1 HTTP/1.1\r\nHost: B.lan.test\r\nConnection: keep-alive\r\nUser-Agent: omnel/1\r\n\r\n",
                   {kOk5}));
  HV_HTTPCLIENT* client = a.client();
  ASSERT_EQ(0, client->Init("a.lan.test", a.server().port()));
  client->SetHeader(6, "keep-alive");
  client->SetHeader(7, "session=s1");
  client->SetHeader(10, "omnel/1");
  client->SetHeader(18, "token-1");
  ASSERT_EQ(0, client->SendRequest(HV_HTTPCLIENT::kGet, "/start", nullptr, 0));
  EXPECT_EQ(0, HttpTestRun(client));
  EXPECT_EQ("hello", std::string(client->GetResponse(0)));
  b.server().Stop();
  EXPECT_EQ(1u, a.server().Requests().size());
  ASSERT_EQ(1u, b.server().Requests().size());
  EXPECT_EQ(0, b.server().Mismatches()) << b.server().Requests()[0];

  for (const char* status : {"307 Temporary Redirect", "308 Permanent Redirect"}) {
    HttpPeerPair pair(false);
    ASSERT_TRUE(pair.ok());
    standin::LoopbackCase first = HttpTestCase(
        "", {std::string("HTTP/1.1 ") + status + "\r\nLocation: /b\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"});
    first.close_after = true;
    pair.server().AddCase(first);
    pair.server().AddCase(
        HttpTestCase("POST /b HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 7\r\n\r\n{\"k\":2}", {kOk5}));
    ASSERT_EQ(0, pair.client()->Init("127.0.0.1", pair.server().port()));
    ASSERT_EQ(0, pair.client()->SendRequest(HV_HTTPCLIENT::kPost, "/a", "{\"k\":2}", 0));
    EXPECT_EQ(0, HttpTestRun(pair.client())) << status;
    EXPECT_EQ("hello", pair.Body()) << status;
    pair.server().Stop();
    EXPECT_EQ(2u, pair.server().Requests().size()) << status;
    EXPECT_EQ(0, pair.server().Mismatches()) << status;
    EXPECT_EQ(2, pair.server().Connections()) << status;
  }
}

// Over TLS a redirect to another origin is verified for that origin's name
// (a certificate for another name is refused), and never leaves TLS.
TEST_F(HttpPeerTest, TlsRedirectToAnotherOriginIsVerifiedForItsName) {
  HttpPeerPair a(true);
  HttpPeerPair b(true, "b.omnel.test");
  HttpPeerPair c(true);  // presents the certificate of api.omnel.test
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  struct {
    const char* name;
    std::string location;
    int want;
    int b_requests;
    int c_requests;
  } cases[] = {
      {"to b with its own certificate", "https://b.omnel.test:" + std::to_string(b.server().port()) + "/x", 0, 1, 0},
      {"to c with another name's certificate", "https://c.omnel.test:" + std::to_string(c.server().port()) + "/x",
       kTlsCertificateError, 1, 0},
      {"to plain http", "http://b.omnel.test:" + std::to_string(b.server().port()) + "/x", -1, 1, 0},
  };
  b.server().AddCase(HttpTestCase("GET /x HTTP/1.1\r\nHost: b.omnel.test\r\n\r\n", {kOk5}));
  for (const auto& t : cases) {
    a.server().AddCase(
        HttpTestCase("", {"HTTP/1.1 301 Moved\r\nLocation: " + t.location + "\r\nContent-Length: 0\r\n\r\n"}));
    ASSERT_EQ(0, a.client()->Init(a.host(), a.server().port()));
    ASSERT_EQ(0, a.client()->SendRequest(HV_HTTPCLIENT::kGet, "/start", nullptr, 0));
    EXPECT_EQ(t.want, HttpTestRun(a.client())) << t.name;
    a.client()->CloseConnection();
    EXPECT_EQ(static_cast<size_t>(t.b_requests), b.server().Requests().size()) << t.name;
    EXPECT_EQ(static_cast<size_t>(t.c_requests), c.server().Requests().size()) << t.name;
  }
  EXPECT_EQ(0, b.server().Mismatches());
}

// Targets a redirect may not lead to fail with -1 and nothing is sent: another
// scheme (TLS is never given up or taken on by a client of the other kind), a
// user part, a bad port, a target cut by the head parser.
TEST_F(HttpPeerTest, RedirectTargetsRefused) {
  const char* locations[] = {"https://a.lan.test/x", "http://user@b.lan.test/x", "http://b.lan.test:99999/x",
                             "http://:80/x"};
  std::vector<std::string> all(std::begin(locations), std::end(locations));
  all.push_back("/" + std::string(1500, 'l'));
  for (const std::string& location : all) {
    HttpPeerPair pair(false);
    ASSERT_TRUE(pair.ok());
    pair.server().AddCase(
        HttpTestCase("", {"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n"}));
    ASSERT_EQ(0, pair.client()->Init("127.0.0.1", pair.server().port()));
    ASSERT_EQ(0, pair.client()->SendRequest(HV_HTTPCLIENT::kGet, "/a", nullptr, 0));
    EXPECT_EQ(-1, HttpTestRun(pair.client())) << location.substr(0, 40);
    pair.server().Stop();
    EXPECT_EQ(1u, pair.server().Requests().size()) << location.substr(0, 40);
  }
}

// Host names are one host whatever their letter case: a kept connection is
// reused for the same name in other letters.
TEST_F(HttpPeerTest, HostNamesCompareWithoutCase) {
  HttpPeerPair pair(false);
  ASSERT_TRUE(pair.ok());
  pair.server().AddCase(HttpTestCase("", {kOk5}));
  pair.server().AddCase(HttpTestCase("", {kOk5}));
  for (const char* host : {"keep.lan.test", "KEEP.Lan.Test"}) {
    ASSERT_EQ(0, pair.client()->Init(host, pair.server().port()));
    pair.client()->SetHeader(6, "keep-alive");
    ASSERT_EQ(0, pair.client()->SendRequest(HV_HTTPCLIENT::kGet, "/", nullptr, 0));
    EXPECT_EQ(0, HttpTestRun(pair.client())) << host;
  }
  EXPECT_EQ(1, pair.server().Connections());
}

TEST(HttpParse, HeadTable) {
  struct {
    const char* name;
    std::string text;
    int32_t want;
  } cases[] = {
      {"incomplete", "HTTP/1.1 200 OK\r\nA: b\r\n", kHttpHeadIncomplete},
      {"no status line", "hello\r\n\r\n", kHttpHeadMalformed},
      {"complete", "HTTP/1.1 206 Partial\r\nAccept-Ranges: bytes\r\n\r\nbody", 46},
      {"status line not first", "X-Junk: 1\r\nHTTP/1.1 200 OK\r\n\r\n", kHttpHeadMalformed},
      {"status text inside a header", "X-Junk: HTTP/1.1 200 OK\r\n\r\n", kHttpHeadMalformed},
      {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 6\r\n\r\n",
       kHttpHeadMalformed},
      {"the same length twice", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5 \r\n\r\n", 58},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", kHttpHeadMalformed},
      {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\n", kHttpHeadMalformed},
      {"length past 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", kHttpHeadMalformed},
  };
  for (const auto& c : cases) {
    auto head = std::make_unique<HttpResponseHead>();
    EXPECT_EQ(c.want, HttpParseHead(c.text.data(), static_cast<int32_t>(c.text.size()), head.get())) << c.name;
  }
  auto head = std::make_unique<HttpResponseHead>();
  const std::string t = "HTTP/1.0 401.3 x\r\nsecret-key-id: s1\r\nX-Secret-Key-Id: s2\r\nlocation:  /z\r\n\r\n";
  ASSERT_GT(HttpParseHead(t.data(), static_cast<int32_t>(t.size()), head.get()), 0);
  EXPECT_STREQ("1.0", head->version.c_str());
  EXPECT_STREQ("401.3", head->status.c_str());
  EXPECT_STREQ("s1", head->values[38]);
  EXPECT_STREQ("s2", head->values[40]);
  EXPECT_STREQ("/z", head->values[19]);
}

TEST(HttpParse, CaseInsensitiveTextHelpers) {
  EXPECT_EQ(1, http_equal_nocase("Chunked", "cHUNKED"));
  EXPECT_EQ(0, http_equal_nocase("chunked", "chunked2"));
  EXPECT_EQ(0, http_equal_nocase(nullptr, "x"));
  EXPECT_EQ(1, http_prefix_nocase("HTTPS://h", "https://"));
  EXPECT_EQ(0, http_prefix_nocase("http", "https://"));
  const char* text = "a\r\nwww-authenticate: Digest x";
  EXPECT_EQ(text + 3, http_find_nocase(text, "WWW-Authenticate: "));
  EXPECT_EQ(nullptr, http_find_nocase(text, "Location"));
}

TEST(HttpParse, ChunkDecoderInPlace) {
  std::string raw = "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n";
  HttpChunkState st;
  int32_t dec = 0;
  int32_t left = 0;
  EXPECT_EQ(kHttpChunkDone, HttpChunkParse(&raw[0], static_cast<int32_t>(raw.size()), 100, &st, &dec, &left));
  EXPECT_EQ("abcde", raw.substr(0, static_cast<size_t>(dec)));
  std::string big = "65\r\n";  // 101 bytes, more than allowed
  HttpChunkState st2;
  EXPECT_EQ(kHttpChunkFailed, HttpChunkParse(&big[0], static_cast<int32_t>(big.size()), 100, &st2, &dec, &left));
  // The two bytes after the chunk data must be CR LF.
  for (std::string bad : {"3\r\nabcXY2\r\nde\r\n0\r\n\r\n", "3\r\nabc\n\r0\r\n\r\n", "3\r\nabcd\r\n0\r\n\r\n"}) {
    HttpChunkState sb;
    EXPECT_EQ(kHttpChunkFailed, HttpChunkParse(&bad[0], static_cast<int32_t>(bad.size()), 100, &sb, &dec, &left))
        << bad;
  }
  std::string partial = "a";
  HttpChunkState st3;
  EXPECT_EQ(kHttpChunkMore, HttpChunkParse(&partial[0], 1, 100, &st3, &dec, &left));
  EXPECT_EQ(0, dec);
  EXPECT_EQ(1, left);
}

TEST(HttpsClient, GetOverPinnedTls) {
  HvHostInfo::Instance()->Clear();
  HvHostInfo::Instance()->SetResolver(std::make_shared<HttpTestResolver>());
  standin::TestCa ca = standin::TestCa::Create("Omnel Https Root");
  standin::TestCert leaf = ca.Issue("api.omnel.test", {"api.omnel.test"}, {});
  SSLCtxManager mgr;
  ASSERT_EQ(0, mgr.AddDomain("*.omnel.test", ca.cert_pem().c_str()));
  standin::LoopbackServer server;
  ASSERT_EQ(0, server.StartHttps({leaf.cert_pem, leaf.key_pem}));
  server.AddCase(HttpTestCase("GET /v1/ping HTTP/1.1\r\nHost: api.omnel.test\r\n\r\n",
                              {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\npong\r\n0\r\n\r\n"}));
  HV_HTTPSCLIENT client;
  static_cast<HV_SSLCLIENT*>(client.Transport())->SetContextManager(&mgr);
  ASSERT_EQ(0, client.Init("https://api.omnel.test", server.port()));
  ASSERT_EQ(0, client.SendRequest(HV_HTTPCLIENT::kGet, "/v1/ping", nullptr, 0));
  EXPECT_EQ(0, HttpTestRun(&client));
  EXPECT_EQ("pong", std::string(client.GetResponse(0)));
  server.Stop();
  EXPECT_EQ(0, server.Mismatches());
  HvHostInfo::Instance()->SetResolver(nullptr);
  HvHostInfo::Instance()->Clear();
}

}  // namespace
