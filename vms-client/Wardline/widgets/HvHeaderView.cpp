/*
 * Draws a check box and a pair of sort arrows inside two header sections and turns presses on them
 * into signals. The child check box and buttons stay hidden: they supply style and pixels to
 * paintSection, while the mouse reaches the header itself. mousePressEvent flips the stored state
 * before it updates the look and emits. Which arrow is highlighted is held in the buttons' style
 * sheets, which upHighlighted and downHighlighted read back.
 */
#include "widgets/HvHeaderView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

namespace {

const char kUpNormal[] =
    "QPushButton{border:none;background-color:#1B1B1B;image: url(:/Wardline/Resources/OMNEL_VMS/SortUpNormal.svg);}";
const char kUpHighlighted[] =
    "QPushButton{border:none;background-color:#1B1B1B;image: url(:/Wardline/Resources/OMNEL_VMS/SortUpHover.svg);}";
const char kDownNormal[] =
    "QPushButton{border:none;background-color:#1B1B1B;image: url(:/Wardline/Resources/OMNEL_VMS/SortDownNormal.svg);}";
const char kDownHighlighted[] =
    "QPushButton{border:none;background-color:#1B1B1B;image: url(:/Wardline/Resources/OMNEL_VMS/SortDownHover.svg);}";
constexpr int kArrowLeft = 24;

QPushButton* arrowButton(QWidget* parent, const char* style) {
  auto* button = new QPushButton(parent);
  button->setStyleSheet(QString::fromLatin1(style));
  button->setFixedSize(8, 5);
  button->hide();
  return button;
}

}  // namespace

HvHeaderView::HvHeaderView(int checkColumn, Qt::Orientation orientation, QWidget* parent, int timeColumn)
    : QHeaderView(orientation, parent), m_checkColumn(checkColumn), m_timeColumn(timeColumn), m_checkBox(this) {
  m_checkBox.hide();
  m_upButton = arrowButton(this, kUpNormal);
  // Starts highlighted to agree with m_timeSortDown, which is true at first; so the first press on
  // the section turns the sort up and emits 0.
  m_downButton = arrowButton(this, kDownHighlighted);
  connect(m_upButton, &QPushButton::clicked, this, &HvHeaderView::slotTimeUpButtonClicked);
  connect(m_downButton, &QPushButton::clicked, this, &HvHeaderView::slotTimeDownButtonClicked);
}

void HvHeaderView::setCheckEx(bool bCheck) {
  if (bCheck == m_checked) return;
  m_checked = bCheck;
  updateSection(m_checkColumn);
}

// Compares the whole style text, so the slots must set exactly these constants for the answer to
// hold.
bool HvHeaderView::upHighlighted() const { return m_upButton->styleSheet() == QLatin1String(kUpHighlighted); }

bool HvHeaderView::downHighlighted() const { return m_downButton->styleSheet() == QLatin1String(kDownHighlighted); }

void HvHeaderView::slotTimeUpButtonClicked() {
  m_upButton->setStyleSheet(QString::fromLatin1(kUpHighlighted));
  m_downButton->setStyleSheet(QString::fromLatin1(kDownNormal));
  emit signalTimeSort(0);
}

void HvHeaderView::slotTimeDownButtonClicked() {
  m_upButton->setStyleSheet(QString::fromLatin1(kUpNormal));
  m_downButton->setStyleSheet(QString::fromLatin1(kDownHighlighted));
  emit signalTimeSort(1);
}

void HvHeaderView::mouseMoveEvent(QMouseEvent* event) {
  const int index = visualIndexAt(event->pos().x());
  if (QWidget* parent = parentWidget())
    parent->setCursor(index == m_checkColumn || index == m_timeColumn ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QHeaderView::mouseMoveEvent(event);
}

void HvHeaderView::mousePressEvent(QMouseEvent* event) {
  const int index = visualIndexAt(event->pos().x());
  if (index == m_checkColumn) {
    // Flipped before the signal, so a receiver that calls isChecked() sees the new state.
    m_checked = !m_checked;
    updateSection(m_checkColumn);
    emit signalStateChanged(m_checked);
  } else if (index == m_timeColumn) {
    m_timeSortDown = !m_timeSortDown;
    if (m_timeSortDown)
      slotTimeDownButtonClicked();
    else
      slotTimeUpButtonClicked();
  }
  QHeaderView::mousePressEvent(event);
}

// Works from the section's middle: for a section at x 100 with y from 0 to 29 and no offset, the
// middle is 14, the 5-high up arrow starts at 124, 8 and the down arrow at 124, 15, leaving two
// pixels between them.
QRect HvHeaderView::upArrowRect(const QRect& section) const {
  const int c = (section.top() + section.bottom()) / 2;
  const int hu = m_upButton->height();
  return QRect(section.left() + m_sortButtonsOffset + kArrowLeft, c - hu - 1, m_upButton->width(), hu);
}

QRect HvHeaderView::downArrowRect(const QRect& section) const {
  return upArrowRect(section).translated(0, m_upButton->height() + 2);
}

void HvHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  // The base painting may change the painter's state; restoring it keeps that out of the drawing
  // below.
  painter->save();
  QHeaderView::paintSection(painter, rect, logicalIndex);
  painter->restore();
  if (logicalIndex == m_checkColumn) {
    QStyleOptionButton option;
    option.initFrom(this);
    QRect box = rect;
    box.setLeft(m_checkBoxX);
    option.rect = box;
    option.state = QStyle::State_Enabled | (m_checked ? QStyle::State_On : QStyle::State_Off);
    // The hidden check box is passed so that style rules written for QCheckBox apply to the
    // indicator.
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, &m_checkBox);
  }
  if (logicalIndex == m_timeColumn) {
    painter->save();
    const QRect up = upArrowRect(rect);
    painter->translate(up.topLeft());
    m_upButton->render(painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // Must match the step in downArrowRect, since render() draws at the moved origin.
    painter->translate(0, up.height() + 2);
    m_downButton->render(painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter->restore();
  }
}
