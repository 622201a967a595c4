// The status client and its secure WebSocket client against the back-end stand-in.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebSocket>

#include "shell/bridge/IPCWebSocketClinet.h"
#include "shell/bridge/WebSocketConnectWidget.h"
#include "standins/backend_fixture.h"

namespace standins_test {
namespace {

// Drives a WebSocketConnectWidget and the IPCWebSocketClinet it works through against a back end
// started afresh for each test. Control requests steer that back end (script an answer, publish a
// frame, drop the connection) and fetch the frames and opening requests it has recorded. A test
// sets up its client, starts it with setVmsId or openUrl, then waits with Until for a state,
// signal or count before it asserts, because everything arrives through the event loop. The cookie
// test uses the push client alone, without the widget.
constexpr char kVms[] = "5c8f1a7e39b64d02a1e6c7f83b9d0e4a";

// Text that is no JSON array gives an empty list. An element that is not a string becomes an empty
// string, so the size still counts it.
QStringList JsonTexts(const QByteArray& array) {
  QStringList out;
  for (const QJsonValue& v : QJsonDocument::fromJson(array).array()) out.append(v.toString());
  return out;
}

class ShellStatusClient : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs without a back end.
  void SetUp() override { ASSERT_TRUE(backend_.Start()); }

  // A status client trusting the back end's CA, recording the pages it opens.
  std::unique_ptr<WebSocketConnectWidget> MakeClient(IPCWebSocketClinet* push) {
    push->setTrustedRoots(QSslCertificate::fromPath(backend_.dir() + "/ca.pem"));
    auto w = std::make_unique<WebSocketConnectWidget>(push, BackendFixture::kToken, nullptr);
    w->setBackEnd("127.0.0.1", static_cast<quint16>(backend_.port()));
    // The opener writes into the fixture, so the widget must not outlive it; the tests keep it in
    // a local variable.
    w->setUrlOpener([this](const QUrl& url) {
      opened_.append(url.toString());
      return true;
    });
    return w;
  }
  // The list grows across connections until it is cleared with /frames?clear=1.
  QStringList Frames() { return JsonTexts(backend_.Control("GET", "/frames")); }

