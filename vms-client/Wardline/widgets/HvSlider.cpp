/*
 * Maps a click's x position linearly onto the slider's range, storing the value before announcing
 * it.
 */
#include "widgets/HvSlider.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

HvSlider::HvSlider(QWidget* parent) : QSlider(parent) {}

void HvSlider::mousePressEvent(QMouseEvent* event) {
  QSlider::mousePressEvent(event);
  const double span = static_cast<double>(maximum()) - minimum();
  // On a 200-pixel-wide slider ranging 0 to 100, x = 50 gives 25.
  const int v = minimum() + qRound(static_cast<double>(event->pos().x()) / width() * span);
  setValue(v);
  emit signalHvSliderPress(v);
  if (QWidget* parent = parentWidget()) {
    QEvent pressed(static_cast<QEvent::Type>(kPressEventType));
    QCoreApplication::sendEvent(parent, &pressed);
  }
}
