#pragma once
// Radio button drawn as a push button (pressed while checked); keeps radio behaviour.
// GUI thread only.
#include <QRadioButton>

class HvRadioButton : public QRadioButton {
  Q_OBJECT

 public:
  explicit HvRadioButton(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
