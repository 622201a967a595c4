// What anyone on the machine can hold of the back end without the status token
// is bounded, and the program's own requests are served all the while: a
// request without the token is answered once its head is read, before its body;
// a connection has one deadline for its first whole head; the connections that
// have not shown the token are capped, the oldest shed first; only the status
// path is upgraded, its sockets are capped, and one without a valid connect
// frame in time is closed. Deadlines are set short through the back end's options.
#include <gtest/gtest.h>

#include <QTimer>
#include <memory>
#include <vector>

#include "backend/backend_options.h"
#include "backend/http_exchange.h"
#include "backend_fixture.h"
#include "status_client.h"

namespace standins_test {
namespace {

const QByteArray kLimitsToken = BackendFixture::kToken;
const QByteArray kLimitsUtility = QByteArray("/api/v1/utility/") + kBackendVmsId;
// Longer than any test here, for the tests of the caps.
const QString kLongDeadlineMs = "600000";

// A request head; with the token when token is set.
QByteArray Head(const QByteArray& method, const QByteArray& path, bool token, const QByteArray& more = {}) {
  return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (token ? "X-Token: " + kLimitsToken + "\r\n" : "") +
         more + "\r\n";
}

// One connection to the back end's port, plain or TLS, that keeps what comes
// back and notices when the back end closes it.
class RawClient {
 public:
  RawClient(BackendFixture* backend, bool tls) {
    QObject::connect(&socket_, &QSslSocket::readyRead, [this]() { got_ += socket_.readAll(); });
    if (tls) {
      socket_.setSslConfiguration(backend->Tls());
      socket_.connectToHostEncrypted("127.0.0.1", static_cast<quint16>(backend->port()));
    } else {
      socket_.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(backend->port()));
    }
    tls_ = tls;
  }
  // Connected (and the TLS handshake done); false when the back end closed it first.
  bool Ready() {
    return Until([this]() {
             return (tls_ ? socket_.isEncrypted() : socket_.state() == QAbstractSocket::ConnectedState) || Closed();
           }) &&
           !Closed();
  }
  void Write(const QByteArray& bytes) { socket_.write(bytes); }
  bool Closed() const { return socket_.state() == QAbstractSocket::UnconnectedState; }
  bool WaitClosed() {
    return Until([this]() { return Closed(); });
  }
  // The replies come whole (each has a body of its Content-Length).
  int Replies() const { return got_.count("HTTP/1.1 "); }
  bool WaitReplies(int n) {
    return Until([&]() { return Replies() >= n || Closed(); }) && Replies() >= n;
  }
  // The status of the n-th reply (0 for none).
  int StatusOf(int n) const {
    int at = -1;
    for (int i = 0; i <= n; ++i) {
      at = got_.indexOf("HTTP/1.1 ", at + 1);
      if (at < 0) return 0;
    }
    return got_.mid(at + 9, 3).toInt();
  }
  // One request with the token, answered 200 on this connection.
  bool ServesTheToken() {
    const int before = Replies();
    Write(Head("GET", "/api/app/state", true));
    return WaitReplies(before + 1) && StatusOf(before) == 200;
  }

 private:
  QSslSocket socket_;
  QByteArray got_;
  bool tls_ = false;
};

TEST(StandinsBackendLimits, ARequestWithoutTheTokenIsAnsweredBeforeItsBody) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  const QByteArray set = kLimitsUtility + "/devices/setDiscoverConfig";
  const QString discover = backend.dir() + "/discover.json";
  // The body announced is the largest taken; it holds a request with the token
  // that would change the range if the body were ever read as requests.
  const QByteArray range = R"({"isDefault":"false","segmentList":[{"start":1,"end":2}]})";
  QByteArray body = Head("POST", set, true, "Content-Length: " + QByteArray::number(range.size()) + "\r\n") + range;
  body += QByteArray(kMaxHttpBody - body.size(), ' ');
  for (bool tls : {false, true}) {
    for (bool close : {false, true}) {
      SCOPED_TRACE(std::string(tls ? "TLS" : "plain") + (close ? ", Connection: close" : ", kept alive"));
      RawClient client(&backend, tls);
      ASSERT_TRUE(client.Ready());
      client.Write(Head(
          "POST", set, false,
          "Content-Length: " + QByteArray::number(kMaxHttpBody) + "\r\n" + (close ? "Connection: close\r\n" : "")));
      ASSERT_TRUE(client.WaitReplies(1));
      EXPECT_EQ(client.StatusOf(0), 401);
      client.Write(body);
      if (close) {
        EXPECT_TRUE(client.WaitClosed());
      } else {
        // The next request on the connection is the one after the body.
        client.Write(Head("GET", "/index.html", false));
        ASSERT_TRUE(client.WaitReplies(2));
        EXPECT_EQ(client.StatusOf(1), 200);
        EXPECT_EQ(client.Replies(), 2);
      }
      EXPECT_FALSE(QFile::exists(discover));
    }
  }
  // A body with the token is read, in as many pieces as it comes.
  RawClient program(&backend, true);
  ASSERT_TRUE(program.Ready());
  program.Write(Head("POST", set, true, "Content-Length: " + QByteArray::number(range.size()) + "\r\n"));
  for (int at = 0; at < range.size(); at += 16) program.Write(range.mid(at, 16));
  ASSERT_TRUE(program.WaitReplies(1));
  EXPECT_EQ(program.StatusOf(0), 200);
  EXPECT_EQ(
      BackendFixture::BodyOf(backend.Call("POST", kLimitsUtility + "/devices/getDiscoverConfig", kLimitsToken, "{}")),
      R"({"errorCode":0,"result":{"isDefault":false,"segmentList":[{"start":1,"end":2}]}})");
}

