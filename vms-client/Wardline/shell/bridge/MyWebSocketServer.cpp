#include "shell/bridge/MyWebSocketServer.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include "platform/result.h"
#include "platform/server_socket.h"
#include "platform/socket.h"
#include "shell/bridge/BridgeFrames.h"
#include "shell/bridge/LocalStatusToken.h"
#include "shell/common/ShellCommon.h"
#include "util/hvwlog.h"
#include "util/secret_compare.h"

namespace {
constexpr int kHealthTimeoutMs = 10000;
constexpr int kAcceptPauseMs = 100;

bool sameKey(const QString& shown, const QString& held) {
  const QByteArray x = shown.toUtf8();
  const QByteArray y = held.toUtf8();
  return secret_equal(x.constData(), static_cast<size_t>(x.size()), y.constData(), static_cast<size_t>(y.size()));
}
}  // namespace

MyWebSocketServer::MyWebSocketServer(QObject* mainWindow, const QString& statusToken, const QUrl& healthBase,
                                     quint16 port)
    : QObject(nullptr),
      server_(new QWebSocketServer(QStringLiteral("My Server"), QWebSocketServer::NonSecureMode, this)),
      key_(makeLocalStatusToken()),
      network_(nullptr),
      token_(statusToken),
      health_base_(healthBase) {
  Q_UNUSED(mainWindow);
  cef_check_.setParent(this);
  restart_.setParent(this);
  connect(server_, &QWebSocketServer::newConnection, this, &MyWebSocketServer::onNewConnection);
  // A web page in any local browser could otherwise take the front end's place.
  connect(server_, &QWebSocketServer::originAuthenticationRequired, this,
          [](QWebSocketCorsAuthenticator* auth) { auth->setAllowed(isFrontEndOrigin(auth->origin())); });
  server_->setHandshakeTimeout(kHandshakeTimeoutMs);
  // Our own listener hands a connection to the WebSocket server only once it has
  // shown the key, so the ones still waiting can be bounded and timed out.
  monotonic_.start();
  handshake_sweep_.setParent(this);
  handshake_sweep_.setInterval(kHandshakeTimeoutMs / 4);
  connect(&handshake_sweep_, &QTimer::timeout, this, &MyWebSocketServer::expireHandshakes);
  accept_pause_.setParent(this);
  accept_pause_.setSingleShot(true);
  accept_pause_.setInterval(kAcceptPauseMs);
  connect(&accept_pause_, &QTimer::timeout, this, [this]() { acceptor_->setEnabled(true); });
  closing_ = false;
  if (listenOnLoopback(port)) {
    hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "bridge:: listening on port %d\n", static_cast<int>(port));
  } else {
    // Queued: the main window connects its notice after construction.
    QMetaObject::invokeMethod(
        this, [this, port]() { emit signalPortBusy(port); }, Qt::QueuedConnection);
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "bridge:: listening on port %d failed\n", static_cast<int>(port));
  }
  restart_.setSingleShot(true);
  connect(&restart_, &QTimer::timeout, this, &MyWebSocketServer::slotRestartDue);
  network_ = new QNetworkAccessManager(this);
  connect(network_, &QNetworkAccessManager::finished, this, &MyWebSocketServer::slotNetworkGetBack);
  health_retry_.setSingleShot(true);
  connect(&health_retry_, &QTimer::timeout, this, &MyWebSocketServer::slotHealthRetryDue);
  connect(&cef_check_, &QTimer::timeout, this, &MyWebSocketServer::slotCheckCefIsAlive);
  cef_check_.start(kBrowserCheckMs);
  connect(&server_check_, &QTimer::timeout, this, &MyWebSocketServer::slotCheckServerIsAlive);
  server_check_.start(kBackEndCheckMs);
}

