// The embedded-browser stand-in: a top-level window of class "CEFCLIENT" titled
// "cefclientbasic" that speaks the program's WebSocket bridge; with --hidden it
// shows only once the program has taken it into a window of its own.
#include <QApplication>
#include <QTextStream>

#include "browser/backend_token.h"
#include "browser/bridge_client.h"
#include "browser/browser_log.h"
#include "browser/browser_options.h"
#include "browser/browser_window.h"
#include "browser/control_channel.h"
#include "browser/embedding_watch.h"
#include "browser/foreign_window_errors.h"

int main(int argc, char** argv) {
  // The X11 window class is the application name with its first letter raised.
  QCoreApplication::setApplicationName("CEFCLIENT");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The page follows the display's scale as the program around it does (a
  // display at 200 % draws the page twice as large, in twice the pixels). A
  // scale the desktop sets (125 %) the program takes whole, not rounded, and
  // says so in the environment it starts this process with
  // (QT_SCALE_FACTOR_ROUNDING_POLICY): the page takes the same.
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
  QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
  QApplication app(argc, argv);
  const std::unique_ptr<ForeignWindowErrors> x_errors = ForeignWindowErrors::InstallOnX();
  const BrowserOptions opt = ParseBrowserOptions(app.arguments(), app.applicationDirPath());

  BrowserLog log(opt.log_path);
  BrowserWindow window(opt.render, opt.trust_ca, ReadHandedSecret(opt.backend_token_file), opt.backend_port, &log);
  BridgeClient bridge(BridgeUrlWithKey(opt.bridge_url, opt.bridge_key_file), &log, &app);
  QObject::connect(&bridge, &BridgeClient::signalLoadUrl, &window, &BrowserWindow::slotLoadUrl);
  QObject::connect(&bridge, &BridgeClient::signalReload, &window, &BrowserWindow::slotReload);
  QObject::connect(&bridge, &BridgeClient::signalClose, &app, &QCoreApplication::quit);

  ControlChannel control(&bridge, &app);
  if (!opt.control.isEmpty() && !control.Listen(opt.control)) {
    QTextStream(stderr) << "cefclientbasic: cannot listen on " << opt.control << "\n";
    return 2;
  }
  // Started hidden, the window is shown only inside the program's window that
  // takes it in: never as a window of its own, not even for a frame. The
  // native window is made now, unmapped, for the program's search to find.
  std::unique_ptr<EmbeddingWatch> embedding;
  if (opt.hidden) embedding = EmbeddingWatch::InstallOnX(window.winId());
  if (embedding != nullptr) {
    QObject::connect(embedding.get(), &EmbeddingWatch::signalTakenIn, &window, &QWidget::show);
  } else {
    window.show();
  }
  if (!opt.start_url.isEmpty()) window.slotLoadUrl(QUrl(opt.start_url));
  bridge.Start();
  return app.exec();
}
