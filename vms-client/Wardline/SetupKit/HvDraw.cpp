#include "SetupKit/HvDraw.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

#include "display/DevicePixels.h"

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
  // On the device's own pixels: a line a logical pixel wide at x = 0 would lie
  // partly before the control's first device pixel at 125 % and be cut away.
  display::drawDeviceFrame(p, QRectF(x, y, w, h), ClampRadius(r, h), c);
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

void PaintBackgroundUnder(QPainter& p, const QPixmap& background, const QWidget* w) {
  const QRect under = display::devicePixels(p, QRectF(w->rect()));
  display::copyPixels(p, background, under, under.topLeft());
}

ControlCanvas::ControlCanvas(QWidget* w, const QColor& ground) : out_(w) {
  device_ = display::devicePixels(out_, QRectF(w->rect()));
  const qreal scale = out_.deviceTransform().m11();
  pixmap_ = QPixmap(device_.size());
  pixmap_.setDevicePixelRatio(scale);
  pixmap_.fill(ground);
  painter_.begin(&pixmap_);
  // The control's origin lies where it lies on the display: as far into the
  // canvas's first pixel as into the display's.
  const QPointF origin = out_.deviceTransform().map(QPointF(0, 0)) - QPointF(device_.topLeft());
  painter_.translate(origin / scale);
}

ControlCanvas::~ControlCanvas() {
  painter_.end();
  display::copyPixels(out_, pixmap_, QRect(QPoint(0, 0), device_.size()), device_.topLeft());
}

void ControlCanvas::PaintBackground(const QPixmap& background) {
  display::copyPixels(painter_, background, device_, QPoint(0, 0));
}

}  // namespace setup
