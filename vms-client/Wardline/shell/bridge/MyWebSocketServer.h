// MyWebSocketServer: the WebSocket bridge between the main window and the web
// front end in the browser process (port 7568), and the watch on both outside
// processes: the browser through its bridge connection, the local back end through
// its health URL (HTTPS, its own CA trusted). Listens on the loopback address
// only and admits only the browser of this start: the client must present the
// per-start key (query "key") besides the front end's origin. A connection is
// handed to the WebSocket server only once its request line shows the key;
// connections that have not shown it yet hold one of a bounded number of
// places and time out quickly. The bridge accepts them itself, a small batch
// per pass of the event loop and only into free places, so a connect flood from
// another local user never holds the window's thread; when the places are
// full, the oldest that has had a pass to speak makes room, while one whose
// request line shows the key is never dropped for room, so unkeyed peers can
// never keep the browser out, and their refusals are logged in a bounded way.
// Incoming messages are bounded in size; browser restarts and health retries
// wait longer each time.
// A QObject (it shows nothing): a failed listen is reported through
// signalPortBusy.
// GUI thread only; owns its listening socket, sockets, timers and network manager.
#pragma once
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

#include "shell/bridge/LogThrottle.h"
#include "shell/bridge/RetryBackoff.h"

class QNetworkAccessManager;
class QNetworkReply;
class QSocketNotifier;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

class MyWebSocketServer : public QObject {
  Q_OBJECT
 public:
  static constexpr quint16 kBridgePort = 7568;
  static constexpr int kBrowserCheckMs = 30000;
  static constexpr int kBackEndCheckMs = 300000;
  // What the frames need, with room: a bigger message drops the connection.
  static constexpr quint64 kMaxMessageBytes = 1 << 20;
  // Waiting connections that have not shown the key; a newer one takes the place
  // of the oldest of them, so holding them open keeps no one out. One that
  // shows the key takes none of these places.
  static constexpr int kMaxHandshakes = 128;
  // Connections accepted in one pass of the event loop at most. A quarter of
  // the places: a connection then keeps its place for at least four passes
  // under a flood of silent connects, time for the browser, scheduled late on a
  // loaded machine, to send the request it sends at once (with half of them,
  // two passes, it was dropped unread on a loaded machine; see
  // bench/bridge_flood_bench.cpp).
  static constexpr int kAcceptBatch = kMaxHandshakes / 4;
  // The listening socket's queue of connects not yet accepted (see listenOnLoopback).
  static constexpr int kListenBacklog = 1024;
  // The browser on this machine sends its request at once.
  static constexpr int kHandshakeTimeoutMs = 1000;
  // A request line longer than this is no handshake of the front end.
  static constexpr int kMaxRequestLineBytes = 2048;

  // statusToken: the local status token of this start. healthBase: the back end's
  // address ("https://127.0.0.1:8100"). port 0 picks a free one (tests).
  MyWebSocketServer(QObject* mainWindow, const QString& statusToken,
                    const QUrl& healthBase = QUrl("https://127.0.0.1:8100"), quint16 port = kBridgePort);
  // The program's bridge: port 7568, the back end on 127.0.0.1:8100, the status
  // token read from the program's server folder when the health request goes out.
  explicit MyWebSocketServer(QObject* mainWindow);
  ~MyWebSocketServer() override;

  void sendMessage(QString message, QString data);
  void setText(const QString& text) { text_ = text; }
  static int isPortInUse(quint16 port);

  QHostAddress serverAddress() const;
  quint16 serverPort() const;
  int clientCount() const { return clients_.size(); }
  bool isBackEndCheckActive() const { return server_check_.isActive(); }
  bool isHealthRetryPending() const { return health_retry_.isActive(); }
  // The key of this start (32 hexadecimal digits); the browser is handed it privately.
  const QString& clientKey() const { return key_; }
  // Admits the holder of key instead (a key made before the bridge, handed to
  // a browser started earlier); an empty key is refused and changes nothing.
  void setClientKey(const QString& key) {
    if (!key.isEmpty()) key_ = key;
  }
  // Roots trusted for the health request besides the system's (the back end's own
  // CA), asked for again before each request: the back end makes its CA as it starts.
  void setTrustedRootsSource(std::function<QList<QSslCertificate>()> source) { roots_ = std::move(source); }
  // The wait before the pending browser restart (0 when none is pending).
  int restartDelayMs() const { return restart_.isActive() ? restart_.interval() : 0; }
  // The wait before the pending health request retry (0 when none is pending).
  int healthRetryDelayMs() const { return health_retry_.isActive() ? health_retry_.interval() : 0; }
  // The monotonic milliseconds that time out waiting connections and pace the
  // refusal log (a test's own clock; unset: the system's).
  void setClock(std::function<qint64()> now_ms) { clock_ = std::move(now_ms); }
  // Connections whose request line has not been handed on yet.
  int handshakeCount() const { return handshaking_.size(); }
  // Connections accepted so far.
  qint64 acceptedCount() const { return accepted_; }

