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
  // As strict as the front end: a frame it does not know, or whose data is
  // not what its message carries, is refused (logged) and acted on not at all.
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  const QJsonObject o = doc.object();
  const QString message = o.value("message").toString();
  const QJsonValue data = o.value("data");
  const auto emptyText = [&data] { return data.isString() && data.toString().isEmpty(); };
  if (err.error != QJsonParseError::NoError || !doc.isObject() || o.size() != 2 || !o.contains("data")) {
    log_->Write("refused", text);
  } else if (message == "loadUrl" && data.isObject()) {
    const QUrl url(data.toObject().value("url").toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
      log_->Write("refused", text);
      return;
    }
    emit signalLoadUrl(url);
  } else if (message == "updateFilePath" && data.isObject() && data.toObject().value("filePath").isString()) {
    file_path_ = data.toObject().value("filePath").toString();
  } else if (message == "reload" && emptyText()) {
    emit signalReload();
  } else if (message == "close" && emptyText()) {
    stopped_ = true;
    socket_.close();
    emit signalClose();
  } else {
    log_->Write("refused", text);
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
