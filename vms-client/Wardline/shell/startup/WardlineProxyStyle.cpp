/*
 * Drops requests to draw a focus rectangle and passes every other primitive on to the base style
 * unchanged.
 */
#include "shell/startup/WardlineProxyStyle.h"

WardlineProxyStyle::WardlineProxyStyle() : QProxyStyle() {}

void WardlineProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
  if (element == QStyle::PE_FrameFocusRect) return;
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}
