// The WebSocket bridge with the browser stand-in on its port and the back-end
// stand-in behind its health URL.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTcpSocket>
#include <QWebSocket>

#include <memory>
#include <vector>

#include "shell/bridge/BridgeFrames.h"
#include "shell/bridge/LogThrottle.h"
#include "shell/bridge/MyWebSocketServer.h"
#include "shell/bridge/RetryBackoff.h"
#include "shell/startup/AppGlobals.h"
#include "listen_queue.h"
#include "standins/browser_process.h"
#include "support/log_capture.h"

namespace standins_test {
namespace {

class ShellBridge : public ::testing::Test {
 protected:
  // Scripts the back end's first health answers before anything connects.
  void StartAll(int empty_health_answers = 0) {
    ASSERT_TRUE(backend_.Start());
    for (int i = 0; i < empty_health_answers; ++i) backend_.Control("POST", "/script/health", "");
    bridge_ = std::make_unique<MyWebSocketServer>(nullptr, BackendFixture::kToken,
                                                  QUrl(QString("https://127.0.0.1:%1").arg(backend_.port())), 0);
    const QString ca = backend_.dir() + "/ca.pem";
    bridge_->setTrustedRootsSource([ca]() { return QSslCertificate::fromPath(ca); });
    ASSERT_NE(bridge_->serverPort(), 0);
    QObject::connect(bridge_.get(), &MyWebSocketServer::signalShowCEF,
                     [this](int page) { events_.append(QString("show%1").arg(page)); });
    QObject::connect(bridge_.get(), &MyWebSocketServer::signalRestartCEF, [this]() { events_.append("restart"); });
    QObject::connect(bridge_.get(), &MyWebSocketServer::signalReLoadWeb, [this]() { events_.append("reload"); });
    browser_ = std::make_unique<BrowserProcess>(bridge_->serverPort(), "first", bridge_->clientKey());
    ASSERT_TRUE(browser_->WaitConnected());
    ASSERT_TRUE(Until([this]() { return bridge_->clientCount() == 1; }));
  }

