/*
 * Paints a two-state switch and turns mouse input into state changes. Press records the starting
 * point, moves update the drag offset, and release ends the drag and flips the state. Painting
 * derives everything from these fields: knobX() places the knob, and m_checked picks the track
 * colours.
 */
#include "widgets/HvSwitchControl.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Fills a path with a vertical gradient over the widget's height, then outlines it.
void fillAndOutline(QPainter* painter, const QPainterPath& path, const QRect& area, const QColor& top,
                    const QColor& bottom) {
  QLinearGradient fill(area.topLeft(), area.bottomLeft());
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  painter->setPen(Qt::NoPen);
  painter->setBrush(fill);
  painter->drawPath(path);
  painter->setPen(top);
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(path);
}

}  // namespace

HvSwitchControl::HvSwitchControl(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_MouseTracking); }

void HvSwitchControl::setChecked(bool checked) {
  m_checked = checked;
  repaint();
}

int HvSwitchControl::knobX() const {
  const int rightX = width() - height() + 1;
  if (!m_dragging) return m_checked ? rightX : 3;
  // The drag offset is added to the resting side. At 60 by 30 the knob's limits are 3 and 31, so
  // dragging a checked switch 10 pixels left gives 21.
  const int x = (m_movePos.x() - m_pressPos.x()) + (m_checked ? rightX : 0);
  return qBound(3, x, rightX);
}

QRect HvSwitchControl::knobRect() const { return QRect(knobX(), 2, height() - 4, height() - 4); }

void HvSwitchControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_pressed = true;
  m_released = false;
  m_pressPos = event->pos();
}

void HvSwitchControl::mouseMoveEvent(QMouseEvent* event) {
  // Mouse tracking delivers moves with no button held; without this check, hovering would drag the
  // knob.
  if (!m_pressed) return;
  m_dragging = true;
  m_movePos = event->pos();
  repaint();
}

void HvSwitchControl::mouseReleaseEvent(QMouseEvent*) {
  if (!m_pressed) return;
  m_pressed = false;
  m_dragging = false;
  m_released = true;
  // Flipped before the signal, so a slot calling isChecked() reads the new state; how far the knob
  // was dragged doesn't matter.
  m_checked = !m_checked;
  emit signalCheckedChanged(m_checked);
  repaint();
}

void HvSwitchControl::paintEvent(QPaintEvent*) {
  const int w = width();
  const int h = height();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  QPainterPath track;
  track.moveTo(h * 0.5 + 1, 0);
  // Qt measures angles counter-clockwise from three o'clock: this arc runs down the left end, the
  // next up the right.
  track.arcTo(QRectF(1, 0, h, h), 90, 180);
  track.lineTo(w - h * 0.5 - 1, h);
  track.arcTo(QRectF(w - h - 1, 0, h, h), 270, 180);
  track.lineTo(h * 0.5 - 1, 0);
  QPainterPath bounds;
  bounds.addRect(0, 0, w, h);
  track = track.intersected(bounds);
  fillAndOutline(&painter, track, rect(), m_checked ? m_onTop : m_offTop, m_checked ? m_onBottom : m_offBottom);

  QPainterPath knob;
  knob.addEllipse(knobRect());
  knob = knob.intersected(bounds);
  fillAndOutline(&painter, knob, rect(), m_knobTop, m_knobBottom);
}
