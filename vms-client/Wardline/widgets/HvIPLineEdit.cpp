/*
 * Joins four one-octet editors into a single address input. The widget filters key presses on the
 * fields to move between them, and listens to their text to advance when one is full; both find
 * the field through indexOf. The fields hold the only copy of the address, so the getters read
 * them anew.
 */
#include "widgets/HvIPLineEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

HvIPLineEdit::HvIPLineEdit(QWidget* parent) : QWidget(parent) {
  // One validator serves the four fields. It takes 0 to 255 without leading zeros: 7 and 249
  // match, 07 and 256 do not.
  m_validator = new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("\\A(?:25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])\\z")), this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    QLineEdit& f = m_fields[i];
    // The fields are members, destroyed before the QWidget base deletes its children, so the
    // parent does not delete them a second time.
    f.setParent(this);
    f.setObjectName(QStringLiteral("ipField%1").arg(i));
    f.installEventFilter(this);
    f.setStyleSheet(QStringLiteral("QLineEdit{padding-left: 5px;font: 15px;border: 1px solid #C6C8CA;}"));
    f.setValidator(m_validator);
    connect(&f, &QLineEdit::textChanged, this, &HvIPLineEdit::slotIPTextChange);
    layout->addWidget(&f);
  }
}

int HvIPLineEdit::indexOf(const QObject* object) const {
  for (int i = 0; i < 4; ++i)
    if (&m_fields[i] == object) return i;
  return -1;
}

QString HvIPLineEdit::ipText() const {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(m_fields[0].text().toInt())
      .arg(m_fields[1].text().toInt())
      .arg(m_fields[2].text().toInt())
      .arg(m_fields[3].text().toInt());
}

void HvIPLineEdit::setIpText(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
  if (parts.size() != 4) return;
  for (const QString& part : parts) {
    const int v = part.toInt();
    if (v < 0 || v > 255) return;
  }
  for (int i = 0; i < 4; ++i) m_fields[i].setText(parts.at(i));
}

quint32 HvIPLineEdit::ipValue() const {
  quint32 value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | (m_fields[i].text().toUInt() & 0xFF);
  return value;
}

void HvIPLineEdit::setIpValue(quint32 value) {
  setIpText(QStringLiteral("%1.%2.%3.%4")
                .arg((value >> 24) & 0xFF)
                .arg((value >> 16) & 0xFF)
                .arg((value >> 8) & 0xFF)
                .arg(value & 0xFF));
}

bool HvIPLineEdit::isComplete() const {
  for (const QLineEdit& f : m_fields)
    if (f.text().isEmpty()) return false;
  return true;
}

void HvIPLineEdit::focusField(int index) {
  m_fields[(index < 0 || index > 3) ? 0 : index].setFocus(Qt::OtherFocusReason);
}

bool HvIPLineEdit::eventFilter(QObject* watched, QEvent* event) {
  const int i = indexOf(watched);
  if (i < 0 || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Backspace in an empty field goes on deleting in the one before: if that holds 12, the 2 goes.
  // The key, still passed to the empty field, finds nothing to erase there.
  if (key->key() == Qt::Key_Backspace && i > 0 && m_fields[i].text().isEmpty()) {
    m_fields[i - 1].setFocus(Qt::OtherFocusReason);
    m_fields[i - 1].backspace();
  } else if (key->key() == Qt::Key_Period && i < 3 && !m_fields[i].text().isEmpty()) {
    // The period itself is not entered, since the validator refuses it.
    m_fields[i + 1].setFocus(Qt::OtherFocusReason);
  }
  return false;  // every key still reaches its field
}

void HvIPLineEdit::slotIPTextChange(const QString& text) {
  const int i = indexOf(focusWidget());
  // Three characters fill an octet, so 192 moves on while 19 waits for a period. The last field
  // has no successor.
  if (i >= 0 && i < 3 && text.size() >= 3) m_fields[i + 1].setFocus(Qt::OtherFocusReason);
}

void HvIPLineEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (QLineEdit& f : m_fields) f.setFixedHeight(height());
}
