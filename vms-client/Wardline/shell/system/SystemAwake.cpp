// keepSystemAwake and restoreScreenSaver: the desktop's screen-saver inhibit on
// the session bus and a login1 idle/sleep inhibitor on the system bus. Both are
// tied to this process: the bus drops them when the process dies, so the user's
// own screen-saver setting is never touched.
#include "shell/system/SystemHelpers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QVariant>
#include <QtGlobal>

#include "util/hvwlog.h"

namespace {
const int kBusCallTimeoutMs = 1000;
uint32_t g_screensaver_cookie = 0;  // GUI thread only
QDBusUnixFileDescriptor* g_sleep_inhibitor = nullptr;

QDBusMessage callBus(QDBusConnection bus, const QDBusMessage& msg) {
  if (!bus.isConnected()) return QDBusMessage();
  return bus.call(msg, QDBus::Block, kBusCallTimeoutMs);
}
}  // namespace

void keepSystemAwake() {
  // Without a session bus address libdbus would try to launch a bus of its own.
  if (g_screensaver_cookie == 0 && qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
    QDBusMessage msg = QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                      "org.freedesktop.ScreenSaver", "Inhibit");
    msg << QString("Omnel Config Tool") << QString("Device configuration in progress");
    QDBusMessage reply = callBus(QDBusConnection::sessionBus(), msg);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      g_screensaver_cookie = reply.arguments().at(0).toUInt();
    }
  }
  if (g_sleep_inhibitor == nullptr) {
    QDBusMessage msg = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                      "org.freedesktop.login1.Manager", "Inhibit");
    msg << QString("idle:sleep") << QString("Omnel Config Tool") << QString("Device configuration in progress")
        << QString("block");
    QDBusMessage reply = callBus(QDBusConnection::systemBus(), msg);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      g_sleep_inhibitor = new QDBusUnixFileDescriptor(reply.arguments().at(0).value<QDBusUnixFileDescriptor>());
    }
  }
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "keepSystemAwake: screen saver %s, sleep %s\n",
               g_screensaver_cookie != 0 ? "inhibited" : "not inhibited",
               g_sleep_inhibitor != nullptr ? "inhibited" : "not inhibited");
}

void restoreScreenSaver() {
  if (g_screensaver_cookie != 0) {
    QDBusMessage msg = QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                      "org.freedesktop.ScreenSaver", "UnInhibit");
    msg << g_screensaver_cookie;
    callBus(QDBusConnection::sessionBus(), msg);
    g_screensaver_cookie = 0;
  }
  delete g_sleep_inhibitor;  // closing the descriptor ends the inhibitor
  g_sleep_inhibitor = nullptr;
}
