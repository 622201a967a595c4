/*
 * Watches the raw X events the application receives and emits signalTakenIn when the window's
 * parent becomes something other than the root. A move back to the root is ignored, and each later
 * take-in signals again.
 */
#include "browser/embedding_watch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QX11Info>

#include <xcb/xcb.h>

bool EmbeddingWatch::IsTakeIn(const void* event, uint32_t window, uint32_t root) {
  const auto* generic = static_cast<const xcb_generic_event_t*>(event);
  // The top bit marks an event sent by a client: 149 & ~0x80 is 21, the reparent notice.
  if ((generic->response_type & ~0x80) != XCB_REPARENT_NOTIFY) return false;
  const auto* reparent = static_cast<const xcb_reparent_notify_event_t*>(event);
  return reparent->window == window && reparent->parent != root;
}

bool EmbeddingWatch::nativeEventFilter(const QByteArray& type, void* message, long* /*result*/) {
  if (type == "xcb_generic_event_t" && IsTakeIn(message, window_, root_)) {
    QMetaObject::invokeMethod(this, &EmbeddingWatch::signalTakenIn, Qt::QueuedConnection);
  }
  return false;  // the toolkit keeps track of its window's parent as well
}

std::unique_ptr<EmbeddingWatch> EmbeddingWatch::InstallOnX(uintptr_t window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || QX11Info::connection() == nullptr) return nullptr;
  auto watch =
      std::make_unique<EmbeddingWatch>(static_cast<uint32_t>(window), static_cast<uint32_t>(QX11Info::appRootWindow()));
  // The application does not own the filter; destroying the watch removes it.
  QCoreApplication::instance()->installNativeEventFilter(watch.get());
  return watch;
}
