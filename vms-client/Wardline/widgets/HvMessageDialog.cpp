#include "widgets/HvMessageDialog.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "resources/IPCStringConstant.h"
#include "widgets/HvComposition.h"

namespace {

struct CodeText {
  int code;
  const char* key;
};

const CodeText kCodeTexts[] = {
    {-82400, IPCStringConstant::PARAM_INVALID},         {-55001, IPCStringConstant::CONNECTION_TIME_OUT},
    {-55000, IPCStringConstant::ROVO_INTERNAL_ERROR},   {-5803, IPCStringConstant::EVIDENCE_NAME_DUPLICATED},
    {-5802, IPCStringConstant::EVIDENCE_REACHED_LIMIT}, {-5801, IPCStringConstant::FILE_DELETE_FAILED},
    {-5404, IPCStringConstant::VIEW_NAME_DUPLICATED},   {-5403, IPCStringConstant::VIEW_REACHED_LIMIT},
    {-5400, IPCStringConstant::VIEW_NOT_EXIST},         {-1, IPCStringConstant::GENERAL_ERROR},
};

}  // namespace

HvMessageDialog::HvMessageDialog(QWidget* parent) : HvBaseDialog(parent) {
  setupUi();
  setFramelessWindow();
  hvUseTranslucentBackground(this, QColor(0x3D, 0x45, 0x4E));
  m_dragger.setArea(QRect(QPoint(0, 0), errorTitleWidget->size()));
  connect(btnOK, &QPushButton::clicked, this, &HvMessageDialog::slotOKButtonClicked);
  labelErrorTips->setWordWrap(true);
}

void HvMessageDialog::setupUi() {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("HvMessageDialog"));
  resize(441, 160);
  setStyleSheet(
      QStringLiteral("QLabel\n{\n     font-family: Microsoft YaHei;\n     font-size: "
                     "15px;\n}QWidget\n{\n\tfont-family: MicroSoft YaHei;\n}\n"));
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  errorTitleWidget = new QWidget(this);
  errorTitleWidget->setObjectName(QStringLiteral("errorTitleWidget"));
  errorTitleWidget->setFixedSize(400, 80);
  auto* titleRow = new QHBoxLayout(errorTitleWidget);
  titleRow->setContentsMargins(0, 0, 0, 0);
  labelErrorTips = new QLabel(errorTitleWidget);
  labelErrorTips->setObjectName(QStringLiteral("labelErrorTips"));
  labelErrorTips->setAlignment(Qt::AlignCenter);
  titleRow->addWidget(labelErrorTips);
  column->addWidget(errorTitleWidget);
  auto* actions = new QWidget(this);
  actions->setObjectName(QStringLiteral("horizontalWidget_3"));
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->addItem(new QSpacerItem(9, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
  btnOK = new QPushButton(actions);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setFixedSize(97, 32);
  btnOK->setCursor(Qt::PointingHandCursor);
  actionRow->addWidget(btnOK);
  actionRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  column->addWidget(actions);
  retranslateUi();
}

void HvMessageDialog::retranslateUi() {
  labelErrorTips->setText(QString());
  btnOK->setText(tr("Confirm"));
}

QString HvMessageDialog::textForCode(int code) {
  for (const CodeText& row : kCodeTexts)
    if (row.code == code) return IPCStringConstant::tr(row.key);
  return IPCStringConstant::tr(IPCStringConstant::IPCAPP_PLAY_SEARCH_FAIL_REASON_UNKONWN).arg(code);
}

void HvMessageDialog::setErrorCode(int code) { labelErrorTips->setText(textForCode(code)); }

void HvMessageDialog::setMessage(const QString& text) { labelErrorTips->setText(text); }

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
  painter.end();
  QWidget::paintEvent(event);
}
