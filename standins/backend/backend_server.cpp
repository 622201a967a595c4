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

namespace {

constexpr int kMaxKeptRequests = 500;
constexpr char kJson[] = "application/json;charset=UTF-8";

enum SocketState { kSniffing = 0, kHttp = 1, kHandedOver = 2 };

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

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

BackendServer::BackendServer(const QSslCertificate& cert, const QSslKey& key, const QString& token,
                             DiscoverStore* store, StatusHub* hub, ReplyScript* script, QObject* parent)
    : QTcpServer(parent), cert_(cert), key_(key), token_(token), store_(store), hub_(hub), script_(script) {
  connect(hub_, &StatusHub::changed, this, &BackendServer::PushState);
}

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
  socket->setProperty("hvState", kSniffing);
  connect(socket, &QSslSocket::readyRead, this, [this, socket]() { OnReadable(socket); });
  connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), socket,
          [socket](const QList<QSslError>&) { socket->abort(); });
}

void BackendServer::OnReadable(QSslSocket* socket) {
  int state = socket->property("hvState").toInt();
  if (state == kHandedOver) return;
  if (state == kSniffing) {
    char first = 0;
    if (socket->peek(&first, 1) != 1) return;
    socket->setProperty("hvState", kHttp);
    if (static_cast<unsigned char>(first) == 0x16) {
      socket->startServerEncryption();
      return;  // readyRead comes again with decrypted bytes
    }
  }
  for (;;) {
    const QByteArray pending = socket->peek(socket->bytesAvailable());
    HttpRequest req;
    int consumed = 0;
    HttpParse r = ParseHttpRequest(pending, &req, &consumed);
    if (r == HttpParse::kNeedMore) return;
    if (r == HttpParse::kBad) {
      socket->write(HttpReply(400, "", "", false));
      socket->disconnectFromHost();
      return;
    }
    if (req.IsWebSocketUpgrade()) {
      int head_len = 0;
      ParseHttpHead(pending, &req, &head_len);
      Keep(pending.left(head_len));
      socket->setProperty("hvState", kHandedOver);
      disconnect(socket, nullptr, this, nullptr);
      disconnect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
      socket->setParent(nullptr);
      hub_->HandOver(socket);
      return;
    }
    socket->read(consumed);
    Keep(req.raw);
    if (req.method == "GET" && req.path == "/api/app/state/events" && ShowsToken(req)) {
      if (watchers_.size() >= kMaxWatchers) {
        socket->write(HttpReply(503, kJson, ErrorBody(DiscoverStore::kBadRequest), false));
        socket->disconnectFromHost();
        return;
      }
      // The stream stays open: the state now, then again on each change.
      socket->setProperty("hvState", kHandedOver);
      socket->write(
          "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n\r\n"
          "data: " +
          StateJson() + "\n\n");
      watchers_.append(socket);
      connect(socket, &QSslSocket::disconnected, this, [this, socket]() { watchers_.removeAll(socket); });
      return;
    }
    int status = 200;
    QByteArray type = kJson;
    const QByteArray body = Route(req, &status, &type);
    const bool keep = req.KeepAlive();
    socket->write(HttpReply(status, type, body, keep));
    PushState();
    if (!keep) {
      socket->disconnectFromHost();
      return;
    }
  }
}

void BackendServer::Keep(const QByteArray& request) {
  if (!keep_requests_) return;
  requests_.append(request);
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

QByteArray BackendServer::Utility(const QByteArray& kind, const QByteArray& body) {
  QByteArray scripted;
  if (script_->Take(kind, &scripted)) return scripted;
  if (kind == "getDiscoverConfig") return store_->ReplyBody();
  if (kind == "setDiscoverConfig") return ErrorBody(store_->Set(body));
  // messageForward: {"message":{"openModal":bool},"messageTo":"web","messageType":"windowMode"}
  const QJsonObject o = QJsonDocument::fromJson(body).object();
  if (!o.value("message").isObject() || !o.value("messageTo").isString() || !o.value("messageType").isString()) {
    return ErrorBody(DiscoverStore::kBadRequest);
  }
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
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
