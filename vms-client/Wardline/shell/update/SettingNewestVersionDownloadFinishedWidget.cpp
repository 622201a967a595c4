/*
 * Shows how an installer download ended and turns the two buttons into the user's answer.
 * setDownloadResult dresses the page for a result code and stores that code; the click slots, the
 * opening focus and the language change read it back, so one pair of buttons serves both outcomes.
 * Code 0 means success, any other value failure. Clicks leave the page only as signals; nothing is
 * downloaded or installed here.
 */
#include "shell/update/SettingNewestVersionDownloadFinishedWidget.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include "resources/IPCStringConstant.h"
#include "shell/update/UpdatePageText.h"
#include "ui_SettingNewestVersionDownloadFinishedWidget.h"

SettingNewestVersionDownloadFinishedWidget::SettingNewestVersionDownloadFinishedWidget(QWidget* parent)
    : HvTitleAbstractWidget(parent), ui(new Ui_SettingNewestVersionDownloadFinishedWidget()) {
  ui->setupUi(this);
  applyUpdatePageLook(this);
  connect(ui->btnDownloadResultLeftButton, &QPushButton::clicked, this,
          &SettingNewestVersionDownloadFinishedWidget::slotDownloadLeftButtonClicked);
  connect(ui->btnDownloadResultRightButton, &QPushButton::clicked, this,
          &SettingNewestVersionDownloadFinishedWidget::slotDownloadRightButtonClicked);
}

// Defined here, where the generated form class is complete: the header only forward-declares it,
// and the unique_ptr could not delete it there.
SettingNewestVersionDownloadFinishedWidget::~SettingNewestVersionDownloadFinishedWidget() = default;

QLabel* SettingNewestVersionDownloadFinishedWidget::hintLabel() const { return ui->pDownloadResultHintLabel; }
QPushButton* SettingNewestVersionDownloadFinishedWidget::leftButton() const { return ui->btnDownloadResultLeftButton; }
QPushButton* SettingNewestVersionDownloadFinishedWidget::rightButton() const {
  return ui->btnDownloadResultRightButton;
}

// Follows the stored code, which starts at 0, so the result has to be set before this is asked, or
// a failure page would open on the wrong button.
QWidget* SettingNewestVersionDownloadFinishedWidget::openingFocusWidget() const {
  return code_ == 0 ? ui->btnDownloadResultRightButton : ui->btnDownloadResultLeftButton;
}

void SettingNewestVersionDownloadFinishedWidget::setDownloadResult(int code, const QString& text) {
  if (code == 0) {
    ui->pDownloadResultHintIcon->setStyleSheet(
        QStringLiteral("QLabel{    image:url(:/Wardline/Resources/versioncheck_success.png); }"));
    ui->btnDownloadResultLeftButton->hide();
    ui->btnDownloadResultRightButton->show();
    applyFilledButtonLook(ui->btnDownloadResultRightButton);
    ui->btnDownloadResultRightButton->setText(IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_ACTION_INSTALL));
  } else {
    ui->btnDownloadResultLeftButton->show();
    applyFilledButtonLook(ui->btnDownloadResultLeftButton);
    ui->btnDownloadResultLeftButton->setText(IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_ACTION_RETRY));
    ui->btnDownloadResultRightButton->show();
    applyOutlinedButtonLook(ui->btnDownloadResultRightButton);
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
    // retranslateUi can put the form's own texts back, so the hint is saved first and handed in
    // again. With code 5, the call below restores Retry, Cancel and the same failure text, still
    // in the language it arrived in.
    const QString hint = ui->pDownloadResultHintLabel->text();
    ui->retranslateUi(this);
    setDownloadResult(code_, hint);
  }
  HvTitleAbstractWidget::changeEvent(event);
}