 signals:
  void signalRestartCEF();
  void signalReLoadWeb();
  void signalShowCEF(int page);
  void signalDownloadSuccess();
  void signalStartServerFailed();
  void signalPortBusy(int port);

 public slots:
  void onNewConnection();
  void processTextMessage(QString strMessage);
  void socketDisconnected();
  void slotNetworkGetBack(QNetworkReply* reply);
  // The restart wait is over: the browser is restarted. The restart timer calls
  // it; a test gives the due time here instead of waiting it out.
  void slotRestartDue();
  // The health retry wait is over: the back end is asked again. The retry timer
  // calls it; a test gives the due time here instead of waiting it out.
  void slotHealthRetryDue();

 private slots:
  void slotCheckCefIsAlive();
  void slotCheckServerIsAlive();
  // The listening socket has connects waiting: one batch of them is taken.
  void slotAcceptReady();

 private:
  // Listens on 127.0.0.1:port with a queue of kListenBacklog.
  bool listenOnLoopback(quint16 port);
  // Takes an accepted connection as a waiting one.
  void adopt(int fd);
  void sendHealthRequest();
  bool hasClientKey(const QWebSocket* socket) const;
  bool isKeyedRequestLine(const QByteArray& line) const;
  // Reads the request line of a waiting connection once it is there: keyed, it
  // goes on to the WebSocket server; anything else is dropped.
  void screenHandshake(QTcpSocket* socket);
  int unkeyedWaiting() const;
  // The place of the oldest waiting connection that shows no key and has had a
  // pass of the event loop to speak (its bytes, if it sent any, have been
  // read), which may make room for a newer one; -1 when there is none.
  int oldestDroppable() const;
  void expireHandshakes();
  void forgetHandshake(const QTcpSocket* socket);
  // Drops a peer that is not the browser of this start, logging within bounds.
  void refuse(QTcpSocket* socket, const char* why);
  void logRefusal(const char* why);
  qint64 nowMs() const;
  static bool isFrontEndOrigin(const QString& origin);

  struct Waiting {
    QPointer<QTcpSocket> socket;
    qint64 since_ms;
    quint64 round;       // the accept round that took it
    bool keyed = false;  // its request line so far shows the key
  };
  Waiting* waitingOf(const QTcpSocket* socket);
  int listen_fd_ = -1;
  QSocketNotifier* acceptor_ = nullptr;
  // Counts the passes with connects waiting (each takes one batch).
  quint64 accept_round_ = 0;
  qint64 accepted_ = 0;
  // After a failed accept the listening socket is left alone for a while: a
  // connect it cannot take (no descriptor left) would wake every pass.
  QTimer accept_pause_;
  QList<Waiting> handshaking_;  // oldest first
  QTimer handshake_sweep_;
  std::function<qint64()> clock_;
  QElapsedTimer monotonic_;
  LogThrottle refusal_log_;
  QWebSocketServer* server_;
  QString key_;
  QList<QWebSocket*> clients_;
  bool closing_ = false;
  QNetworkAccessManager* network_;
  bool server_alive_ = false;
  QString text_;
  QTimer cef_check_;
  bool restart_pending_ = false;
  QTimer restart_;
  RetryBackoff restart_backoff_;
  QElapsedTimer connected_since_;
  QTimer server_check_;
  QString token_;
  QUrl health_base_;
  bool token_from_file_ = false;
  std::function<QList<QSslCertificate>()> roots_;
  QTimer health_retry_;
  RetryBackoff health_backoff_;
  LogThrottle health_log_;
};
