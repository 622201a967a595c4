// The kit's text field: a borderless line edit inside a separately drawn
// rounded frame (CRoundRectStatic), with input filters (any text, one IPv4
// octet 0-255, digits only), a cue text while empty and unfocused, a password
// form that refuses pasting, and colours by enabled state. GUI thread only.
#pragma once
#include <QLineEdit>
#include <QWidget>

#include <cstdint>

namespace setup {

enum InputMode { kInputAny = 0, kInputOctet = 1, kInputDigits = 2 };

class CRoundRectStatic : public QWidget {
  Q_OBJECT
 public:
  explicit CRoundRectStatic(QWidget* parent = nullptr);
  uint32_t m_crFill = 0xFFFFFF;
  uint32_t m_crBorder = 0xEBEBEA;  // RGB(234,235,235)
  int m_nRadius = 0;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// Turns field's current rectangle into a frame under it (the field is then
// laid into the frame by its owner); the frame follows fill.
CRoundRectStatic* MakeFieldFrame(QWidget* field, uint32_t fill, bool ime_off);

// The octet rule: the text after a key given the text before it; letters and
// other characters leave the text as it was. Shared by the edit and the combo box.
QString ApplyOctetKey(const QString& before, const QString& after_insert, QChar key);

class CHvEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CHvEdit(QWidget* parent = nullptr);
  // Turns the current geometry into the frame and centres one text line in it.
  void SubclassDlgItemWithStyle(int id, QWidget* parent, int font_height, const QString& font_face, bool allow_ime,
                                bool password, int input_mode);
  void SetFieldFont(int height, const QString& face);
  // Re-centres the field in its frame.
  void LayoutInFrame();
  // True while the cue text is what the field shows.
  bool CueShown() const;

  CRoundRectStatic* m_frame = nullptr;
  uint32_t m_crCurBack = 0xFFFFFF, m_crBackEnabled = 0xFFFFFF, m_crBackDisabled = 0xFAFAF7;
  uint32_t m_crCurText = 0x4D4D4D, m_crTextEnabled = 0x4D4D4D, m_crTextDisabled = 0xA09E9C;
  uint32_t m_crCue = 0xA09E9C;
  QString m_strCue;
  bool m_bPassword = false;
  int m_nInputMode = kInputAny;
  bool m_bAllowIme = true;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void ApplyColours();
  int font_height_ = 14;
};

}  // namespace setup