  BackendFixture backend_;
  QStringList opened_;
};

TEST_F(ShellStatusClient, ConnectsWithExactFramesDeviceForwardFirst) {
  // Declared before the widget, which is given its address, so that it is destroyed after it.
  IPCWebSocketClinet push;
  auto w = MakeClient(&push);
  w->setVmsId(kVms);
  ASSERT_TRUE(Until([&]() { return w->state() == WebSocketConnectWidget::kLive; }));
  // The lists are compared in order, and the topics spell out the value of kVms, so a change there
  // must be made here too.
  const QStringList want = {
      QString(R"({"method":"connect","data":{"csrfToken":"%1"}})").arg(BackendFixture::kToken),
      R"({"method":"subscribe","topic":"/topic/vms/5c8f1a7e39b64d02a1e6c7f83b9d0e4a/device-forward"})",
      R"({"method":"subscribe","topic":"/topic/vms/5c8f1a7e39b64d02a1e6c7f83b9d0e4a/interface-start-up"})",
  };
  EXPECT_EQ(Frames(), want);
  // The same id again opens nothing new.
  w->setVmsId(kVms);
  // Gives a wrongly started second connection a turn of the event loop before the counts are read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(backend_.Control("GET", "/state").contains(R"("statusClients":1)"));
  const QStringList requests = JsonTexts(backend_.Control("GET", "/requests"));
  ASSERT_EQ(requests.size(), 1);
  EXPECT_FALSE(requests[0].contains("Cookie:", Qt::CaseInsensitive));
}

TEST_F(ShellStatusClient, ConnectAnswerErrorCodeTable) {
  struct Case {
    QByteArray answer;
    // kSubscribed also stands for kLive, as the client may have moved on by the time its state is
    // read.
    int state_after;
  };
  // A missing code and a code that is text are taken like 0; the number 1 holds the subscriptions
  // back.
  const Case cases[] = {
      {"{}", WebSocketConnectWidget::kSubscribed},
      {R"({"errorCode":0})", WebSocketConnectWidget::kSubscribed},
      {R"({"errorCode":"x"})", WebSocketConnectWidget::kSubscribed},
      {R"({"errorCode":1})", WebSocketConnectWidget::kConnectSent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.constData());
    // The rows share one back end. With the first row's three frames left over, the wait for
    // exactly 3 in the second could end too early or never.
    backend_.Control("GET", "/frames?clear=1");
    backend_.Control("POST", "/script/connect", c.answer);
    IPCWebSocketClinet push;
    auto w = MakeClient(&push);
    // Set up before the connection starts, so the answer cannot be missed.
    QSignalSpy received(&push, &IPCWebSocketClinet::signalRecvTextMsg);
    w->setVmsId(kVms);
    ASSERT_TRUE(Until([&]() { return received.count() >= 1; }));
    // The subscriptions are sent while the answer is handled, so the state tells.
    EXPECT_EQ(w->state() == WebSocketConnectWidget::kLive ? int(WebSocketConnectWidget::kSubscribed) : w->state(),
              c.state_after);
    if (c.state_after == WebSocketConnectWidget::kSubscribed) {
      ASSERT_TRUE(Until([&]() { return Frames().size() == 3; }));
    }
    w->logOut();
    // The next row starts only when the back end has let go of this client.
    ASSERT_TRUE(Until([&]() { return backend_.Control("GET", "/state").contains(R"("statusClients":0)"); }));
  }
}

TEST_F(ShellStatusClient, PublicationTable) {
  IPCWebSocketClinet push;
  auto w = MakeClient(&push);
  QSignalSpy show(w.get(), &WebSocketConnectWidget::signalShowCEF);
  w->setVmsId(kVms);
  ASSERT_TRUE(Until([&]() { return w->state() == WebSocketConnectWidget::kLive; }));
  const QString df = QString("/topic/vms/%1/device-forward").arg(kVms);
  struct Case {
    QString frame;
    QString opens;  // empty: refused
  };
  const Case cases[] = {
      {R"({"topic":"%1","ip":"10.0.0.5"})", "https://10.0.0.5"},
      {R"({"topic":"%1","ip":"192.168.1.64","port":8443})", "https://192.168.1.64:8443"},
      // A port that is no number would open port 0: refused.
      {R"({"topic":"%1","ip":"10.0.0.5","port":"8443"})", ""},
      {R"({"topic":"%1","ip":"10.0.0.5","port":443.5})", ""},
      {R"({"topic":"%1","ip":"fe80::1","port":443})", "https://[fe80::1]:443"},
      // A scoped address has no URL host: nothing is opened (not "https://:443").
      {R"({"topic":"%1","ip":"fe80::1%eth0","port":443})", ""},
      // A junk zone must not open as "https://[::%25?%01]:443".
      {R"({"topic":"%1","ip":"::%?\u0001","port":443})", ""},
      {R"({"topic":"%1","ip":"::%25?","port":443})", ""},
      {R"({"topic":"%1","ip":"10.0.0.5/evil?x=","port":443})", ""},
      {R"({"topic":"%1","ip":"user@evil.example","port":443})", ""},
      {R"({"topic":"%1","ip":"10.0.0.5:99"})", ""},
      {R"({"topic":"%1","ip":"10.0.0.5","port":70000})", ""},
      {R"({"topic":"%1","ip":"10.0.0.5","port":-1})", ""},
      {R"({"topic":"/topic/vms/x/other","ip":"10.0.0.6"})", ""},
      {R"({"ip":"10.0.0.7"})", ""},
  };
  QStringList want;
  for (const auto& c : cases) {
    // arg() replaces only the lowest-numbered marker, so the topic goes in at %1 while the "%25"
    // of a zone stays as written.
    const QString frame = c.frame.contains("%1") ? c.frame.arg(df) : c.frame;
    backend_.Control("POST", "/publish", frame.toUtf8());
    if (!c.opens.isEmpty()) want.append(c.opens);
  }
  // Last, and so after every case above: the front end's start-up.
  backend_.Control("POST", "/publish", QString(R"({"topic":"/topic/vms/%1/interface-start-up"})").arg(kVms).toUtf8());
  ASSERT_TRUE(Until([&]() { return show.count() >= 1; }));
  EXPECT_EQ(show.count(), 1);
  EXPECT_EQ(show.at(0).at(0).toInt(), 0);
  // Comparing the whole list also proves the refusals: a refused row that opened something would
  // add an entry.
  EXPECT_EQ(opened_, want);
}

TEST_F(ShellStatusClient, CookieTable) {
  struct Case {
    QString text;
    QString header;  // empty: no Cookie header
  };
  // Exactly one '=' is needed for a header: none or two give no cookie, while an empty name before
  // it is still sent.
  const Case cases[] = {{"sid=abc", "Cookie: sid=abc"}, {"sid", ""}, {"a=b=c", ""}, {"=abc", "Cookie: =abc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    backend_.Control("GET", "/requests?clear=1");
    IPCWebSocketClinet push;
    push.setTrustedRoots(QSslCertificate::fromPath(backend_.dir() + "/ca.pem"));
    QSignalSpy connected(push.socket(), &QWebSocket::connected);
    push.openUrl(QString("wss://127.0.0.1:%1/api/app/vms/%2/ws/status").arg(backend_.port()).arg(kVms), c.text);
    ASSERT_TRUE(Until([&]() { return connected.count() == 1; }));
    const QStringList requests = JsonTexts(backend_.Control("GET", "/requests"));
    ASSERT_EQ(requests.size(), 1);
    QString cookie;
    for (const QString& line : requests[0].split("\r\n")) {
      if (line.startsWith("Cookie:", Qt::CaseInsensitive)) cookie = line;
    }
    // The line is found in any letter case but compared exactly; with no such line, cookie stays
    // empty, as the refused rows expect.
    EXPECT_EQ(cookie, c.header);
    push.close();
  }
}

TEST_F(ShellStatusClient, UntrustedCertificateNeverConnects) {
  IPCWebSocketClinet push;  // no back-end root: only the system's
  auto w = std::make_unique<WebSocketConnectWidget>(&push, BackendFixture::kToken, nullptr);
  w->setBackEnd("127.0.0.1", static_cast<quint16>(backend_.port()));
  QSignalSpy connected(push.socket(), &QWebSocket::connected);
  // error is both a getter and a signal of QWebSocket, so the overload has to be picked by its
  // argument.
  QSignalSpy errors(push.socket(), QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error));
  w->setVmsId(kVms);
  ASSERT_TRUE(Until([&]() { return errors.count() >= 1; }));
  EXPECT_EQ(connected.count(), 0);
  EXPECT_EQ(w->state(), WebSocketConnectWidget::kConnecting);
  // The token travels in the connect frame, so no frames means it was not sent to the untrusted
  // server.
  EXPECT_TRUE(JsonTexts(backend_.Control("GET", "/frames")).isEmpty());
  w->logOut();
}

TEST_F(ShellStatusClient, ReconnectsAfterAWaitAndNotAfterLogOut) {
  IPCWebSocketClinet push;
  auto w = MakeClient(&push);
  QSignalSpy received(&push, &IPCWebSocketClinet::signalRecvTextMsg);
  w->setVmsId(kVms);
  ASSERT_TRUE(Until([&]() { return w->state() == WebSocketConnectWidget::kLive; }));
  for (int round = 0; round < 2; ++round) {
    backend_.Control("POST", "/drop");
    ASSERT_TRUE(Until([&]() { return w->isReconnectPending(); }));
    // Not at once: the new attempt waits for the back-off timer.
    EXPECT_TRUE(push.isConnected());  // a lost connection keeps the flag until close
    // Each connection sends its connect frame and two subscriptions again.
    const int frames = 3 * (round + 2);
    // Frames are not cleared between rounds: 6 are expected after the first drop and 9 after the
    // second. The exact match fails if a reconnect subscribes twice.
    ASSERT_TRUE(Until([&]() { return Frames().size() == frames && w->state() == WebSocketConnectWidget::kLive; }));
  }
  // After three connections one frame is still one signal.
  received.clear();
  // The push client signals each text frame whatever its topic, so one that matches no
  // subscription serves for counting.
  backend_.Control("POST", "/publish", R"({"topic":"none"})");
  ASSERT_TRUE(Until([&]() { return received.count() >= 1; }));
  // Lets a duplicate signal still in the queue arrive before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(received.count(), 1);

  w->logOut();
  EXPECT_FALSE(push.isConnected());
  ASSERT_TRUE(Until([&]() { return backend_.Control("GET", "/state").contains(R"("statusClients":0)"); }));
  // Checked after the back end has seen the connection go, so the closing itself must not have
  // started the timer again.
  EXPECT_FALSE(w->isReconnectPending());
}

}  // namespace
}  // namespace standins_test
