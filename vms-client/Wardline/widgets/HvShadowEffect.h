#pragma once
// Drop shadow of the frameless windows: a blurred, tinted copy of the widget drawn under it,
// inside the widget's own area (the layout margin leaves the band for it). Owned by the
// widget it is installed on. GUI thread only.
#include <QColor>
#include <QGraphicsEffect>

class HvShadowEffect : public QGraphicsEffect {
  Q_OBJECT

 public:
  explicit HvShadowEffect(QObject* parent);

  double distance() const { return m_distance; }
  double blurRadius() const { return m_blurRadius; }
  QColor color() const { return m_color; }

  QRectF boundingRectFor(const QRectF& rect) const override;

 protected:
  void draw(QPainter* painter) override;

 private:
  double m_distance = 2.0;
  double m_blurRadius = 5.0;
  QColor m_color = QColor(0, 0, 0, 40);
};
