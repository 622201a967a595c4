/*
 * Paints each row itself, background then elided text, without calling the base paint, and answers
 * mouse events on a row with a tooltip.
 */
#include "widgets/HvComboListDelegate.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QToolTip>

HvComboListDelegate::HvComboListDelegate(QComboBox*) : QStyledItemDelegate(nullptr) {}

// Keeps the row's top and bottom but counts the sides from x 0, as the fill in paint does: a row
// 200 wide gets text from x 13 to 184, 172 pixels.
QRect HvComboListDelegate::textRect(const QRect& row) {
  QRect text = row;
  text.setLeft(13);
  text.setRight(row.width() - 16);
  return text;
}

void HvComboListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem copy(option);
  copy.state &= ~QStyle::State_HasFocus;
  const QRect r = option.rect;
  const bool selected = copy.state & QStyle::State_Selected;
  painter->fillRect(QRect(QPoint(0, r.top()), QPoint(r.right(), r.bottom())),
                    QColor(selected ? QStringLiteral("#4c545c") : QStringLiteral("#3d454e")));
  painter->setPen(QColor(0xFF, 0xFF, 0xFF));
  QFont font(QStringLiteral(" Microsoft YaHei"), 10);
  painter->setFont(font);
  const QRect text = textRect(r);
  // Measured after setFont, because the painter's metrics follow its current font.
  const QString shown =
      painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
  painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

bool HvComboListDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem&,
                                      const QModelIndex& index) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      QToolTip::showText(QCursor::pos(), index.data(Qt::DisplayRole).toString());
      break;
    default:
      break;
  }
  // False leaves the event unhandled here, so the view goes on with its own selection handling.
  return false;
}
