// A client of the back end's status WebSocket for the stand-in tests: it keeps
// every text frame it receives and logs in as the program does. GUI-thread only.
#pragma once
#include <QWebSocket>

#include "backend_fixture.h"

namespace standins_test {

// A status client that keeps every text frame it receives.
class StatusClient {
 public:
  explicit StatusClient(BackendFixture* backend, bool tls = true, const QString& vms = kBackendVmsId) {
    if (tls) socket_.setSslConfiguration(backend->Tls());
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& t) { frames_.append(t); });
    QObject::connect(&socket_, &QWebSocket::disconnected, [this]() { gone_ = true; });
    socket_.open(QUrl(
        QString("%1://127.0.0.1:%2/api/app/vms/%3/ws/status").arg(tls ? "wss" : "ws").arg(backend->port()).arg(vms)));
  }
  bool Open() {
    return Until([this]() { return socket_.state() == QAbstractSocket::ConnectedState || gone_; }) && !gone_;
  }
  void Send(const QString& text) { socket_.sendTextMessage(text); }
  bool WaitFrames(int n) {
    return Until([&]() { return frames_.size() >= n || gone_; }) && frames_.size() >= n;
  }
  bool WaitGone() {
    return Until([this]() { return gone_; });
  }
  const QStringList& frames() const { return frames_; }

  // connect with the token, then the two subscriptions; true when all three are answered.
  bool Login(const QString& token = BackendFixture::kToken) {
    Send(QString(R"({"method":"connect","data":{"csrfToken":"%1"}})").arg(token));
    Send(QString(R"({"method":"subscribe","topic":"/topic/vms/%1/device-forward"})").arg(kBackendVmsId));
    Send(QString(R"({"method":"subscribe","topic":"/topic/vms/%1/interface-start-up"})").arg(kBackendVmsId));
    return WaitFrames(3);
  }

 private:
  QWebSocket socket_;
  QStringList frames_;
  bool gone_ = false;
};

}  // namespace standins_test
