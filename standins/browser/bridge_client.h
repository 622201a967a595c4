// The browser's side of the program's WebSocket bridge: connects (and reconnects
// with back-off until "close"), logs every frame, acts on loadUrl, updateFilePath,
// reload and close, and sends downloadFile when told. GUI-thread only.
#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

class BrowserLog;

class BridgeClient : public QObject {
  Q_OBJECT
 public:
  BridgeClient(const QUrl& url, BrowserLog* log, QObject* parent);
  void Start();
  // Sends {"message":"downloadFile","data":<data>}; data must be JSON.
  bool SendDownloadFile(const QByteArray& data);
  bool SendRaw(const QString& text);
  // Drops the connection without "close" and stays away.
  void Abandon();
  QString file_path() const { return file_path_; }

 signals:
  void signalLoadUrl(const QUrl& url);
  void signalReload();
  void signalClose();

 private:
  void OnText(const QString& text);
  void OnGone();

  QUrl url_;
  BrowserLog* log_;
  QWebSocket socket_{QStringLiteral("https://127.0.0.1:8100")};  // the front end's origin
  QTimer retry_;
  int retry_ms_ = 250;
  int quick_retries_ = 0;  // refused tries since the last connection
  bool stopped_ = false;
  QString file_path_;
};
