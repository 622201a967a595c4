// The kit's progress bar: an 8-pixel rounded track with a rounded bar whose
// length follows the position within the range. Always 8 pixels high,
// whatever geometry a page gives it. GUI thread only.
#pragma once
#include <QPixmap>
#include <QWidget>

#include <cstdint>

namespace setup {

class CHvProgressCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit CHvProgressCtrl(QWidget* parent = nullptr);
  void SubclassDlgItemWithStyle(int id, QWidget* parent, uint32_t bar, uint32_t track, uint32_t back, uint32_t border,
                                bool draw_border);
  void SetRange(int lower, int upper);
  void SetPos(int pos);
  int Pos() const { return pos_; }
  // Width of the bar for the current position.
  int BarWidth() const;

  uint32_t m_crBar = 0, m_crTrack = 0, m_crBack = 0xFFFFFF, m_crBorder = 0;
  bool m_bBorder = false;
  const QPixmap* m_pParentBackground = nullptr;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int lower_ = 0, upper_ = 100, pos_ = 0;
};

}  // namespace setup
