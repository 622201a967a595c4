// The browser stand-in on the program's bridge: it connects, logs every frame it
// receives, sends downloadFile when told, and leaves on "close".
#include <gtest/gtest.h>

#include <QWebSocket>
#include <QWebSocketServer>

#include "browser_process.h"

namespace standins_test {
namespace {

class StandinsBrowserBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this]() {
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

TEST_F(StandinsBrowserBridge, LogsEveryFrameExactly) {
  const QStringList frames = {
      R"({"message":"loadUrl", "data":{"url":"https://localhost:8100/index.html#/vms/device?tempKey=1"}})",
      R"({"message":"updateFilePath", "data":{"filePath":"C:\\Users\\a b\\%1"}})",
      R"({"message":"reload", "data":""})",
      "not json\nsecond line",
  };
  for (const auto& f : frames) peer_->sendTextMessage(f);
  ASSERT_TRUE(Until([this]() { return LogLines().size() >= 5; }));
  QStringList want = {"connected"};
  for (QString f : frames) want.append("frame: " + f.replace('\n', "\\n"));
  EXPECT_EQ(LogLines(), want);
}

TEST_F(StandinsBrowserBridge, SendsDownloadFileOnCommand) {
  struct Case {
    QByteArray command;
    QByteArray answer;
  };
  const Case cases[] = {
      {R"(downloadFile {"speed":10,"progress":100,"isCompleted":true})", "ok"},
      {"downloadFile {broken", "error"},
      {R"(send {"message":"downloadFile","data":"x"})", "ok"},
      {"bogus", "error"},
  };
  for (const auto& c : cases) EXPECT_EQ(Command(c.command), c.answer) << c.command.constData();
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
  EXPECT_TRUE(Until([this]() { return peer_gone_; }));
}

TEST_F(StandinsBrowserBridge, DisconnectCommandDropsWithoutClose) {
  EXPECT_EQ(Command("disconnect"), "ok");
  ASSERT_TRUE(Until([this]() { return peer_gone_; }));
  EXPECT_TRUE(received_.isEmpty());
  EXPECT_EQ(browser_->process().state(), QProcess::Running);
}

}  // namespace
}  // namespace standins_test
