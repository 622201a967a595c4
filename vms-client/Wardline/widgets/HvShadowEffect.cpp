/*
 * Builds a shadow from the source pixmap's own alpha and paints the source over it. The pixmap
 * goes into a slightly larger image, is blurred by its alpha alone and then filled with m_color,
 * so the blurred alpha shapes the colour. Shadow and source are drawn at the same offset, under an
 * identity transform that is undone at the end.
 */
#include "widgets/HvShadowEffect.h"

#include <QImage>
#include <QPainter>

// Exported by the Qt widgets library (its own blur of drop shadows).
QT_BEGIN_NAMESPACE
Q_WIDGETS_EXPORT void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly,
                                   int transposed = 0);
QT_END_NAMESPACE

HvShadowEffect::HvShadowEffect(QObject* parent) : QGraphicsEffect(parent) {}

QRectF HvShadowEffect::boundingRectFor(const QRectF& rect) const { return QGraphicsEffect::boundingRectFor(rect); }

void HvShadowEffect::draw(QPainter* painter) {
  // With nothing to blur or spread, the source is drawn directly; the default values add up to 7.
  if (m_distance + m_blurRadius <= 0) {
    drawSource(painter);
    return;
  }
  QPoint offset;
  const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
  if (source.isNull()) return;

  const QTransform saved = painter->worldTransform();
  painter->setWorldTransform(QTransform());

  // A source of 200 by 100 with a distance of 2 gives 204 by 104; the whole source is stretched to
  // that size and starts 2 pixels up and to the left.
  const QSize size(static_cast<int>(source.width() + 2 * m_distance),
                   static_cast<int>(source.height() + 2 * m_distance));
  QImage copy(size, QImage::Format_ARGB32_Premultiplied);
  copy.fill(0);
  {
    QPainter p(&copy);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawPixmap(QRectF(-m_distance, -m_distance, size.width(), size.height()), source, QRectF(source.rect()));
  }
  QImage blurred(size, QImage::Format_ARGB32_Premultiplied);
  blurred.fill(0);
  {
    QPainter p(&blurred);
    qt_blurImage(&p, copy, m_blurRadius, false, true);
  }
  {
    QPainter p(&blurred);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(blurred.rect(), m_color);
  }
  painter->drawImage(offset, blurred);
  painter->drawPixmap(offset, source);
  painter->setWorldTransform(saved);
}
