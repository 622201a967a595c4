/*
 * Shows a picture or a text over an optional background. A style call sets the font, alignment and
 * image, and the text is set separately. Once a fit room is given, each new text goes through
 * FitText, which grows the control within that room and then shrinks the font until the text fits.
 * Painting reads the resulting font and geometry, so style the control before fitting it.
 */
#include "SetupKit/CHvStatic.h"

#include <QPainter>

#include "SetupKit/HvDraw.h"
#include "SetupKit/SetupUtils.h"

namespace setup {

CHvStatic::CHvStatic(QWidget* parent) : QWidget(parent) {}

bool CHvStatic::SubclassDlgItemWithStyle(int id, QWidget* parent, const StaticStyle& s) {
  m_crText = s.text;
  m_crBack = s.back;
  m_bFillBackground = true;
  // The font is built anew, so unlike the alignment below, bold, italic, underline and strike-out
  // are turned off by a clear bit.
  QFont f(s.font_face.isEmpty() ? QStringLiteral("Microsoft YaHei") : s.font_face);
  f.setPixelSize(qMax(1, qAbs(s.font_height)));
  f.setBold((s.flags & kStaticBold) != 0);
  f.setItalic((s.flags & kStaticItalic) != 0);
  f.setUnderline((s.flags & kStaticUnderline) != 0);
  f.setStrikeOut((s.flags & kStaticStrikeOut) != 0);
  if (s.flags & kStaticAntialias) f.setStyleStrategy(QFont::PreferAntialias);
  setFont(f);
  // Flags only add: a clear bit never takes back what an earlier style set.
  if (s.flags & kStaticCentre)
    m_bCentre = true;
  else if (s.flags & kStaticRight)
    m_bRight = true;
  if (s.flags & kStaticSingleLine) {
    m_bSingleLine = true;
    m_bWordBreak = false;
  } else if (s.flags & kStaticMultiLine) {
    m_bSingleLine = false;
    m_bWordBreak = true;
  }
  if (s.image != 0 && LoadPngResource(&m_pImage, s.image) == 1) m_bImage = true;
  if (parent != nullptr && parentWidget() != parent) setParent(parent);
  SetControlId(this, id);
  update();
  return true;
}

void CHvStatic::SetStaticText(const QString& text) {
  m_strText = text;
  // A null room means that fitting is off and the control keeps its geometry and font.
  if (!m_fitRoom.isNull()) FitText(m_fitRoom);
  update();
}

void CHvStatic::SetFitRoom(const QRect& room) {
  m_fitRoom = room;
  if (!m_fitRoom.isNull()) FitText(m_fitRoom);
}

int CHvStatic::TextFlags() const {
  int flags = Qt::AlignVCenter;
  flags |= m_bCentre ? Qt::AlignHCenter : (m_bRight ? Qt::AlignRight : Qt::AlignLeft);
  // Wrapped text starts at the top; other text is one line, centred vertically.
  if (m_bWordBreak)
    flags = (flags & ~Qt::AlignVCenter) | Qt::AlignTop | Qt::TextWordWrap;
  else
    flags |= Qt::TextSingleLine;
  return flags;
}

namespace {

// The size the text needs at a width (wrapped) or on one line.
QSize TextNeed(const QFont& font, const QString& text, bool wrap, int width) {
  const QFontMetrics m(font);
  if (wrap) return m.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).size();
  return QSize(m.horizontalAdvance(text) + 2, m.height());
}

}  // namespace

bool CHvStatic::TextFits() const {
  if (m_bImage || m_strText.isEmpty()) return true;
  const QSize need = TextNeed(font(), m_strText, m_bWordBreak, width());
  return need.width() <= width() && need.height() <= height();
}

void CHvStatic::FitText(const QRect& room, int min_pixel_size) {
  if (m_bImage || m_strText.isEmpty()) return;
  QFont f = font();
  // Each pass tries one font size, a pixel smaller than the last. The current box is the lower
  // bound and the room the upper one, so the room must be at least as large as the box. Box and
  // font carry over to the next text: the box never gets smaller here and the font never larger.
  for (;;) {
    const int want_w = m_bWordBreak ? width() : TextNeed(f, m_strText, false, 0).width();
    const int w = qBound(width(), want_w, room.width());
    const int want_h = TextNeed(f, m_strText, m_bWordBreak, w).height();
    const int h = qBound(height(), want_h, room.height());
    // Centred on the box's exact centre (twice it, in whole pixels): a centre
    // taken as QRect::center() lies half a pixel left of it and would move the
    // text left at every refresh of the same text.
    const QRect g = geometry();
    // A centred box at x 50, 100 wide, whose text needs 141 moves to (100 + 100 - 141) / 2 = 29.
    // Fitting again gives (58 + 141 - 141) / 2 = 29, so it stays put.
    QRect r = g;
    if (m_bCentre)
      r.setLeft((2 * g.x() + g.width() - w) / 2);
    else if (m_bRight)
      r.setLeft(g.right() + 1 - w);
    // setLeft and setTop hold the opposite edge and so change the size, which is why width and
    // height are set after them.
    r.setWidth(w);
    r.setTop((2 * g.y() + g.height() - h) / 2);
    r.setHeight(h);
    // Kept inside the room, size first.
    r.moveLeft(qBound(room.left(), r.left(), room.right() + 1 - r.width()));
    r.moveTop(qBound(room.top(), r.top(), room.bottom() + 1 - r.height()));
    const QSize need = TextNeed(f, m_strText, m_bWordBreak, r.width());
    // At the minimum size the box is accepted even if the text is too large; paintEvent then
    // shortens a single line with an ellipsis. A font sized in points reports -1 and so ends the
    // loop at once.
    if ((need.width() <= r.width() && need.height() <= r.height()) || f.pixelSize() <= min_pixel_size) {
      setFont(f);
      setGeometry(r);
      update();
      return;
    }
    f.setPixelSize(f.pixelSize() - 1);
  }
}

void CHvStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (m_pParentBackground != nullptr && !m_pParentBackground->isNull())
    PaintBackgroundUnder(p, *m_pParentBackground, this);
  // Filled after the parent's background, so an opaque back colour covers it.
  if (m_bFillBackground || m_bRuleBackground) p.fillRect(rect(), ColorFromRef(m_crBack));
  if (m_bRuleBackground && m_bBottomRule) {
    p.setPen(QColor(222, 220, 218));
    p.drawLine(0, height() - 1, width(), height() - 1);
  }
  // A picture replaces the text: the return below skips text drawing altogether.
  if (m_bImage) {
    if (m_bStretchImage)
      p.drawImage(rect(), m_pImage);
    else
      p.drawImage((width() - m_pImage.width()) / 2, (height() - m_pImage.height()) / 2, m_pImage);
    return;
  }
  p.setFont(font());
  p.setPen(ColorFromRef(m_crText));
  QString shown = m_strText;
  if (!m_bWordBreak) shown = fontMetrics().elidedText(m_strText, Qt::ElideRight, width());
  p.drawText(rect(), TextFlags(), shown);
}

}  // namespace setup
