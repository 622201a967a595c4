// The reference for the program's start: a bare Qt WebEngine window that loads
// one page and writes "loaded: <url>" to a log file when it has (the browser
// stand-in's log line), trusting the back end's CA as the stand-in does. Nothing
// else: no bridge, no embedding, no back end of its own.
//   bench_webengine_window --url URL --trust-ca FILE --log FILE
#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QWebEngineView>

#include "browser/trusted_page.h"

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QString url, ca, log_path;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--url")
      url = args[++i];
    else if (args[i] == "--trust-ca")
      ca = args[++i];
    else if (args[i] == "--log")
      log_path = args[++i];
  }
  QFile log(log_path);
  if (url.isEmpty() || !log.open(QIODevice::WriteOnly | QIODevice::Append)) return 2;
  QWebEngineView view;
  view.setPage(new TrustedPage(ca, &view));
  QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
    log.write(((ok ? "loaded: " : "load-failed: ") + view.url().toString() + "\n").toUtf8());
    log.flush();
  });
  view.resize(1264, 606);
  view.show();
  view.load(QUrl(url));
  return app.exec();
}
