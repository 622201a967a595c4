// The status WebSocket of the back end (/api/app/vms/<vmsId>/ws/status): a client
// first sends "connect" with the status token, then subscribes to topics; the hub
// publishes frames to the clients. Sockets arrive already accepted (plain or TLS)
// from the back-end server, only for the status path. A socket that has not
// passed connect is one of at most kMaxAwaitingStatusSockets (the oldest shed
// for a newcomer) and is closed when no valid connect came within its deadline.
// GUI-thread only; the hub owns its sockets.
#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class ReplyScript;
class WaitingRoom;

class StatusHub : public QObject {
  Q_OBJECT
 public:
  StatusHub(const QString& token, int connect_deadline_ms, ReplyScript* script, QObject* parent);

  // True for the path of the status socket (/api/app/vms/<vmsId>/ws/status).
  static bool IsStatusPath(const QByteArray& path);
  // Takes an accepted socket whose upgrade request (for the status path, whole)
  // is still unread.
  void HandOver(QTcpSocket* socket);
  // Sends a frame to every client that passed "connect"; the number reached.
  int Publish(const QByteArray& frame);
  // Marks the front end of vmsId as started and publishes interface-start-up to
  // its subscribers; later subscribers get it right after subscribing.
  void FrontEndStarted(const QString& vms_id);
  // Closes every status socket (tests of the client's reconnect).
  void DropAll();

  int ClientCount() const { return clients_.size(); }
  QStringList Subscriptions() const;
  QByteArray LastPublished() const { return last_published_; }
  // Every text frame the clients sent, oldest first (bounded).
  const QList<QByteArray>& Received() const { return received_; }
  void ClearReceived() { received_.clear(); }

 signals:
  // The clients, their topics or the last publication changed.
  void changed();

 private:
  struct Client {
    QWebSocket* socket = nullptr;
    QString vms_id;
    bool connected = false;
    QSet<QString> topics;
  };

  void OnNewConnection();
  void OnText(QWebSocket* socket, const QString& text);
  void OnGone(QWebSocket* socket);
  Client* Find(QWebSocket* socket);
  void Send(QWebSocket* socket, const QByteArray& frame);

  QString token_;
  ReplyScript* script_;
  QWebSocketServer* server_;
  WaitingRoom* awaiting_;  // the sockets that have not passed connect
  QList<Client> clients_;
  QSet<QString> started_;
  QByteArray last_published_;
  QList<QByteArray> received_;
};
