// The page's requests to the local back end carry the program's status token in
// the X-Token header, as the back end asks of every request that reads or
// changes its state. Only requests to the back end's own origin (https on
// 127.0.0.1 or localhost at its port) get it; no other server ever sees it.
// The token comes from an owner-only file the program hands over, as the bridge
// key does (ReadHandedSecret). GUI-thread only (Qt WebEngine calls the interceptor there).
#pragma once
#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

// True for an address of the back end's origin at port.
bool IsBackendOrigin(const QUrl& url, int port);

class BackendTokenInterceptor : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  BackendTokenInterceptor(const QByteArray& token, int port, QObject* parent);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  QByteArray token_;
  int port_;
};
