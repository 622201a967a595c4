#include "shell/bridge/MyWebSocketServer.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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

bool sameKey(const QString& shown, const QString& held) {
  const QByteArray x = shown.toUtf8();
  const QByteArray y = held.toUtf8();
  return secret_equal(x.constData(), static_cast<size_t>(x.size()), y.constData(), static_cast<size_t>(y.size()));
}
}  // namespace

MyWebSocketServer::MyWebSocketServer(QObject* mainWindow, const QString& statusToken, const QUrl& healthBase,
                                     quint16 port)
    : QObject(nullptr),
      tcp_(new QTcpServer(this)),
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
  connect(tcp_, &QTcpServer::newConnection, this, &MyWebSocketServer::slotTcpConnection);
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
  // Loopback only: nothing on the network may act as the front end. The
  // socket is our own because Qt listens with a queue of 50 waiting connects:
  // under a connect flood the browser's own connect would wait behind a full
  // queue. Ours takes the longest queue the system grants.
  plat::SocketAddress local;
  local.family = plat::kSockInet4;
  local.addr[0] = 127;
  local.addr[3] = 1;
  local.port = port;
  int fd = -1;
  int err = 0;
  if (plat::server_socket_listen(local, plat::kListenNonBlocking | plat::kListenReuseAddress,
                                 plat::server_socket_max_backlog(), &fd, &err) != HV_PLAT_OK) {
    return false;
  }
  if (!tcp_->setSocketDescriptor(fd)) {  // the server owns the socket only once it took it
    plat::socket_close(fd);
    return false;
  }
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
  tcp_->close();
  server_->close();
}

bool MyWebSocketServer::isFrontEndOrigin(const QString& origin) {
  // A native client sends no origin; a page must come from the local back end.
  return origin.isEmpty() || origin == "https://localhost:8100" || origin == "https://127.0.0.1:8100";
}

QHostAddress MyWebSocketServer::serverAddress() const { return tcp_->serverAddress(); }
quint16 MyWebSocketServer::serverPort() const { return tcp_->serverPort(); }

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

int MyWebSocketServer::unkeyedWaiting() const {
  int n = 0;
  for (const Waiting& w : handshaking_) n += (!w.socket.isNull() && !showsKey(w.socket)) ? 1 : 0;
  return n;
}

void MyWebSocketServer::makeRoom() {
  // New connections are taken before the event loop gets to the waiting ones'
  // bytes: what they have sent is read first, so the browser's request, there
  // already, is seen instead of being dropped unread.
  const QList<Waiting> waiting = handshaking_;
  for (const Waiting& w : waiting) {
    if (w.socket.isNull()) continue;
    const int fd = static_cast<int>(w.socket->socketDescriptor());
    // Only a socket with bytes for it is asked: asking one without would mark
    // it with a time-out error.
    if (fd >= 0 && plat::socket_poll(fd, plat::kReadyRead, 0) > 0) w.socket->waitForReadyRead(0);
  }
  if (unkeyedWaiting() < kMaxHandshakes) return;
  for (int i = 0; i < handshaking_.size(); ++i) {
    QTcpSocket* socket = handshaking_[i].socket;
    if (socket == nullptr || showsKey(socket)) continue;
    // The newest may be the browser; the oldest has had its time to speak.
    handshaking_.removeAt(i);
    refuse(socket, "too many handshakes at once, the oldest dropped");
    return;
  }
}

void MyWebSocketServer::slotTcpConnection() {
  while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
    expireHandshakes();
    if (unkeyedWaiting() >= kMaxHandshakes) makeRoom();
    handshaking_.append(Waiting{QPointer<QTcpSocket>(socket), nowMs()});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { screenHandshake(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
      forgetHandshake(socket);
      socket->deleteLater();
    });
    if (!handshake_sweep_.isActive()) handshake_sweep_.start();
  }
}

bool MyWebSocketServer::isKeyedRequestLine(const QByteArray& line) const {
  const QList<QByteArray> parts = line.split(' ');
  if (parts.size() != 3 || parts[0] != "GET") return false;
  const QUrl target = QUrl::fromEncoded(parts[1], QUrl::StrictMode);
  if (!target.isValid()) return false;
  const QString given = QUrlQuery(target).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
  return !key_.isEmpty() && sameKey(given, key_);
}

bool MyWebSocketServer::showsKey(QTcpSocket* socket) const {
  // The line so far: once the target is followed by its blank, the key in it is whole.
  const QByteArray head = socket->peek(kMaxRequestLineBytes + 2);
  const int eol = head.indexOf("\r\n");
  return isKeyedRequestLine(eol < 0 ? head : head.left(eol));
}

void MyWebSocketServer::screenHandshake(QTcpSocket* socket) {
  const QByteArray head = socket->peek(kMaxRequestLineBytes + 2);
  const int eol = head.indexOf("\r\n");
  if (eol < 0) {
    if (head.size() > kMaxRequestLineBytes) {
      forgetHandshake(socket);
      refuse(socket, "an over-long request line was refused");
    }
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
