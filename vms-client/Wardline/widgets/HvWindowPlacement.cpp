#include "widgets/HvWindowPlacement.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>

QPoint clampIntoArea(const QPoint& topLeft, const QSize& size, const QRect& area) {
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
  const QRect parentRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
  QScreen* screen = parent->screen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : parentRect;
  widget->move(centredPosition(parentRect, widget->size(), area));
}
