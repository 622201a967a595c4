// The browser stand-in on the program's bridge: it connects, logs every frame it
// receives, refuses (logs) a frame the front end would not take, sends
// downloadFile when told, and leaves on "close".
#include <gtest/gtest.h>

#include <QWebSocket>
#include <QWebSocketServer>

#include "browser_process.h"

namespace standins_test {
namespace {

// Plays the program's end of the bridge for a real browser process. SetUp opens a WebSocket
// server, starts the browser on its port and returns once both ends are connected. Tests then
// drive the browser two ways, by frames through peer_ or by lines through Command, and read the
// outcome from its log, its process state, received_ and peer_gone_. The slots that fill these run
// in the test's event loop, so tests wait with Until before checking them.
class StandinsBrowserBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // Port 0 lets the system pick a free port, so the server must listen before the browser is
    // given serverPort().
    ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this]() {
      // One signal may stand for several pending connections, so the queue is emptied; peer_ keeps
      // the last.
      while (QWebSocket* s = server_.nextPendingConnection()) {
        peer_ = s;
        s->setParent(&peers_);
        QObject::connect(s, &QWebSocket::textMessageReceived, &peers_,
                         [this](const QString& t) { received_.append(t); });
        QObject::connect(s, &QWebSocket::disconnected, &peers_, [this]() { peer_gone_ = true; });
      }
    });
    browser_ = std::make_unique<BrowserProcess>(server_.serverPort(), "control");
    ASSERT_TRUE(Until([this]() { return peer_ != nullptr; }));
    ASSERT_TRUE(browser_->WaitConnected());
  }

  QStringList LogLines() const { return browser_->Log(); }
  QByteArray Command(const QByteArray& line) { return browser_->Command(line); }

  QWebSocketServer server_{"bridge", QWebSocketServer::NonSecureMode};
  QWebSocket* peer_ = nullptr;
  bool peer_gone_ = false;
  QStringList received_;
  std::unique_ptr<BrowserProcess> browser_;
  QObject peers_;  // owns the accepted sockets; goes first, taking its connections with it
};

TEST_F(StandinsBrowserBridge, LogsEveryFrameExactlyAndRefusesWhatTheFrontEndWouldNot) {
  struct Frame {
    const char* text;
    bool taken;
  };
  const Frame frames[] = {
      {R"({"message":"loadUrl", "data":{"url":"https://localhost:8100/index.html#/vms/device?tempKey=1"}})", true},
      {R"({"message":"updateFilePath", "data":{"filePath":"C:\\Users\\a b\\%1"}})", true},
      {R"({"message":"reload", "data":""})", true},
      {"not json\nsecond line", false},
      {R"({"message":"refresh", "data":""})", false},
      {R"({"message":"reload", "data":"now"})", false},
      {R"({"message":"reload", "data":{}})", false},
      {R"({"message":"reload"})", false},
      {R"({"message":"reload", "data":"", "extra":1})", false},
      {R"({"message":"loadUrl", "data":{"url":"index.html"}})", false},
      {R"({"message":"loadUrl", "data":"https://localhost:8100/"})", false},
      {R"({"message":"updateFilePath", "data":{"filePath":7}})", false},
      {R"({"message":"close", "data":"x"})", false},
  };
  QStringList want = {"connected"};
  for (const Frame& f : frames) {
    peer_->sendTextMessage(QString::fromUtf8(f.text));
    // The log holds one line per frame, so a line break inside a frame is expected as a backslash
    // and an n.
    QString line = QString::fromUtf8(f.text).replace('\n', "\\n");
    want.append("frame: " + line);
    if (!f.taken) want.append("refused: " + line);
  }
  // 13 frames, 10 of them refused, make 1 + 13 + 10 = 24 lines. Waiting for at least that many
  // lets a surplus line show up in the comparison below.
  ASSERT_TRUE(Until([&]() { return LogLines().size() >= want.size(); }));
  EXPECT_EQ(LogLines(), want);
  // A refused close leaves the browser running.
  EXPECT_EQ(browser_->process().state(), QProcess::Running);
}

TEST_F(StandinsBrowserBridge, SendsDownloadFileOnCommand) {
  struct Case {
    QByteArray command;
    QByteArray answer;
  };
  // downloadFile wraps its argument as the frame's data, while send passes its text on unchanged.
  const Case cases[] = {
      {R"(downloadFile {"speed":10,"progress":100,"isCompleted":true})", "ok"},
      {"downloadFile {broken", "error"},
      {R"(send {"message":"downloadFile","data":"x"})", "ok"},
      {"bogus", "error"},
  };
  for (const auto& c : cases) EXPECT_EQ(Command(c.command), c.answer) << c.command.constData();
  // Only the two commands answered ok send a frame; one sent for the broken argument would arrive
  // between them and fail the comparison.
  ASSERT_TRUE(Until([this]() { return received_.size() >= 2; }));
  EXPECT_EQ(received_,
            QStringList({R"({"message":"downloadFile","data":{"speed":10,"progress":100,"isCompleted":true}})",
                         R"({"message":"downloadFile","data":"x"})"}));
}

TEST_F(StandinsBrowserBridge, CloseEndsTheProcess) {
  peer_->sendTextMessage(R"({"message":"close", "data":""})");
  ASSERT_TRUE(Until([this]() { return browser_->process().state() == QProcess::NotRunning; }));
  EXPECT_EQ(browser_->process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(browser_->process().exitCode(), 0);
  // The process end and the socket's disconnect reach the test as separate events, so each is
  // waited for.
  EXPECT_TRUE(Until([this]() { return peer_gone_; }));
}

TEST_F(StandinsBrowserBridge, DisconnectCommandDropsWithoutClose) {
  EXPECT_EQ(Command("disconnect"), "ok");
  ASSERT_TRUE(Until([this]() { return peer_gone_; }));
  // Frames arrive before the disconnect that follows them, so an empty list here proves none was
  // sent.
  EXPECT_TRUE(received_.isEmpty());
  EXPECT_EQ(browser_->process().state(), QProcess::Running);
}

}  // namespace
}  // namespace standins_test
