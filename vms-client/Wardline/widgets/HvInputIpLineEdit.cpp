/*
 * Hosts four octet fields inside an outer line edit that takes no typing itself. A key press
 * reaches eventFilter() before the field does; filterKey() may move the focus, and a key it does
 * not consume still goes to the field it was sent to. The resulting text change runs
 * slotIpTextChanged(), which reports it and moves on from a full field. For reading, joinedText()
 * puts the fields together, and the address check and number conversion work on that one string.
 */
#include "widgets/HvInputIpLineEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "display/DevicePixels.h"

namespace {

// Applied to each field during typing and allows no leading zero: "05" is refused here, whereas
// kAddressPattern accepts "05" and "012" inside a whole address.
const char kOctetPattern[] = "([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])";
const char kAddressPattern[] =
    "\\A\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b\\z";
// The frame's room is the style's (a border of one pixel); the frame itself is
// drawn by the editor on the display's own pixels, grey and blue while a field
// has the focus. Drawn by the style, a one-pixel border of an editor that
// starts halfway into a device pixel (the range's end editor at 150 %) is
// blended over two of them, twice as wide as the start editor's.
const char kStyle[] = "HvInputIpLineEdit{border:1px solid transparent;border-radius:3px;} QLineEdit{color:#FFFFFF;}";
const QColor kBlurredFrame(0x9a, 0xa3, 0xad);
const QColor kFocusedFrame(0x04, 0x92, 0xEB);
constexpr qreal kFrameRadius = 3;
constexpr int kLast = 3;

}  // namespace

HvInputIpLineEdit::HvInputIpLineEdit(QWidget* parent) : QLineEdit(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(2, 2, 2, 2);
  const QRegularExpression octet(QStringLiteral("\\A(?:%1)\\z").arg(QString::fromLatin1(kOctetPattern)));
  for (int i = 0; i < 4; ++i) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("ipOctet%1").arg(i + 1));
    field->setFrame(false);
    // Makes a length of 3 mean a full field, which slotIpTextChanged() and filterKey() count on.
    field->setMaxLength(3);
    field->setAlignment(Qt::AlignCenter);
    field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    field->setStyleSheet(QStringLiteral("QLineEdit{padding:0px}"));
    field->installEventFilter(this);
    field->setValidator(new QRegularExpressionValidator(octet, this));
    connect(field, &QLineEdit::textChanged, this, &HvInputIpLineEdit::slotIpTextChanged);
    m_fields[i] = field;
    layout->addWidget(field);
    if (i < kLast) {
      auto* dot = new QLabel(tr("."), this);
      dot->setObjectName(QStringLiteral("ipDot%1").arg(i + 1));
      layout->addWidget(dot);
    }
  }
  setReadOnly(true);
  setStyleSheet(QString::fromLatin1(kStyle));
}

void HvInputIpLineEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  QPainter p(this);
  display::drawDeviceFrame(p, QRectF(rect()), kFrameRadius, frameColour());
}

QColor HvInputIpLineEdit::frameColour() const { return fieldFocused_ ? kFocusedFrame : kBlurredFrame; }

bool HvInputIpLineEdit::isIpAddressText(const QString& text) {
  static const QRegularExpression pattern(QString::fromLatin1(kAddressPattern));
  return pattern.match(text).hasMatch();
}

quint32 HvInputIpLineEdit::addressOfText(const QString& text) {
  quint32 address = 0;
  for (const QString& part : text.split(QLatin1Char('.'))) address = (address << 8) | part.toUInt(nullptr, 10);
  return address;
}

QString HvInputIpLineEdit::joinedText() const {
  return m_fields[0]->text() + QLatin1Char('.') + m_fields[1]->text() + QLatin1Char('.') + m_fields[2]->text() +
         QLatin1Char('.') + m_fields[3]->text();
}

bool HvInputIpLineEdit::isIpEmpty() const {
  for (QLineEdit* field : m_fields)
    if (!field->text().isEmpty()) return false;
  return true;
}

// An empty editor is valid here although ipAddress() returns -1 for it, so the two answers are not
// interchangeable.
bool HvInputIpLineEdit::isIpValid() const { return isIpAddressText(joinedText()) || isIpEmpty(); }

qint64 HvInputIpLineEdit::ipAddress() const {
  const QString text = joinedText();
  if (!isIpAddressText(text)) return -1;
  return addressOfText(text);
}

// Each text that differs raises textChanged, so one call can emit signalLineEditTextChanged() up
// to four times, and a three-digit octet in fields 0 to 2 moves the focus to the next field.
void HvInputIpLineEdit::setFields(const QStringList& parts) {
  for (int i = 0; i < 4 && i < parts.size(); ++i) m_fields[i]->setText(parts.at(i));
}

void HvInputIpLineEdit::setIpAddress(quint32 address) {
  setFields(QStringLiteral("%1.%2.%3.%4")
                .arg((address >> 24) & 0xFF)
                .arg((address >> 16) & 0xFF)
                .arg((address >> 8) & 0xFF)
                .arg(address & 0xFF)
                .split(QLatin1Char('.')));
}

