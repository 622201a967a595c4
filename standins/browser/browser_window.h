// The browser's top-level window ("cefclientbasic"): a web view showing the page
// the bridge names, or a plain placeholder with --no-render. GUI-thread only; the
// window owns its view.
#pragma once
#include <QUrl>
#include <QWidget>

class BrowserLog;
class QWebEngineView;

class BrowserWindow : public QWidget {
  Q_OBJECT
 public:
  // backend_token: what the page's requests to the back end's origin (https on
  // the loopback at backend_port) carry; none when empty.
  BrowserWindow(bool render, const QString& ca_path, const QByteArray& backend_token, int backend_port,
                BrowserLog* log);
  void slotLoadUrl(const QUrl& url);
  void slotReload();

 private:
  BrowserLog* log_;
  QWebEngineView* view_ = nullptr;
};
