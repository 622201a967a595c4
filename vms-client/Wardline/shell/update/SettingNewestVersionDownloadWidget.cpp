/*
 * Displays the progress values it is given and decides what a wish to leave the page means. The
 * forced flag, fixed at construction, picks the path: a forced page sends both Cancel and the
 * simulated click through the confirmation box, while an optional page asks only on Cancel and
 * otherwise announces that it is being minimised. The page stops no download itself; it emits
 * signals and closing codes.
 */
#include "shell/update/SettingNewestVersionDownloadWidget.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "resources/IPCStringConstant.h"
#include "shell/update/UpdatePageText.h"
#include "ui_SettingNewestVersionDownloadWidget.h"
#include "widgets/HvWarningDialog.h"

namespace {
constexpr int kIconHidden = 3;
}

// The box gets no parent, so the unique_ptr is its sole owner and Qt's parent-child deletion
// cannot delete it a second time.
SettingNewestVersionDownloadWidget::SettingNewestVersionDownloadWidget(bool forced, QWidget* parent)
    : HvTitleAbstractWidget(parent),
      ui(new Ui_SettingNewestVersionDownloadWidget()),
      forced_(forced),
      confirm_(new HvWarningDialog(nullptr, kIconHidden, true)) {
  ui->setupUi(this);
  applyUpdatePageLook(this);
  applyOutlinedButtonLook(ui->btnNewestVersionDownloadCancel);
  confirm_->setButtonTexts(IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_ACTION_CANCLE_DOWNLOAD),
                           IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_ACTION_NOT_CANCEL));
  connect(ui->btnNewestVersionDownloadCancel, &QPushButton::clicked, this,
          &SettingNewestVersionDownloadWidget::slotCancelButtonClicked);
}

SettingNewestVersionDownloadWidget::~SettingNewestVersionDownloadWidget() = default;

QProgressBar* SettingNewestVersionDownloadWidget::progressBar() const { return ui->pNewestVersionDownloadProgressBar; }
QPushButton* SettingNewestVersionDownloadWidget::cancelButton() const { return ui->btnNewestVersionDownloadCancel; }

// QProgressBar ignores a value outside its range, so the bar then stays where it was.
void SettingNewestVersionDownloadWidget::setProgress(int value) {
  ui->pNewestVersionDownloadProgressBar->setValue(value);
}

void SettingNewestVersionDownloadWidget::slotSettingNewestVersionDownload(int iProgress) { setProgress(iProgress); }

void SettingNewestVersionDownloadWidget::slotCancelButtonClicked() {
  const int code =
      confirm_->execWithTexts(IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_TIP),
                              IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_CANCEL_TIP), QString());
  if (code != 1) return;  // the download goes on
  if (forced_) {
    emit signalSimulateDone(2);  // the controller ends the program
    return;
  }
  // The cancel goes out before the closing code, so directly connected receivers handle it before
  // any reaction to the close.
  emit signalNewestVersionDownloadCancelClicked();
  emit signalSimulateDone(1);
}

void SettingNewestVersionDownloadWidget::slotSimulateClick(int iCode) {
  if (forced_) {
    slotCancelButtonClicked();
    return;
  }
  emit signalDialogMinimumClicked();
  HvTitleAbstractWidget::slotSimulateClick(iCode);
}

void SettingNewestVersionDownloadWidget::closeEvent(QCloseEvent* event) {
  // Having no parent, the box would not close along with the page.
  confirm_->close();
  HvTitleAbstractWidget::closeEvent(event);
}

void SettingNewestVersionDownloadWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
  HvTitleAbstractWidget::changeEvent(event);
}