TEST(StandinsBackendLimits, AConnectionHasOneDeadlineForItsFirstWholeHead) {
  BackendFixture backend;
  backend.WithArgs({"--head-deadline-ms", "2000"});
  ASSERT_TRUE(backend.Start());
  // First, and so with the earlier deadlines: the program's connection and a
  // page's, each with a whole head in time; they stay open past their deadline.
  RawClient program(&backend, false);
  ASSERT_TRUE(program.Ready());
  ASSERT_TRUE(program.ServesTheToken());
  RawClient page(&backend, false);
  ASSERT_TRUE(page.Ready());
  page.Write(Head("GET", "/index.html", false));
  ASSERT_TRUE(page.WaitReplies(1));

  // Then one that sends nothing, one that completes TLS and sends nothing, and
  // one that sends a head a line at a time and never ends it.
  RawClient silent(&backend, false);
  RawClient silent_tls(&backend, true);
  RawClient drip(&backend, false);
  ASSERT_TRUE(silent.Ready());
  ASSERT_TRUE(silent_tls.Ready());
  ASSERT_TRUE(drip.Ready());
  drip.Write("GET /index.html HTTP/1.1\r\n");
  QTimer more;
  QObject::connect(&more, &QTimer::timeout, [&]() { drip.Write("X-More: 1\r\n"); });
  more.start(100);
  EXPECT_TRUE(silent.WaitClosed());
  EXPECT_TRUE(silent_tls.WaitClosed());
  EXPECT_TRUE(drip.WaitClosed());
  more.stop();

  EXPECT_TRUE(program.ServesTheToken());
  const int before = page.Replies();
  page.Write(Head("GET", "/index.html", false));
  ASSERT_TRUE(page.WaitReplies(before + 1));
  EXPECT_EQ(page.StatusOf(before), 200);
}

TEST(StandinsBackendLimits, ConnectionsWithoutTheTokenAreCappedTheOldestShedFirst) {
  BackendFixture backend;
  backend.WithArgs({"--head-deadline-ms", kLongDeadlineMs});  // only the cap sheds here
  ASSERT_TRUE(backend.Start());
  // The cap's worth of connections that each begin a head and stop, but one,
  // which sends nothing at all.
  constexpr int kSilent = 5;
  const QByteArray begun = "GET /index.html HTTP/1.1\r\n";
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < kMaxWaitingConnections; ++i) {
    idle.push_back(std::make_unique<RawClient>(&backend, false));
    ASSERT_TRUE(idle.back()->Ready()) << i;
    if (i != kSilent) idle.back()->Write(begun);
    // Now and then a request with the token, answered once the back end has
    // taken every connection before it (in the order they came); never once
    // the cap is reached, where its connection would shed one.
    if ((i + 1) % 32 == 0 && i + 1 < kMaxWaitingConnections) {
      ASSERT_EQ(BackendFixture::StatusOf(backend.Call("GET", "/api/app/state", kLimitsToken)), 200) << i;
    }
  }
  // The cap is reached: a newcomer sheds the oldest of those that sent
  // nothing, before any that has begun its request. (The newcomers ask for the
  // page and stay: once answered, they are known to have sent bytes.)
  RawClient newcomer(&backend, false);
  ASSERT_TRUE(newcomer.Ready());
  newcomer.Write(Head("GET", "/index.html", false));
  ASSERT_TRUE(newcomer.WaitReplies(1));
  ASSERT_TRUE(idle[kSilent]->WaitClosed());
  EXPECT_FALSE(idle[0]->Closed());

  // The program's requests are served all the same, over TLS and plain, each
  // coming while the cap is reached: its connection sheds the oldest, and
  // leaves the count once it shows the token (which a newcomer fills again).
  const QByteArray health = "/api/v1/vms/" + kLimitsToken + "/users/current";
  RawClient program_tls(&backend, true);
  ASSERT_TRUE(program_tls.Ready());
  program_tls.Write(Head("GET", health, false));
  ASSERT_TRUE(program_tls.WaitReplies(1));
  EXPECT_EQ(program_tls.StatusOf(0), 200);
  EXPECT_TRUE(idle[0]->WaitClosed());
  RawClient newcomer2(&backend, false);
  ASSERT_TRUE(newcomer2.Ready());
  newcomer2.Write(Head("GET", "/index.html", false));
  ASSERT_TRUE(newcomer2.WaitReplies(1));
  RawClient program(&backend, false);
  ASSERT_TRUE(program.Ready());
  ASSERT_TRUE(program.ServesTheToken());
  EXPECT_TRUE(idle[1]->WaitClosed());

  // The rest are still open: the oldest of them ends its head with the token now.
  const int before = idle[2]->Replies();
  idle[2]->Write("X-Token: " + kLimitsToken + "\r\n\r\n");
  ASSERT_TRUE(idle[2]->WaitReplies(before + 1));
  EXPECT_EQ(idle[2]->StatusOf(before), 200);
  int closed = 0;
  for (size_t i = 2; i < idle.size(); ++i) closed += idle[i]->Closed() && i != kSilent ? 1 : 0;
  EXPECT_EQ(closed, 0);
  EXPECT_FALSE(newcomer.Closed());
  EXPECT_FALSE(newcomer2.Closed());
}

