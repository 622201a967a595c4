/*
 * Paints a button from per-state colours and images, with the image and caption at fixed offsets.
 * SubclassDlgItemWithStyle copies the style into the fields, and paintEvent picks one index
 * through IconState and uses it for background, image and text alike.
 */
#include "SetupKit/CHvIconButton.h"

#include <QPainter>

#include "SetupKit/HvDraw.h"
#include "SetupKit/SetupUtils.h"

namespace setup {

CHvIconButton::CHvIconButton(QWidget* parent) : CHvButton(parent) {
  for (uint32_t& c : m_crBack) c = Rgb(77, 77, 77);
}

void CHvIconButton::SubclassDlgItemWithStyle(int id, QWidget* parent, const IconButtonStyle& s) {
  for (int i = 0; i < 4; ++i) {
    m_crText[i] = s.text[i];
    m_crBack[i] = s.back[i];
  }
  m_ptImage = QPoint(s.image_x, s.image_y);
  m_sizeImageBox = QSize(s.image_box_w, s.image_box_h);
  m_ptText = QPoint(s.text_x, s.text_y);
  m_nFontHeight = s.font_height;
  m_strFontFace = s.font_face;
  m_nRadius = s.radius;
  // The normal image's id stands for the whole set: when it is 0, none of the four is loaded.
  if (s.images[kStateNormal] != 0) {
    for (int i = 0; i < 4; ++i) LoadPngResource(&m_pImages[i], s.images[i]);
    m_bImageMode = true;
  }
  if (s.checked_images[kStateNormal] != 0) {
    for (int i = 0; i < 4; ++i) LoadPngResource(&m_pCheckedImages[i], s.checked_images[i]);
    m_bImageMode = true;
  }
  if (parent != nullptr && parentWidget() != parent) setParent(parent);
  SetControlId(this, id);
  UpdateFont();
}

int CHvIconButton::IconState() const {
  // The order is the priority: disabled beats pressed, and pressed beats hover.
  if (!isEnabled()) return kStateDisabled;
  if (isDown()) return kStatePressed;
  if (m_bHover) return kStateHover;
  return kStateNormal;
}

void CHvIconButton::paintEvent(QPaintEvent*) {
  const int state = IconState();
  ControlCanvas canvas(this, ColorFromRef(m_crBack[state]));
  QPainter& p = canvas.painter();
  PaintParentBackground(canvas);
  const QImage& img = m_bChecked ? m_pCheckedImages[state] : m_pImages[state];
  if (!img.isNull()) {
    QPoint at = m_ptImage;
    if (m_bCentreImage) {
      int dx = m_sizeImageBox.width() - img.width();
      int dy = m_sizeImageBox.height() - img.height();
      // Half the spare room, rounded up, plus one: a 16-pixel image in a 20-pixel box moves by 5 /
      // 2 + 1 = 3. An image that fills or exceeds the box is not moved.
      at += QPoint(dx > 0 ? (dx + 1) / 2 + 1 : 0, dy > 0 ? (dy + 1) / 2 + 1 : 0);
    }
    p.drawImage(at, img);
  }
  p.setFont(font());
  p.setPen(ColorFromRef(m_crText[state]));
  const int fh = qMax(1, qAbs(m_nFontHeight));
  p.drawText(QRect(m_ptText.x(), m_ptText.y(), fh * text().size(), fh), Qt::TextSingleLine, text());
  if (m_bOutline) DrawRoundRectOutline(p, 0, 0, width(), height(), m_nRadius, m_crBorder);
}

}  // namespace setup
