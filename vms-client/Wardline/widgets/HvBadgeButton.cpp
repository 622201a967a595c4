/*
 * Keeps a clamped count and paints it as a badge over the ordinary button; the setters repaint at
 * once, and paintEvent takes its geometry from badgeRect and textRect.
 */
#include "widgets/HvBadgeButton.h"

#include <QPainter>

namespace {
constexpr int kMaxCount = 50;
}

HvBadgeButton::HvBadgeButton(QWidget* parent) : QPushButton(parent) {}

void HvBadgeButton::setCount(int n) {
  m_count = qBound(0, n, kMaxCount);
  repaint();
}

void HvBadgeButton::addCount(int delta) {
  // Widened so a large delta cannot overflow before the clamp.
  m_count = static_cast<int>(qBound<qint64>(0, qint64(m_count) + delta, kMaxCount));
  repaint();
}

void HvBadgeButton::clearCount() {
  m_count = 0;
  repaint();
}

// A QRect built from two points includes both. At width 100 a count of 7 spans x 88 to 99, a 12 by
// 12 circle; a count of 12 starts at x 82 and is 18 wide.
QRect HvBadgeButton::badgeRect() const {
  const int r = width() - 1;
  return QRect(QPoint(r - 6 * digits() - 5, 2), QPoint(r, 13));
}

QRect HvBadgeButton::textRect() const {
  const int r = width() - 1;
  return QRect(QPoint(r - 6 * digits() - 2, 1), QPoint(r - 3, 12));
}

void HvBadgeButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (m_count == 0) return;
  QPainter painter(this);
  QFont font(QStringLiteral("Arial"));
  font.setBold(true);
  font.setPixelSize(11);
  painter.setFont(font);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor red(255, 71, 71);
  painter.setBrush(red);
  painter.setPen(red);
  painter.drawEllipse(badgeRect());
  painter.setRenderHint(QPainter::TextAntialiasing);
  // White must replace the red pen here, or the number would vanish into the badge.
  painter.setPen(Qt::white);
  painter.drawText(textRect(), Qt::AlignRight | Qt::AlignVCenter, QString::number(m_count));
}
