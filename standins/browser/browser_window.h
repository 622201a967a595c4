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
  BrowserWindow(bool render, const QString& ca_path, BrowserLog* log);
  void slotLoadUrl(const QUrl& url);
  void slotReload();

 private:
  BrowserLog* log_;
  QWebEngineView* view_ = nullptr;
};
