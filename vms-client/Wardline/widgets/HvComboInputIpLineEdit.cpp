/*
 * Builds one row for entering an IP range and checks it on request. checkRange reads both editors
 * and reports the first problem through failWith, which fills one error label and starts the timer
 * that both labels share; the timer's slot clears the two of them. The delete button only emits
 * signalDelete, so removing the row is left to the receiver.
 */
#include "widgets/HvComboInputIpLineEdit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include "resources/IPCStringConstant.h"
#include "widgets/HvInputIpLineEdit.h"

namespace {

constexpr int kErrorShownMs = 3000;

QSpacerItem* fixedSpacer(int w, int h) { return new QSpacerItem(w, h, QSizePolicy::Fixed, QSizePolicy::Minimum); }

QLabel* errorLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  QFont font(QStringLiteral("MicroSoft YaHei"));
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  label->setFont(font);
  // A light red: plain red reads at 2.4:1 on the dialog's dark ground, this at 5.1:1.
  label->setStyleSheet(QStringLiteral("color:#FFA59C;\nborder:none;\nfont:13px;\n\tfont-family: MicroSoft YaHei;"));
  // Right under its editor, clear of the next row's editors.
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The 20-pixel cap meets the 20-pixel minimum set in setupUi, so an empty label is as tall as a
  // filled one and the row does not jump when an error appears.
  label->setMaximumSize(1750, 20);
  return label;
}

}  // namespace

HvComboInputIpLineEdit::HvComboInputIpLineEdit(QWidget* parent, int rangeNumber, bool showDelete) : QWidget(parent) {
  setupUi();
  m_errorTimer = new QTimer(this);
  // A hidden widget takes no space in the layout; the stretch at the end of the row absorbs the
  // button's 20 pixels.
  if (!showDelete) btnClose->hide();
  connect(btnClose, &QPushButton::clicked, this, &HvComboInputIpLineEdit::slotCloseButtonClicked);
  connect(m_errorTimer, &QTimer::timeout, this, &HvComboInputIpLineEdit::slotHideErrorLabel);
  // Runs after setupUi because it writes into labelIpRangeNum, which is null until then.
  setRangeNumber(rangeNumber);
}

void HvComboInputIpLineEdit::setupUi() {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("HvComboInputIpLineEdit"));
  // The height is the 32-pixel editor row plus the 20-pixel error row.
  resize(572, 52);
  auto* column = new QVBoxLayout(this);
  column->setObjectName(QStringLiteral("verticalLayout"));
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);

  auto* editorRow = new QWidget(this);
  editorRow->setObjectName(QStringLiteral("horizontalWidget"));
  editorRow->setMinimumHeight(32);
  auto* row = new QHBoxLayout(editorRow);
  row->setObjectName(QStringLiteral("horizontalLayout"));
  row->setSpacing(0);
  row->setContentsMargins(0, 0, 0, 0);
  labelIpRangeNum = new QLabel(editorRow);
  labelIpRangeNum->setObjectName(QStringLiteral("labelIpRangeNum"));
  labelIpRangeNum->setFixedWidth(130);
  labelIpRangeNum->setStyleSheet(QStringLiteral("font-size:13px;"));
  row->addWidget(labelIpRangeNum);
  row->addItem(fixedSpacer(12, 20));
  startIpLineEdit = new HvInputIpLineEdit(editorRow);
  startIpLineEdit->setObjectName(QStringLiteral("startIpLineEdit"));
  startIpLineEdit->setFixedSize(175, 28);
  row->addWidget(startIpLineEdit);
  row->addItem(fixedSpacer(4, 4));
  labelContact = new QLabel(editorRow);
  labelContact->setObjectName(QStringLiteral("labelContact"));
  labelContact->setFixedSize(24, 24);
  QFont contactFont = labelContact->font();
  contactFont.setWeight(QFont::Normal);
  labelContact->setFont(contactFont);
  labelContact->setStyleSheet(QStringLiteral("color: #FFFFFF;\nfont-weight: 400;"));
  labelContact->setAlignment(Qt::AlignCenter);
  row->addWidget(labelContact);
  row->addItem(fixedSpacer(4, 20));
  endIpLineEdit = new HvInputIpLineEdit(editorRow);
  endIpLineEdit->setObjectName(QStringLiteral("endIpLineEdit"));
  endIpLineEdit->setFixedSize(175, 28);
  row->addWidget(endIpLineEdit);
  row->addItem(fixedSpacer(10, 20));
  btnClose = new QPushButton(editorRow);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setFixedSize(20, 20);
  btnClose->setCursor(Qt::PointingHandCursor);
  // Keeps Tab moving between the editors, and a click here does not take the focus from the one
  // being edited.
  btnClose->setFocusPolicy(Qt::NoFocus);
  btnClose->setStyleSheet(QStringLiteral(
      "QPushButton { image: url(:/Wardline/Resources/OMNEL_VMS/deleteDownload20Normal.svg); border: none;"
      " background: transparent; padding: 0px; }"));
  row->addWidget(btnClose);
  // The fixed parts of the row add up to 554 pixels (130 + 12 + 175 + 4 + 24 + 4 + 175 + 10 + 20);
  // this stretch takes the width that is left and holds them to the left.
  row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  column->addWidget(editorRow);

  auto* errorRow = new QWidget(this);
  errorRow->setObjectName(QStringLiteral("horizontalWidget_2"));
  auto* errors = new QHBoxLayout(errorRow);
  errors->setObjectName(QStringLiteral("horizontalLayout_4"));
  errors->setSpacing(0);
  errors->setContentsMargins(0, 0, 0, 0);
  // 142 is the 130-pixel label plus the 12-pixel spacer of the row above, so the start error
  // begins at the left edge of the start editor. Change these widths together.
  errors->addItem(fixedSpacer(142, 16));
  startErrorLabel = errorLabel(errorRow, "startErrorLabel");
  startErrorLabel->setMinimumSize(175, 20);
  errors->addWidget(startErrorLabel);
  errors->addItem(fixedSpacer(27, 16));
  endErrorLabel = errorLabel(errorRow, "endErrorLabel");
  endErrorLabel->setMinimumSize(1, 20);
  errors->addWidget(endErrorLabel);
  errors->addItem(new QSpacerItem(34, 16, QSizePolicy::Expanding, QSizePolicy::Minimum));
  column->addWidget(errorRow);
}

