#pragma once
// Dragging a frameless window by an area of it: a left press inside the area starts a
// drag, every move while dragging moves the window by the mouse's travel, a left release
// ends it. Other presses are ignored. Plain helper held by the window; GUI thread only.
#include <QPoint>
#include <QRect>

class QMouseEvent;
class QWidget;

class HvWindowDragger {
 public:
  explicit HvWindowDragger(QWidget* window) : m_window(window) {}

  void setArea(const QRect& area) { m_area = area; }
  QRect area() const { return m_area; }
  bool isDragging() const { return m_dragging; }

  void press(QMouseEvent* event);
  void move(QMouseEvent* event);
  void release(QMouseEvent* event);

 private:
  QWidget* m_window;
  bool m_dragging = false;
  QPoint m_pressGlobal;
  QPoint m_windowPos;
  QRect m_area;
};
