#include "shell/update/SettingNewestVersionDownloadWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/IPCStringConstant.h"
#include "widgets/HvWarningDialog.h"

namespace {
constexpr int kIconHidden = 3;
}

SettingNewestVersionDownloadWidget::SettingNewestVersionDownloadWidget(bool forced, QWidget* parent)
    : HvTitleAbstractWidget(parent), forced_(forced), confirm_(new HvWarningDialog(nullptr, kIconHidden, true)) {
  setupUi();
  confirm_->setButtonTexts(IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_ACTION_CANCLE_DOWNLOAD),
                           IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_ACTION_NOT_CANCEL));
  connect(btnNewestVersionDownloadCancel, &QPushButton::clicked, this,
          &SettingNewestVersionDownloadWidget::slotCancelButtonClicked);
}

SettingNewestVersionDownloadWidget::~SettingNewestVersionDownloadWidget() = default;

void SettingNewestVersionDownloadWidget::setupUi() {
  setObjectName(QStringLiteral("SettingNewestVersionDownloadWidget"));
  setFixedSize(460, 156);
  auto* verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(30, 30, 30, 30);
  auto* widget_4 = new QWidget(this);
  widget_4->setObjectName(QStringLiteral("widget_4"));
  auto* verticalLayout_2 = new QVBoxLayout(widget_4);
  verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
  verticalLayout_2->setSpacing(0);
  verticalLayout_2->setContentsMargins(0, 0, 0, 0);
  label_3 = new QLabel(widget_4);
  label_3->setObjectName(QStringLiteral("label_3"));
  label_3->setStyleSheet(QStringLiteral("font: 14px;"));
  verticalLayout_2->addWidget(label_3);
  verticalLayout_2->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
  pNewestVersionDownloadProgressBar = new QProgressBar(widget_4);
  pNewestVersionDownloadProgressBar->setObjectName(QStringLiteral("pNewestVersionDownloadProgressBar"));
  pNewestVersionDownloadProgressBar->setFixedHeight(8);
  pNewestVersionDownloadProgressBar->setFormat(QString());
  pNewestVersionDownloadProgressBar->setTextVisible(false);
  pNewestVersionDownloadProgressBar->setValue(24);
  pNewestVersionDownloadProgressBar->setStyleSheet(QStringLiteral(
      "QProgressBar\n{\n    border-radius: 3px;\n}\nQProgressBar::chunk\n{\n    border-radius: 3px;\n}"));
  verticalLayout_2->addWidget(pNewestVersionDownloadProgressBar);
  verticalLayout->addWidget(widget_4);
  verticalLayout->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  auto* widget = new QWidget(this);
  widget->setObjectName(QStringLiteral("widget"));
  widget->setFixedHeight(32);
  auto* horizontalLayout = new QHBoxLayout(widget);
  horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
  horizontalLayout->setSpacing(0);
  horizontalLayout->setContentsMargins(0, 0, 0, 0);
  btnNewestVersionDownloadCancel = new QPushButton(widget);
  btnNewestVersionDownloadCancel->setObjectName(QStringLiteral("btnNewestVersionDownloadCancel"));
  btnNewestVersionDownloadCancel->setMinimumSize(80, 32);
  btnNewestVersionDownloadCancel->setMaximumSize(300, 32);
  btnNewestVersionDownloadCancel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  horizontalLayout->addWidget(btnNewestVersionDownloadCancel);
  horizontalLayout->addStretch(1);
  verticalLayout->addWidget(widget);
  retranslateUi();
}

void SettingNewestVersionDownloadWidget::retranslateUi() {
  setWindowTitle(QStringLiteral("SettingNewestVersionDownloadWidget"));
  label_3->setText(tr("Downloading new version..."));
  btnNewestVersionDownloadCancel->setText(tr("Cancel"));
}

void SettingNewestVersionDownloadWidget::setProgress(int value) { pNewestVersionDownloadProgressBar->setValue(value); }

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
  confirm_->close();
  HvTitleAbstractWidget::closeEvent(event);
}

void SettingNewestVersionDownloadWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  HvTitleAbstractWidget::changeEvent(event);
}