bool MyWebSocketServer::listenOnLoopback(quint16 port) {
  // Loopback only: nothing on the network may act as the front end. The socket
  // is our own and so is its accepting: Qt's server goes on accepting inside one
  // pass of the event loop for as long as connects arrive, which a connect flood
  // from another local user turns into a window that no longer answers. Here
  // one pass takes one batch (slotAcceptReady).
  // The queue: under a flood, a connect of the browser waits behind those
  // queued before it, and one that finds the queue full is dropped by the
  // system and tried again only a second later. Of the lengths measured under
  // every kind of flood (64 to the system's 4096, bench/bridge_flood_bench.cpp),
  // this one let the browser in as often as any, its connects hardly ever
  // dropped: shorter queues dropped them, and a longer one only lets a flood
  // the window cannot keep up with queue longer in front of the browser.
  plat::SocketAddress local;
  local.family = plat::kSockInet4;
  local.addr[0] = 127;
  local.addr[3] = 1;
  local.port = port;
  int err = 0;
  if (plat::server_socket_listen(local, plat::kListenNonBlocking | plat::kListenReuseAddress, kListenBacklog,
                                 &listen_fd_, &err) != HV_PLAT_OK) {
    listen_fd_ = -1;
    return false;
  }
  acceptor_ = new QSocketNotifier(listen_fd_, QSocketNotifier::Read, this);
  connect(acceptor_, &QSocketNotifier::activated, this, &MyWebSocketServer::slotAcceptReady);
  return true;
}

MyWebSocketServer::MyWebSocketServer(QObject* mainWindow) : MyWebSocketServer(mainWindow, QString()) {
  token_from_file_ = true;
}

MyWebSocketServer::~MyWebSocketServer() {
  qDebug() << "~WebSocketServer";
  // The sockets first: their disconnects must not reach a half-destroyed bridge.
  for (QWebSocket* c : clients_) {
    disconnect(c, nullptr, this, nullptr);
    delete c;
  }
  clients_.clear();
  if (acceptor_ != nullptr) acceptor_->setEnabled(false);
  delete acceptor_;
  if (listen_fd_ >= 0) plat::socket_close(listen_fd_);
  server_->close();
}

bool MyWebSocketServer::isFrontEndOrigin(const QString& origin) {
  // A native client sends no origin; a page must come from the local back end.
  return origin.isEmpty() || origin == "https://localhost:8100" || origin == "https://127.0.0.1:8100";
}

QHostAddress MyWebSocketServer::serverAddress() const {
  plat::SocketAddress a;
  if (listen_fd_ < 0 || plat::socket_local_address(listen_fd_, &a) != HV_PLAT_OK) return QHostAddress();
  return QHostAddress(static_cast<quint32>(a.addr[0]) << 24 | static_cast<quint32>(a.addr[1]) << 16 |
                      static_cast<quint32>(a.addr[2]) << 8 | static_cast<quint32>(a.addr[3]));
}

quint16 MyWebSocketServer::serverPort() const {
  plat::SocketAddress a;
  if (listen_fd_ < 0 || plat::socket_local_address(listen_fd_, &a) != HV_PLAT_OK) return 0;
  return a.port;
}

qint64 MyWebSocketServer::nowMs() const { return clock_ ? clock_() : monotonic_.elapsed(); }

void MyWebSocketServer::logRefusal(const char* why) {
  // A local process may try without end: the first lines and then one a minute.
  int held = 0;
  if (refusal_log_.admit(&held, nowMs())) {
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "MyWebSocketServer:: %s\n", why);
    if (held > 0)
      hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "MyWebSocketServer:: %d similar refusals held back\n", held);
  }
}

void MyWebSocketServer::refuse(QTcpSocket* socket, const char* why) {
  logRefusal(why);
  disconnect(socket, nullptr, this, nullptr);
  socket->abort();
  socket->deleteLater();
}

void MyWebSocketServer::forgetHandshake(const QTcpSocket* socket) {
  for (int i = 0; i < handshaking_.size(); ++i) {
    if (handshaking_[i].socket == socket || handshaking_[i].socket.isNull()) handshaking_.removeAt(i--);
  }
  if (handshaking_.isEmpty()) handshake_sweep_.stop();
}

void MyWebSocketServer::expireHandshakes() {
  const qint64 now = nowMs();
  while (!handshaking_.isEmpty()) {
    const Waiting oldest = handshaking_.first();
    if (!oldest.socket.isNull() && now - oldest.since_ms < kHandshakeTimeoutMs) break;
    handshaking_.removeFirst();
    if (!oldest.socket.isNull()) refuse(oldest.socket, "handshake timed out, connection dropped");
  }
  if (handshaking_.isEmpty()) handshake_sweep_.stop();
}

MyWebSocketServer::Waiting* MyWebSocketServer::waitingOf(const QTcpSocket* socket) {
  for (Waiting& w : handshaking_) {
    if (w.socket == socket) return &w;
  }
  return nullptr;
}

int MyWebSocketServer::unkeyedWaiting() const {
  int n = 0;
  for (const Waiting& w : handshaking_) n += (!w.socket.isNull() && !w.keyed) ? 1 : 0;
  return n;
}

