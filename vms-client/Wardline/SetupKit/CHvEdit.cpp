/*
 * Builds a text field from two sibling widgets, a rounded frame and a borderless line edit laid
 * inside it, and filters what is typed. The field needs its intended geometry before
 * SubclassDlgItemWithStyle runs, because that rectangle becomes the frame and LayoutInFrame then
 * insets the edit. Enabled, shown and hidden states are passed on from edit to frame so that both
 * act as one control. In octet mode a key is first inserted by the line edit, and ApplyOctetKey
 * then decides which text stays.
 */
#include "SetupKit/CHvEdit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>

#include "SetupKit/HvDraw.h"

namespace setup {

namespace {

constexpr int kMaxChars = 512;
constexpr int kOctetBytes = 511;

// The leading decimal digits of the text (cut at 511 UTF-8 bytes) as a number,
// 0 without any; large runs saturate well above 255.
long LeadingValue(const QString& text) {
  // Parsing stops at the first character that is not a digit, so "12a3" gives 12. The cap inside
  // the loop keeps v at or below 100000 before the next digit, so a run of 511 digits cannot
  // overflow.
  QByteArray utf8 = text.toUtf8().left(kOctetBytes);
  long v = 0;
  for (char c : utf8) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > 100000) v = 100000;
  }
  return v;
}

bool IsPasteKey(QKeyEvent* e) {
  return e->matches(QKeySequence::Paste) || (e->key() == Qt::Key_Insert && (e->modifiers() & Qt::ShiftModifier));
}

}  // namespace

CRoundRectStatic::CRoundRectStatic(QWidget* parent) : QWidget(parent) { SetControlId(this, 0xFFFF); }

void CRoundRectStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  FillRoundRect(p, 0, 0, width(), height(), m_nRadius, m_crFill);
  DrawRoundRectOutline(p, 0, 0, width(), height(), m_nRadius, m_crBorder);
}

// The frame belongs to the field's parent, not to the field, so the field must already have its
// final parent: both the copied geometry and stackUnder rely on the two being siblings. The
// explicit show is needed because a child added to a visible parent stays hidden.
CRoundRectStatic* MakeFieldFrame(QWidget* field, uint32_t fill, bool ime_off) {
  auto* frame = new CRoundRectStatic(field->parentWidget());
  frame->setGeometry(field->geometry());
  frame->m_crFill = fill;
  frame->show();
  frame->stackUnder(field);
  if (ime_off) field->setAttribute(Qt::WA_InputMethodEnabled, false);
  return frame;
}

// A digit is kept while the value stays within 255; otherwise the old value comes back, rewritten
// without leading zeros: "25" plus 6 gives 256, so "25" remains.
QString ApplyOctetKey(const QString& before, const QString& after_insert, QChar key) {
  const long v = LeadingValue(before);
  if (key.isDigit()) {
    const long w = LeadingValue(after_insert);
    return (w >= 0 && w <= 255) ? after_insert : QString::number(v);
  }
  if (key == '.') {
    // A dot is never inserted. "12" stays "12" and "00" becomes "0", while an empty field or a
    // single "0" ends up empty.
    if (v > 0 || before.toUtf8().size() >= 2) return QString::number(v);
    return QString();
  }
  return before;
}

CHvEdit::CHvEdit(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setMaxLength(kMaxChars);
  SetFieldFont(14, QStringLiteral("Microsoft YaHei"));
  ApplyColours();
}

void CHvEdit::SetFieldFont(int height, const QString& face) {
  // The sign of the height is dropped and zero becomes 1, since Qt wants a positive pixel size.
  // LayoutInFrame reads this value, so call it again after changing the font of a field already in
  // its frame.
  font_height_ = qMax(1, qAbs(height));
  QFont f(face);
  f.setPixelSize(font_height_);
  f.setWeight(QFont::Thin);
  setFont(f);
}

void CHvEdit::SubclassDlgItemWithStyle(int id, QWidget* parent, int font_height, const QString& font_face,
                                       bool allow_ime, bool password, int input_mode) {
  SetFieldFont(font_height, font_face);
  m_bAllowIme = allow_ime;
  m_bPassword = password;
  m_nInputMode = input_mode;
  // Reparenting comes before the frame is made, so that the frame gets the same parent. The test
  // avoids a needless setParent, which would hide the widget.
  if (parent != nullptr && parentWidget() != parent) setParent(parent);
  SetControlId(this, id);
  // The template's rectangle becomes the frame; the field shrinks into it.
  m_frame = MakeFieldFrame(this, m_crBackEnabled, !m_bAllowIme || m_nInputMode == kInputOctet);
  if (m_bPassword) setEchoMode(QLineEdit::Password);
  LayoutInFrame();
}

