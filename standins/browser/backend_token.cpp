/*
 * A request goes on either way; the header is added only if a token exists and the whole origin
 * matches.
 */
#include "browser/backend_token.h"

bool IsBackendOrigin(const QUrl& url, int port) {
  const QString host = url.host();
  // An address without a port compares as 443.
  return url.scheme() == "https" && (host == "127.0.0.1" || host == "localhost") && url.port(443) == port;
}

BackendTokenInterceptor::BackendTokenInterceptor(const QByteArray& token, int port, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), token_(token), port_(port) {}

void BackendTokenInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (!token_.isEmpty() && IsBackendOrigin(info.requestUrl(), port_)) info.setHttpHeader("X-Token", token_);
}
