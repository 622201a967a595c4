/*
 * Keeps a position within a range and paints it as a rounded bar over a rounded track. Set the
 * range before the position, because SetPos clamps to the limits in force at that moment.
 */
#include "SetupKit/CHvProgressCtrl.h"

#include <QPainter>
#include <QResizeEvent>

#include "SetupKit/HvDraw.h"

namespace setup {

namespace {
constexpr int kHeight = 8;
}

CHvProgressCtrl::CHvProgressCtrl(QWidget* parent) : QWidget(parent) { setFixedHeight(kHeight); }

void CHvProgressCtrl::SubclassDlgItemWithStyle(int id, QWidget* parent, uint32_t bar, uint32_t track, uint32_t back,
                                               uint32_t border, bool draw_border) {
  m_crBar = bar;
  m_crTrack = track;
  m_crBack = back;
  m_crBorder = border;
  m_bBorder = draw_border;
  if (parent != nullptr && parentWidget() != parent) setParent(parent);
  SetControlId(this, id);
}

void CHvProgressCtrl::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  update();
}

void CHvProgressCtrl::SetPos(int pos) {
  pos_ = qBound(lower_, pos, upper_);
  update();
}

int CHvProgressCtrl::BarWidth() const {
  // An empty range would divide by zero. Otherwise the width is cut to whole pixels: position 25
  // in 0 to 100 on a 200-pixel control gives 50.
  if (upper_ == lower_) return 0;
  return static_cast<int>(static_cast<double>(pos_) * width() / (upper_ - lower_));
}

void CHvProgressCtrl::paintEvent(QPaintEvent*) {
  const int w = width();
  const int h = height();
  ControlCanvas canvas(this, ColorFromRef(m_crBack));
  QPainter& p = canvas.painter();
  // The background belongs to someone else and must outlive its use here; a null pointer or empty
  // pixmap leaves the plain back colour.
  if (m_pParentBackground != nullptr && !m_pParentBackground->isNull()) canvas.PaintBackground(*m_pParentBackground);
  FillRoundRect(p, 0, 0, w - 1, h - 1, h / 2, m_crTrack);
  if (m_bBorder) DrawRoundRectOutline(p, 0, 0, w + 1, h + 1, h / 2, m_crBorder);
  const int bar = BarWidth();
  if (bar > 0) FillRoundRect(p, 0, 0, bar - 1, h - 1, h / 2, m_crBar);
}

}  // namespace setup
