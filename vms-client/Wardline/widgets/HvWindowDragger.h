#pragma once
// Moving and resizing a frameless window by the mouse's travel: a press starts a move
// (inside the drag area, or anywhere through begin()) or a resize of some edges, every
// move while it lasts sets the window's geometry to the start geometry changed by the
// travel, a left release ends it. The window follows the pointer exactly, with or
// without a window manager (the window system's own move would need the press on the
// top-level's own native window, which a window of native child widgets never gets).
// Plain helper held by the window; GUI thread only.
#include <QPoint>
#include <QRect>
#include <QSize>

class QMouseEvent;
class QWidget;

class HvWindowDragger {
 public:
  explicit HvWindowDragger(QWidget* window) : m_window(window) {}

  void setArea(const QRect& area) { m_area = area; }
  QRect area() const { return m_area; }
  bool isDragging() const { return m_dragging; }

  // A left press inside the area (window coordinates) starts a move; other presses nothing.
  void press(QMouseEvent* event);
  // Starts a move (no edges) or a resize of the edges given at a global point.
  void begin(const QPoint& globalPos, Qt::Edges edges);
  void move(QMouseEvent* event);
  void release(QMouseEvent* event);

  // The geometry after a travel: a move shifts the rectangle; a resize moves the edges
  // given, keeping the size within [minimum, maximum] and the opposite edges in place.
  static QRect dragged(const QRect& start, const QPoint& travel, Qt::Edges edges, const QSize& minimum,
                       const QSize& maximum);

 private:
  QWidget* m_window;
  bool m_dragging = false;
  Qt::Edges m_edges;
  QPoint m_pressGlobal;
  QRect m_startGeometry;
  QPoint m_startFrame;
  QRect m_area;
};
