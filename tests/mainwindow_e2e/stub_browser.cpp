// Stand-in of the embedded browser for the main window's tests: a top-level
// window of class "CEFCLIENT" titled "cefclientbasic", connected to the bridge
// on 127.0.0.1:7568 with the key the program hands it (--bridge-key-file; tried
// again every 100 ms until the bridge takes it); every
// frame it receives is appended to cefclientbasic.frames.log beside it. With
// --no-window it shows no window. Asked to end (SIGTERM), it writes where its
// window stood at that moment to cefclientbasic.end.log and leaves.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebSocket>
#include <QX11Info>
#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/signal_notify.h"
#include "shell/QtLeakSuppressions.h"

namespace {

// "released" when the window is a top-level window of the display again and
// not shown (the program let go of it); otherwise what still holds it.
QByteArray WindowStand(const QWidget& page) {
  xcb_connection_t* c = QX11Info::connection();
  const auto w = static_cast<xcb_window_t>(page.winId());
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
  const bool topLevel = tree != nullptr && tree->parent == tree->root;
  const bool shown = attributes == nullptr || attributes->map_state != XCB_MAP_STATE_UNMAPPED;
  std::free(tree);
  std::free(attributes);
  if (topLevel && !shown) return "released";
  return QByteArray("held:") + (topLevel ? "" : " inside another window") + (shown ? " shown" : "");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName("CEFCLIENT");
  QApplication app(argc, argv);
  QFile log(QCoreApplication::applicationDirPath() + "/cefclientbasic.frames.log");
  log.open(QIODevice::WriteOnly | QIODevice::Append);
  QWebSocket bridge;
  QObject::connect(&bridge, &QWebSocket::textMessageReceived, [&log](const QString& frame) {
    log.write(frame.toUtf8() + "\n");
    log.flush();
  });
  QUrl url("ws://127.0.0.1:7568/");
  const QStringList args = app.arguments();
  const int keyArg = args.indexOf("--bridge-key-file");
  if (keyArg >= 0 && keyArg + 1 < args.size()) {
    QFile keyFile(args[keyArg + 1]);
    if (keyFile.open(QIODevice::ReadOnly)) url.setQuery("key=" + QString::fromLatin1(keyFile.readLine(256).trimmed()));
  }
  // The program starts the browser before its bridge listens: like the
  // browser stand-in, try again until the bridge takes the connection.
  bool connected = false;
  QObject::connect(&bridge, &QWebSocket::connected, [&connected] { connected = true; });
  QObject::connect(&bridge, &QWebSocket::disconnected, [&] {
    if (!connected) QTimer::singleShot(100, [&] { bridge.open(url); });
  });
  bridge.open(url);
  if (args.contains("--no-window")) return app.exec();
  QLabel page("stub front end");
  page.setWindowTitle("cefclientbasic");
  page.setAlignment(Qt::AlignCenter);
  page.setStyleSheet("QLabel{background:#20507a;color:white;font:28px;}");
  page.resize(1264, 606);
  page.show();
  const int ending = plat::signal_notify_install();
  QSocketNotifier endRequest(ending, QSocketNotifier::Read);
  QObject::connect(&endRequest, &QSocketNotifier::activated, [&] {
    plat::signal_notify_take(ending);
    QFile end(QCoreApplication::applicationDirPath() + "/cefclientbasic.end.log");
    if (end.open(QIODevice::WriteOnly | QIODevice::Append)) end.write(WindowStand(page) + "\n");
    QCoreApplication::quit();
  });
  return app.exec();
}
