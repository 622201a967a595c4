#pragma once
// On/off switch painted as a pill-shaped track with a round knob; a press and release
// toggles it, and the knob follows the mouse while pressed. GUI thread only.
#include <QColor>
#include <QPoint>
#include <QWidget>

class HvSwitchControl : public QWidget {
  Q_OBJECT

 public:
  explicit HvSwitchControl(QWidget* parent);

  bool isChecked() const { return m_checked; }
  // Stores the state and repaints; no signal.
  void setChecked(bool checked);
  // Left edge of the knob as it is painted now (it follows a drag).
  int knobX() const;
  // Square the knob is painted in.
  QRect knobRect() const;

 signals:
  void signalCheckedChanged(bool checked);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_checked = false;
  bool m_pressed = false;
  bool m_dragging = false;
  bool m_released = false;
  QPoint m_pressPos;
  QPoint m_movePos;
  QColor m_offTop{130, 130, 130};
  QColor m_offBottom{130, 130, 130};
  QColor m_onTop{74, 203, 214};
  QColor m_onBottom{74, 203, 214};
  QColor m_knobTop{255, 255, 255};
  QColor m_knobBottom{255, 255, 255};
};
