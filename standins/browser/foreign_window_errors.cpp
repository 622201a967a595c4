/*
 * Sees raw X events before the toolkit handles them and swallows BadWindow errors about ids
 * outside this connection's range; everything else passes on.
 */
#include "browser/foreign_window_errors.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QX11Info>

#include <xcb/xcb.h>

bool ForeignWindowErrors::IsForeignWindowError(const void* event, uint32_t base, uint32_t mask) {
  const auto* error = static_cast<const xcb_generic_error_t*>(event);
  // Response type 0 marks an error rather than an event.
  if (error->response_type != 0 || error->error_code != XCB_WINDOW) return false;
  // With base 0x2a00000 and mask 0x1fffff, 0x2a00007 reduces to the base and is ours; 0x2c00007
  // gives 0x2c00000, so it is foreign.
  return (error->resource_id & ~mask) != base;
}

bool ForeignWindowErrors::nativeEventFilter(const QByteArray& type, void* message, long* /*result*/) {
  return type == "xcb_generic_event_t" && IsForeignWindowError(message, base_, mask_);
}

std::unique_ptr<ForeignWindowErrors> ForeignWindowErrors::InstallOnX() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  xcb_connection_t* c = QX11Info::connection();
  if (c == nullptr) return nullptr;
  const xcb_setup_t* setup = xcb_get_setup(c);
  auto filter = std::make_unique<ForeignWindowErrors>(setup->resource_id_base, setup->resource_id_mask);
  QCoreApplication::instance()->installNativeEventFilter(filter.get());
  return filter;
}
