// The kit's list box: a borderless combo box inside a rounded frame, with the
// kit's colours for the list and the same typing filters as the text field;
// pasting can be refused. The wheel is the focused control's: over the list
// it changes the entry only while the list has the focus, and it never gives
// the list the focus. GUI thread only.
#pragma once
#include <QComboBox>

#include <cstdint>

#include "SetupKit/CHvEdit.h"

namespace setup {

class CHvComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit CHvComboBox(QWidget* parent = nullptr);
  void SubclassDlgItemWithStyle(int id, QWidget* parent, int font_height, const QString& font_face, bool allow_ime,
                                bool no_paste, int input_mode);
  void LayoutInFrame();

  CRoundRectStatic* m_frame = nullptr;
  uint32_t m_crBackEnabled = 0xFFFFFF, m_crBackDisabled = 0xFAFAF7;
  uint32_t m_crTextEnabled = 0x4D4D4D, m_crSelectedText = 0xC7BD40, m_crTextDisabled = 0xA09E9C;
  bool m_bNoPaste = false;
  int m_nInputMode = kInputAny;
  bool m_bAllowIme = true;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  int font_height_ = 14;
};

}  // namespace setup
