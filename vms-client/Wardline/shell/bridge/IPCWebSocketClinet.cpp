#include "shell/bridge/IPCWebSocketClinet.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSslConfiguration>
#include <QStringList>
#include <QWebSocket>

IPCWebSocketClinet::IPCWebSocketClinet(QObject* parent) : QObject(parent) {}

QWebSocket* IPCWebSocketClinet::socket() {
  if (socket_ == nullptr) socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, nullptr);
  return socket_;
}

IPCWebSocketClinet::~IPCWebSocketClinet() {
  if (socket_ == nullptr) return;
  // Scheduled while an event loop can still run it; deleted at once otherwise.
  if (QCoreApplication::instance() != nullptr && !QCoreApplication::closingDown()) {
    socket_->deleteLater();
  } else {
    delete socket_;
  }
  socket_ = nullptr;
}

QNetworkRequest IPCWebSocketClinet::buildRequest(const QUrl& url, const QString& cookieText) {
  QNetworkRequest request(url);
  const QStringList parts = cookieText.split('=', Qt::KeepEmptyParts);
  if (parts.size() != 2) return request;
  // Written raw: Qt's cookie header refuses an empty name, which is kept here.
  const QByteArray cookie = parts[0].toLocal8Bit() + '=' + parts[1].toLocal8Bit();
  for (char ch : cookie) {
    if (static_cast<unsigned char>(ch) < 0x20 || ch == ';' || ch == 0x7f) return request;  // no header injection
  }
  request.setRawHeader("Cookie", cookie);
  return request;
}

void IPCWebSocketClinet::applyTls() {
  QSslConfiguration conf = socket()->sslConfiguration();
  conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
  conf.setProtocol(QSsl::TlsV1_2OrLater);
  // The system's roots (read once by Qt and kept) plus the back end's own CA.
  conf.setCaCertificates(QSslConfiguration::defaultConfiguration().caCertificates() + roots_);
  socket_->setSslConfiguration(conf);
}

void IPCWebSocketClinet::open() {
  applyTls();
  socket_->open(buildRequest(url_, cookie_text_));
}

void IPCWebSocketClinet::openUrl(const QString& url, const QString& cookieText) {
  url_ = QUrl(url, QUrl::TolerantMode);
  cookie_text_ = cookieText;
  open();
}

void IPCWebSocketClinet::reconnect() {
  qDebug() << "websocket reconnected";
  socket()->abort();
  open();
}

void IPCWebSocketClinet::close() {
  socket()->close(QWebSocketProtocol::CloseCodeNormal, QString());
  connected_ = false;
}

void IPCWebSocketClinet::setConnected(bool connected) {
  connected_ = connected;
  if (!connected) return;
  qDebug() << "connect successful";
  if (!forwarding_) {
    // Once only: each frame reaches the users once, however often the socket reconnects.
    connect(socket(), &QWebSocket::textMessageReceived, this, &IPCWebSocketClinet::slotRecvTextMsg);
    forwarding_ = true;
  }
}

void IPCWebSocketClinet::slotRecvTextMsg(QString message) { emit signalRecvTextMsg(message); }
