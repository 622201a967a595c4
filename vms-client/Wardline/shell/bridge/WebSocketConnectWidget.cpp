#include "shell/bridge/WebSocketConnectWidget.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QWebSocket>

#include "shell/bridge/BridgeFrames.h"
#include "shell/bridge/IPCWebSocketClinet.h"
#include "shell/startup/AppGlobals.h"
#include "util/hvwlog.h"

namespace {

// errorCode of an answer; a missing or non-numeric value counts as 0.
int errorCodeOf(const QJsonObject& o) {
  const QJsonValue v = o.value("errorCode");
  return v.isDouble() ? v.toInt() : 0;
}

bool isStrictHostName(const QString& host) {
  static const QRegularExpression re(
      "^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
      "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$");
  return re.match(host).hasMatch();
}

}  // namespace

WebSocketConnectWidget::WebSocketConnectWidget(IPCWebSocketClinet* client, const QString& statusToken, QObject* parent)
    : QObject(parent), client_(client), socket_(client->socket()), token_(statusToken) {
  url_opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  connect(client_, &IPCWebSocketClinet::signalRecvTextMsg, this, &WebSocketConnectWidget::slotRecvTextMsg);
  connect(socket_, &QWebSocket::connected, this, &WebSocketConnectWidget::slotConnected);
  connect(socket_, &QWebSocket::disconnected, this, &WebSocketConnectWidget::slotDisconnected);
  connect(socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
          &WebSocketConnectWidget::slotError);
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, [this]() {
    if (!logged_out_) client_->reconnect();
  });
}

void WebSocketConnectWidget::setBackEnd(const QString& host, quint16 port) {
  host_ = host;
  port_ = port;
}

void WebSocketConnectWidget::setVmsId(const char* vmsId) {
  const QString id = QString::fromUtf8(vmsId != nullptr ? vmsId : "");
  if (id == vms_id_) return;
  logged_out_ = true;
  retry_.stop();
  client_->close();
  vms_id_ = id;
  connectStatusSocket();
}

void WebSocketConnectWidget::connectStatusSocket() {
  logged_out_ = false;
  if (client_->isConnected()) return;
  state_ = kConnecting;
  QUrl url;
  url.setScheme("wss");
  url.setHost(host_);
  url.setPort(port_);
  url.setPath("/api/app/vms/" + vms_id_ + "/ws/status");
  // The token holds no "=", so the opening handshake carries no cookie.
  client_->openUrl(url.toString(), token_);
  hvwlog_print(kHvShellLogModule, HVLOG_INFO, "WebSocket::Connect to %s\n", url.toString().toUtf8().constData());
}

void WebSocketConnectWidget::sendMessage(const QString& text) {
  if (client_->isConnected()) {
    hvwlog_print(kHvShellLogModule, HVLOG_INFO, "WebSocket::send message:%s\n", text.toUtf8().constData());
    socket_->sendTextMessage(text);
  } else {
    hvwlog_print(kHvShellLogModule, HVLOG_INFO, "WebSocket::It is not connected\n");
  }
}

void WebSocketConnectWidget::logOut() {
  logged_out_ = true;
  retry_.stop();
  client_->close();
  hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "WebSocket::Log out, Close socket\n");
  vms_id_.clear();
}

void WebSocketConnectWidget::sendFrame(const QString& text) { socket_->sendTextMessage(text); }

void WebSocketConnectWidget::slotConnected() {
  client_->setConnected(true);
  state_ = kConnectSent;
  sendFrame("{\"method\":\"connect\",\"data\":{\"csrfToken\":\"" + token_ + "\"}}");
  hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "WebSocket::Send connect Message\n");
}

QUrl WebSocketConnectWidget::devicePageUrl(const QString& ip, const QJsonValue& port) {
  // Only an address literal or a plain host name, so the text cannot add a path,
  // credentials or another port.
  QHostAddress address;
  const bool literal = address.setAddress(ip);
  if (!literal && !isStrictHostName(ip)) return QUrl();
  // A zone (a scoped IPv6 address) is the sender's interface, never a part of
  // a page address: "::%?\x01" would open as "[::%25?%01]".
  if (literal && !address.scopeId().isEmpty()) return QUrl();
  QUrl url;
  url.setScheme("https");
  url.setHost(literal ? address.toString() : ip, QUrl::StrictMode);
  // A host the URL refuses (a scoped IPv6 address) leaves it empty: no page then.
  if (url.host().isEmpty()) return QUrl();
  if (!port.isUndefined() && !port.isNull()) {
    // Only a whole number in 1..65535: anything else (a text, a fraction)
    // would open some other port.
    if (!port.isDouble()) return QUrl();
    const double p = port.toDouble();
    if (p < 1 || p > 65535 || p != static_cast<int>(p)) return QUrl();
    url.setPort(static_cast<int>(p));
  }
  if (!url.isValid()) return QUrl();
  // The address opened is exactly the one given: its text read back names the
  // same host and port, or nothing is opened.
  const QUrl back(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
  if (!back.isValid() || back.host() != url.host() || back.port() != url.port() || back != url) return QUrl();
  return url;
}

void WebSocketConnectWidget::slotRecvTextMsg(QString sMessage) {
  if (state_ == kConnecting) return;
  if (state_ == kLive) {
    hvwlog_print(kHvShellLogModule, HVLOG_INFO, "WebSocket::Receive Messages %s\n", sMessage.toUtf8().constData());
  }
  QJsonObject o;
  if (!readBridgeFrame(sMessage, &o)) return;
  if (state_ == kConnectSent) {
    if (errorCodeOf(o) != 0) return;
    state_ = kSubscribed;
    const QString prefix = "{\"method\":\"subscribe\",\"topic\":\"/topic/vms/" + vms_id_;
    sendFrame(prefix + "/device-forward\"}");
    sendFrame(prefix + "/interface-start-up\"}");
    hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "WebSocket::Send topic Message\n");
    return;
  }
  if (state_ == kSubscribed) {
    if (errorCodeOf(o) != 0) return;
    hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "WebSocket::Success Connected\n");
    state_ = kLive;
    backoff_.reset();
    disconnect_log_.reset();
    error_log_.reset();
    return;
  }
  const QJsonValue topic = o.value("topic");
  if (topic.isUndefined() || topic.isNull()) return;
  const QString t = topic.toString();
  if (t.endsWith("device-forward")) {
    const QUrl url = devicePageUrl(o.value("ip").toString(), o.value("port"));
    if (url.isEmpty()) {
      hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "WebSocket::device-forward refused: bad address\n");
      return;
    }
    url_opener_(url);
  } else if (t.endsWith("interface-start-up")) {
    emit signalShowCEF(0);
  }
}

void WebSocketConnectWidget::slotDisconnected() {
  int held = 0;
  if (disconnect_log_.admit(&held)) {
    hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "WebSocket::disconnected\n");
    if (held > 0) hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "WebSocket::%d similar lines held back\n", held);
  }
  if (logged_out_) return;
  // Wait before the next attempt, longer each time, so a missing back end costs
  // neither a CPU core nor the disk.
  retry_.start(backoff_.nextDelayMs());
}

void WebSocketConnectWidget::slotError(QAbstractSocket::SocketError) {
  int held = 0;
  if (error_log_.admit(&held)) {
    hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "WebSocket::Error: %s\n",
                 socket_->errorString().toUtf8().constData());
    if (held > 0) hvwlog_print(kHvShellLogModule, HVLOG_LIFECYCLE, "WebSocket::%d similar lines held back\n", held);
  }
}
