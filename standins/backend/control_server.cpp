/*
 * Serves a small HTTP interface on loopback connections and turns requests into calls on the hub,
 * the reply script and the back end. The read handler takes whole requests off a socket one by one
 * and passes method, target and body to Handle, whose status and JSON text go back through
 * HttpReply. The three pointers are borrowed: nothing here deletes them.
 */
#include "backend/control_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>

#include "backend/backend_server.h"
#include "backend/http_exchange.h"
#include "backend/reply_script.h"
#include "backend/status_hub.h"

ControlServer::ControlServer(BackendServer* backend, StatusHub* hub, ReplyScript* script, QObject* parent)
    : QTcpServer(parent), backend_(backend), hub_(hub), script_(script) {
  connect(this, &QTcpServer::newConnection, this, &ControlServer::OnConnection);
}

void ControlServer::OnConnection() {
  while (QTcpSocket* socket = nextPendingConnection()) {
    if (!socket->peerAddress().isLoopback()) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
      // One readyRead can cover several requests sent back to back. The loop ends when the bytes
      // left do not make a whole request, an empty buffer included.
      for (;;) {
        HttpRequest req;
        int consumed = 0;
        // Peeking leaves the bytes in the socket, so a request split over several reads is parsed
        // again from its start once more arrives.
        const HttpParse r = ParseHttpRequest(socket->peek(socket->bytesAvailable()), &req, &consumed);
        if (r == HttpParse::kNeedMore) return;
        if (r == HttpParse::kBad) {
          socket->write(HttpReply(400, "", "", false));
          socket->disconnectFromHost();
          return;
        }
        // Must come before the next round, or the same request would be parsed and answered again.
        socket->read(consumed);
        int status = 200;
        const QByteArray body = Handle(req.method, req.target, req.body, &status);
        socket->write(HttpReply(status, "application/json", body, req.KeepAlive()));
        if (!req.KeepAlive()) {
          socket->disconnectFromHost();
          return;
        }
      }
    });
  }
}

QByteArray ControlServer::Handle(const QByteArray& method, const QByteArray& target, const QByteArray& body,
                                 int* status) {
  if (method == "POST" && target == "/publish") {
    return "{\"sent\":" + QByteArray::number(hub_->Publish(body)) + "}";
  }
  if (method == "POST" && target.startsWith("/script/")) {
    // 8 is the length of "/script/", so "/script/health" gives "health".
    const QByteArray kind = target.mid(8);
    if (!ReplyScript::KnownKind(kind)) {
      *status = 404;
      return "{}";
    }
    script_->Push(kind, body);
    return "{}";
  }
  if (method == "POST" && target == "/drop") {
    hub_->DropAll();
    return "{}";
  }
  if (method == "GET" && target == "/state") return backend_->StateJson();
  if (method == "GET" && (target == "/requests" || target == "/requests?clear=1")) {
    QJsonArray list;
    for (const auto& r : backend_->Requests()) list.append(QString::fromUtf8(r));
    // Cleared only after the texts were copied into list, so the reply still holds what is
    // removed.
    if (target.endsWith("clear=1")) backend_->ClearRequests();
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
  }
  if (method == "GET" && (target == "/frames" || target == "/frames?clear=1")) {
    QJsonArray list;
    for (const auto& f : hub_->Received()) list.append(QString::fromUtf8(f));
    if (target.endsWith("clear=1")) hub_->ClearReceived();
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
  }
  *status = 404;
  return "{}";
}