int MyWebSocketServer::oldestDroppable() const {
  // One accepted in the last round may have sent its request since, still
  // unread: the event loop reads it in the pass after its accept, perhaps only
  // after this round. Older ones have had their bytes read.
  for (int i = 0; i < handshaking_.size(); ++i) {
    const Waiting& w = handshaking_[i];
    if (w.socket.isNull() || w.keyed) continue;
    // The oldest first: the rest are newer still.
    return w.round + 1 < accept_round_ ? i : -1;
  }
  return -1;
}

void MyWebSocketServer::slotAcceptReady() {
  ++accept_round_;
  expireHandshakes();
  for (int taken = 0; taken < kAcceptBatch; ++taken) {
    // Only into a free place, or one an older connection can make.
    const bool full = unkeyedWaiting() >= kMaxHandshakes;
    const int drop = full ? oldestDroppable() : -1;
    if (full && drop < 0) return;
    int fd = -1;
    const int r = plat::socket_accept(listen_fd_, &fd, nullptr);
    if (r == HV_PLAT_WOULD_BLOCK) return;
    if (r != HV_PLAT_OK) {
      logRefusal("accepting a connection failed; accepting paused a moment");
      acceptor_->setEnabled(false);
      accept_pause_.start();
      return;
    }
    if (drop >= 0) {
      // The newest may be the browser; the oldest has had its time to speak.
      QTcpSocket* oldest = handshaking_[drop].socket;
      handshaking_.removeAt(drop);
      refuse(oldest, "too many handshakes at once, the oldest dropped");
    }
    adopt(fd);
  }
  // More may wait: the listening socket wakes the next pass again.
}

void MyWebSocketServer::adopt(int fd) {
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(fd)) {
    plat::socket_close(fd);
    delete socket;
    return;
  }
  ++accepted_;
  handshaking_.append(Waiting{QPointer<QTcpSocket>(socket), nowMs(), accept_round_});
  // Looked at when its own bytes arrive, never before.
  connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { screenHandshake(socket); });
  connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
    forgetHandshake(socket);
    socket->deleteLater();
  });
  if (!handshake_sweep_.isActive()) handshake_sweep_.start();
}

bool MyWebSocketServer::isKeyedRequestLine(const QByteArray& line) const {
  const QList<QByteArray> parts = line.split(' ');
  if (parts.size() != 3 || parts[0] != "GET") return false;
  const QUrl target = QUrl::fromEncoded(parts[1], QUrl::StrictMode);
  if (!target.isValid()) return false;
  const QString given = QUrlQuery(target).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
  return !key_.isEmpty() && sameKey(given, key_);
}

void MyWebSocketServer::screenHandshake(QTcpSocket* socket) {
  const QByteArray head = socket->peek(kMaxRequestLineBytes + 2);
  const int eol = head.indexOf("\r\n");
  if (eol < 0) {
    if (head.size() > kMaxRequestLineBytes) {
      forgetHandshake(socket);
      refuse(socket, "an over-long request line was refused");
      return;
    }
    // Once the target is followed by its blank, the key in it is whole.
    if (Waiting* w = waitingOf(socket)) w->keyed = isKeyedRequestLine(head);
    return;
  }
  forgetHandshake(socket);
  if (!isKeyedRequestLine(head.left(eol))) {
    // Not the browser of this start: dropped before it can send or be told anything.
    refuse(socket, "a client without the bridge key was refused");
    return;
  }
  disconnect(socket, nullptr, this, nullptr);
  server_->handleConnection(socket);
}

bool MyWebSocketServer::hasClientKey(const QWebSocket* socket) const {
  const QString given = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("key"));
  return !key_.isEmpty() && sameKey(given, key_);
}

int MyWebSocketServer::isPortInUse(quint16 port) {
  QTcpServer probe;
  const bool ok = probe.listen(QHostAddress::LocalHost, port);
  probe.close();
  return ok ? 0 : 1;
}

