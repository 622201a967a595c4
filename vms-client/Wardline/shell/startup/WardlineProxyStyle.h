// The application style: the default style without focus rectangles.
#pragma once
#include <QProxyStyle>

class WardlineProxyStyle : public QProxyStyle {
 public:
  WardlineProxyStyle();
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
