// The kit's flat scroll bar: a track and a rounded thumb; a thumb drag is
// reported to the owner as a stream of track positions (signalThumbTrack).
// Inert until a range is given (m_bActive). GUI thread only.
#pragma once
#include <QPoint>
#include <QWidget>

#include <cstdint>

namespace setup {

class CHvScrollBar : public QWidget {
  Q_OBJECT
 public:
  explicit CHvScrollBar(QWidget* owner = nullptr);

  // Thumb start along the bar for a position (the track position while dragging).
  int ThumbStart(int pos) const;
  QRect ThumbHitRect() const;

  uint32_t m_crBack = 0xFFFFFF;
  uint32_t m_crThumb = 0xEBEBEA;  // RGB(234,235,235)
  uint32_t m_crThumbBorder = 0;
  bool m_bThumbBorder = false;
  bool m_bHorizontal = false;
  int m_nRadius = 0;
  int m_nThumbLength = 0;
  int m_nThickness = 10;
  int m_nPos = 0;
  int m_nTrackPos = 0;
  int m_nDragStartPos = 0;
  QPoint m_ptDragStart;
  int m_nTotal = 0;
  int m_nPage = 0;
  int m_nMaxPos = 0;
  bool m_bDragging = false;
  bool m_bActive = false;

 signals:
  // The vertical or horizontal thumb-track report to the owner.
  void signalThumbTrack(int track_pos);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  int Length() const { return m_bHorizontal ? width() : height(); }
};

}  // namespace setup
