#pragma once
// Push button with a red count badge (0 to 50) in its top-right corner. GUI thread only.
#include <QPushButton>

class HvBadgeButton : public QPushButton {
  Q_OBJECT

 public:
  explicit HvBadgeButton(QWidget* parent);

  int count() const { return m_count; }
  // Counts are clamped to 0..50; 0 shows no badge.
  void setCount(int n);
  void addCount(int delta);
  void clearCount();

  // Where the badge ellipse and its text are painted for the current count and width.
  QRect badgeRect() const;
  QRect textRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int digits() const { return m_count >= 10 ? 2 : 1; }

  int m_count = 0;
};
