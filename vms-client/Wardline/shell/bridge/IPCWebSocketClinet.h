// IPCWebSocketClinet: one QWebSocket to the local back end over TLS. Applies the
// TLS settings (peer and host verification, TLS 1.2 or later, the back end's CA
// as an extra root) and an optional cookie before every opening, remembers the
// address and cookie to reopen, and hands every text frame on as a signal.
// GUI thread only; owns its socket, which is made on first use, so the client may
// be built before the application object exists.
#pragma once
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

class QWebSocket;

class IPCWebSocketClinet : public QObject {
  Q_OBJECT
 public:
  explicit IPCWebSocketClinet(QObject* parent = nullptr);
  ~IPCWebSocketClinet() override;

  void openUrl(const QString& url, const QString& cookieText);
  void reconnect();
  void close();
  void setConnected(bool connected);
  bool isConnected() const { return connected_; }
  QWebSocket* socket();

  // Roots trusted besides the system's: the back end's own CA (deployment settings).
  void setTrustedRoots(const QList<QSslCertificate>& roots) { roots_ = roots; }

  // The opening request for a URL and cookie text: a Cookie header only when the
  // text holds exactly one "=".
  static QNetworkRequest buildRequest(const QUrl& url, const QString& cookieText);

 signals:
  void signalRecvTextMsg(QString message);

 private slots:
  void slotRecvTextMsg(QString message);

 private:
  void applyTls();
  void open();

  QWebSocket* socket_ = nullptr;
  QUrl url_;
  bool connected_ = false;
  QString cookie_text_;
  QList<QSslCertificate> roots_;
  bool forwarding_ = false;
};
