/*
 * Snaps logical rectangles to whole device pixels and then draws with the painter switched to
 * device coordinates, so that the painter's scale cannot blur the result. Anything that depends on
 * the scale is worked out before the switch, since afterwards the painter's transform no longer
 * carries it.
 */
#include "display/DevicePixels.h"

#include <QPen>
#include <QTransform>

#include <cmath>

namespace display {

namespace {

// For its lifetime, the painter draws in its device's own pixels: one unit a
// device pixel, the origin the device's.
class DeviceSpace {
 public:
  explicit DeviceSpace(QPainter& p) : p_(p) {
    p_.save();
    // The device transform is the world transform followed by the painter's remaining mapping.
    // Putting the inverse of the whole in front of the world transform cancels both, leaving
    // identity.
    p_.setWorldTransform(p_.deviceTransform().inverted() * p_.worldTransform());
  }
  ~DeviceSpace() { p_.restore(); }
  DeviceSpace(const DeviceSpace&) = delete;
  DeviceSpace& operator=(const DeviceSpace&) = delete;

 private:
  QPainter& p_;
};

}  // namespace

QRect devicePixels(const QPainter& p, const QRectF& logical) {
  const QRectF mapped = p.deviceTransform().mapRect(logical);
  // QRect's right and bottom are inclusive, hence the -1. At 125 %, logical 1 to 11 maps to 1.25
  // to 13.75, rounds to 1 and 14, and covers pixels 1 to 13.
  return QRect(QPoint(qRound(mapped.left()), qRound(mapped.top())),
               QPoint(qRound(mapped.right()) - 1, qRound(mapped.bottom()) - 1));
}

int deviceLineWidth(const QPainter& p) {
  // A hair below a whole scale still counts as it (a scale computed as 2.0 - 1e-12).
  return qMax(1, static_cast<int>(std::floor(p.deviceTransform().m11() + 1e-6)));
}

void drawDeviceFrame(QPainter& p, const QRectF& logical, qreal radius, const QColor& colour) {
  const QRect d = devicePixels(p, logical);
  const qreal r = radius * p.deviceTransform().m11();
  const int t = deviceLineWidth(p);
  DeviceSpace device(p);
  if (r <= 0) {
    p.fillRect(d.x(), d.y(), d.width(), t, colour);
    p.fillRect(d.x(), d.bottom() + 1 - t, d.width(), t, colour);
    // The sides leave out the rows already filled above and below, so a translucent colour is not
    // blended twice in the corners.
    p.fillRect(d.x(), d.y() + t, t, d.height() - 2 * t, colour);
    p.fillRect(d.right() + 1 - t, d.y() + t, t, d.height() - 2 * t, colour);
    return;
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(colour, t));
  p.setBrush(Qt::NoBrush);
  // A pen is centred on its path; moving the path in by half the width keeps the stroke inside d.
  const qreal half = t / 2.0;
  p.drawRoundedRect(QRectF(d).adjusted(half, half, -half, -half), r, r);
}

void fillDevicePixels(QPainter& p, const QRect& device, qreal radius, const QColor& colour) {
  const qreal r = radius * p.deviceTransform().m11();
  DeviceSpace space(p);
  if (r <= 0) {
    p.fillRect(device, colour);
    return;
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(device), r, r);
}

void copyPixels(QPainter& p, const QPixmap& picture, const QRect& from, const QPoint& to) {
  QPixmap pixels = picture;  // shared, not copied
  pixels.setDevicePixelRatio(1);
  DeviceSpace device(p);
  p.drawPixmap(QRect(to, from.size()), pixels, from);
}

}  // namespace display
