/*
 * Passes the radio button's state, filled in by initStyleOption(), to the style's push button
 * drawing instead of the radio one.
 */
#include "widgets/HvRadioButton.h"

#include <QPainter>
#include <QStyleOptionButton>

HvRadioButton::HvRadioButton(QWidget* parent) : QRadioButton(parent) {}

void HvRadioButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}
