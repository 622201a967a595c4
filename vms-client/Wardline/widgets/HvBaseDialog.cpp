#include "widgets/HvBaseDialog.h"

#include "widgets/HvWindowPlacement.h"

HvBaseDialog::HvBaseDialog(QWidget* parent) : QDialog(parent), HvAbstractBaseImpl(this), HvAbstractTimeImpl(this) {}

void HvBaseDialog::resizeEvent(QResizeEvent* event) {
  resizeBusyOverlay();
  centreOnParent(this);
  QDialog::resizeEvent(event);
}

void HvBaseDialog::showEvent(QShowEvent* event) {
  centreOnParent(this);
  setAttribute(Qt::WA_Mapped);
  QDialog::showEvent(event);
}
