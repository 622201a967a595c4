#include "SetupKit/CHvDialogBase.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWheelEvent>

#include "SetupKit/HvDraw.h"

namespace setup {

namespace {
constexpr int kWheelStep = 40;
constexpr int kMaxRecentring = 3;
constexpr int kHoldLookMs = 100;
}  // namespace

CHvDialogBase::CHvDialogBase(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  m_scrollBar = new CHvScrollBar(this);
  m_scrollBar->setGeometry(width() - m_scrollBar->m_nThickness, 15, m_scrollBar->m_nThickness, qMax(0, height() - 30));
  m_scrollBar->hide();
  connect(m_scrollBar, &CHvScrollBar::signalThumbTrack, this, &CHvDialogBase::slotThumbTrack);
  m_loadingPicture = new CPictureEx(this);
  SetControlId(m_loadingPicture, 104);
  m_loadingPicture->setGeometry(50, 50, 50, 50);
  m_loadingPicture->LoadGifResource();
  m_loadingPicture->hide();
  LayoutChildren();
}

void CHvDialogBase::ApplyRegion() {
  if (m_nCornerRadius <= 0) {
    clearMask();
    return;
  }
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), m_nCornerRadius, m_nCornerRadius);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void CHvDialogBase::SetCornerRadius(int radius) {
  m_nCornerRadius = radius;
  ApplyRegion();
}

void CHvDialogBase::ResizeDialog(int cx, int cy) {
  // Not moved to the screen's corner: a page not yet shown is centred when it
  // appears, a shown page that still holds its centre is centred again at its
  // new size, and one the user has placed keeps its corner.
  resize(cx, cy);
  ApplyRegion();
  if (holding_centre_ && isVisible()) {
    recentred_ = 0;
    CenterWindow();
    HoldCentre();
  }
}

void CHvDialogBase::BuildBackgroundDC() {
  if (m_nBackgroundWidth <= 0 || m_nBackgroundHeight <= 0) return;
  // At the page's scale, as the controls that copy from it paint.
  const qreal dpr = devicePixelRatioF();
  m_dcBackground = QPixmap(QSize(m_nBackgroundWidth, m_nBackgroundHeight) * dpr);
  m_dcBackground.setDevicePixelRatio(dpr);
  m_dcBackground.fill(ColorFromRef(m_crBackground));
  if (m_bBackgroundImage && !m_pBackgroundImage.isNull()) {
    QPainter p(&m_dcBackground);
    p.drawImage(QRect(0, 0, m_nBackgroundWidth, m_nBackgroundHeight), m_pBackgroundImage);
  }
}

void CHvDialogBase::LayoutChildren() {
  const int bar = m_scrollBar->m_nThickness;
  m_scrollBar->setGeometry(width() - bar, 0, bar, height());
  const QSize s = m_loadingPicture->size();
  m_loadingPicture->move((width() - s.width()) / 2, (height() - s.height()) / 2);
  m_loadingPicture->raise();
}

void CHvDialogBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ColorFromRef(m_crBackground));
  if (m_bBackgroundImage && !m_pBackgroundImage.isNull()) p.drawImage(rect(), m_pBackgroundImage);
  if (m_bFrame) {
    // Four one-pixel bands: whole on a scaled display too, where a pen's
    // line may fall half outside the page.
    const QColor frame = ColorFromRef(m_crFrame);
    p.fillRect(0, 0, width(), 1, frame);
    p.fillRect(0, height() - 1, width(), 1, frame);
    p.fillRect(0, 0, 1, height(), frame);
    p.fillRect(width() - 1, 0, 1, height(), frame);
  }
}

void CHvDialogBase::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  LayoutChildren();
}

