#pragma once
// Header view with a select-all check box painted in one column's header and a two-arrow
// time-sort control in another's; clicks on those sections toggle the check state or the
// sort direction and are reported by signals. GUI thread only.
#include <QCheckBox>
#include <QHeaderView>

class QPushButton;

class HvHeaderView : public QHeaderView {
  Q_OBJECT

 public:
  HvHeaderView(int checkColumn, Qt::Orientation orientation, QWidget* parent, int timeColumn);

  // Sets the check state and repaints its section; no signal.
  void setCheckEx(bool bCheck);
  bool isChecked() const { return m_checked; }
  void setCheckBoxX(int x) { m_checkBoxX = x; }
  void setSortButtonsOffset(int offset) { m_sortButtonsOffset = offset; }
  bool timeSortDown() const { return m_timeSortDown; }
  // Where the arrows are painted for a section rectangle.
  QRect upArrowRect(const QRect& section) const;
  QRect downArrowRect(const QRect& section) const;
  // Whether the up or down arrow currently has its highlighted look.
  bool upHighlighted() const;
  bool downHighlighted() const;

 signals:
  void signalStateChanged(bool checked);
  void signalTimeSort(int direction);

 public slots:
  void slotTimeUpButtonClicked();
  void slotTimeDownButtonClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  bool m_checked = false;
  int m_checkBoxX = 12;
  int m_checkColumn;
  int m_timeColumn;
  int m_sortButtonsOffset = 0;
  QCheckBox m_checkBox;
  QPushButton* m_upButton;
  QPushButton* m_downButton;
  bool m_timeSortDown = true;
};
