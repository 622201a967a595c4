/*
 * Turns a drag of the thumb into track positions for the owner. The bar never changes m_nPos
 * itself: the owner has to store the new position there, since the thumb is drawn from it again
 * once the drag ends.
 */
#include "SetupKit/CHvScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "SetupKit/HvDraw.h"

namespace setup {

CHvScrollBar::CHvScrollBar(QWidget* owner) : QWidget(owner) { SetControlId(this, 106); }

int CHvScrollBar::ThumbStart(int pos) const {
  // No content means no scale to divide by. With a total of 1000 on a 200-pixel bar, position 250
  // starts the thumb at 50.
  if (m_nTotal == 0) return 0;
  return static_cast<int>(static_cast<double>(pos) / m_nTotal * Length());
}

QRect CHvScrollBar::ThumbHitRect() const {
  int t = ThumbStart(m_nPos);
  return m_bHorizontal ? QRect(t, 0, m_nThumbLength, height()) : QRect(0, t, width(), m_nThumbLength);
}

void CHvScrollBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && ThumbHitRect().contains(e->pos())) {
    m_bDragging = true;
    m_nTrackPos = m_nDragStartPos = m_nPos;
    m_ptDragStart = e->pos();
    grabMouse();
  }
  QWidget::mousePressEvent(e);
}

void CHvScrollBar::mouseMoveEvent(QMouseEvent* e) {
  if (m_bDragging) {
    int d = m_bHorizontal ? e->pos().x() - m_ptDragStart.x() : e->pos().y() - m_ptDragStart.y();
    // The thumb can travel only the length it does not cover. With length 200, thumb 40 and
    // maximum 800, a 40-pixel drag adds 40 / 160 * 800 = 200. The distance is measured from the
    // press, so rounding does not add up over moves; a thumb that fills the bar keeps the start
    // position.
    int span = Length() - m_nThumbLength;
    int pos =
        span > 0 ? static_cast<int>(static_cast<double>(d) / span * m_nMaxPos) + m_nDragStartPos : m_nDragStartPos;
    m_nTrackPos = qBound(0, pos, m_nMaxPos);
    emit signalThumbTrack(m_nTrackPos);
    update();
  }
  QWidget::mouseMoveEvent(e);
}

void CHvScrollBar::mouseReleaseEvent(QMouseEvent* e) {
  if (m_bDragging) {
    m_bDragging = false;
    releaseMouse();
  }
  update();
  QWidget::mouseReleaseEvent(e);
}

void CHvScrollBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (m_bActive && m_nTotal != 0) m_nThumbLength = static_cast<int>(static_cast<double>(m_nPage) / m_nTotal * height());
  update();
}

void CHvScrollBar::paintEvent(QPaintEvent*) {
  ControlCanvas canvas(this, ColorFromRef(m_crBack));
  if (m_bActive) {
    QPainter& p = canvas.painter();
    // While dragging, the thumb follows the mouse even if the owner has not updated m_nPos.
    int t = ThumbStart(m_bDragging ? m_nTrackPos : m_nPos);
    QRect r = m_bHorizontal ? QRect(t, 0, m_nThumbLength, m_nThickness) : QRect(0, t, m_nThickness, m_nThumbLength);
    FillRoundRect(p, r.x(), r.y(), r.width(), r.height(), m_nRadius, m_crThumb);
    if (m_bThumbBorder) DrawRoundRectOutline(p, r.x(), r.y(), r.width(), r.height(), m_nRadius, m_crThumbBorder);
  }
}

}  // namespace setup
