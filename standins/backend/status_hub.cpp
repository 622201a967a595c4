/*
 * Runs the status WebSockets from handover to disconnect. A TCP socket given to HandOver comes
 * back through OnNewConnection as a WebSocket, is listed in clients_ and waits in awaiting_ until
 * its connect frame is accepted; after that it may subscribe and receives publications. OnText
 * drives these steps, while OnGone is the one place that takes a client off the list. The changed
 * signal tells listeners when clients, subscriptions or the last publication may differ.
 */
#include "backend/status_hub.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include "backend/backend_options.h"
#include "backend/reply_script.h"
#include "backend/waiting_room.h"

namespace {

const QRegularExpression& StatusPath() {
  // Group 1 captures the vms id, which OnNewConnection stores with the client.
  static const QRegularExpression re("^/api/app/vms/([A-Za-z0-9_-]{1,64})/ws/status$");
  return re;
}

// The status frames are a few hundred bytes; a larger one is refused, so a
// socket holds little before it has shown the token.
constexpr quint64 kMaxFrameBytes = 64 * 1024;

QString TopicOf(const QString& vms_id, const char* name) { return "/topic/vms/" + vms_id + "/" + name; }

}  // namespace

StatusHub::StatusHub(const QString& token, int connect_deadline_ms, ReplyScript* script, QObject* parent)
    : QObject(parent),
      token_(token),
      script_(script),
      server_(new QWebSocketServer("wardline-backend", QWebSocketServer::NonSecureMode, this)),
      awaiting_(new WaitingRoom(
          kMaxAwaitingStatusSockets, connect_deadline_ms, [](QObject* ws) { static_cast<QWebSocket*>(ws)->abort(); },
          this)) {
  connect(server_, &QWebSocketServer::newConnection, this, &StatusHub::OnNewConnection);
}

bool StatusHub::IsStatusPath(const QByteArray& path) { return StatusPath().match(QString::fromUtf8(path)).hasMatch(); }

// QWebSocketServer reads the handshake itself, so the upgrade request must still be unread in the
// socket.
void StatusHub::HandOver(QTcpSocket* socket) { server_->handleConnection(socket); }

void StatusHub::OnNewConnection() {
  while (QWebSocket* ws = server_->nextPendingConnection()) {
    ws->setParent(this);
    const auto m = StatusPath().match(ws->requestUrl().path());
    if (!m.hasMatch()) {
      ws->close(QWebSocketProtocol::CloseCodePolicyViolated, "unknown path");
      ws->deleteLater();
      continue;
    }
    ws->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
    ws->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
    Client c;
    c.socket = ws;
    c.vms_id = m.captured(1);
    // Listed and connected to its signals before Admit, so that OnGone already knows the socket
    // should the waiting room abort it.
    clients_.append(c);
    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& text) { OnText(ws, text); });
    connect(ws, &QWebSocket::disconnected, this, [this, ws]() { OnGone(ws); });
    awaiting_->Admit(ws);
  }
  emit changed();
}

// The pointer leads into clients_ and must not be kept across a change of that list.
StatusHub::Client* StatusHub::Find(QWebSocket* socket) {
  for (auto& c : clients_) {
    if (c.socket == socket) return &c;
  }
  return nullptr;
}

void StatusHub::Send(QWebSocket* socket, const QByteArray& frame) { socket->sendTextMessage(QString::fromUtf8(frame)); }

void StatusHub::OnText(QWebSocket* socket, const QString& text) {
  Client* c = Find(socket);
  if (c == nullptr) return;
  received_.append(text.toUtf8());
  // Keeps the latest 500 frames; the 501st pushes out the oldest.
  if (received_.size() > 500) received_.removeFirst();
  // Text that is not a JSON object gives an empty object and so an empty method, which ends in the
  // error reply at the bottom.
  const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
  const QString method = o.value("method").toString();
  QByteArray scripted;
  if (method == "connect") {
    // A scripted body replaces the whole connect step: the socket counts as connected even if the
    // body reports an error.
    if (script_->Take("connect", &scripted)) {
      c->connected = true;
      awaiting_->Leave(socket);
      Send(socket, scripted);
      return;
    }
    // The token is the socket's only protection: a wrong one ends the connection.
    const QByteArray csrf = o.value("data").toObject().value("csrfToken").toString().toUtf8();
    if (!IsStatusToken(csrf, token_)) {
      Send(socket, R"({"errorCode":-1,"errorMsg":"bad token"})");
      socket->close(QWebSocketProtocol::CloseCodePolicyViolated, "bad token");
      return;
    }
    c->connected = true;
    awaiting_->Leave(socket);
    Send(socket, R"({"errorCode":0})");
    return;
  }
  // A subscribe before a successful connect falls through to the error reply, and the socket stays
  // open.
  if (method == "subscribe" && c->connected) {
    const QString topic = o.value("topic").toString();
    c->topics.insert(topic);
    emit changed();
    Send(socket, script_->Take("subscribe", &scripted) ? scripted : QByteArray(R"({"errorCode":0})"));
    // The front end may have started before this client subscribed. It then gets the notice now,
    // after the answer to its subscribe.
    if (topic == TopicOf(c->vms_id, "interface-start-up") && started_.contains(c->vms_id)) {
      Send(socket, QJsonDocument(QJsonObject{{"topic", topic}}).toJson(QJsonDocument::Compact));
    }
    return;
  }
  Send(socket, R"({"errorCode":-1,"errorMsg":"unexpected frame"})");
}

void StatusHub::OnGone(QWebSocket* socket) {
  // Also runs for sockets that left the room when they connected, so Leave must accept one that is
  // no longer waiting.
  awaiting_->Leave(socket);
  for (int i = 0; i < clients_.size(); ++i) {
    if (clients_[i].socket == socket) {
      clients_.removeAt(i);
      break;
    }
  }
  // Deferred because this runs inside a signal of the socket itself.
  socket->deleteLater();
  emit changed();
}

// Goes to each connected client whatever its topics, unlike FrontEndStarted; the count returned
// leaves out sockets still waiting to connect.
int StatusHub::Publish(const QByteArray& frame) {
  last_published_ = frame;
  int n = 0;
  for (const auto& c : clients_) {
    if (!c.connected) continue;
    Send(c.socket, frame);
    ++n;
  }
  emit changed();
  return n;
}

void StatusHub::FrontEndStarted(const QString& vms_id) {
  // Remembered even when nobody is subscribed yet, for the late subscribers OnText serves.
  started_.insert(vms_id);
  const QString topic = TopicOf(vms_id, "interface-start-up");
  const QByteArray frame = QJsonDocument(QJsonObject{{"topic", topic}}).toJson(QJsonDocument::Compact);
  last_published_ = frame;
  for (const auto& c : clients_) {
    if (c.connected && c.topics.contains(topic)) Send(c.socket, frame);
  }
  emit changed();
}

void StatusHub::DropAll() {
  // abort can emit disconnected at once, and OnGone then removes from clients_; looping over a
  // copy keeps the iteration valid.
  const auto clients = clients_;
  for (const auto& c : clients) c.socket->abort();
}

QStringList StatusHub::Subscriptions() const {
  QStringList out;
  for (const auto& c : clients_) {
    for (const auto& t : c.topics) out.append(t);
  }
  // Sorting makes the result independent of the order of clients. A topic held by two sockets
  // appears twice.
  out.sort();
  return out;
}
