// The kit's owner-drawn push button: a rounded shape filled and outlined per
// state (disabled, normal, pressed, hover), a caption or one PNG per state, an
// optional selection bar while checked, a copy of the page background under it
// when the page hands one over. The keyboard never presses it. GUI thread only.
#pragma once
#include <QAbstractButton>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <cstdint>

namespace setup {

class ControlCanvas;

// State order of the colour and image tables.
enum ButtonState { kStateDisabled = 0, kStateNormal = 1, kStatePressed = 2, kStateHover = 3 };
// Border bits of m_nBorderStates, in their own order.
enum BorderBit { kBorderNormal = 1, kBorderHover = 2, kBorderPressed = 4, kBorderDisabled = 8 };

struct ButtonStyle {
  uint32_t text[4];
  uint32_t back[4];
  int images[4];
  uint32_t border;
  uint32_t behind;
  int font_height;
  QString font_face;
  int radius;
  int border_states;
};

class CHvButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CHvButton(QWidget* parent = nullptr);

  // Applies the style, takes the id and places itself where the page says.
  virtual void SubclassDlgItemWithStyle(int id, QWidget* parent, const ButtonStyle& style);
  void MoveButton(int x, int y, int cx, int cy);
  // Caption font and rounded region for the place the button has now (where a form put it).
  void ShapeToGeometry();
  void SetToolTipText(const QString& text);
  // Sets the text; a text wider than the button is drawn in a smaller font.
  void SetButtonText(const QString& text);
  // The state drawn now, and its border bit.
  int CurrentState() const;
  static int BorderBitOf(int state);
  // Rebuilds the caption font from the height, face and underline flag.
  void UpdateFont();
  // The caption's width in the style's font, before any shrinking to the button.
  int FullTextWidth() const;

  bool m_bImageMode = false;
  int m_nBorderStates = 0;
  bool m_bFillShape = true;
  uint32_t m_crText[4];
  uint32_t m_crBack[4];
  QImage m_pImages[4];
  uint32_t m_crBorder = 0;
  uint32_t m_crBehind = 0xFFFFFF;
  int m_nRadius = 0;
  int m_nFontHeight = 12;
  QString m_strFontFace;
  int m_nTextFormat = 0;  // 0: centred on one line; else Qt text flags
  bool m_bUnderline = false;
  bool m_bSelectionBar = false;
  bool m_bChecked = false;
  bool m_bHover = false;
  const QPixmap* m_pParentBackground = nullptr;  // the page's background, or none
  int m_nCursorMode = 1;                         // 1 hand, 2 arrow on hover

 protected:
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  // Paints the page background under the button, when the page gave one.
  void PaintParentBackground(ControlCanvas& canvas);

 private:
  // The caption font of the style: face, height and underline flag.
  QFont StyleFont() const;
};

}  // namespace setup
