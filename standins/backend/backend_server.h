// The back end's one port: the first byte of each connection decides between TLS
// (0x16, a handshake record) and plain HTTP. Serves the health URL, the utility
// API, the front-end page and its state (once, or as an event stream that sends
// the state again each time it changes, so the page needs no polling), and hands
// WebSocket upgrades to the status hub. Every route that reads or changes the
// back end's state (the utility API, the state and its stream, the page's start
// notice) answers only a request whose X-Token header holds the status token;
// any other gets 401 and changes nothing. The health URL carries the token in
// its path; the page itself is the same text for everyone. GUI-thread only;
// owns its sockets.
#pragma once
#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <memory>

#include "backend/discover_store.h"
#include "backend/forward_record.h"
#include "backend/http_exchange.h"

class QSslSocket;
class ReplyScript;
class StatusHub;

class BackendServer : public QTcpServer {
  Q_OBJECT
 public:
  BackendServer(const QSslCertificate& cert, const QSslKey& key, const QString& token, DiscoverStore* store,
                StatusHub* hub, ReplyScript* script, QObject* parent);

  // The requests read are kept only once asked (for a test, through the control
  // endpoint): a back end a person runs keeps none.
  void KeepRequests() { keep_requests_ = true; }
  // Every request read since (head and body as received, oldest first; bounded).
  const QList<QByteArray>& Requests() const { return requests_; }
  void ClearRequests() { requests_.clear(); }
  QByteArray LastForward() const { return last_forward_; }
  // Each window notice taken is also appended to this record (see
  // ForwardRecord); none until set.
  void SetForwardRecord(const QString& path) { forward_record_.reset(new ForwardRecord(path)); }
  QByteArray StateJson() const;

 protected:
  void incomingConnection(qintptr fd) override;

 private:
  void OnReadable(QSslSocket* socket);
  void Keep(const QByteArray& request);
  // The reply to one request; status and content type through the out-parameters.
  QByteArray Route(const HttpRequest& req, int* status, QByteArray* content_type);
  QByteArray Utility(const QByteArray& kind, const QByteArray& body);
  // True when the request shows the status token in its X-Token header.
  bool ShowsToken(const HttpRequest& req) const;
  // Answers a request that did not show the token (401), logging within bounds.
  QByteArray Refuse(const HttpRequest& req, int* status);
  // Sends the state to every event-stream watcher when it differs from the last sent.
  void PushState();

  QSslCertificate cert_;
  QSslKey key_;
  QString token_;
  DiscoverStore* store_;
  StatusHub* hub_;
  ReplyScript* script_;
  bool keep_requests_ = false;
  QList<QByteArray> requests_;
  QByteArray last_forward_;
  std::unique_ptr<ForwardRecord> forward_record_;
  int refusals_ = 0;
  QList<QSslSocket*> watchers_;
  QByteArray pushed_state_;
};