  BackendFixture backend_;
  std::unique_ptr<MyWebSocketServer> bridge_;
  std::unique_ptr<BrowserProcess> browser_;
  QStringList events_;
};

TEST_F(ShellBridge, SendMessageFramesAreByteExact) {
  StartAll();
  struct Case {
    QString message, data, frame;
  };
  const Case cases[] = {
      {"reload", "", R"({"message":"reload", "data":""})"},
      {"loadUrl", R"({"url":"https://127.0.0.1:8100/index.html"})",
       R"({"message":"loadUrl", "data":{"url":"https://127.0.0.1:8100/index.html"}})"},
      // Backslashes arrive doubled as the caller wrote them; a "%1" in a folder stays.
      {"updateFilePath", R"({"filePath":"D:\\Rec %1\\20261213\\"})",
       R"({"message":"updateFilePath", "data":{"filePath":"D:\\Rec %1\\20261213\\"}})"},
  };
  QStringList want = {"connected"};
  for (const auto& c : cases) {
    bridge_->sendMessage(c.message, c.data);
    want.append("frame: " + c.frame);
  }
  ASSERT_TRUE(Until([&]() { return browser_->Log().size() >= want.size(); }));
  EXPECT_EQ(browser_->Log(), want);
}

TEST(ShellBridgeFrames, AFrameNamingAKeyTwiceIsNoFrame) {
  // Qt's reader leaks the first value of a repeated key with an object value:
  // such a frame is refused before it gets there (the leak check of the test
  // run fails otherwise).
  const QString repeated = R"({"message":"downloadFile","data":{"path":{"a":{}}},"data":{"isCompleted":true}})";
  QJsonObject o;
  EXPECT_FALSE(readBridgeFrame(repeated, &o));
  EXPECT_FALSE(isCompletedDownloadFrame(repeated));
  const QString plain = R"({"message":"downloadFile","data":{"isCompleted":true}})";
  EXPECT_TRUE(readBridgeFrame(plain, &o));
  EXPECT_EQ(o.value("message").toString(), "downloadFile");
  EXPECT_TRUE(isCompletedDownloadFrame(plain));
}

TEST(ShellBridgeToken, NoHealthRequestWhileThereIsNoToken) {
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  const QString base = QString("http://localhost:%1").arg(backend.port());
  // First shown with the token: a connected browser makes the bridge ask.
  {
    MyWebSocketServer bridge(nullptr, BackendFixture::kToken, QUrl(base), 0);
    QSignalSpy reload(&bridge, &MyWebSocketServer::signalReLoadWeb);
    BrowserProcess browser(bridge.serverPort(), "with-token", bridge.clientKey());
    ASSERT_TRUE(browser.WaitConnected());
    ASSERT_TRUE(Until([&]() { return reload.count() == 1; }));
    EXPECT_TRUE(backend.Control("GET", "/requests?clear=1").contains("/users/current"));
  }
  // Without one it sends nothing at the connect nor at its retries, and never
  // reads the back end as up.
  MyWebSocketServer bridge(nullptr, QString(), QUrl(base), 0);
  QSignalSpy reload(&bridge, &MyWebSocketServer::signalReLoadWeb);
  BrowserProcess browser(bridge.serverPort(), "no-token", bridge.clientKey());
  ASSERT_TRUE(browser.WaitConnected());
  ASSERT_TRUE(Until([&]() { return bridge.clientCount() == 1; }));
  ASSERT_TRUE(Until([&]() { return bridge.isHealthRetryPending(); }));
  EXPECT_FALSE(backend.Control("GET", "/requests?clear=1").contains("/users/current"));
  EXPECT_EQ(reload.count(), 0);
}

TEST_F(ShellBridge, SecondClientGetsCloseAndNoSignal) {
  StartAll();
  ASSERT_TRUE(Until([this]() { return events_.contains("reload"); }));
  events_.clear();
  BrowserProcess second(bridge_->serverPort(), "second", bridge_->clientKey());
  ASSERT_TRUE(Until([&]() { return second.Exited(); }));
  EXPECT_TRUE(second.Log().contains(R"(frame: {"message":"close", "data":""})"));
  EXPECT_EQ(bridge_->clientCount(), 1);
  EXPECT_TRUE(events_.isEmpty()) << events_.join(",").toStdString();
}

TEST_F(ShellBridge, OnlyACompletedDownloadIsReported) {
  StartAll();
  QSignalSpy done(bridge_.get(), &MyWebSocketServer::signalDownloadSuccess);
  const QByteArray ignored[] = {
      R"({"message":"downloadFile","data":{"speed":1,"progress":50,"isCompleted":false}})",
      R"({"message":"downloadFile","data":{"speed":1,"progress":50}})",
      R"({"message":"downloadFile","data":"isCompleted"})",
      R"({"message":"downloadFile","data":{"isCompleted":"true"}})",
      R"(downloadFile isCompleted true)",
      R"({"message":"other","data":{"isCompleted":true}})",
  };
  for (const auto& frame : ignored) ASSERT_EQ(browser_->Command("send " + frame), "ok");
  // The frames arrive in order, so the completed one comes after every ignored one.
  ASSERT_EQ(browser_->Command(R"(downloadFile {"speed":10,"progress":100,"isCompleted":true})"), "ok");
  ASSERT_TRUE(Until([&]() { return done.count() >= 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(done.count(), 1);
}

TEST_F(ShellBridge, LossWithoutCloseRestartsTheBrowserAfterCloseNothing) {
  StartAll();
  ASSERT_TRUE(Until([this]() { return events_.contains("reload"); }));
  events_.clear();
  ASSERT_EQ(browser_->Command("disconnect"), "ok");
  ASSERT_TRUE(Until([this]() { return events_.size() >= 2; }));
  EXPECT_EQ(events_, QStringList({"show1", "restart"}));
  EXPECT_EQ(bridge_->restartDelayMs(), 0);

  // A new browser connects; "close" sent to it ends it without any restart.
  browser_ = std::make_unique<BrowserProcess>(bridge_->serverPort(), "again", bridge_->clientKey());
  ASSERT_TRUE(browser_->WaitConnected());
  ASSERT_TRUE(Until([this]() { return events_.contains("reload"); }));
  events_.clear();
  bridge_->sendMessage("close", "");
  ASSERT_TRUE(Until([this]() { return browser_->Exited() && bridge_->clientCount() == 0; }));
  EXPECT_TRUE(events_.isEmpty()) << events_.join(",").toStdString();
}

TEST_F(ShellBridge, HealthChainEndsInOneReloadAndStopsTheBackEndCheck) {
  StartAll(3);
  EXPECT_TRUE(bridge_->isBackEndCheckActive() || events_.contains("reload"));
  // Each empty answer is asked again after a growing wait, which the test gives
  // as due instead of waiting it out.
  QList<int> waits;
  for (int round = 0; round < 8 && !events_.contains("reload"); ++round) {
    ASSERT_TRUE(Until([this]() { return events_.contains("reload") || bridge_->healthRetryDelayMs() > 0; }));
    if (events_.contains("reload")) break;
    waits.append(bridge_->healthRetryDelayMs());
    bridge_->slotHealthRetryDue();
  }
  EXPECT_EQ(waits, QList<int>({250, 500, 1000}));
  EXPECT_EQ(events_, QStringList({"reload"}));
  EXPECT_FALSE(bridge_->isBackEndCheckActive());
  EXPECT_FALSE(bridge_->isHealthRetryPending());
  const QByteArray requests = backend_.Control("GET", "/requests");
  EXPECT_EQ(requests.count("/users/current"), 4) << requests.constData();
}

TEST(ShellBridgeRetry, WaitsGrowAndAFewAttemptsFitInFiveSeconds) {
  RetryBackoff b;
  QList<int> delays;
  for (int i = 0; i < 9; ++i) delays.append(b.nextDelayMs());
  EXPECT_EQ(delays, QList<int>({250, 500, 1000, 2000, 4000, 8000, 10000, 10000, 10000}));
  int attempts = 1, elapsed = 0;  // the first attempt goes at once
  RetryBackoff c;
  for (int d = c.nextDelayMs(); elapsed + d <= 5000; d = c.nextDelayMs()) {
    elapsed += d;
    ++attempts;
  }
  EXPECT_LE(attempts, 5);
  b.reset();
  EXPECT_EQ(b.nextDelayMs(), 250);
}

// A client of the bridge made in the test: origin, key and the events it saw.
class TestClient {
 public:
  TestClient(quint16 port, const QString& key, const QString& origin = "https://127.0.0.1:8100") : ws_(origin) {
    QObject::connect(&ws_, &QWebSocket::connected, [this]() { connected_ = true; });
    QObject::connect(&ws_, &QWebSocket::disconnected, [this]() { gone_ = true; });
    QObject::connect(&ws_, &QWebSocket::textMessageReceived, [this](const QString& t) { frames_.append(t); });
    QUrl url(QString("ws://127.0.0.1:%1/").arg(port));
    if (!key.isNull()) url.setQuery("key=" + key);
    ws_.open(url);
  }
  // True once the bridge has kept the connection or dropped it.
  bool Settled(MyWebSocketServer& bridge, int clients) {
    return Until([&]() { return gone_ || (connected_ && bridge.clientCount() == clients); });
  }
  QWebSocket ws_;
  bool connected_ = false;
  bool gone_ = false;
  QStringList frames_;
};

TEST(ShellBridgeListen, LoopbackOnlyAndFrontEndOriginOnly) {
  App();
  MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  EXPECT_EQ(bridge.serverAddress(), QHostAddress(QHostAddress::LocalHost));
  EXPECT_EQ(MyWebSocketServer::isPortInUse(bridge.serverPort()), 1);
  struct Case {
    QString origin;
    bool admitted;
  };
  const Case cases[] = {{"https://localhost:8100", true},
                        {"", true},
                        {"https://127.0.0.1:8100", true},
                        {"https://evil.example", false},
                        {"http://localhost:8100", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin.toStdString());
    TestClient client(bridge.serverPort(), bridge.clientKey(), c.origin);
    ASSERT_TRUE(client.Settled(bridge, 1));
    EXPECT_EQ(client.connected_ && !client.gone_, c.admitted);
    client.ws_.abort();
    Until([&]() { return bridge.clientCount() == 0; });
  }
}

int SystemMaxBacklog() {
  QFile f("/proc/sys/net/core/somaxconn");
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : -1;
}

// The listening socket's queue is the bridge's own length, not Qt's 50, cut
// to what the system grants.
TEST(ShellBridgeListen, TheAcceptQueueIsTheBridgesOwnLength) {
  App();
  const int granted = SystemMaxBacklog();
  ASSERT_GT(granted, 0);
  MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  EXPECT_EQ(ListenQueueOf(bridge.serverPort()).limit, qMin(MyWebSocketServer::kListenBacklog, granted));
  // Still the bridge it was: the browser gets in.
  TestClient browser(bridge.serverPort(), bridge.clientKey());
  ASSERT_TRUE(browser.Settled(bridge, 1));
  EXPECT_FALSE(browser.gone_);
}

TEST(ShellBridgeAdmission, OnlyTheClientWithThisStartsKey) {
  App();
  MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  QSignalSpy restarts(&bridge, &MyWebSocketServer::signalRestartCEF);
  QSignalSpy shows(&bridge, &MyWebSocketServer::signalShowCEF);
  const QString key = bridge.clientKey();
  ASSERT_EQ(key.size(), 32);
  MyWebSocketServer other(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  EXPECT_NE(other.clientKey(), key);  // one key per start
  struct Case {
    const char* what;
    QString key;
  };
  const Case refused[] = {{"no key", QString()},
                          {"empty key", ""},
                          {"another start's key", other.clientKey()},
                          {"key and more", key + "0"},
                          {"key cut short", key.left(31)},
                          {"key in capitals", key.toUpper()}};
  // A squatter without the key never becomes the first client: it is dropped
  // without a frame, and its leaving restarts nothing.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    TestClient squatter(bridge.serverPort(), c.key, "");
    ASSERT_TRUE(squatter.Settled(bridge, 1));
    EXPECT_TRUE(squatter.gone_);
    EXPECT_TRUE(squatter.frames_.isEmpty());
    EXPECT_EQ(bridge.clientCount(), 0);
  }
  TestClient browser(bridge.serverPort(), key);
  ASSERT_TRUE(browser.Settled(bridge, 1));
  EXPECT_FALSE(browser.gone_);
  EXPECT_EQ(bridge.clientCount(), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(restarts.count(), 0);
  EXPECT_EQ(shows.count(), 0);
  EXPECT_TRUE(browser.frames_.isEmpty());  // the real browser was never told to close
}

// The program starts the browser before its window exists: the bridge then
// admits the key the session made, and no longer its own.
TEST(ShellBridgeAdmission, AKeyHandedOverReplacesTheBridgesOwn) {
  App();
  MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  const QString own = bridge.clientKey();
  MyWebSocketServer session(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);  // a key of the same making
  bridge.setClientKey("");
  EXPECT_EQ(bridge.clientKey(), own);  // an empty key changes nothing
  bridge.setClientKey(session.clientKey());
  EXPECT_EQ(bridge.clientKey(), session.clientKey());
  TestClient stale(bridge.serverPort(), own, "");
  ASSERT_TRUE(stale.Settled(bridge, 1));
  EXPECT_TRUE(stale.gone_);
  TestClient browser(bridge.serverPort(), session.clientKey());
  ASSERT_TRUE(browser.Settled(bridge, 1));
  EXPECT_FALSE(browser.gone_);
  EXPECT_EQ(bridge.clientCount(), 1);
}

TEST(ShellBridgeAdmission, OverLongMessageDropsTheClient) {
  App();
  MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  QSignalSpy done(&bridge, &MyWebSocketServer::signalDownloadSuccess);
  TestClient client(bridge.serverPort(), bridge.clientKey());
  ASSERT_TRUE(client.Settled(bridge, 1));
  ASSERT_FALSE(client.gone_);
  // A complete downloadFile message, padded past the cap.
  const QString pad(static_cast<int>(MyWebSocketServer::kMaxMessageBytes), QChar('x'));
  client.ws_.sendTextMessage(R"({"message":"downloadFile","data":{"isCompleted":true,"pad":")" + pad + "\"}}");
  ASSERT_TRUE(Until([&]() { return client.gone_; }));
  EXPECT_TRUE(Until([&]() { return bridge.clientCount() == 0; }));
  EXPECT_EQ(done.count(), 0);
}

// Peers that connect and say nothing, as many as a local process likes.
class SilentPeers {
 public:
  void Open(quint16 port, int count) {
    for (int i = 0; i < count; ++i) {
      peers_.push_back(std::make_unique<QTcpSocket>());
      peers_.back()->connectToHost(QHostAddress::LocalHost, port);
      ASSERT_TRUE(Until([&]() { return peers_.back()->state() == QAbstractSocket::ConnectedState; }));
    }
  }
  int Open() const {
    int n = 0;
    for (const auto& p : peers_) n += p->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return n;
  }
  std::vector<std::unique_ptr<QTcpSocket>> peers_;
};

int RefusalLines(const std::string& log) {
  int n = 0;
  for (size_t at = log.find("MyWebSocketServer:: "); at != std::string::npos;
       at = log.find("MyWebSocketServer:: ", at + 1))
    ++n;
  return n;
}

TEST(ShellBridgeAdmission, PeersHoldingHandshakesOpenNeverKeepTheBrowserOut) {
  App();
  qint64 now_ms = 0;
  testsupport::LogCapture log(kHvShellLogModule, HVLOG_ERROR);
  MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  bridge.setClock([&]() { return now_ms; });
  // Far more silent peers than places, and peers that ask without the key,
  // all within one moment of the bridge's clock.
  SilentPeers silent;
  silent.Open(bridge.serverPort(), 10 * MyWebSocketServer::kMaxHandshakes);
  ASSERT_TRUE(Until([&]() { return bridge.handshakeCount() == MyWebSocketServer::kMaxHandshakes; }));
  for (int i = 0; i < 20; ++i) {
    TestClient squatter(bridge.serverPort(), "", "");
    ASSERT_TRUE(squatter.Settled(bridge, 1));
    ASSERT_TRUE(squatter.gone_);
  }
  ASSERT_TRUE(Until([&]() { return silent.Open() <= MyWebSocketServer::kMaxHandshakes; }));
  ASSERT_EQ(bridge.clientCount(), 0);
  // Every place is held when the browser comes: it gets in all the same.
  silent.Open(bridge.serverPort(), MyWebSocketServer::kMaxHandshakes);
  ASSERT_TRUE(Until([&]() { return silent.Open() == MyWebSocketServer::kMaxHandshakes; }));
  TestClient browser(bridge.serverPort(), bridge.clientKey());
  ASSERT_TRUE(browser.Settled(bridge, 1));
  EXPECT_FALSE(browser.gone_);
  EXPECT_EQ(bridge.clientCount(), 1);
  // About seventy refusals, a handful of lines; a minute on, one line tells how
  // many were held back.
  const std::string text = log.Text();
  EXPECT_EQ(RefusalLines(text), LogThrottle::kBurst) << text;
  EXPECT_EQ(text.find("held back"), std::string::npos);
}

TEST(ShellBridgeAdmission, TheRefusalLogSaysHowManyWereHeldBack) {
  App();
  qint64 now_ms = 0;
  testsupport::LogCapture log(kHvShellLogModule, HVLOG_ERROR);
  MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  bridge.setClock([&]() { return now_ms; });
  const int refusals = LogThrottle::kBurst + 7;
  for (int i = 0; i < refusals; ++i) {
    TestClient squatter(bridge.serverPort(), "", "");
    ASSERT_TRUE(squatter.Settled(bridge, 1));
    ASSERT_TRUE(squatter.gone_);
  }
  now_ms += LogThrottle::kSummaryMs;
  TestClient late(bridge.serverPort(), "", "");
  ASSERT_TRUE(late.Settled(bridge, 1));
  const std::string text = log.Text();
  EXPECT_EQ(RefusalLines(text), LogThrottle::kBurst + 2) << text;
  EXPECT_NE(text.find("MyWebSocketServer:: 7 similar refusals held back"), std::string::npos) << text;
}

TEST(ShellBridgeAdmission, SilentPeersTimeOutOnTheBridgesClock) {
  App();
  qint64 now_ms = 0;
  MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  bridge.setClock([&]() { return now_ms; });
  SilentPeers early;
  early.Open(bridge.serverPort(), MyWebSocketServer::kMaxHandshakes - 1);
  ASSERT_TRUE(Until([&]() { return bridge.handshakeCount() == MyWebSocketServer::kMaxHandshakes - 1; }));
  // Just short of the time-out a newcomer takes the last place; nobody leaves.
  now_ms += MyWebSocketServer::kHandshakeTimeoutMs - 1;
  SilentPeers late;
  late.Open(bridge.serverPort(), 1);
  ASSERT_TRUE(Until([&]() { return bridge.handshakeCount() == MyWebSocketServer::kMaxHandshakes; }));
  EXPECT_EQ(early.Open(), MyWebSocketServer::kMaxHandshakes - 1);
  // On time the early ones go, without anyone else arriving; the newcomer stays.
  now_ms += 1;
  ASSERT_TRUE(Until([&]() { return early.Open() == 0; }));
  EXPECT_EQ(late.Open(), 1);
  EXPECT_EQ(bridge.handshakeCount(), 1);
  now_ms += MyWebSocketServer::kHandshakeTimeoutMs;
  ASSERT_TRUE(Until([&]() { return late.Open() == 0; }));
  EXPECT_EQ(bridge.handshakeCount(), 0);
  // A browser that speaks at once is not held to the time-out at all.
  TestClient browser(bridge.serverPort(), bridge.clientKey());
  ASSERT_TRUE(browser.Settled(bridge, 1));
  EXPECT_FALSE(browser.gone_);
}

TEST(ShellBridgeAdmission, BrowserRestartsWaitLongerEachTime) {
  App();
  MyWebSocketServer bridge(nullptr, "t", QUrl("http://127.0.0.1:1"), 0);
  QSignalSpy restarts(&bridge, &MyWebSocketServer::signalRestartCEF);
  QList<int> delays;
  for (int round = 0; round < 4; ++round) {
    TestClient browser(bridge.serverPort(), bridge.clientKey());
    ASSERT_TRUE(browser.Settled(bridge, 1));
    ASSERT_FALSE(browser.gone_);
    browser.ws_.abort();  // lost without "close"
    ASSERT_TRUE(Until([&]() { return bridge.restartDelayMs() > 0; }));
    delays.append(bridge.restartDelayMs());
    EXPECT_EQ(restarts.count(), round);  // not at once
    // The wait is given here instead of waited out; the restart then follows
    // once, and nothing is pending any longer.
    bridge.slotRestartDue();
    EXPECT_EQ(restarts.count(), round + 1);
    EXPECT_EQ(bridge.restartDelayMs(), 0);
  }
  EXPECT_EQ(delays, QList<int>({250, 500, 1000, 2000}));
}

TEST(ShellBridgeHealth, TokenGoesOnlyToTheBackEndWithItsOwnCa) {
  App();
  BackendFixture backend;
  ASSERT_TRUE(backend.Start());
  struct Case {
    const char* what;
    QString scheme;
    bool trusted;
    int health_requests;  // as the back end saw them
  } cases[] = {{"https, its CA trusted", "https", true, 1}, {"https, CA unknown", "https", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend.Control("GET", "/requests?clear=1");
    MyWebSocketServer bridge(nullptr, BackendFixture::kToken,
                             QUrl(QString("%1://127.0.0.1:%2").arg(c.scheme).arg(backend.port())), 0);
    const QString ca = backend.dir() + "/ca.pem";
    if (c.trusted) bridge.setTrustedRootsSource([ca]() { return QSslCertificate::fromPath(ca); });
    QSignalSpy reload(&bridge, &MyWebSocketServer::signalReLoadWeb);
    TestClient browser(bridge.serverPort(), bridge.clientKey());
    ASSERT_TRUE(browser.Settled(bridge, 1));
    // Either the reload comes or the first retry is scheduled after a failure.
    ASSERT_TRUE(Until([&]() { return reload.count() > 0 || bridge.isHealthRetryPending(); }));
    EXPECT_EQ(reload.count(), c.trusted ? 1 : 0);
    const QByteArray requests = backend.Control("GET", "/requests");
    EXPECT_EQ(requests.count("/users/current"), c.health_requests) << requests.constData();
  }
}

}  // namespace
}  // namespace standins_test