void CHvEdit::LayoutInFrame() {
  if (m_frame == nullptr) return;
  const QRect f = m_frame->geometry();
  // As high as the font's line with the edit's own margins (a field exactly as
  // high as the font cuts the descenders), centred in the frame.
  const int h = qMin(f.height(), qMax(font_height_, fontMetrics().height() + 4));
  // Ten pixels are left free on each side. In a 200 by 40 frame at the origin, a font line of 18
  // gives a height of 22, so the field lies at (10, 9) and is 180 wide.
  setGeometry(f.x() + 10, f.y() + (f.height() - h) / 2, f.width() - 20, h);
}

void CHvEdit::ApplyColours() {
  m_crCurBack = isEnabled() ? m_crBackEnabled : m_crBackDisabled;
  m_crCurText = isEnabled() ? m_crTextEnabled : m_crTextDisabled;
  QPalette pal = palette();
  pal.setColor(QPalette::Base, ColorFromRef(m_crCurBack));
  pal.setColor(QPalette::Window, ColorFromRef(m_crCurBack));
  pal.setColor(QPalette::Text, ColorFromRef(m_crCurText));
  // The calls above set a colour for all palette groups, so the disabled entries must come after
  // them or they would be overwritten.
  pal.setColor(QPalette::Disabled, QPalette::Text, ColorFromRef(m_crTextDisabled));
  pal.setColor(QPalette::Disabled, QPalette::Base, ColorFromRef(m_crBackDisabled));
  setPalette(pal);
  if (m_frame != nullptr) {
    m_frame->m_crFill = m_crCurBack;
    m_frame->update();
  }
  update();
}

void CHvEdit::changeEvent(QEvent* e) {
  QLineEdit::changeEvent(e);
  // setPalette in ApplyColours sends a change event of its own; reacting to EnabledChange alone
  // keeps this from recursing.
  if (e->type() == QEvent::EnabledChange) ApplyColours();
}

void CHvEdit::showEvent(QShowEvent* e) {
  QLineEdit::showEvent(e);
  // The frame is a sibling, so Qt does not show or hide it along with the field.
  if (m_frame != nullptr) m_frame->show();
}

void CHvEdit::hideEvent(QHideEvent* e) {
  QLineEdit::hideEvent(e);
  if (m_frame != nullptr) m_frame->hide();
}

void CHvEdit::keyPressEvent(QKeyEvent* e) {
  if (m_bPassword && IsPasteKey(e)) return;
  const QString typed = e->text();
  const bool is_char = typed.size() == 1 && typed[0].isPrint();
  // Keys without a single printable character, such as Backspace and the arrows, go straight to
  // the line edit so that editing works in each mode.
  if (!is_char || m_nInputMode == kInputAny) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  const QChar key = typed[0];
  if (m_nInputMode == kInputDigits) {
    if (key.isDigit()) QLineEdit::keyPressEvent(e);
    return;
  }
  // One octet: only digits and '.', and the value stays within 0..255.
  if (!key.isDigit() && key != '.') return;
  const QString before = text();
  // The line edit inserts first, so the cursor and the selection are taken into account before the
  // result is judged. setText moves the cursor to the end, hence it is called only when the rule
  // changes the text.
  QLineEdit::keyPressEvent(e);
  const QString after = ApplyOctetKey(before, text(), key);
  if (after != text()) setText(after);
}

void CHvEdit::mousePressEvent(QMouseEvent* e) {
  // The middle button pastes the selection on X11.
  if (m_bPassword && e->button() == Qt::MiddleButton) return;
  QLineEdit::mousePressEvent(e);
}

void CHvEdit::contextMenuEvent(QContextMenuEvent* e) {
  if (m_bPassword) {
    // The standard menu offers Paste. Accepting the event also keeps it from going on to the
    // parent.
    e->accept();
    return;
  }
  QLineEdit::contextMenuEvent(e);
}

bool CHvEdit::CueShown() const { return text().isEmpty() && !m_strCue.isEmpty() && !hasFocus(); }

void CHvEdit::paintEvent(QPaintEvent* e) {
  if (CueShown()) {
    QPainter p(this);
    p.fillRect(rect(), ColorFromRef(m_crCurBack));
    p.setFont(font());
    p.setPen(ColorFromRef(m_crCue));
    p.drawText(rect(), Qt::AlignVCenter | Qt::TextSingleLine, m_strCue);
    return;
  }
  QLineEdit::paintEvent(e);
}

}  // namespace setup
