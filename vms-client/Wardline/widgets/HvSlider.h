#pragma once
// Horizontal slider whose click jumps straight to the clicked position; it emits the new
// value and then sends an event of type 1001 to its parent. GUI thread only.
#include <QSlider>

class HvSlider : public QSlider {
  Q_OBJECT

 public:
  static constexpr int kPressEventType = 1001;  // QEvent::User + 1

  explicit HvSlider(QWidget* parent);

 signals:
  void signalHvSliderPress(int iValue);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};
