#pragma once
// Draws a combo box's drop-down entries in the dark style (lighter row when selected,
// white elided text, no focus frame) and shows an entry's full text as a tooltip whenever
// the mouse acts on it. Kept by the caller for the combo box's life. GUI thread only.
#include <QStyledItemDelegate>

class QComboBox;

class HvComboListDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // The combo box is not made the parent; the caller keeps the delegate.
  explicit HvComboListDelegate(QComboBox* combo);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  // Rectangle the text of a row is drawn in.
  static QRect textRect(const QRect& row);
};
