/*
 * Stacks a spacer, a row with icon and message, and the password field in one column. showError()
 * swaps the spacer for the message row and gives the field the error style; clearError() reverses
 * both and also runs, through the event filter, when the field gets the focus. The style sheet on
 * the field is itself the error state that inError() reads. Heights derive from the icon height:
 * one and a half units are kept for a one-line message, three for two lines.
 */
#include "widgets/HvSanityCheckEdit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "widgets/HvPasswordLineEdit.h"

HvSanityCheckEdit::HvSanityCheckEdit(QWidget* parent, const QSize& iconSize)
    : QWidget(parent),
      m_normalStyle(QStringLiteral("QLineEdit{font-family: Microsoft YaHei;color: #333333;padding-left: 5px;font: 13px;"
                                   "border: 1px solid #C6C8CA;border-radius: 3px;}")),
      m_errorStyle(QStringLiteral("QLineEdit{font-family: Microsoft YaHei;color: #333333;padding-left: 5px;font: 13px;"
                                  "border: 1px solid red;border-radius: 3px;}")),
      m_iconSize(iconSize) {
  m_iconLabel = new QLabel(this);
  m_iconLabel->setObjectName(QStringLiteral("sanityIconLabel"));
  m_iconLabel->setAlignment(Qt::AlignLeft);
  m_iconLabel->setFixedSize(iconSize);
  m_iconLabel->setStyleSheet(QStringLiteral("QLabel{image: url(:/Wardline/Resources/warning.png);}"));
  m_messageLabel = new QLabel(this);
  m_messageLabel->setObjectName(QStringLiteral("sanityMessageLabel"));
  m_messageLabel->setFixedHeight(oneLineHeight());
  m_messageLabel->setStyleSheet(QStringLiteral("QLabel{color: #ff3e20;font: 12px;}"));
  m_topSpacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_iconSpacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_edit = new HvPasswordLineEdit(nullptr);  // adopted by the layout below
  m_edit->setObjectName(QStringLiteral("HvPasswordLineEdit"));
  m_edit->installEventFilter(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addItem(m_topSpacer);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* iconColumn = new QVBoxLayout();
  iconColumn->addItem(m_iconSpacer);
  iconColumn->addWidget(m_iconLabel);
  row->addLayout(iconColumn);
  row->addWidget(m_messageLabel);
  column->addLayout(row);
  column->addWidget(m_edit);
  // Sets the starting style, spacers and hidden labels, so it has to come after all the children
  // are created.
  clearError();
}

QString HvSanityCheckEdit::placeholderText() const { return m_edit->placeholderText(); }

void HvSanityCheckEdit::setPlaceholderText(const QString& text) { m_edit->setPlaceholderText(text); }

int HvSanityCheckEdit::topSpace() const { return m_topSpacer->sizeHint().height(); }

int HvSanityCheckEdit::iconSpace() const { return m_iconSpacer->sizeHint().height(); }

// Works by comparing text, so the normal and error style sheets have to differ.
bool HvSanityCheckEdit::inError() const { return m_edit->styleSheet() == m_errorStyle; }

void HvSanityCheckEdit::clearError() {
  m_edit->setStyleSheet(m_normalStyle);
  // Holds the room of the hidden one-line message, so the field keeps its place when an error
  // appears: an icon height of 16 reserves 24 pixels.
  m_topSpacer->changeSize(0, m_tipVisible ? oneLineHeight() : 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_iconSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_iconLabel->hide();
  m_messageLabel->hide();
  // A changed spacer size takes effect only after the layout is invalidated.
  if (layout() != nullptr) layout()->invalidate();
}

void HvSanityCheckEdit::showError(const QString& message) {
  m_edit->setStyleSheet(m_errorStyle);
  // With the tip switched off, the error shows in the field's style alone.
  if (!m_tipVisible) return;
  m_topSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Measured in the application font. A message within this limit lowers the icon by half a unit,
  // 8 pixels for a unit of 16; a wider one leaves it at the top.
  const bool wide = QFontMetrics(QApplication::font()).horizontalAdvance(message) > width() + 30;
  m_iconSpacer->changeSize(0, wide ? 0 : static_cast<int>(0.5 * unit()), QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_iconLabel->show();
  m_messageLabel->show();
  const int height = m_twoLineTip ? static_cast<int>(3.5 * unit()) : oneLineHeight();
  m_messageLabel->setGeometry(0, 0, width(), height);
  m_messageLabel->setWordWrap(true);
  m_messageLabel->setAlignment(Qt::AlignVCenter);
  // Cuts the text at three label widths, 600 pixels for a label of 200, since it may wrap; the
  // tooltip keeps the whole message.
  m_messageLabel->setText(
      m_messageLabel->fontMetrics().elidedText(message, Qt::ElideRight, 3 * m_messageLabel->width()));
  m_messageLabel->setToolTip(message);
  layout()->invalidate();
}

void HvSanityCheckEdit::setTipVisible(bool visible) {
  m_tipVisible = visible;
  m_topSpacer->changeSize(0, visible ? oneLineHeight() : 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  layout()->invalidate();
}

// With an icon height of 16 the label gets 48 pixels or 24. The field's own height follows only at
// the next resizeEvent().
void HvSanityCheckEdit::setTwoLineTip(bool twoLines) {
  m_twoLineTip = twoLines;
  m_messageLabel->setFixedHeight(twoLines ? 3 * unit() : oneLineHeight());
}

void HvSanityCheckEdit::setStyleSheets(const QString& normal, const QString& error) {
  m_normalStyle = normal;
  m_errorStyle = error;
  m_edit->setStyleSheet(normal);
}

void HvSanityCheckEdit::setIconStyleSheet(const QString& styleSheet) { m_iconLabel->setStyleSheet(styleSheet); }

void HvSanityCheckEdit::removeLastChar() {
  QString text = m_edit->text();
  text.chop(1);
  m_edit->setText(text);
}

void HvSanityCheckEdit::deleteBeforeCursor() {
  const int cursor = m_edit->cursorPosition();
  if (cursor <= 0) return;  // nothing before the cursor
  QString text = m_edit->text();
  text.remove(cursor - 1, 1);
  m_edit->setText(text);
  // setText() puts the cursor at the end, so it is set back: "abcd" with the cursor at 2 becomes
  // "acd" with it at 1.
  m_edit->setCursorPosition(cursor - 1);
}

bool HvSanityCheckEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && event->type() == QEvent::FocusIn) clearError();
  return QWidget::eventFilter(watched, event);
}

void HvSanityCheckEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_edit->setFixedWidth(width());
  // Leaves the field what the message area does not take: of 84 pixels with a unit of 16 it gets
  // 36 for two lines and 60 for one.
  m_edit->setFixedHeight(m_twoLineTip ? height() - 3 * unit() : static_cast<int>(height() - 1.5 * unit()));
}
