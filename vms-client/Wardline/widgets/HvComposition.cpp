/*
 * Answers whether translucency works, from a pinned value if one is set, else from the platform,
 * and prepares a window's background to match.
 */
#include "widgets/HvComposition.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>
#include <QX11Info>

namespace {
int g_pinned = -1;
}  // namespace

bool hvWindowsComposited() {
  if (g_pinned >= 0) return g_pinned == 1;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
  return QX11Info::isCompositingManagerRunning();
}

void hvSetCompositedForTests(int composited) { g_pinned = composited < 0 ? -1 : (composited != 0 ? 1 : 0); }

bool hvUseTranslucentBackground(QWidget* window, const QColor& opaque) {
  if (hvWindowsComposited()) {
    window->setAttribute(Qt::WA_TranslucentBackground, true);
    return true;
  }
  window->setAttribute(Qt::WA_TranslucentBackground, false);
  // Turning translucency on also sets WA_NoSystemBackground, and turning it off does not clear it,
  // so a window that was translucent before needs this line to get its background.
  window->setAttribute(Qt::WA_NoSystemBackground, false);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, opaque);
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  return false;
}
