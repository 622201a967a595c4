/*
 * Presents a found version and lets the user take it or put it off. applyTexts fills the page from
 * the context's version record and from whether the installer is present; it runs at construction
 * and after a language change, so a record that changes in between is not shown until then. The
 * left button emits an install or a download signal, the right one closing code 2.
 */
#include "shell/update/SettingVersionUpdateWidget.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "resources/IPCStringConstant.h"
#include "ui_SettingVersionUpdateWidget.h"
#include "shell/update/UpdateContext.h"
#include "shell/update/UpdatePageText.h"

SettingVersionUpdateWidget::SettingVersionUpdateWidget(UpdateContext* context, QWidget* parent)
    : HvTitleAbstractWidget(parent), ui(new Ui_SettingVersionUpdateWidget()), context_(context) {
  ui->setupUi(this);
  applyUpdatePageLook(this);
  applyOutlinedButtonLook(ui->btnVersionUpdateRight);
  connect(ui->btnVersionUpdateLeft, &QPushButton::clicked, this,
          &SettingVersionUpdateWidget::slotVersionUpdateLeftButtonClick);
  connect(ui->btnVersionUpdateRight, &QPushButton::clicked, this,
          &SettingVersionUpdateWidget::slotVersionUpdateRightButtonClick);
  applyTexts();
}

SettingVersionUpdateWidget::~SettingVersionUpdateWidget() = default;

QPushButton* SettingVersionUpdateWidget::leftButton() const { return ui->btnVersionUpdateLeft; }
QPushButton* SettingVersionUpdateWidget::rightButton() const { return ui->btnVersionUpdateRight; }
QLabel* SettingVersionUpdateWidget::downloadedLabel() const { return ui->pNewestVersionDownloadedLabel; }
QTextEdit* SettingVersionUpdateWidget::logEdit() const { return ui->pVersionInfoTextEdit; }

QWidget* SettingVersionUpdateWidget::openingFocusWidget() const { return ui->btnVersionUpdateLeft; }

// The texts that depend on the versions and on what the data folder holds.
void SettingVersionUpdateWidget::applyTexts() {
  // Without a context the page still fills, from a default record with an empty name, an empty log
  // and level 0.
  const UpdateVersionInfo info = context_ != nullptr ? context_->GetNewestAppVersionInfo() : UpdateVersionInfo();
  ui->pCurrentVersionLabel->setText(IPCStringConstant::tr(IPCStringConstant::IPCAPP_CURRENT_VERSION_FMT)
                                        .arg(updateAppVersionText(), 0, QLatin1Char(' ')));
  ui->pNewVersionLabel->setText(
      IPCStringConstant::tr(IPCStringConstant::IPCAPP_NEWEST_VERSION_FMT).arg(info.versionName, 0, QLatin1Char(' ')));
  ui->pVersionInfoTextEdit->setText(info.versionLog);
  ui->btnVersionUpdateLeft->show();
  ui->btnVersionUpdateRight->show();
  ui->btnVersionUpdateRight->setText(IPCStringConstant::tr(info.forced()
                                                               ? IPCStringConstant::IPCAPP_VERSION_ACTION_EXIT
                                                               : IPCStringConstant::IPCAPP_VERSION_ACTION_NEXT_TIME));
  // Asked once, so that icon, label and button text agree with each other.
  const bool present = updateInstallerPresent(context_);
  ui->pNewestVersionDownloadedIcon->setVisible(present);
  ui->pNewestVersionDownloadedLabel->setVisible(present);
  ui->btnVersionUpdateLeft->setText(IPCStringConstant::tr(present
                                                              ? IPCStringConstant::IPCAPP_VERSION_ACTION_INSTALL
                                                              : IPCStringConstant::IPCAPP_VERSION_ACTION_UPDATE_NOW));
}

void SettingVersionUpdateWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui->retranslateUi(this);
    // Has to follow retranslateUi, which can put the form's own texts back over the
    // version-dependent ones.
    applyTexts();
  }
  HvTitleAbstractWidget::changeEvent(event);
}

void SettingVersionUpdateWidget::slotVersionUpdateLeftButtonClick() {
  // Asked again at the click instead of relying on the button's text: if the installer vanished
  // while the page was open, a click on Install emits the upgrade signal.
  if (updateInstallerPresent(context_)) {
    emit signalInstallNewestVersion();
  } else {
    emit signalUpgradeNewestVersion();
  }
}

// Both meanings of this button send the same code, so the receiver has to tell a forced update
// from an optional one itself.
void SettingVersionUpdateWidget::slotVersionUpdateRightButtonClick() { emit signalSimulateDone(2); }

void SettingVersionUpdateWidget::slotSimulateClick(int iCode) {
  // Code 2 is passed on directly and skips the base class, which handles the other codes.
  if (iCode == 2) {
    emit signalSimulateDone(2);
    return;
  }
  HvTitleAbstractWidget::slotSimulateClick(iCode);
}