void CHvDialogBase::CenterWindow() {
  QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  const bool onOwner = owner != nullptr && owner->isVisible();
  QScreen* s = onOwner ? owner->screen() : screen();
  if (s == nullptr) s = QGuiApplication::primaryScreen();
  if (s == nullptr) return;
  const QRect area = s->availableGeometry();
  // The owner's place as the display has it: where a window manager moved the
  // owner, the toolkit may still hold the place it had before.
  const QRect over = onOwner ? QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()) : area;
  QPoint corner = over.center() - QPoint(width() / 2, height() / 2);
  corner.setX(qBound(area.left(), corner.x(), qMax(area.left(), area.right() + 1 - width())));
  corner.setY(qBound(area.top(), corner.y(), qMax(area.top(), area.bottom() + 1 - height())));
  centre_target_ = corner;
  move(corner);
}

void CHvDialogBase::showEvent(QShowEvent* e) {
  // Before the window is mapped: a window manager then takes the place as given.
  if (!centred_ && isWindow()) {
    centred_ = true;
    holding_centre_ = true;
    CenterWindow();
    // A window manager places a mapped window in its own time: looked at again
    // a little later, while the user has not moved the page.
    for (int ms : {kHoldLookMs, kHoldLookMs * 5, kHoldLookMs * 15})
      QTimer::singleShot(ms, this, [this] { HoldCentre(); });
  }
  QDialog::showEvent(e);
}

void CHvDialogBase::moveEvent(QMoveEvent* e) {
  QDialog::moveEvent(e);
  if (holding_centre_ && isVisible() && pos() != centre_target_ && recentred_ < kMaxRecentring) {
    ++recentred_;
    HoldCentre();
  }
}

void CHvDialogBase::HoldCentre() {
  if (!holding_centre_ || !isVisible() || windowHandle() == nullptr) return;
  // Asked of the display itself (what the toolkit holds may be stale); set
  // through the window, which asks the display even where the toolkit believes
  // the page is there already.
  if (pos() != centre_target_ || mapToGlobal(QPoint(0, 0)) != centre_target_)
    windowHandle()->setFramePosition(centre_target_);
}

void CHvDialogBase::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void CHvDialogBase::ScrollTo(int pos) {
  pos = qBound(0, pos, m_scrollBar->m_nMaxPos);
  const int d = pos - m_scrollBar->m_nPos;
  if (d != 0) {
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (child != m_scrollBar) child->move(child->pos() - QPoint(0, d));
  }
  m_scrollBar->m_nPos = pos;
  m_scrollBar->update();
}

bool CHvDialogBase::ScrollByWheel(int delta) {
  if (!m_scrollBar->isVisible()) return false;
  if (delta == 0) return true;
  const int pos = m_scrollBar->m_nPos;
  ScrollTo(delta < 0 ? qMin(pos + kWheelStep, m_scrollBar->m_nMaxPos) : qMax(pos - kWheelStep, 0));
  return true;
}

void CHvDialogBase::slotThumbTrack(int pos) { ScrollTo(pos); }

void CHvDialogBase::wheelEvent(QWheelEvent* e) {
  if (ScrollByWheel(e->angleDelta().y()))
    e->accept();
  else
    QDialog::wheelEvent(e);
}

void CHvDialogBase::mousePressEvent(QMouseEvent* e) {
  holding_centre_ = false;  // from now on the user places the page
  // A top-level page moves with a press on its bare background.
  if (e->button() == Qt::LeftButton && isWindow()) {
    dragging_ = true;
    drag_offset_ = e->globalPos() - frameGeometry().topLeft();
  }
  QDialog::mousePressEvent(e);
}

void CHvDialogBase::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_ && (e->buttons() & Qt::LeftButton)) move(e->globalPos() - drag_offset_);
  QDialog::mouseMoveEvent(e);
}

void CHvDialogBase::mouseReleaseEvent(QMouseEvent* e) {
  dragging_ = false;
  QDialog::mouseReleaseEvent(e);
}

void CHvDialogBase::closeEvent(QCloseEvent* e) {
  e->ignore();
  OnCancel();
}

}  // namespace setup
