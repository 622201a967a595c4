// What a later start forwards over the local socket is read without blocking:
// a silent sender holds nothing up, an over-long one is dropped.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <functional>
#include <memory>
#include <vector>

#include "shell/startup/LocalArgumentReader.h"
#include "support/temp_dir.h"
#include "support/test_application.h"

namespace {

// Real local sockets are connected to a server that passes each connection to a
// LocalArgumentReader, and the tests look at what the reader reports. Sender, server and reader
// share one thread, so nothing arrives unless events are processed: Spin does that until its
// condition holds, and gives up after 10 seconds. ReaderServer adds an Outcome per connection, in
// order of arrival, and the reader's done signal fills it in. The wait given to the server decides
// whether a silent sender can time out within a test.
bool Spin(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

struct Outcome {
  bool done = false;
  bool accepted = false;
  QByteArray text;
};

// A server in a private folder that hands every connection to a reader.
class ReaderServer {
 public:
  explicit ReaderServer(int wait_ms) : wait_ms_(wait_ms) {
    testsupport::EnsureTestApplication("shell_startup_tests");
    path_ = QString::fromStdString(dir_.Sub("server"));
    server_.listen(path_);
    QObject::connect(&server_, &QLocalServer::newConnection, [this]() {
      // One signal may stand for several waiting connections, so the queue is emptied each time.
      while (QLocalSocket* s = server_.nextPendingConnection()) {
        outcomes_.push_back(std::make_shared<Outcome>());
        // The handler below holds its own share of the outcome, so it stays valid when the vector
        // grows or the server object is gone.
        std::shared_ptr<Outcome> o = outcomes_.back();
        auto* reader = new LocalArgumentReader(s, wait_ms_);
        QObject::connect(reader, &LocalArgumentReader::signalDone, [o](bool accepted, const QByteArray& text) {
          o->done = true;
          o->accepted = accepted;
          o->text = text;
        });
      }
    });
  }
  const QString& path() const { return path_; }
  std::vector<std::shared_ptr<Outcome>>& outcomes() { return outcomes_; }

 private:
  // Declared before server_, so the folder with the socket outlives the server that listens in it.
  testsupport::TempDir dir_{"reader"};
  int wait_ms_;
  QString path_;
  QLocalServer server_;
  std::vector<std::shared_ptr<Outcome>> outcomes_;
};

TEST(LocalArgumentReader, SilentSenderHoldsUpNoOther) {
  // A wait of 60 seconds is longer than Spin's 10, so the silent connection cannot end by timeout
  // here.
  ReaderServer server(60000);
  QLocalSocket silent;
  silent.connectToServer(server.path());
  // Waits for the silent connection to be taken first, which fixes it as outcome 0 and the sender
  // as outcome 1.
  ASSERT_TRUE(Spin([&]() { return server.outcomes().size() == 1; }));

  QLocalSocket sender;
  sender.connectToServer(server.path());
  ASSERT_TRUE(sender.waitForConnected(5000));
  sender.write("omnelconfig://open?device=1");
  sender.flush();
  // Closing the connection marks the end of the text; the reader need not wait out its 60 seconds.
  sender.disconnectFromServer();
  ASSERT_TRUE(Spin([&]() { return server.outcomes().size() == 2 && server.outcomes()[1]->done; }));
  EXPECT_TRUE(server.outcomes()[1]->accepted);
  EXPECT_EQ(server.outcomes()[1]->text, QByteArray("omnelconfig://open?device=1"));
  EXPECT_FALSE(server.outcomes()[0]->done);  // still waiting, and nothing waited on it
  EXPECT_EQ(silent.state(), QLocalSocket::ConnectedState);
}

TEST(LocalArgumentReader, SilentSenderEndsAfterTheWait) {
  ReaderServer server(50);
  QLocalSocket silent;
  silent.connectToServer(server.path());
  ASSERT_TRUE(Spin([&]() { return !server.outcomes().empty() && server.outcomes()[0]->done; }));
  EXPECT_TRUE(server.outcomes()[0]->accepted);  // the window is raised all the same
  EXPECT_TRUE(server.outcomes()[0]->text.isEmpty());
  EXPECT_TRUE(Spin([&]() { return silent.state() == QLocalSocket::UnconnectedState; }));
}

TEST(LocalArgumentReader, OverTheCapIsDroppedWhole) {
  struct Case {
    int size;
    bool accepted;
  };
  // The cap itself is still accepted; one byte more is refused, as is a text of 1048576 bytes.
  const Case cases[] = {
      {LocalArgumentReader::kMaxBytes, true}, {LocalArgumentReader::kMaxBytes + 1, false}, {1 << 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ReaderServer server(60000);
    QLocalSocket sender;
    sender.connectToServer(server.path());
    ASSERT_TRUE(sender.waitForConnected(5000));
    sender.write(QByteArray(c.size, 'a'));
    // Only the accepted sender closes. The others stay connected, so the reader must refuse them
    // by size, not at the end of the text or by timeout.
    if (c.accepted) {
      sender.flush();
      sender.disconnectFromServer();
    }
    ASSERT_TRUE(Spin([&]() { return !server.outcomes().empty() && server.outcomes()[0]->done; }));
    EXPECT_EQ(server.outcomes()[0]->accepted, c.accepted);
    // A refused text is reported as empty, not cut to the cap.
    EXPECT_EQ(server.outcomes()[0]->text.size(), c.accepted ? c.size : 0);
    if (!c.accepted) {
      EXPECT_TRUE(Spin([&]() { return sender.state() == QLocalSocket::UnconnectedState; }));
    }
  }
}

}  // namespace
