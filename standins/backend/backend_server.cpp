/*
 * Accepts connections on one port and runs each through a small state machine: first byte sniffed,
 * head collected, body read or passed over, reply written, then the next head or the end.
 * OnReadable drives it, OnHead decides what a whole head leads to, and Serve has Route build the
 * answer, then calls PushState for the event-stream watchers. StatusHub::changed runs PushState
 * too, for changes that no request made. A connection's record in connections_ goes when its
 * socket is destroyed, or earlier when the socket is handed to the hub.
 */
#include "backend/backend_server.h"

#include <QTextStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>

#include "backend/backend_options.h"
#include "backend/front_page.h"
#include "backend/reply_script.h"
#include "backend/status_hub.h"
#include "backend/waiting_room.h"

namespace {

constexpr int kMaxKeptRequests = 500;
constexpr char kJson[] = "application/json;charset=UTF-8";

// What Qt reads ahead of the handler, per connection: a request head fits
// four times over.
constexpr qint64 kReadBufferBytes = 64 * 1024;

// Connections accepted in one turn of the event loop.
constexpr int kAcceptBatch = 32;

// Event-stream watchers at one time; a further one is refused.
constexpr int kMaxWatchers = 16;

const QRegularExpression& HealthPath() {
  // An empty token is a health request too: it must get the empty body, not
  // the generic error reply, or a caller without a token would read "alive".
  static const QRegularExpression re("^/api/v1/vms/([^/]*)/users/current$");
  return re;
}

const QRegularExpression& UtilityPath() {
  static const QRegularExpression re(
      "^/api/v1/utility/([A-Za-z0-9_-]{1,64})/(devices/getDiscoverConfig|devices/setDiscoverConfig|"
      "messageForward)$");
  return re;
}

const QRegularExpression& StartedPath() {
  static const QRegularExpression re("^/api/app/vms/([A-Za-z0-9_-]{1,64})/started$");
  return re;
}

QByteArray ErrorBody(int code) { return "{\"errorCode\":" + QByteArray::number(code) + "}"; }

// The routes that read or change the back end's state, whatever the method.
bool IsStateRoute(const QString& path) {
  return path == "/api/app/state" || path == "/api/app/state/events" || UtilityPath().match(path).hasMatch() ||
         StartedPath().match(path).hasMatch();
}

// n & (n - 1) clears the lowest set bit, which leaves 0 just for powers of two: 8 & 7 is 0, but 6
// & 5 is 4. The n > 0 test keeps 0 out.
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

BackendServer::BackendServer(const QSslCertificate& cert, const QSslKey& key, const QString& token,
                             int head_deadline_ms, DiscoverStore* store, StatusHub* hub, ReplyScript* script,
                             QObject* parent)
    : QTcpServer(parent),
      cert_(cert),
      key_(key),
      token_(token),
      store_(store),
      hub_(hub),
      script_(script),
      waiting_(new WaitingRoom(
          kMaxWaitingConnections, head_deadline_ms, [](QObject* socket) { static_cast<QSslSocket*>(socket)->abort(); },
          this)) {
  connect(hub_, &StatusHub::changed, this, &BackendServer::PushState);
  setMaxPendingConnections(kAcceptBatch);
  // Queued, so that slotTakeConnections runs from the event loop; a direct connection would run it
  // inside the accept.
  connect(this, &QTcpServer::newConnection, this, &BackendServer::slotTakeConnections, Qt::QueuedConnection);
}

// Replaces QTcpServer's version to make a QSslSocket, which passes plain bytes until
// startServerEncryption is called. The TLS settings are put in place for every connection, since
// its kind is not known yet.
void BackendServer::incomingConnection(qintptr fd) {
  auto* socket = new QSslSocket(this);
  if (!socket->setSocketDescriptor(fd)) {
    delete socket;
    return;
  }
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  conf.setProtocol(QSsl::TlsV1_2OrLater);
  conf.setLocalCertificate(cert_);
  conf.setPrivateKey(key_);
  conf.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients are not asked for certificates
  socket->setSslConfiguration(conf);
  // Once the buffer is full Qt stops reading from the network, so a fast sender is held back by
  // TCP instead of growing this process's memory.
  socket->setReadBufferSize(kReadBufferBytes);
  // nextPendingConnection returns only sockets added here; without this call slotTakeConnections
  // would never see the connection.
  addPendingConnection(socket);
}

void BackendServer::slotTakeConnections() {
  while (QTcpSocket* taken = nextPendingConnection()) {
    // The cast holds because incomingConnection adds nothing but QSslSockets.
    auto* socket = static_cast<QSslSocket*>(taken);
    connections_.insert(socket, Connection());
    connect(socket, &QSslSocket::readyRead, this, [this, socket]() { OnReadable(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // destroyed is emitted from QObject's destructor, when the QSslSocket part is already gone, so
    // this handler calls nothing on the socket and uses the pointer just to find its entries.
    connect(socket, &QObject::destroyed, this, [this, socket]() {
      connections_.remove(socket);
      waiting_->Leave(socket);
    });
    connect(socket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), socket,
            [socket](const QList<QSslError>&) { socket->abort(); });
    // A socket that closed before the handlers above were connected will not emit disconnected
    // again, so its deletion has to be asked for here.
    if (socket->state() != QAbstractSocket::ConnectedState) {
      socket->deleteLater();  // gone while it waited to be taken
      continue;
    }
    waiting_->Admit(socket);
    // What came while it waited was told to no one.
    if (socket->bytesAvailable() > 0) OnReadable(socket);
  }
}

// Steps the connection's phase until it needs bytes that have not come or reads no further
// requests. The loop matters because several requests may already lie in the buffer, and no new
// readyRead need come for them. c refers into connections_, so it must not be touched after OnHead
// returns false: a hand-over removes the entry.
void BackendServer::OnReadable(QSslSocket* socket) {
  const auto it = connections_.find(socket);
  if (it == connections_.end()) return;
  Connection& c = *it;
  for (;;) {
    switch (c.phase) {
      case Phase::kSniffing: {
        char first = 0;
        // Peeked, not read: the byte is still needed as the start of the TLS handshake or of the
        // request head.
        if (socket->peek(&first, 1) != 1) return;
        waiting_->Spoke(socket);
        c.phase = Phase::kHead;
        if (static_cast<unsigned char>(first) == 0x16) {
          socket->startServerEncryption();
          return;  // readyRead comes again with decrypted bytes
        }
        break;
      }
      case Phase::kHead: {
        // The head stays in the socket until it is whole (a WebSocket hand-over
        // needs it there); the search for its end goes on where it stopped.
        const QByteArray seen = socket->peek(qMin<qint64>(socket->bytesAvailable(), kMaxHttpHead));
        int head_len = 0;
        const HttpParse r = c.scan.Next(seen, &head_len);
        if (r == HttpParse::kNeedMore) return;
        if (r == HttpParse::kBad || !ReadHttpHead(seen.left(head_len), &c.req)) {
          Close(socket, &c, 400);
          return;
        }
        // Each head needs a fresh scan; without the reset the next one would be searched from this
        // one's progress.
        c.scan.Reset();
        if (!OnHead(socket, &c, head_len)) return;
        break;
      }
      case Phase::kBody:
        // With a 10-byte body of which 4 have come, left drops to 6, the next round reads nothing
        // and returns, and a later readyRead brings the rest. At 0, which a request without a body
        // has from the start, the request is served.
        if (c.left > 0) {
          const QByteArray got = socket->read(qMin<qint64>(c.left, socket->bytesAvailable()));
          if (got.isEmpty()) return;
          c.req.body += got;
          c.left -= got.size();
        } else if (!Serve(socket, &c)) {
          return;
        }
        break;
      case Phase::kPassOver:
        if (c.left > 0) {
          const qint64 passed = socket->skip(qMin<qint64>(c.left, socket->bytesAvailable()));
          if (passed <= 0) return;
          c.left -= static_cast<int>(passed);
        } else if (c.close_after) {
          // Closing a TCP socket with unread input can reset the connection and lose the reply
          // already written, so the close waits until the body has been passed over.
          c.phase = Phase::kDone;
          socket->disconnectFromHost();
          return;
        } else {
          c.phase = Phase::kHead;
        }
        break;
      case Phase::kDone:
        // An event stream can stay in this phase for long; dropping its input keeps the read
        // buffer from filling up.
        socket->skip(socket->bytesAvailable());
        return;
    }
  }
}

// An upgrade is settled first because the hub needs the head still in the socket: there it is only
// peeked at for the archive, while the other branches read it out.
bool BackendServer::OnHead(QSslSocket* socket, Connection* c, int head_len) {
  const HttpRequest& req = c->req;
  if (req.IsWebSocketUpgrade()) {
    if (!StatusHub::IsStatusPath(req.path)) {
      Keep(socket->read(head_len));
      Close(socket, c, 404);
      return false;
    }
    Keep(socket->peek(head_len));
    // The hub's from here on: it keeps the sockets that have not passed connect
    // within bounds of its own.
    waiting_->Leave(socket);
    // req lies inside c, so neither may be used after this line.
    connections_.remove(socket);  // c is gone
    // The server's handlers must be off before the hand-over, or OnReadable would go on reading
    // and the deleteLater below would still delete a socket that is now the hub's. Clearing the
    // parent keeps this server's destructor from deleting it as a child.
    disconnect(socket, nullptr, this, nullptr);
    disconnect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->setParent(nullptr);
    hub_->HandOver(socket);
    return false;
  }
  c->req.raw = socket->read(head_len);
  if (!HttpBodyLength(req, &c->left)) {
    Close(socket, c, 400);
    return false;
  }
  const bool token = ShowsAnyToken(req);
  // Showing the token counts for the whole connection: shown_token is never cleared, so later
  // requests without it do not put the connection back among those waiting.
  if (token && !c->shown_token) {
    c->shown_token = true;
    waiting_->Leave(socket);
  }
  // The deadline covers the first head only. A connection without the token loses its deadline
  // here but keeps its place in the waiting room, where it can still be shed.
  if (c->first_head) {
    c->first_head = false;
    waiting_->EndDeadline(socket);
  }
  if (token) {
    c->req.body.reserve(c->left);
    c->phase = Phase::kBody;
    return true;
  }
  // Nothing answered without the token needs the body: the answer goes now,
  // and the body is passed over as it comes, never held.
  return Serve(socket, c);
}

// Answers c->req and settles the next phase. With the token it runs once the body is complete and
// left is 0. Without it, it runs straight after the head: Route sees an empty body, left still
// holds the body's full length, and kPassOver takes care of those bytes.
bool BackendServer::Serve(QSslSocket* socket, Connection* c) {
  const HttpRequest& req = c->req;
  Keep(req.raw, req.body);
  // An event request without the token falls through to Route, whose state-route test answers 401.
  if (req.method == "GET" && req.path == "/api/app/state/events" && ShowsToken(req)) {
    if (watchers_.size() >= kMaxWatchers) {
      socket->write(HttpReply(503, kJson, ErrorBody(DiscoverStore::kBadRequest), false));
      c->phase = Phase::kDone;
      socket->disconnectFromHost();
      return false;
    }
    // The stream stays open: the state now, then again on each change.
    c->phase = Phase::kDone;
    socket->write(
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n\r\n"
        "data: " +
        StateJson() + "\n\n");
    watchers_.append(socket);
    // The pointer leaves watchers_ on disconnected, ahead of the deferred delete the same signal
    // asks for, so PushState does not write to a deleted socket.
    connect(socket, &QSslSocket::disconnected, this, [this, socket]() { watchers_.removeAll(socket); });
    return false;
  }
  int status = 200;
  QByteArray type = kJson;
  const QByteArray body = Route(req, &status, &type);
  // Taken now because req refers to c->req, which is emptied before keep is last used.
  const bool keep = req.KeepAlive();
  socket->write(HttpReply(status, type, body, keep));
  c->req = HttpRequest();
  // Called whether or not the request changed anything; PushState compares the state with the last
  // text it sent.
  PushState();
  if (c->left > 0) {
    c->phase = Phase::kPassOver;
    c->close_after = !keep;
    return true;
  }
  if (!keep) {
    c->phase = Phase::kDone;
    socket->disconnectFromHost();
    return false;
  }
  c->phase = Phase::kHead;
  return true;
}

void BackendServer::Close(QSslSocket* socket, Connection* c, int status) {
  socket->write(HttpReply(status, "", "", false));
  c->phase = Phase::kDone;
  // disconnectFromHost lets the written reply go out before it closes, where abort would throw it
  // away.
  socket->disconnectFromHost();
}

void BackendServer::Keep(const QByteArray& head, const QByteArray& body) {
  if (!keep_requests_) return;
  requests_.append(head + body);
  // One is added at a time, so dropping one is enough: the 501st request pushes out the oldest.
  if (requests_.size() > kMaxKeptRequests) requests_.removeFirst();
}

void BackendServer::PushState() {
  if (watchers_.isEmpty()) return;
  const QByteArray state = StateJson();
  if (state == pushed_state_) return;
  pushed_state_ = state;
  for (QSslSocket* w : watchers_) w->write("data: " + state + "\n\n");
}

bool BackendServer::ShowsToken(const HttpRequest& req) const { return IsStatusToken(req.Header("X-Token"), token_); }

// This wider test settles how the connection is treated: whether it leaves the waiting room and
// whether its body is read. The state routes ask ShowsToken instead, so only the header opens
// them.
bool BackendServer::ShowsAnyToken(const HttpRequest& req) const {
  if (ShowsToken(req)) return true;
  const auto m = HealthPath().match(QString::fromUtf8(req.path));
  return m.hasMatch() && IsStatusToken(m.captured(1).toUtf8(), token_);
}

QByteArray BackendServer::Refuse(const HttpRequest& req, int* status) {
  // Another local user may try without end: the 1st, 2nd, 4th, 8th ... refusal
  // is told. The path names no secret (the routes hold none).
  ++refusals_;
  if (IsPowerOfTwo(refusals_)) {
    QTextStream(stderr) << "wardline-backend: refused a request to " << QString::fromUtf8(req.path)
                        << " without the status token (" << refusals_ << " so far)\n";
  }
  *status = 401;
  return ErrorBody(DiscoverStore::kBadRequest);
}

// The order of the tests is the access rule. The page goes to everyone; then state routes without
// the header token are refused, so the utility and started branches below need no check of their
// own. A utility call with the wrong method therefore gets 401 without the token and 405 with it.
QByteArray BackendServer::Route(const HttpRequest& req, int* status, QByteArray* type) {
  const QString path = QString::fromUtf8(req.path);
  if (req.method == "GET" && (path == "/index.html" || path == "/")) {
    *type = "text/html;charset=UTF-8";
    return FrontPageHtml();
  }
  if (IsStateRoute(path) && !ShowsToken(req)) return Refuse(req, status);
  if (req.method == "GET" && path == "/api/app/state") return StateJson();

  auto m = HealthPath().match(path);
  if (m.hasMatch() && req.method == "GET") {
    QByteArray scripted;
    if (script_->Take("health", &scripted)) return scripted;
    // Alive only for the token of this run; anything else gets an empty body.
    if (!IsStatusToken(m.captured(1).toUtf8(), token_)) {
      *status = 401;
      return QByteArray();
    }
    return R"({"errorCode":0,"result":{"userName":"admin","userId":1}})";
  }
  m = UtilityPath().match(path);
  if (m.hasMatch()) {
    if (req.method != "POST") {
      *status = 405;
      return ErrorBody(DiscoverStore::kBadRequest);
    }
    const QString what = m.captured(2);
    // Keeps the last path part: "devices/getDiscoverConfig" gives "getDiscoverConfig".
    // "messageForward" has no slash, so lastIndexOf gives -1 and mid(0) keeps it whole.
    return Utility(what.mid(what.lastIndexOf('/') + 1).toUtf8(), req.body);
  }
  m = StartedPath().match(path);
  if (m.hasMatch() && req.method == "POST") {
    hub_->FrontEndStarted(m.captured(1));
    return ErrorBody(0);
  }
  *status = 404;
  return ErrorBody(DiscoverStore::kBadRequest);
}

// UtilityPath lets just three names through, so what is neither discover call is a messageForward;
// a name added there needs a branch here. A scripted reply takes the place of the call, and
// neither the store nor the record is touched.
QByteArray BackendServer::Utility(const QByteArray& kind, const QByteArray& body) {
  QByteArray scripted;
  if (script_->Take(kind, &scripted)) return scripted;
  if (kind == "getDiscoverConfig") return store_->ReplyBody();
  if (kind == "setDiscoverConfig") return ErrorBody(store_->Set(body));
  // messageForward: {"message":{"openModal":bool},"messageTo":"web","messageType":"windowMode"}
  const QJsonObject o = QJsonDocument::fromJson(body).object();
  // A body that is not a JSON object parses to an empty one and is refused here like one with a
  // missing field.
  if (!o.value("message").isObject() || !o.value("messageTo").isString() || !o.value("messageType").isString()) {
    return ErrorBody(DiscoverStore::kBadRequest);
  }
  // Recorded before last_forward_ is set: when the append fails, the caller gets an error and the
  // state still shows the previous notice.
  if (forward_record_ != nullptr && !forward_record_->Append(QJsonDocument(o).toJson(QJsonDocument::Compact))) {
    return ErrorBody(DiscoverStore::kBadRequest);
  }
  last_forward_ = body;
  return ErrorBody(0);
}

QByteArray BackendServer::StateJson() const {
  QJsonArray segments;
  for (const auto& s : store_->segments()) {
    segments.append(Ipv4Text(s.start) + " - " + Ipv4Text(s.end));
  }
  QJsonObject o{
      {"isDefault", store_->is_default()},
      {"segments", segments},
      {"statusClients", hub_->ClientCount()},
      {"subscriptions", QJsonArray::fromStringList(hub_->Subscriptions())},
      {"lastPublished", QString::fromUtf8(hub_->LastPublished())},
      {"lastForward", QString::fromUtf8(last_forward_)},
  };
  // The compact form has no line breaks, which would cut an event's data line short. QJsonObject
  // keeps its keys sorted, so field order cannot make PushState see a change.
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
