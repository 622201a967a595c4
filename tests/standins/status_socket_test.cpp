// The back end's status WebSocket, plain and TLS on the one port, with the control
// endpoint publishing and scripting replies.
#include <gtest/gtest.h>

#include <QWebSocket>

#include "backend_fixture.h"
#include "status_client.h"

namespace standins_test {
namespace {

// The id StatusClient uses by default in its path and subscriptions, so a start posted with it
// concerns a topic Login subscribes to.
constexpr const char* kVms = kBackendVmsId;

// Login only counts answers and would return true for three errors, so the frames themselves are
// compared as well.
TEST(StandinsStatusSocket, ConnectAndSubscribeOverPlainAndTls) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  for (bool tls : {true, false}) {
    SCOPED_TRACE(tls ? "wss" : "ws");
    StatusClient client(&backend, tls);
    ASSERT_TRUE(client.Open());
    ASSERT_TRUE(client.Login());
    EXPECT_EQ(client.frames(), QStringList({R"({"errorCode":0})", R"({"errorCode":0})", R"({"errorCode":0})"}));
  }
}

// A refusal is an error frame followed by a close. WaitFrames checks the frame count last, so it
// still succeeds if the close has already been seen.
TEST(StandinsStatusSocket, WrongTokenIsRefusedAndClosed) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  for (const char* token : {"7f3a9d", "", "7f3a9c0"}) {
    SCOPED_TRACE(token);
    StatusClient client(&backend);
    ASSERT_TRUE(client.Open());
    client.Send(QString(R"({"method":"connect","data":{"csrfToken":"%1"}})").arg(token));
    ASSERT_TRUE(client.WaitFrames(1));
    EXPECT_TRUE(client.frames()[0].startsWith(R"({"errorCode":-1)"));
    EXPECT_TRUE(client.WaitGone());
  }
}

TEST(StandinsStatusSocket, UnknownPathIsClosed) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  // A bare socket, because StatusClient can only build paths ending in /ws/status. The handler is
  // connected before open() so that no close is missed.
  QWebSocket socket;
  bool gone = false;
  QObject::connect(&socket, &QWebSocket::disconnected, [&]() { gone = true; });
  socket.setSslConfiguration(backend.Tls());
  socket.open(QUrl(QString("wss://127.0.0.1:%1/api/app/vms/x/ws/other").arg(backend.port())));
  EXPECT_TRUE(Until([&]() { return gone; }));
}

// Both clients are open but only one logs in, so "sent":1 shows that the other was passed over.
TEST(StandinsStatusSocket, PublishReachesLoggedInClientsOnly) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  StatusClient in(&backend);
  StatusClient out(&backend);
  ASSERT_TRUE(in.Open());
  ASSERT_TRUE(out.Open());
  ASSERT_TRUE(in.Login());
  // The frames differ only in the port, a number and then a string, and both must arrive exactly
  // as posted. The id is spelled out here while Login builds its topics from kBackendVmsId, so the
  // two must be kept equal.
  const QByteArray frames[] = {
      R"({"topic":"/topic/vms/5c8f1a7e39b64d02a1e6c7f83b9d0e4a/device-forward","ip":"192.168.1.64","port":8443})",
      R"({"topic":"/topic/vms/5c8f1a7e39b64d02a1e6c7f83b9d0e4a/device-forward","ip":"192.168.1.64","port":"8443"})",
  };
  for (const auto& f : frames) EXPECT_EQ(backend.Control("POST", "/publish", f), R"({"sent":1})");
  // Login leaves three answers in the list, so the published frames are the fourth and fifth, at
  // indexes 3 and 4.
  ASSERT_TRUE(in.WaitFrames(5));
  EXPECT_EQ(in.frames()[3], QString::fromUtf8(frames[0]));
  EXPECT_EQ(in.frames()[4], QString::fromUtf8(frames[1]));
  EXPECT_TRUE(out.frames().isEmpty());
  const QByteArray state = backend.Control("GET", "/state");
  EXPECT_TRUE(state.contains("/topic/vms/5c8f1a7e39b64d02a1e6c7f83b9d0e4a/device-forward")) << state.constData();
}

