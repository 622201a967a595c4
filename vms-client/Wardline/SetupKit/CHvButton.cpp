#include "SetupKit/CHvButton.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "SetupKit/HvDraw.h"
#include "SetupKit/SetupUtils.h"

namespace setup {

namespace {
constexpr int kFitSpare = 8;       // pixels left beside a fitted text
constexpr int kMinFitPixels = 10;  // a fitted font is never smaller
}  // namespace

CHvButton::CHvButton(QWidget* parent) : QAbstractButton(parent) {
  const uint32_t grey = Rgb(156, 158, 160);
  const uint32_t white = Rgb(255, 255, 255);
  m_crText[0] = m_crBack[0] = grey;
  for (int i = 1; i < 4; ++i) m_crText[i] = m_crBack[i] = white;
  setAttribute(Qt::WA_Hover, true);
  setMouseTracking(true);
  UpdateFont();
}

QFont CHvButton::StyleFont() const {
  QFont f(m_strFontFace.isEmpty() ? QStringLiteral("Microsoft YaHei") : m_strFontFace);
  f.setPixelSize(qMax(1, qAbs(m_nFontHeight)));
  f.setUnderline(m_bUnderline);
  return f;
}

int CHvButton::FullTextWidth() const { return QFontMetrics(StyleFont()).horizontalAdvance(text()); }

void CHvButton::UpdateFont() {
  QFont f = StyleFont();
  // The whole text inside the button (a few pixels to spare): the font shrinks
  // where a translation is longer than the button, down to kMinFitPixels.
  const int room = width() - kFitSpare;
  while (!text().isEmpty() && room > 0 && f.pixelSize() > kMinFitPixels &&
         QFontMetrics(f).horizontalAdvance(text()) > room)
    f.setPixelSize(f.pixelSize() - 1);
  setFont(f);
}

void CHvButton::SetButtonText(const QString& text) {
  setText(text);
  UpdateFont();
}

void CHvButton::SubclassDlgItemWithStyle(int id, QWidget* parent, const ButtonStyle& s) {
  for (int i = 0; i < 4; ++i) {
    m_crText[i] = s.text[i];
    m_crBack[i] = s.back[i];
  }
  m_crBorder = s.border;
  m_crBehind = s.behind;
  m_nFontHeight = s.font_height;
  m_strFontFace = s.font_face;
  m_nRadius = s.radius;
  m_nBorderStates = s.border_states;
  if (s.images[kStateNormal] != 0) {
    for (int i = 0; i < 4; ++i) LoadPngResource(&m_pImages[i], s.images[i]);
    m_bImageMode = true;
  }
  if (parent != nullptr && parentWidget() != parent) setParent(parent);
  SetControlId(this, id);
  UpdateFont();
}

void CHvButton::MoveButton(int x, int y, int cx, int cy) {
  setGeometry(x, y, cx, cy);
  ShapeToGeometry();
}

void CHvButton::ShapeToGeometry() {
  UpdateFont();
  // The region reaches 2 pixels past every side: in effect the whole button.
  QPainterPath path;
  path.addRoundedRect(QRectF(-2, -2, width() + 5, height() + 5), m_nRadius, m_nRadius);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
  update();
}

void CHvButton::SetToolTipText(const QString& text) { setToolTip(text); }

int CHvButton::CurrentState() const {
  if (!isEnabled()) return kStateDisabled;
  if (m_bChecked || (isDown() && m_bHover)) return kStatePressed;
  if (m_bHover) return kStateHover;
  return kStateNormal;
}

int CHvButton::BorderBitOf(int state) {
  switch (state) {
    case kStateDisabled:
      return kBorderDisabled;
    case kStatePressed:
      return kBorderPressed;
    case kStateHover:
      return kBorderHover;
    default:
      return kBorderNormal;
  }
}

void CHvButton::PaintParentBackground(ControlCanvas& canvas) {
  if (m_pParentBackground == nullptr || m_pParentBackground->isNull()) return;
  canvas.PaintBackground(*m_pParentBackground);
}

void CHvButton::paintEvent(QPaintEvent*) {
  const int state = CurrentState();
  const int w = width();
  const int h = height();
  ControlCanvas canvas(this, ColorFromRef(m_crBehind));
  QPainter& p = canvas.painter();
  PaintParentBackground(canvas);
  if (m_bFillShape) FillRoundRect(p, 0, 0, w - 1, h - 1, m_nRadius, m_crBack[state]);
  if (m_bImageMode) {
    const QImage& img = m_pImages[state];
    if (!img.isNull()) p.drawImage((w - img.width() + 1) / 2, (h - img.height() + 1) / 2, img);
  } else {
    p.setFont(font());
    p.setPen(ColorFromRef(m_crText[state]));
    const int flags = m_nTextFormat == 0 ? (Qt::AlignCenter | Qt::TextSingleLine | Qt::TextExpandTabs) : m_nTextFormat;
    p.drawText(m_nTextFormat == 0 ? rect() : rect().adjusted(1, 0, 0, 0), flags, text());
    if (m_bChecked && m_bSelectionBar) FillRoundRect(p, 10, h - 8, w - 20, 4, 0, Rgb(90, 126, 230));
  }
  if ((m_nBorderStates & BorderBitOf(state)) != 0) DrawRoundRectOutline(p, 0, 0, w, h, m_nRadius, m_crBorder);
}

void CHvButton::enterEvent(QEvent* e) {
  m_bHover = true;
  if (m_nCursorMode == 1)
    setCursor(Qt::PointingHandCursor);
  else if (m_nCursorMode == 2)
    setCursor(Qt::ArrowCursor);
  update();
  QAbstractButton::enterEvent(e);
}

void CHvButton::leaveEvent(QEvent* e) {
  m_bHover = false;
  update();
  QAbstractButton::leaveEvent(e);
}

void CHvButton::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
    e->accept();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

void CHvButton::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
    e->accept();
    return;
  }
  QAbstractButton::keyReleaseEvent(e);
}

}  // namespace setup
