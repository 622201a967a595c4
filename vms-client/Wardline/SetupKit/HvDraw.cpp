#include "SetupKit/HvDraw.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

namespace setup {

namespace {

const char kControlIdProperty[] = "hvControlId";

int ClampRadius(int radius, int h) { return 2 * radius > h ? h / 2 : radius; }

void Fill(QPainter& p, int x, int y, int w, int h, int r, const QColor& c) {
  r = ClampRadius(r, h);
  if (r <= 0) {
    // Square corners: the bands' one-pixel overlap (which closes the seams
    // between bands and pies) would only widen the shape.
    p.fillRect(x, y, w, h, c);
    return;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // Three bands and four quarter pies, as the shape is built everywhere in the kit.
  p.fillRect(x, y + r - 1, r, h - 2 * r + 2, c);
  p.fillRect(x + r - 1, y, w - 2 * r + 2, h, c);
  p.fillRect(x + w - r, y + r - 1, r, h - 2 * r + 2, c);
  const int d = 2 * r;
  p.drawPie(x, y, d, d, 90 * 16, 90 * 16);
  p.drawPie(x + w - d, y, d, d, 0, 90 * 16);
  p.drawPie(x + w - d, y + h - d, d, d, 270 * 16, 90 * 16);
  p.drawPie(x, y + h - d, d, d, 180 * 16, 90 * 16);
  p.restore();
}

void Outline(QPainter& p, int x, int y, int w, int h, int r, const QColor& c) {
  r = ClampRadius(r, h);
  const int right = x + w - 1;
  const int bottom = y + h - 1;
  const int d = 2 * r + 1;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(c, 1));
  p.setBrush(Qt::NoBrush);
  if (r > 0) {
    p.drawArc(x, y, d, d, 90 * 16, 90 * 16);
    p.drawArc(right - d, y, d, d, 0, 90 * 16);
    p.drawArc(right - d, bottom - d, d, d, 270 * 16, 90 * 16);
    p.drawArc(x, bottom - d, d, d, 180 * 16, 90 * 16);
  }
  p.setRenderHint(QPainter::Antialiasing, false);
  p.drawLine(x + r + 1, y, right - r - 1, y);
  p.drawLine(x + r + 1, bottom, right - r - 1, bottom);
  p.drawLine(x, y + r + 1, x, bottom - r - 1);
  p.drawLine(right, y + r + 1, right, bottom - r - 1);
  p.restore();
}

}  // namespace

QColor ColorFromRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void FillRoundRect(QPainter& p, int x, int y, int w, int h, int radius, uint32_t colorref) {
  Fill(p, x, y, w, h, radius, ColorFromRef(colorref));
}

void FillRoundRectArgb(QPainter& p, int w, int h, int radius, uint32_t argb) {
  Fill(p, 0, 0, w, h, radius, QColor::fromRgb(argb | 0xFF000000u));
}

void DrawRoundRectOutline(QPainter& p, int x, int y, int w, int h, int radius, uint32_t colorref) {
  Outline(p, x, y, w, h, radius, ColorFromRef(colorref));
}

void DrawRoundRectOutlineArgb(QPainter& p, int w, int h, int radius, uint32_t argb) {
  Outline(p, 0, 0, w, h, radius, QColor::fromRgba(argb));
}

void SetControlId(QWidget* w, int id) {
  if (w != nullptr) w->setProperty(kControlIdProperty, id);
}

int ControlId(const QWidget* w) {
  QVariant v = w != nullptr ? w->property(kControlIdProperty) : QVariant();
  return v.isValid() ? v.toInt() : 0;
}

QWidget* FindControl(const QWidget* parent, int id) {
  if (parent == nullptr) return nullptr;
  for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    QVariant v = child->property(kControlIdProperty);
    if (v.isValid() && v.toInt() == id) return child;
  }
  return nullptr;
}

QPixmap DeviceCanvas(const QWidget* w) {
  const qreal dpr = w->devicePixelRatioF();
  QPixmap canvas(w->size() * dpr);
  canvas.setDevicePixelRatio(dpr);
  return canvas;
}

void PaintBackgroundUnder(QPainter& p, const QPixmap& background, const QWidget* w) {
  const qreal dpr = background.devicePixelRatioF();
  p.drawPixmap(QRectF(0, 0, w->width(), w->height()), background,
               QRectF(w->x() * dpr, w->y() * dpr, w->width() * dpr, w->height() * dpr));
}

}  // namespace setup
