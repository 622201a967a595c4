// The kit's static text or picture: own font, colour, alignment and wrapping,
// an optional filled background with a bottom rule, or a PNG (stretched or
// centred). GUI thread only.
#pragma once
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace setup {

// Style flags.
enum StaticFlags : int {
  kStaticBold = 0x001,
  kStaticItalic = 0x002,
  kStaticUnderline = 0x004,
  kStaticStrikeOut = 0x008,
  kStaticAntialias = 0x010,
  kStaticCentre = 0x020,
  kStaticRight = 0x080,
  kStaticSingleLine = 0x100,
  kStaticMultiLine = 0x200,
};

struct StaticStyle {
  uint32_t text;
  uint32_t back;
  int font_height;
  QString font_face;
  int flags;
  int unused1 = 0, unused2 = 0;
  int image = 0;
  int unused3 = 0, unused4 = 0;
};

class CHvStatic : public QWidget {
  Q_OBJECT
 public:
  explicit CHvStatic(QWidget* parent = nullptr);
  bool SubclassDlgItemWithStyle(int id, QWidget* parent, const StaticStyle& style);
  void SetStaticText(const QString& text);
  const QString& StaticText() const { return m_strText; }
  // Qt alignment and wrapping flags that the current format stands for.
  int TextFlags() const;
  // Makes the whole text fit: the control grows inside room (parent coordinates),
  // keeping its alignment's anchor (left, centre or right edge; the vertical centre),
  // and where room is not enough the font shrinks, down to min_pixel_size.
  void FitText(const QRect& room, int min_pixel_size = 12);
  // True when the whole text shows at the current size and font.
  bool TextFits() const;
  // From now on every text set is fitted (FitText) inside room, parent coordinates.
  void SetFitRoom(const QRect& room);

  QRect m_fitRoom;  // null: texts are not fitted
  bool m_bCentre = false, m_bRight = false;
  bool m_bSingleLine = true, m_bWordBreak = false;
  bool m_bRuleBackground = false;
  bool m_bBottomRule = false;
  bool m_bImage = false;
  bool m_bStretchImage = false;
  bool m_bFillBackground = false;
  QString m_strText;
  uint32_t m_crText = 0;
  uint32_t m_crBack = 0xFFFFFF;
  QImage m_pImage;
  const QPixmap* m_pParentBackground = nullptr;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace setup