// The start is posted once, between the two logins: the early client has the notice pushed to it,
// and the late one receives it after its own three answers.
TEST(StandinsStatusSocket, FrontEndStartReachesSubscribersBeforeAndAfter) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  StatusClient early(&backend);
  ASSERT_TRUE(early.Open());
  ASSERT_TRUE(early.Login());

  // What the page does when it loads.
  QNetworkAccessManager nam;
  QNetworkRequest req(QUrl(QString("https://127.0.0.1:%1/api/app/vms/%2/started").arg(backend.port()).arg(kVms)));
  req.setSslConfiguration(backend.Tls());
  req.setRawHeader("X-Token", BackendFixture::kToken);  // which its browser adds
  // Declared after nam and so destroyed before it; the manager is the reply's parent and would
  // otherwise delete it first.
  std::unique_ptr<QNetworkReply> reply(nam.post(req, QByteArray()));
  ASSERT_TRUE(Until([&]() { return reply->isFinished(); }));
  EXPECT_EQ(reply->readAll(), R"({"errorCode":0})");

  const QString started = QString(R"({"topic":"/topic/vms/%1/interface-start-up"})").arg(kVms);
  ASSERT_TRUE(early.WaitFrames(4));
  EXPECT_EQ(early.frames()[3], started);
  StatusClient late(&backend);
  ASSERT_TRUE(late.Open());
  ASSERT_TRUE(late.Login());
  ASSERT_TRUE(late.WaitFrames(4));
  EXPECT_EQ(late.frames()[3], started);
}

// Scripted replies are used up one per message: connect takes "{}", the first subscribe takes
// errorCode 1, and the second finds none left and gets the normal 0.
TEST(StandinsStatusSocket, ScriptedRepliesComeFirstThenTheNormalOnes) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  backend.Control("POST", "/script/connect", "{}");
  backend.Control("POST", "/script/subscribe", R"({"errorCode":1})");
  StatusClient client(&backend);
  ASSERT_TRUE(client.Open());
  ASSERT_TRUE(client.Login("not-the-token"));  // a scripted connect reply stands for any token
  EXPECT_EQ(client.frames(), QStringList({"{}", R"({"errorCode":1})", R"({"errorCode":0})"}));

  // Health: three empty answers, then the real one.
  for (int i = 0; i < 3; ++i) backend.Control("POST", "/script/health", "");
  QNetworkAccessManager nam;
  QStringList bodies;
  // Each request finishes before the next is sent, so the bodies line up with the order of the
  // script.
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<QNetworkReply> r(nam.get(QNetworkRequest(QUrl(
        QString("http://localhost:%1/api/v1/vms/%2/users/current").arg(backend.port()).arg(BackendFixture::kToken)))));
    ASSERT_TRUE(Until([&]() { return r->isFinished(); }));
    bodies.append(QString::fromUtf8(r->readAll()));
  }
  EXPECT_EQ(bodies.mid(0, 3), QStringList({"", "", ""}));
  EXPECT_FALSE(bodies[3].isEmpty());
  EXPECT_EQ(backend.Control("POST", "/script/unknown", "x"), "{}");
}

// The token is a segment of the path here, and a refusal is recognised by the empty body alone.
TEST(StandinsStatusSocket, HealthWithEmptyOrWrongTokenGetsAnEmptyBody) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  QNetworkAccessManager nam;
  struct Case {
    QString token;
    bool alive;
  };
  const Case cases[] = {{"", false}, {"0123456789abcdef0123456789abcdef", false}, {BackendFixture::kToken, true}};
  for (const Case& c : cases) {
    std::unique_ptr<QNetworkReply> r(nam.get(QNetworkRequest(
        QUrl(QString("http://localhost:%1/api/v1/vms/%2/users/current").arg(backend.port()).arg(c.token)))));
    ASSERT_TRUE(Until([&]() { return r->isFinished(); }));
    EXPECT_EQ(r->readAll().isEmpty(), !c.alive) << c.token.toStdString();
  }
}

TEST(StandinsStatusSocket, DropClosesEveryStatusSocket) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  StatusClient client(&backend);
  ASSERT_TRUE(client.Open());
  ASSERT_TRUE(client.Login());
  // The reply is not checked; the close seen by the client is the proof.
  backend.Control("POST", "/drop");
  EXPECT_TRUE(client.WaitGone());
}

}  // namespace
}  // namespace standins_test