void MyWebSocketServer::onNewConnection() {
  while (QWebSocket* socket = server_->nextPendingConnection()) {
    if (!hasClientKey(socket)) {
      // Its request line showed the key, so this does not happen; checked again all the same.
      logRefusal("a client without the bridge key was refused");
      socket->abort();
      socket->deleteLater();
      continue;
    }
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    if (!clients_.isEmpty()) {
      // A second front end is told to close and dropped; the first one stays.
      socket->sendTextMessage(bridgeFrameOf("close", QString()));
      socket->close();
      socket->deleteLater();
      continue;
    }
    restart_pending_ = false;
    restart_.stop();
    closing_ = false;
    connected_since_.start();
    connect(socket, &QWebSocket::textMessageReceived, this, &MyWebSocketServer::processTextMessage);
    connect(socket, &QWebSocket::disconnected, this, &MyWebSocketServer::socketDisconnected);
    hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "Client connected:%s \n",
                 socket->peerAddress().toString().toUtf8().constData());
    clients_.append(socket);
    health_backoff_.reset();
    health_log_.reset();
    health_retry_.stop();
    sendHealthRequest();
  }
}

void MyWebSocketServer::sendHealthRequest() {
  if (token_from_file_ && token_.isEmpty()) token_ = readLocalStatusToken(programServerDir());
  if (token_.isEmpty()) {
    // No token yet (the back end writes one at its start when none was handed
    // over): nothing to ask with; look again after the usual wait.
    int held = 0;
    if (health_log_.admit(&held))
      hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "MyWebSocketServer:: no status token yet\n");
    health_retry_.start(health_backoff_.nextDelayMs());
    return;
  }
  QUrl url = health_base_;
  url.setPath("/api/v1/vms/" + token_ + "/users/current");
  QNetworkRequest request(url);
  request.setTransferTimeout(kHealthTimeoutMs);
  if (url.scheme() == QLatin1String("https")) {
    // The status token travels only to the back end that shows its own CA.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    conf.setCaCertificates(conf.caCertificates() + (roots_ ? roots_() : QList<QSslCertificate>()));
    request.setSslConfiguration(conf);
  }
  network_->get(request);
}

void MyWebSocketServer::slotNetworkGetBack(QNetworkReply* reply) {
  QByteArray body = reply->readAll();
  reply->deleteLater();
  const int nul = body.indexOf('\0');
  if (nul >= 0) body.truncate(nul);
  if (!body.isEmpty()) {
    server_alive_ = true;
    server_check_.stop();
    health_backoff_.reset();
    health_log_.reset();
    hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "connect server successful \n");
    emit signalReLoadWeb();
    return;
  }
  int held = 0;
  if (health_log_.admit(&held)) {
    hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "try to connect server \n");
    if (held > 0)
      hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "MyWebSocketServer:: %d similar lines held back\n", held);
  }
  // Again after a growing wait, not at once: a missing back end must not spin.
  health_retry_.start(health_backoff_.nextDelayMs());
}

void MyWebSocketServer::processTextMessage(QString strMessage) {
  switch (readFrontEndMessage(strMessage)) {
    case FrontEndRequest::kDownloadDone:
      emit signalDownloadSuccess();
      break;
    case FrontEndRequest::kNothing:
      break;
  }
}

void MyWebSocketServer::sendMessage(QString message, QString data) {
  if (message == "close") closing_ = true;
  if (clients_.isEmpty()) return;
  clients_.first()->sendTextMessage(bridgeFrameOf(message, data));
  // Written at once: "close" is followed by the end of the browser, before the
  // event loop would get to write it.
  clients_.first()->flush();
}

void MyWebSocketServer::socketDisconnected() {
  auto* socket = qobject_cast<QWebSocket*>(sender());
  if (socket == nullptr) return;
  clients_.removeAll(socket);
  hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "Client disconnected: %s \n",
               socket->peerAddress().toString().toUtf8().constData());
  socket->deleteLater();
  if (closing_) return;
  restart_pending_ = true;
  emit signalShowCEF(1);
  // A browser that stayed a while starts the waits again; one that keeps
  // dropping is restarted less and less often.
  if (connected_since_.isValid() && connected_since_.elapsed() >= RetryBackoff::kLastMs) restart_backoff_.reset();
  restart_.start(restart_backoff_.nextDelayMs());
}

void MyWebSocketServer::slotRestartDue() {
  // Stopped first: a call ahead of the timer must not be followed by its own restart.
  restart_.stop();
  emit signalRestartCEF();
}

void MyWebSocketServer::slotHealthRetryDue() {
  // Stopped first: a call ahead of the timer must not be followed by its own request.
  health_retry_.stop();
  sendHealthRequest();
}

void MyWebSocketServer::slotCheckCefIsAlive() {
  if (clients_.isEmpty() && !restart_pending_) {
    emit signalShowCEF(1);
    emit signalRestartCEF();
  }
}

void MyWebSocketServer::slotCheckServerIsAlive() {
  if (!server_alive_) emit signalStartServerFailed();
}
