/*
 * Works out window positions and sizes against the free area of a screen. The two position
 * functions are pure arithmetic on global coordinates; the others read the widget and its screen,
 * then apply the result. An empty area means no screen was found, and the callers then place or
 * size without it. Centring uses the window's current size, so fit the window to its contents
 * before centring it.
 */
#include "widgets/HvWindowPlacement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

QRect availableAreaOf(const QWidget* widget) {
  QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace

QPoint clampIntoArea(const QPoint& topLeft, const QSize& size, const QRect& area) {
  // QRect::right() is left + width - 1. In an area 1920 wide starting at 0, a 400 wide window gets
  // at most x = 1919 - 400 = 1519; one 2000 wide would get -81 and is put at 0, so its left side
  // stays reachable.
  return QPoint(qBound(area.left(), topLeft.x(), area.right() - size.width()),
                qBound(area.top(), topLeft.y(), area.bottom() - size.height()));
}

QPoint centredPosition(const QRect& parentRect, const QSize& size, const QRect& area) {
  const QRect aligned = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, parentRect);
  return clampIntoArea(aligned.topLeft(), size, area);
}

void centreOnParent(QWidget* widget) {
  QWidget* parent = widget != nullptr ? widget->parentWidget() : nullptr;
  if (parent == nullptr) return;
  // A parent may be a child widget whose pos() is relative to its own parent, hence the mapping to
  // global coordinates.
  const QRect parentRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
  const QRect area = availableAreaOf(parent);
  widget->move(centredPosition(parentRect, widget->size(), area.isEmpty() ? parentRect : area));
}

void movePopupInsideScreen(QWidget* popup, const QPoint& topLeft, const QWidget* anchor) {
  const QRect area = availableAreaOf(anchor);
  popup->move(area.isEmpty() ? topLeft : clampIntoArea(topLeft, popup->size(), area));
}

void fitWindowToContents(QWidget* window) {
  // Qt's own adjustSize() keeps a window within two thirds of its screen, which
  // cut a dialog's contents on a screen with room for them (540 logical pixels
  // high at 200 % on a 1920 x 1080 screen).
  window->ensurePolished();
  QLayout* layout = window->layout();
  // Applies pending layout changes, so that the size hint counts texts set just before.
  if (layout != nullptr) layout->activate();
  QSize wanted = window->sizeHint();
  if (!wanted.isValid()) return;
  if (layout != nullptr && layout->hasHeightForWidth()) wanted.setHeight(layout->totalHeightForWidth(wanted.width()));
  const QWidget* parent = window->parentWidget();
  const QRect area = availableAreaOf(parent != nullptr ? parent : window);
  wanted = wanted.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
  // The screen is the last bound here, yet resize() itself enforces the window's minimum size, so
  // a minimum larger than the area still wins.
  if (!area.isEmpty()) wanted = wanted.boundedTo(area.size());
  window->resize(wanted);
}
