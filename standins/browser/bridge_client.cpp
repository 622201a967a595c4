#include "browser/bridge_client.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "browser/browser_log.h"

namespace {
// The program starts the browser before its window's bridge listens: a refused
// try is retried quickly while the window may still be coming up (5 s), then
// with a doubling wait.
constexpr int kQuickRetryMs = 100;
constexpr int kQuickRetries = 50;
constexpr int kFirstRetryMs = 250;
constexpr int kLastRetryMs = 5000;
}  // namespace

BridgeClient::BridgeClient(const QUrl& url, BrowserLog* log, QObject* parent) : QObject(parent), url_(url), log_(log) {
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, [this]() { socket_.open(url_); });
  connect(&socket_, &QWebSocket::connected, this, [this]() {
    retry_ms_ = kFirstRetryMs;
    quick_retries_ = 0;
    log_->Write("connected");
  });
  connect(&socket_, &QWebSocket::textMessageReceived, this, &BridgeClient::OnText);
  connect(&socket_, &QWebSocket::disconnected, this, &BridgeClient::OnGone);
}

void BridgeClient::Start() { socket_.open(url_); }

void BridgeClient::OnGone() {
  log_->Write("disconnected");
  if (stopped_) return;
  if (quick_retries_ < kQuickRetries) {
    ++quick_retries_;
    retry_.start(kQuickRetryMs);
    return;
  }
  retry_.start(retry_ms_);
  retry_ms_ = qMin(retry_ms_ * 2, kLastRetryMs);
}

void BridgeClient::OnText(const QString& text) {
  log_->Write("frame", text);
  const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
  const QString message = o.value("message").toString();
  const QJsonObject data = o.value("data").toObject();
  if (message == "loadUrl") {
    const QUrl url(data.value("url").toString(), QUrl::StrictMode);
    if (url.isValid()) emit signalLoadUrl(url);
  } else if (message == "updateFilePath") {
    file_path_ = data.value("filePath").toString();
  } else if (message == "reload") {
    emit signalReload();
  } else if (message == "close") {
    stopped_ = true;
    socket_.close();
    emit signalClose();
  }
}

bool BridgeClient::SendDownloadFile(const QByteArray& data) {
  QJsonParseError err{};
  QJsonDocument::fromJson(data, &err);
  if (err.error != QJsonParseError::NoError) return false;
  return SendRaw(QString::fromUtf8("{\"message\":\"downloadFile\",\"data\":" + data + "}"));
}

bool BridgeClient::SendRaw(const QString& text) {
  if (socket_.state() != QAbstractSocket::ConnectedState) return false;
  return socket_.sendTextMessage(text) == text.toUtf8().size();
}

void BridgeClient::Abandon() {
  stopped_ = true;
  retry_.stop();
  socket_.abort();
}