// Rebuilds the label from the stored number, so it serves both a renumbered row and a language
// change. An error on show is not redone; it keeps its old language until it is cleared.
void HvComboInputIpLineEdit::retranslateUi() {
  labelIpRangeNum->setText(
      IPCStringConstant::tr(IPCStringConstant::IPCAPP_SETTING_NET_SET_IPRANGENUM).arg(m_rangeNumber));
}

void HvComboInputIpLineEdit::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  QWidget::changeEvent(event);
}

void HvComboInputIpLineEdit::setRangeNumber(int n) {
  m_rangeNumber = n;
  retranslateUi();
}

qint64 HvComboInputIpLineEdit::startAddress() const { return startIpLineEdit->ipAddress(); }

qint64 HvComboInputIpLineEdit::endAddress() const { return endIpLineEdit->ipAddress(); }

bool HvComboInputIpLineEdit::isRangeEmpty() const { return startIpLineEdit->isIpEmpty() && endIpLineEdit->isIpEmpty(); }

// Takes a string key, not finished text. start() restarts a running timer, so a new error gets its
// full time whatever was left of the previous one.
void HvComboInputIpLineEdit::failWith(QLabel* label, const char* key) {
  label->setText(IPCStringConstant::tr(key));
  m_errorTimer->start(kErrorShownMs);
}

// Clears old errors first, so at most one label is filled on return. The order of the tests
// matters: the format of each editor, then a half-filled row, then the order of the ends, so
// addresses are compared only when both are valid and present.
bool HvComboInputIpLineEdit::checkRange() {
  slotHideErrorLabel();
  if (!startIpLineEdit->isIpValid()) {
    failWith(startErrorLabel, IPCStringConstant::IPCAPP_SETTING_NET_SET_IPERROR);
    return false;
  }
  if (!endIpLineEdit->isIpValid()) {
    failWith(endErrorLabel, IPCStringConstant::IPCAPP_SETTING_NET_SET_IPERROR);
    return false;
  }
  const bool startEmpty = startIpLineEdit->isIpEmpty();
  const bool endEmpty = endIpLineEdit->isIpEmpty();
  if (startEmpty && endEmpty) return true;
  if (startEmpty || endEmpty) {
    // The error goes under the editor that is empty: with a start but no end, endErrorLabel is
    // used.
    failWith(startEmpty ? startErrorLabel : endErrorLabel, IPCStringConstant::IPCAPP_SETTING_NET_SET_IPEMPTYERROR);
    return false;
  }
  // Equal ends pass, so a range may be a single address.
  if (startAddress() <= endAddress()) return true;
  failWith(startErrorLabel, IPCStringConstant::IPCAPP_SETTING_NET_SET_IPSTARTERROR);
  return false;
}

// Fills the editors without checking them; an error already on show stays until it is next
// cleared.
void HvComboInputIpLineEdit::setRange(quint32 start, quint32 end) {
  startIpLineEdit->setIpAddress(start);
  endIpLineEdit->setIpAddress(end);
}

// For an error found by the caller: unlike failWith it takes finished text, and it leaves
// endErrorLabel as it is.
void HvComboInputIpLineEdit::showStartError(const QString& text) {
  startErrorLabel->setText(text);
  m_errorTimer->start(kErrorShownMs);
}

void HvComboInputIpLineEdit::slotCloseButtonClicked() { emit signalDelete(); }

// A QTimer repeats by default; stopping it here makes it fire once per error. checkRange also
// calls this directly, when the timer may be idle and stop() has no effect.
void HvComboInputIpLineEdit::slotHideErrorLabel() {
  m_errorTimer->stop();
  startErrorLabel->clear();
  endErrorLabel->clear();
}
