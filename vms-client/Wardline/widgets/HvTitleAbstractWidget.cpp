#include "widgets/HvTitleAbstractWidget.h"

HvTitleAbstractWidget::HvTitleAbstractWidget(QWidget*) : HvBaseWidget(nullptr) {}

void HvTitleAbstractWidget::simulateDone(int iCode) { emit signalSimulateDone(iCode); }

void HvTitleAbstractWidget::slotSimulateClick(int iCode) {
  if (iCode >= 0 && iCode <= 2) simulateDone(iCode);
}
