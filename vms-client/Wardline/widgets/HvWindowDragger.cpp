/*
 * Turns mouse events into moves or resizes of a window it only points to. press() or begin()
 * records the pointer and the window's geometry, move() works out each new geometry from that
 * record, and release() ends the drag. Because nothing builds on the previous step, clamping at a
 * size limit leaves no drift when the pointer comes back.
 */
#include "widgets/HvWindowDragger.h"

#include <QMouseEvent>
#include <QWidget>

void HvWindowDragger::press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_area.contains(event->pos())) return;
  begin(event->globalPos(), Qt::Edges());
}

void HvWindowDragger::begin(const QPoint& globalPos, Qt::Edges edges) {
  m_dragging = true;
  m_edges = edges;
  m_pressGlobal = globalPos;
  m_startGeometry = m_window->geometry();
  // Both positions are needed: QWidget::move() counts from the frame's corner, setGeometry() from
  // the area inside the frame.
  m_startFrame = m_window->frameGeometry().topLeft();
}

void HvWindowDragger::move(QMouseEvent* event) {
  if (!m_dragging) return;
  if (!(event->buttons() & Qt::LeftButton)) {  // the release went elsewhere
    m_dragging = false;
    return;
  }
  const QPoint travel = event->globalPos() - m_pressGlobal;
  if (m_edges == Qt::Edges()) {
    m_window->move(m_startFrame + travel);
  } else {
    m_window->setGeometry(dragged(m_startGeometry, travel, m_edges, m_window->minimumSize(), m_window->maximumSize()));
  }
}

void HvWindowDragger::release(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_dragging = false;
}

QRect HvWindowDragger::dragged(const QRect& start, const QPoint& travel, Qt::Edges edges, const QSize& minimum,
                               const QSize& maximum) {
  if (edges == Qt::Edges()) return start.translated(travel);
  QRect r = start;
  // A maximum below the minimum is raised to it, so the minimum wins and the range is never empty.
  auto span = [](int size, int lo, int hi) { return qBound(lo, size, qMax(lo, hi)); };
  if (edges & Qt::LeftEdge) {
    const int w = span(start.width() - travel.x(), minimum.width(), maximum.width());
    // The left edge follows from the clamped width, which keeps the right edge still. From left
    // 100 and width 300 (right 399), a travel of +50 with minimum 280 gives width 280 and left 399
    // - 280 + 1 = 120.
    r.setLeft(start.right() - w + 1);
  } else if (edges & Qt::RightEdge) {
    r.setWidth(span(start.width() + travel.x(), minimum.width(), maximum.width()));
  }
  if (edges & Qt::TopEdge) {
    const int h = span(start.height() - travel.y(), minimum.height(), maximum.height());
    r.setTop(start.bottom() - h + 1);
  } else if (edges & Qt::BottomEdge) {
    r.setHeight(span(start.height() + travel.y(), minimum.height(), maximum.height()));
  }
  return r;
}
