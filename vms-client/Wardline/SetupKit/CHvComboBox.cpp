#include "SetupKit/CHvComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

#include "SetupKit/HvDraw.h"

namespace setup {

CHvComboBox::CHvComboBox(QWidget* parent) : QComboBox(parent) {
  setFrame(false);
  // Focus by click or Tab only: a wheel passing over the list must not make it
  // the focused control and so change its entry.
  setFocusPolicy(Qt::StrongFocus);
}

void CHvComboBox::SubclassDlgItemWithStyle(int id, QWidget* parent, int font_height, const QString& font_face,
                                           bool allow_ime, bool no_paste, int input_mode) {
  font_height_ = qMax(1, qAbs(font_height));
  QFont f(font_face);
  f.setPixelSize(font_height_);
  setFont(f);
  m_bAllowIme = allow_ime;
  m_bNoPaste = no_paste;
  m_nInputMode = input_mode;
  if (parent != nullptr && parentWidget() != parent) setParent(parent);
  SetControlId(this, id);
  m_frame = MakeFieldFrame(this, m_crBackEnabled, !m_bAllowIme || m_nInputMode == kInputOctet);
  const QColor selected = ColorFromRef(m_crSelectedText);
  // The drop-down button is flat like the field (no bevelled corner around the arrow).
  setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: none; }"
                               "QComboBox::drop-down { border: none; background: %1; }"
                               "QComboBox QAbstractItemView { background: %1; color: %2;"
                               " selection-background-color: %3; selection-color: %4; }")
                    .arg(ColorFromRef(m_crBackEnabled).name(), ColorFromRef(m_crTextEnabled).name(),
                         ColorFromRef(m_crBackDisabled).name(), selected.name()));
  LayoutInFrame();
}

void CHvComboBox::LayoutInFrame() {
  if (m_frame == nullptr) return;
  const QRect f = m_frame->geometry();
  setGeometry(f.x() + 10, f.y() + (f.height() - font_height_ + 4) / 2 - 5, f.width() - 20, font_height_ + 6);
}

void CHvComboBox::keyPressEvent(QKeyEvent* e) {
  QLineEdit* edit = lineEdit();
  if (edit != nullptr) {
    if (m_bNoPaste && e->matches(QKeySequence::Paste)) return;
    const QString typed = e->text();
    if (typed.size() == 1 && typed[0].isPrint() && m_nInputMode != kInputAny) {
      const QChar key = typed[0];
      if (m_nInputMode == kInputDigits && !key.isDigit()) return;
      if (m_nInputMode == kInputOctet) {
        if (!key.isDigit() && key != '.') return;
        const QString before = edit->text();
        QComboBox::keyPressEvent(e);
        const QString after = ApplyOctetKey(before, edit->text(), key);
        if (after != edit->text()) edit->setText(after);
        return;
      }
    }
  }
  QComboBox::keyPressEvent(e);
}

void CHvComboBox::wheelEvent(QWheelEvent* e) {
  // Another control has the focus: the wheel is not the list's, it goes on to the page.
  if (!hasFocus()) {
    e->ignore();
    return;
  }
  QComboBox::wheelEvent(e);
}

}  // namespace setup
