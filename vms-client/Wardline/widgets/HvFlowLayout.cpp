/*
 * Wraps items into rows. One routine, arrangeItems, serves both Qt's height query and the real
 * placement, so both follow the same wrapping rules. Gaps come from the constructor, else from the
 * parent, else from the style of the widget being placed.
 */
#include "widgets/HvFlowLayout.h"

#include <QWidget>

HvFlowLayout::HvFlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpacing(hSpacing), m_vSpacing(vSpacing) {
  setContentsMargins(margin, margin, margin, margin);
}

HvFlowLayout::HvFlowLayout(int margin, int hSpacing, int vSpacing) : m_hSpacing(hSpacing), m_vSpacing(vSpacing) {
  setContentsMargins(margin, margin, margin, margin);
}

// Relies on takeAt returning null once the list is empty. Deleting a QWidgetItem does not delete
// its widget, which belongs to its parent widget.
HvFlowLayout::~HvFlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void HvFlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* HvFlowLayout::itemAt(int index) const {
  return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* HvFlowLayout::takeAt(int index) {
  return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int HvFlowLayout::heightForWidth(int width) const { return arrangeItems(QRect(0, 0, width, 0), true); }

void HvFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrangeItems(rect, false);
}

// The largest item plus the margins: enough for one item per row. The height of several rows is
// reported by heightForWidth instead.
QSize HvFlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int HvFlowLayout::horizontalGap() const {
  return m_hSpacing >= 0 ? m_hSpacing : styleSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int HvFlowLayout::verticalGap() const {
  return m_vSpacing >= 0 ? m_vSpacing : styleSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int HvFlowLayout::styleSpacing(QStyle::PixelMetric metric) const {
  QObject* owner = parent();
  // -1 tells arrangeItems to ask the item's own widget style.
  if (owner == nullptr) return -1;
  if (owner->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(owner);
    return widget->style()->pixelMetric(metric, nullptr, widget);
  }
  return static_cast<QLayout*>(owner)->spacing();
}

int HvFlowLayout::arrangeItems(const QRect& rect, bool measureOnly) const {
  int left = 0, top = 0, right = 0, bottom = 0;
  getContentsMargins(&left, &top, &right, &bottom);
  const QRect e = rect.adjusted(left, top, -right, -bottom);
  int x = e.x();
  int y = e.y();
  int line = 0;
  for (QLayoutItem* item : m_items) {
    QWidget* wid = item->widget();
    const QSize hint = item->sizeHint();
    int sx = horizontalGap();
    if (sx == -1 && wid != nullptr)
      sx = wid->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
    int sy = verticalGap();
    if (sy == -1 && wid != nullptr)
      sy = wid->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);
    int next = x + hint.width() + sx;
    // With no margins, gaps of 5 and width 100, items 40 wide and 20 high start at x 0 and 45; the
    // third would end at 130, past 99, so it moves to x 0, y 25, and the total height is 45. The
    // line > 0 test keeps an item wider than the layout from wrapping off a row that is still
    // empty.
    if (next - sx > e.right() && line > 0) {
      x = e.x();
      y = y + line + sy;
      next = x + hint.width() + sx;
      line = 0;
    }
    if (!measureOnly) item->setGeometry(QRect(QPoint(x, y), hint));
    x = next;
    line = qMax(line, hint.height());
  }
  // y already includes the top margin, so only the bottom one is added.
  return y + line - rect.y() + bottom;
}
