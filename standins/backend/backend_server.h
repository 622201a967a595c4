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
//
// Anyone on the machine can connect, so what a connection costs before it has
// shown the token is bounded: each connection's bytes are read once, as they
// arrive; a request without the token is answered as soon as its head is read,
// and its body is passed over unread; a connection must send its first whole
// head within its deadline; and the connections that have not shown the token
// (in a request's X-Token header or the health URL) are at most
// kMaxWaitingConnections, the oldest shed for a newcomer. Only the status path
// is upgraded to a WebSocket.
#pragma once
#include <QByteArray>
#include <QHash>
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
class WaitingRoom;

class BackendServer : public QTcpServer {
  Q_OBJECT
 public:
  BackendServer(const QSslCertificate& cert, const QSslKey& key, const QString& token, int head_deadline_ms,
                DiscoverStore* store, StatusHub* hub, ReplyScript* script, QObject* parent);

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
  // Takes in the connections accepted since the last call. The server accepts
  // at most kAcceptBatch before they are taken, and takes them in only once
  // the event loop has come round, so the connections taken in before are read
  // (and may leave the waiting room) before newcomers can shed them.
  void slotTakeConnections();
  // Where a connection is in its requests.
  enum class Phase {
    kSniffing,  // before the first byte, which tells TLS from plain HTTP
    kHead,      // reading a request head
    kBody,      // reading the body of a request that showed the token
    kPassOver,  // passing over the body of a request already answered
    kDone,      // closing, or an event stream: what comes is dropped
  };
  struct Connection {
    Phase phase = Phase::kSniffing;
    bool first_head = true;
    bool shown_token = false;
    bool close_after = false;  // kPassOver: close once the body is passed over
    HttpHeadScan scan;
    HttpRequest req;  // the request being read
    int left = 0;     // kBody, kPassOver: body bytes still to come
  };

  void OnReadable(QSslSocket* socket);
  // A whole head of head_len bytes is at the front of the socket; false when
  // the connection reads no further requests.
  bool OnHead(QSslSocket* socket, Connection* c, int head_len);
  // Answers the request read; false when the connection reads no further requests.
  bool Serve(QSslSocket* socket, Connection* c);
  // Writes a reply that ends the connection.
  void Close(QSslSocket* socket, Connection* c, int status);
  // True when the request shows the status token: in its X-Token header, or
  // as the health URL's token.
  bool ShowsAnyToken(const HttpRequest& req) const;
  // Archives a request read (for tests, once asked).
  void Keep(const QByteArray& head, const QByteArray& body = {});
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
  QHash<QSslSocket*, Connection> connections_;
  WaitingRoom* waiting_;  // the connections that have not shown the token
  QList<QSslSocket*> watchers_;
  QByteArray pushed_state_;
};
