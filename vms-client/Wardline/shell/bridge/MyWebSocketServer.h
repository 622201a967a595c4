// MyWebSocketServer: the WebSocket bridge between the main window and the web
// front end in the browser process (port 7568), and the watch on both outside
// processes: the browser through its bridge connection, the local back end through
// its health URL. Listens on the loopback address only and admits only the front
// end's origin; retries the health request with a growing wait. A QObject (it
// shows nothing): a failed listen is reported through signalShowToast.
// GUI thread only; owns its server, sockets, timers and network manager.
#pragma once
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include "shell/bridge/LogThrottle.h"
#include "shell/bridge/RetryBackoff.h"

class QNetworkAccessManager;
class QNetworkReply;
class QWebSocket;
class QWebSocketServer;

class MyWebSocketServer : public QObject {
  Q_OBJECT
 public:
  static constexpr quint16 kBridgePort = 7568;
  static constexpr int kBrowserCheckMs = 30000;
  static constexpr int kBackEndCheckMs = 300000;

  // statusToken: the local status token of this start. healthBase: the back end's
  // plain-HTTP address ("http://localhost:8100"). port 0 picks a free one (tests).
  MyWebSocketServer(QObject* mainWindow, const QString& statusToken,
                    const QUrl& healthBase = QUrl("http://localhost:8100"), quint16 port = kBridgePort);
  // The program's bridge: port 7568, the back end on localhost:8100, the status
  // token read from the program's server folder when the health request goes out.
  explicit MyWebSocketServer(QObject* mainWindow);
  ~MyWebSocketServer() override;

  void sendMessage(QString message, QString data);
  void setText(const QString& text) { text_ = text; }
  static int isPortInUse(quint16 port);

  // The frame sendMessage sends: {"message":"<message>", "data":<data or "">}.
  static QString frameOf(const QString& message, const QString& data);
  QHostAddress serverAddress() const;
  quint16 serverPort() const;
  int clientCount() const { return clients_.size(); }
  // A health request waits for its next try.
  bool healthRetryPending() const { return health_retry_.isActive(); }
  bool isBackEndCheckActive() const { return server_check_.isActive(); }
  bool isHealthRetryPending() const { return health_retry_.isActive(); }

 signals:
  void signalRestartCEF();
  void signalReLoadWeb();
  void signalShowCEF(int page);
  void signalDownloadSuccess();
  void signalStartServerFailed();
  void signalShowToast(QString text, int durationMs);

 public slots:
  void onNewConnection();
  void processTextMessage(QString strMessage);
  void socketDisconnected();
  void slotNetworkGetBack(QNetworkReply* reply);

 private slots:
  void slotCheckCefIsAlive();
  void slotCheckServerIsAlive();

 private:
  void sendHealthRequest();
  static bool isFrontEndOrigin(const QString& origin);

  QWebSocketServer* server_;
  QList<QWebSocket*> clients_;
  bool closing_ = false;
  QNetworkAccessManager* network_;
  bool server_alive_ = false;
  QString text_;
  QTimer cef_check_;
  bool restart_pending_ = false;
  QTimer server_check_;
  QString token_;
  QUrl health_base_;
  bool token_from_file_ = false;
  QTimer health_retry_;
  RetryBackoff health_backoff_;
  LogThrottle health_log_;
};
