#pragma once
// Base of the shell's pages: a QWidget with the busy/toast and time mix-ins that paints its
// background through the style (so style-sheet backgrounds and borders apply) and keeps its
// busy overlay the widget's size. Starts top-level until a container re-parents it, unless
// a parent is given. GUI thread only.
#include <QWidget>

#include "widgets/HvAbstractBaseImpl.h"
#include "widgets/HvAbstractTimeImpl.h"

class HvBaseWidget : public QWidget, public HvAbstractBaseImpl, public HvAbstractTimeImpl {
  Q_OBJECT

 public:
  explicit HvBaseWidget(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};