// Empty text counts as invalid too and brings up the box, so use clearIp() to empty the fields.
// exec() blocks in its own event loop until the box is closed.
void HvInputIpLineEdit::setIpText(const QString& text) {
  if (isIpAddressText(text)) {
    setFields(text.split(QLatin1Char('.')));
    return;
  }
  QMessageBox box(QMessageBox::Warning, tr("Attention"), tr("Your IP Address is Invalid!"), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("ipInvalidBox"));
  box.exec();
}

QString HvInputIpLineEdit::ipText() const {
  const QString text = joinedText();
  // Three bare dots mean four empty fields; a partly filled address is returned as it stands, such
  // as "10...1".
  return text == QLatin1String("...") ? QString() : text;
}

void HvInputIpLineEdit::clearIp() {
  for (QLineEdit* field : m_fields) field->clear();
}

int HvInputIpLineEdit::octetIndex(const QObject* widget) const {
  for (int i = 0; i < 4; ++i)
    if (m_fields[i] == widget) return i;
  return -1;
}

void HvInputIpLineEdit::slotIpTextChanged(const QString& text) {
  emit signalLineEditTextChanged();
  // sender() is the only link to the field, so this slot has to be run by a field's own signal.
  const int index = octetIndex(sender());
  if (text.size() >= 3 && index != kLast) m_fields[index + 1]->setFocus(Qt::OtherFocusReason);
}

void HvInputIpLineEdit::focusField(int index, int cursor, bool selectAll) {
  QLineEdit* field = m_fields[index];
  field->setFocus(Qt::OtherFocusReason);
  if (selectAll)
    field->selectAll();
  else
    field->setCursorPosition(cursor < 0 ? field->text().size() : cursor);
}

bool HvInputIpLineEdit::filterKey(int f, QKeyEvent* key) {
  // Returns true only for a whole-address paste; every other key goes on to the field.
  QLineEdit* field = m_fields[f];
  const QString text = field->text();
  const int cursor = field->cursorPosition();
  const bool atEnd = cursor == text.size();
  if (key->key() == Qt::Key_V && key->modifiers() == Qt::ControlModifier) {
    const QString pasted = QApplication::clipboard()->text();
    if (!isIpAddressText(pasted)) return false;
    setFields(pasted.split(QLatin1Char('.')));
    // Consumed: passed on, the field would paste the whole text again into its own octet.
    return true;
  }
  switch (key->key()) {
    case Qt::Key_Period:
      if (atEnd && f != kLast && !text.isEmpty()) focusField(f + 1, 0, false);
      return false;
    case Qt::Key_Backspace:
    case Qt::Key_Left:
      // An empty field also has its cursor at 0, so the test comes down to cursor 0 in a field
      // other than the first.
      if ((text.isEmpty() || cursor == 0) && f > 0 && (key->key() == Qt::Key_Backspace || cursor == 0))
        focusField(f - 1, -1, false);
      return false;
    case Qt::Key_Right:
      if (atEnd && f != kLast) focusField(f + 1, 0, false);
      return false;
    default:
      break;
  }
  if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9 && !field->hasSelectedText()) {
    const int n = text.size();
    const int v = text.toInt(nullptr, 10);
    // The text is the content before this key. After "26" no third digit fits, as 260 exceeds 255,
    // so the focus moves on; "25" stays, since 250 to 255 are possible.
    if (n == 3 || (n < 3 && v * 10 > 255)) {
      if (f != kLast) focusField(f + 1, 0, true);
    } else if (n == 2 && v * 10 < 255 && v != 0 && key->key() == Qt::Key_0) {
      // With "10" and a typed 0 at its end the field gets "100" through setText(), which does not
      // ask the validator; slotIpTextChanged() then moves the focus unless this is the last field.
      // The key passed on afterwards finds the field full.
      QString grown = text;
      grown.insert(cursor, QLatin1Char('0'));
      field->setText(grown);
    }
  }
  return false;
}

bool HvInputIpLineEdit::eventFilter(QObject* watched, QEvent* event) {
  const int f = octetIndex(watched);
  if (f < 0) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      return filterKey(f, static_cast<QKeyEvent*>(event));
    // A dot committed by an input method comes this way rather than as a key press, so the
    // Key_Period rule is repeated.
    case QEvent::InputMethod: {
      const auto* im = static_cast<QInputMethodEvent*>(event);
      const QString text = m_fields[f]->text();
      if (im->commitString() == QLatin1String(".") && m_fields[f]->cursorPosition() == text.size() && f != kLast &&
          !text.isEmpty())
        focusField(f + 1, 0, false);
      return false;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      // Between two fields FocusOut comes first and FocusIn last, so the flag ends up true;
      // update() only schedules the paint, so the grey state in between is not drawn.
      fieldFocused_ = event->type() == QEvent::FocusIn;
      update();
      return false;
    default:
      return false;
  }
}
