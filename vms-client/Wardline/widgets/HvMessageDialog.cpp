/*
 * Shows one message in a frameless dialog that paints its own rounded background. The text arrives
 * ready through setMessage() or by way of a result code, which textForCode() turns into a
 * translated sentence; the later call replaces the earlier text. Mouse press, move and release all
 * go to the dragger, which needs the whole gesture to move the window.
 */
#include "widgets/HvMessageDialog.h"

#include <QColor>
#include <QPainter>

#include "resources/IPCStringConstant.h"
#include "ui_HvMessageDialog.h"
#include "widgets/HvComposition.h"

namespace {

struct CodeText {
  int code;
  const char* key;
};

// Holds keys rather than translated text, so the translation happens at each lookup.
const CodeText kCodeTexts[] = {
    {-82400, IPCStringConstant::PARAM_INVALID},         {-55001, IPCStringConstant::CONNECTION_TIME_OUT},
    {-55000, IPCStringConstant::ROVO_INTERNAL_ERROR},   {-5803, IPCStringConstant::EVIDENCE_NAME_DUPLICATED},
    {-5802, IPCStringConstant::EVIDENCE_REACHED_LIMIT}, {-5801, IPCStringConstant::FILE_DELETE_FAILED},
    {-5404, IPCStringConstant::VIEW_NAME_DUPLICATED},   {-5403, IPCStringConstant::VIEW_REACHED_LIMIT},
    {-5400, IPCStringConstant::VIEW_NOT_EXIST},         {-1, IPCStringConstant::GENERAL_ERROR},
};

}  // namespace

HvMessageDialog::HvMessageDialog(QWidget* parent) : HvBaseDialog(parent), ui(new Ui_HvMessageDialog()) {
  ui->setupUi(this);
  setFramelessWindow();
  hvUseTranslucentBackground(this, QColor(0x3D, 0x45, 0x4E));
  // Taken once, from the title widget's size after setupUi(), so a later resize of that widget
  // does not change the area.
  m_dragger.setArea(QRect(QPoint(0, 0), ui->errorTitleWidget->size()));
  connect(ui->btnOK, &QPushButton::clicked, this, &HvMessageDialog::slotOKButtonClicked);
}

// Defined here because the unique_ptr needs the complete Ui_HvMessageDialog to delete it.
HvMessageDialog::~HvMessageDialog() = default;

QLabel* HvMessageDialog::messageLabel() const { return ui->labelErrorTips; }

QPushButton* HvMessageDialog::okButton() const { return ui->btnOK; }

QString HvMessageDialog::textForCode(int code) {
  for (const CodeText& row : kCodeTexts)
    if (row.code == code) return IPCStringConstant::tr(row.key);
  // Codes outside the table, 0 included, get the general text, with the number put in at its place
  // marker.
  return IPCStringConstant::tr(IPCStringConstant::IPCAPP_PLAY_SEARCH_FAIL_REASON_UNKONWN).arg(code);
}

void HvMessageDialog::setErrorCode(int code) { ui->labelErrorTips->setText(textForCode(code)); }

void HvMessageDialog::setMessage(const QString& text) { ui->labelErrorTips->setText(text); }

void HvMessageDialog::slotOKButtonClicked() { close(); }

void HvMessageDialog::slotCancelButtonClicked() { close(); }

void HvMessageDialog::mousePressEvent(QMouseEvent* event) { m_dragger.press(event); }

void HvMessageDialog::mouseMoveEvent(QMouseEvent* event) { m_dragger.move(event); }

void HvMessageDialog::mouseReleaseEvent(QMouseEvent* event) { m_dragger.release(event); }

void HvMessageDialog::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::transparent);
  painter.setBrush(QColor(0x3d, 0x45, 0x4e));
  painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 15, 15, Qt::AbsoluteSize);
  // Ended before the base class handler runs, as a widget takes one active painter at a time.
  painter.end();
  QWidget::paintEvent(event);
}
