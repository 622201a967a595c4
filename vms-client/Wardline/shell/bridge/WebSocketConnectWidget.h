// WebSocketConnectWidget: the status connection to the local back end. Identifies
// itself with the local status token, subscribes to the device-forward and
// interface-start-up topics of the VMS id, then opens forwarded device pages and
// tells the main window to show the front end. Reconnects after a loss with a
// growing wait. A QObject (it shows nothing), so it also runs without widgets.
// GUI thread only; the socket belongs to the push client it is given.
#pragma once
#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "shell/bridge/LogThrottle.h"
#include "shell/bridge/RetryBackoff.h"

class IPCWebSocketClinet;
class QWebSocket;

struct DeviceInfo {
  qint64 id = 0;
  qint32 type = 0;
  QString name;
  qint64 first = 0;
  qint64 second = 0;
  quint8 flag = 0;
};

class WebSocketConnectWidget : public QObject {
  Q_OBJECT
 public:
  enum State { kConnecting = 0, kConnectSent = 1, kSubscribed = 2, kLive = 3 };

  // client: the push manager's client, its trusted roots set by the caller.
  WebSocketConnectWidget(IPCWebSocketClinet* client, const QString& statusToken, QObject* parent);

  void setVmsId(const char* vmsId);
  void connectStatusSocket();
  void sendMessage(const QString& text);
  void logOut();

  int state() const { return state_; }
  // Where the back end listens; 127.0.0.1:8100 unless a test moves it.
  void setBackEnd(const QString& host, quint16 port);
  // Opens a forwarded device page; QDesktopServices::openUrl unless replaced.
  void setUrlOpener(std::function<bool(const QUrl&)> opener) { url_opener_ = std::move(opener); }
  bool isReconnectPending() const { return retry_.isActive(); }
  // The device page a device-forward publication names, or an empty URL when its
  // address or port is refused.
  static QUrl devicePageUrl(const QString& ip, const QJsonValue& port);

 signals:
  void signalUpdateDeviceInfo(DeviceInfo info);
  void signalShowCEF(int page);

 private slots:
  void slotRecvTextMsg(QString sMessage);
  void slotConnected();
  void slotDisconnected();
  void slotError(QAbstractSocket::SocketError error);

 private:
  void sendFrame(const QString& text);

  IPCWebSocketClinet* client_;
  QWebSocket* socket_;
  int state_ = kConnecting;
  QString vms_id_;
  bool logged_out_ = false;
  QString token_;
  QString host_ = QStringLiteral("127.0.0.1");
  quint16 port_ = 8100;
  std::function<bool(const QUrl&)> url_opener_;
  QTimer retry_;
  RetryBackoff backoff_;
  LogThrottle disconnect_log_;
  LogThrottle error_log_;
};

Q_DECLARE_METATYPE(DeviceInfo)