TEST(StandinsBackendLimits, OnlyTheStatusPathIsUpgraded) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  const QByteArray upgrade =
      "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
      "Sec-WebSocket-Version: 13\r\n";
  const QByteArray status = QByteArray("/api/app/vms/") + kBackendVmsId + "/ws/status";
  struct Case {
    QByteArray path;
    bool token;
    int want;
  };
  const Case cases[] = {
      {status, false, 101},
      {"/api/app/vms/x/ws/other", false, 404},
      {"/index.html", false, 404},
      {"/api/app/state", true, 404},
      {"/api/app/state/events", true, 404},
      {"/api/v1/vms/" + kLimitsToken + "/users/current", false, 404},
      {status + "/more", false, 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.constData());
    RawClient client(&backend, false);
    ASSERT_TRUE(client.Ready());
    client.Write(Head("GET", c.path, c.token, upgrade));
    ASSERT_TRUE(client.WaitReplies(1));
    EXPECT_EQ(client.StatusOf(0), c.want);
  }
}

TEST(StandinsBackendLimits, StatusSocketsWithoutConnectAreCappedTheOldestShedFirst) {
  BackendFixture backend;
  backend.WithArgs({"--head-deadline-ms", kLongDeadlineMs, "--connect-deadline-ms", kLongDeadlineMs});
  ASSERT_TRUE(backend.Start());
  // Plain sockets, which open faster: the cap is the same for both.
  std::vector<std::unique_ptr<StatusClient>> idle;
  for (int i = 0; i < kMaxAwaitingStatusSockets; ++i) {
    idle.push_back(std::make_unique<StatusClient>(&backend, false));
    ASSERT_TRUE(idle.back()->Open()) << i;
  }
  StatusClient newcomer(&backend, false);
  ASSERT_TRUE(newcomer.Open());
  EXPECT_TRUE(idle[0]->WaitGone());
  // The program's status socket gets in and logs in (shedding the next oldest).
  StatusClient program(&backend);
  ASSERT_TRUE(program.Open());
  ASSERT_TRUE(program.Login());
  EXPECT_TRUE(idle[1]->WaitGone());
  // The next is still there and may still log in.
  idle[2]->Send(QString(R"({"method":"connect","data":{"csrfToken":"%1"}})").arg(BackendFixture::kToken));
  ASSERT_TRUE(idle[2]->WaitFrames(1));
  EXPECT_EQ(idle[2]->frames()[0], R"({"errorCode":0})");
  EXPECT_EQ(backend.Control("POST", "/publish", "mark"), R"({"sent":2})");
  ASSERT_TRUE(program.WaitFrames(4));
  EXPECT_EQ(program.frames()[3], "mark");
}

TEST(StandinsBackendLimits, AStatusSocketWithoutAValidConnectInTimeIsClosed) {
  BackendFixture backend;
  backend.WithArgs({"--connect-deadline-ms", "2000"});
  ASSERT_TRUE(backend.Start());
  // First, so its deadline passes first: the program's socket, logged in.
  StatusClient program(&backend);
  ASSERT_TRUE(program.Open());
  ASSERT_TRUE(program.Login());
  StatusClient silent(&backend);
  StatusClient subscriber(&backend);  // subscribes without connect
  StatusClient talker(&backend);      // sends what is no frame of the protocol
  ASSERT_TRUE(silent.Open());
  ASSERT_TRUE(subscriber.Open());
  ASSERT_TRUE(talker.Open());
  subscriber.Send(QString(R"({"method":"subscribe","topic":"/topic/vms/%1/device-forward"})").arg(kBackendVmsId));
  talker.Send("hello");
  EXPECT_TRUE(silent.WaitGone());
  EXPECT_TRUE(subscriber.WaitGone());
  EXPECT_TRUE(talker.WaitGone());
  EXPECT_EQ(backend.Control("POST", "/publish", "mark"), R"({"sent":1})");
  ASSERT_TRUE(program.WaitFrames(4));
  EXPECT_EQ(program.frames()[3], "mark");
}

}  // namespace
}  // namespace standins_test
