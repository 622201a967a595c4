/*
 * Answers the dialog's button codes: accepted ones pass through the virtual simulateDone(), so a
 * page overriding it also handles button presses.
 */
#include "widgets/HvTitleAbstractWidget.h"

#include "widgets/HvWidgetHelpers.h"

HvTitleAbstractWidget::HvTitleAbstractWidget(QWidget*) : HvBaseWidget(nullptr) {}

void HvTitleAbstractWidget::simulateDone(int iCode) { emit signalSimulateDone(iCode); }

void HvTitleAbstractWidget::slotSimulateClick(int iCode) {
  if (iCode >= 0 && iCode <= 2) simulateDone(iCode);
}

QWidget* HvTitleAbstractWidget::openingFocusWidget() const { return firstTabStop(this); }
