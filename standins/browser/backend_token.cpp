#include "browser/backend_token.h"

#include <QFile>

QByteArray ReadBackendToken(const QString& path) {
  if (path.isEmpty()) return QByteArray();
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readLine(256).trimmed() : QByteArray();
}

bool IsBackendOrigin(const QUrl& url, int port) {
  const QString host = url.host();
  return url.scheme() == "https" && (host == "127.0.0.1" || host == "localhost") && url.port(443) == port;
}

BackendTokenInterceptor::BackendTokenInterceptor(const QByteArray& token, int port, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), token_(token), port_(port) {}

void BackendTokenInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (!token_.isEmpty() && IsBackendOrigin(info.requestUrl(), port_)) info.setHttpHeader("X-Token", token_);
}
