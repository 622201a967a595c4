#include "SetupKit/HvDraw.h"

#include <QPainter>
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
  // On the device's own pixels, up to a device line short of the end of the
  // logical pixel after the shape: one pixel short at 100 % and 200 % as the
  // kit's shapes are drawn (a button's face up to its outline), and at 125 %
  // as far as the outline's first device pixel, with no band of what lies
  // behind between the two.
  const QRect reach = display::devicePixels(p, QRectF(x, y, w + 1, h + 1));
  const int line = display::deviceLineWidth(p);
  display::fillDevicePixels(p, reach.adjusted(0, 0, -line, -line), r, c);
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
