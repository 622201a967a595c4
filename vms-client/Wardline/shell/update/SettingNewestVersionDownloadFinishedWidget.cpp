#include "shell/update/SettingNewestVersionDownloadFinishedWidget.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include "resources/IPCStringConstant.h"
#include "ui_SettingNewestVersionDownloadFinishedWidget.h"

namespace {
const char kFilledLook[] =
    "QPushButton{     border: none;     color: #ffffff;     background-color: #0492EB;     font: 14px;     "
    "padding: 5px; }     QPushButton:hover{     background-color: rgba(4, 146, 235, 0.7); }";
const char kOutlinedLook[] =
    "QPushButton{     border: 1px solid #0492EB;     background-color: #3d454e;     color: #0492EB;     font: "
    "15px; }     QPushButton:hover,QPushButton:pressed{     color: #0492EB;}";

}  // namespace

SettingNewestVersionDownloadFinishedWidget::SettingNewestVersionDownloadFinishedWidget(QWidget* parent)
    : HvTitleAbstractWidget(parent), ui(new Ui_SettingNewestVersionDownloadFinishedWidget()) {
  ui->setupUi(this);
  connect(ui->btnDownloadResultLeftButton, &QPushButton::clicked, this,
          &SettingNewestVersionDownloadFinishedWidget::slotDownloadLeftButtonClicked);
  connect(ui->btnDownloadResultRightButton, &QPushButton::clicked, this,
          &SettingNewestVersionDownloadFinishedWidget::slotDownloadRightButtonClicked);
}

SettingNewestVersionDownloadFinishedWidget::~SettingNewestVersionDownloadFinishedWidget() = default;

QLabel* SettingNewestVersionDownloadFinishedWidget::hintLabel() const { return ui->pDownloadResultHintLabel; }
QPushButton* SettingNewestVersionDownloadFinishedWidget::leftButton() const { return ui->btnDownloadResultLeftButton; }
QPushButton* SettingNewestVersionDownloadFinishedWidget::rightButton() const {
  return ui->btnDownloadResultRightButton;
}

void SettingNewestVersionDownloadFinishedWidget::setDownloadResult(int code, const QString& text) {
  if (code == 0) {
    ui->pDownloadResultHintIcon->setStyleSheet(
        QStringLiteral("QLabel{    image:url(:/Wardline/Resources/versioncheck_success.png); }"));
    ui->btnDownloadResultLeftButton->hide();
    ui->btnDownloadResultRightButton->show();
    ui->btnDownloadResultRightButton->setStyleSheet(QString::fromLatin1(kFilledLook));
    ui->btnDownloadResultRightButton->setText(IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_ACTION_INSTALL));
  } else {
    ui->btnDownloadResultLeftButton->show();
    ui->btnDownloadResultLeftButton->setStyleSheet(QString::fromLatin1(kFilledLook));
    ui->btnDownloadResultLeftButton->setText(IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_ACTION_RETRY));
    ui->btnDownloadResultRightButton->show();
    ui->btnDownloadResultRightButton->setStyleSheet(QString::fromLatin1(kOutlinedLook));
    ui->btnDownloadResultRightButton->setText(IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_ACTION_CANCLE));
  }
  ui->pDownloadResultHintLabel->setText(text);
  code_ = code;
}

void SettingNewestVersionDownloadFinishedWidget::slotDownloadLeftButtonClicked() {
  if (code_ != 0) emit signalDownloadNewestVersion();
}

void SettingNewestVersionDownloadFinishedWidget::slotDownloadRightButtonClicked() {
  if (code_ != 0) {
    emit signalSimulateDone(2);
  } else {
    emit signalNewestVersionInstall();
  }
}

void SettingNewestVersionDownloadFinishedWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    const QString hint = ui->pDownloadResultHintLabel->text();
    ui->retranslateUi(this);
    setDownloadResult(code_, hint);
  }
  HvTitleAbstractWidget::changeEvent(event);
}
