#include "widgets/HvWindowDragger.h"

#include <QMouseEvent>
#include <QWidget>

void HvWindowDragger::press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_area.contains(event->pos())) return;
  m_dragging = true;
  m_pressGlobal = event->globalPos();
  m_windowPos = m_window->frameGeometry().topLeft();
}

void HvWindowDragger::move(QMouseEvent* event) {
  if (m_dragging) m_window->move(m_windowPos + (event->globalPos() - m_pressGlobal));
}

void HvWindowDragger::release(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_dragging = false;
}
