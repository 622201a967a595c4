#pragma once
// Layout that places its widgets left to right and wraps them into further rows when the
// width runs out; its height follows its width. Owns its items. GUI thread only.
#include <QLayout>
#include <QList>
#include <QStyle>

class HvFlowLayout : public QLayout {
 public:
  HvFlowLayout(QWidget* parent, int margin = -1, int hSpacing = -1, int vSpacing = -1);
  explicit HvFlowLayout(int margin = -1, int hSpacing = -1, int vSpacing = -1);
  ~HvFlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return m_items.size(); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override;

  int horizontalGap() const;
  int verticalGap() const;

 private:
  int arrangeItems(const QRect& rect, bool measureOnly) const;
  int styleSpacing(QStyle::PixelMetric metric) const;

  QList<QLayoutItem*> m_items;
  int m_hSpacing;
  int m_vSpacing;
};
