/*
 * Both mix-ins receive this widget at construction; paintEvent and resizeEvent each do their own
 * step first, then hand the event to QWidget.
 */
#include "widgets/HvBaseWidget.h"

#include <QPainter>
#include <QStyleOption>

HvBaseWidget::HvBaseWidget(QWidget* parent) : QWidget(parent), HvAbstractBaseImpl(this), HvAbstractTimeImpl(this) {}

void HvBaseWidget::paintEvent(QPaintEvent* event) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
  QWidget::paintEvent(event);
}

void HvBaseWidget::resizeEvent(QResizeEvent* event) {
  resizeBusyOverlay();
  QWidget::resizeEvent(event);
}
