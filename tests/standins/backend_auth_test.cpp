// The back end answers the routes that read or change its state only to a
// client showing the status token (X-Token); anyone else on the machine is
// refused and changes nothing: not the kept range, not the record of window
// notices, not what the page and the status clients are told.
#include <gtest/gtest.h>

#include <QFile>

#include "backend_fixture.h"
#include "status_client.h"

namespace standins_test {
namespace {

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kUtility = QByteArray("/api/v1/utility/") + kBackendVmsId;
const QByteArray kRange = R"({"isDefault":"false","segmentList":[{"start":167772161,"end":167772170}]})";
const QByteArray kNotice = R"({"message":{"openModal":true},"messageTo":"web","messageType":"windowMode"})";

struct Route {
  const char* method;
  QByteArray path;
  QByteArray body;
};
const Route kStateRoutes[] = {
    {"GET", "/api/app/state", ""},
    {"GET", "/api/app/state/events", ""},
    {"POST", kUtility + "/devices/getDiscoverConfig", "{}"},
    {"POST", kUtility + "/devices/setDiscoverConfig", kRange},
    {"POST", kUtility + "/messageForward", kNotice},
    {"POST", QByteArray("/api/app/vms/") + kBackendVmsId + "/started", ""},
};

TEST(StandinsBackendAuth, EveryStateRouteRefusesAClientWithoutTheTokenAndNothingChanges) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  const QByteArray token = BackendFixture::kToken;
  // What the program did before: a range kept, a notice recorded, the page's
  // start told to a logged-in status client.
  ASSERT_EQ(BackendFixture::BodyOf(backend.Call("POST", kUtility + "/devices/setDiscoverConfig", token,
                                                R"({"isDefault":"false","segmentList":[{"start":1,"end":2}]})")),
            R"({"errorCode":0})");
  ASSERT_EQ(BackendFixture::BodyOf(
                backend.Call("POST", kUtility + "/messageForward", token,
                             R"({"message":{"openModal":false},"messageTo":"web","messageType":"windowMode"})")),
            R"({"errorCode":0})");
  StatusClient watcher(&backend);
  ASSERT_TRUE(watcher.Open());
  ASSERT_TRUE(watcher.Login());
  const QString discover = backend.dir() + "/discover.json";
  const QString record = backend.dir() + "/forwards.log";
  const QByteArray kept_range = FileBytes(discover);
  const QByteArray kept_record = FileBytes(record);
  const QByteArray kept_state = backend.Control("GET", "/state");
  ASSERT_FALSE(kept_range.isEmpty());
  ASSERT_FALSE(kept_record.isEmpty());
  ASSERT_TRUE(kept_state.contains("openModal")) << kept_state.constData();

  QByteArray wrong = token;  // the same length, one digit off
  wrong[wrong.size() - 1] = wrong.back() == '0' ? '1' : '0';
  struct Shown {
    const char* what;
    QByteArray token;
  };
  const Shown refused[] = {{"no token", QByteArray()},
                           {"an empty token", ""},
                           {"a wrong token of its length", wrong},
                           {"the token in capitals", token.toUpper()},
                           {"the token and more", token + "0"}};
  for (const Route& r : kStateRoutes) {
    for (const Shown& s : refused) {
      SCOPED_TRACE(std::string(r.method) + " " + r.path.constData() + " with " + s.what);
      const QByteArray reply = backend.Call(r.method, r.path, s.token, r.body);
      EXPECT_EQ(BackendFixture::StatusOf(reply), 401) << reply.constData();
      EXPECT_EQ(BackendFixture::BodyOf(reply), R"({"errorCode":-1})");
    }
  }
  EXPECT_EQ(FileBytes(discover), kept_range);
  EXPECT_EQ(FileBytes(record), kept_record);
  EXPECT_EQ(backend.Control("GET", "/state"), kept_state);

  // The same requests with the token do what was refused.
  for (const Route& r : kStateRoutes) {
    if (r.path.endsWith("/events")) continue;  // a stream: its reply never ends
    SCOPED_TRACE(std::string(r.method) + " " + r.path.constData());
    EXPECT_EQ(BackendFixture::StatusOf(backend.Call(r.method, r.path, token, r.body)), 200);
  }
  EXPECT_NE(FileBytes(discover), kept_range);
  EXPECT_NE(FileBytes(record), kept_record);
  // The status client was told of the page's start once, for the one request
  // with the token: the frames come in order, so once a mark published after
  // it is in, nothing else can still be on its way.
  ASSERT_EQ(backend.Control("POST", "/publish", "mark"), R"({"sent":1})");
  ASSERT_TRUE(watcher.WaitFrames(5));
  EXPECT_EQ(watcher.frames().mid(3),
            QStringList({QString(R"({"topic":"/topic/vms/%1/interface-start-up"})").arg(kBackendVmsId), "mark"}));
}

// The page's state stream is opened only for the token: without it the answer
// is a refusal, not the state.
TEST(StandinsBackendAuth, TheStateStreamOpensOnlyForTheToken) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(backend.port()));
  ASSERT_TRUE(socket.waitForConnected(5000));
  socket.write("GET /api/app/state/events HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Token: " +
               QByteArray(BackendFixture::kToken) + "\r\n\r\n");
  QByteArray got;
  ASSERT_TRUE(Until([&]() {
    socket.waitForReadyRead(50);
    got += socket.readAll();
    return got.contains("\n\n");
  }));
  EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream")) << got.constData();
  EXPECT_TRUE(got.contains("data: {\"isDefault\":true")) << got.constData();
}

// The page, the health URL's empty answer and unknown paths tell nothing of the
// state: they stay as they were for everyone.
TEST(StandinsBackendAuth, ThePageAndTheHealthUrlNeedNoHeader) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  const QByteArray page = backend.Call("GET", "/index.html", QByteArray());
  EXPECT_EQ(BackendFixture::StatusOf(page), 200);
  EXPECT_TRUE(page.contains("Omnel Config Tool"));
  const QByteArray health = "/api/v1/vms/" + QByteArray(BackendFixture::kToken) + "/users/current";
  EXPECT_FALSE(BackendFixture::BodyOf(backend.Call("GET", health, QByteArray())).isEmpty());
  EXPECT_TRUE(BackendFixture::BodyOf(backend.Call("GET", "/api/v1/vms/7f3a9d/users/current", QByteArray())).isEmpty());
  EXPECT_EQ(BackendFixture::StatusOf(backend.Call("GET", "/api/app/other", QByteArray())), 404);
}

}  // namespace
}  // namespace standins_test
