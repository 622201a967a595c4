#include "shell/update/SettingNewestVersionDownloadFinishedWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/IPCStringConstant.h"

namespace {
const char kFilledLook[] =
    "QPushButton{     border: none;     color: #ffffff;     background-color: #0492EB;     font: 14px;     "
    "padding: 5px; }     QPushButton:hover{     background-color: rgba(4, 146, 235, 0.7); }";
const char kOutlinedLook[] =
    "QPushButton{     border: 1px solid #0492EB;     background-color: #3d454e;     color: #0492EB;     font: "
    "15px; }     QPushButton:hover,QPushButton:pressed{     color: #0492EB;}";

QHBoxLayout* hbox(QWidget* w, const char* name) {
  auto* l = new QHBoxLayout(w);
  l->setObjectName(name);
  l->setSpacing(0);
  l->setContentsMargins(0, 0, 0, 0);
  return l;
}
}  // namespace

SettingNewestVersionDownloadFinishedWidget::SettingNewestVersionDownloadFinishedWidget(QWidget* parent)
    : HvTitleAbstractWidget(parent) {
  setupUi();
  connect(btnDownloadResultLeftButton, &QPushButton::clicked, this,
          &SettingNewestVersionDownloadFinishedWidget::slotDownloadLeftButtonClicked);
  connect(btnDownloadResultRightButton, &QPushButton::clicked, this,
          &SettingNewestVersionDownloadFinishedWidget::slotDownloadRightButtonClicked);
}

void SettingNewestVersionDownloadFinishedWidget::setupUi() {
  setObjectName(QStringLiteral("SettingNewestVersionDownloadFinishedWidget"));
  setFixedSize(460, 156);
  auto* verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(30, 30, 30, 30);
  auto* widget = new QWidget(this);
  widget->setObjectName(QStringLiteral("widget"));
  auto* horizontalLayout = hbox(widget, "horizontalLayout");
  pDownloadResultHintIcon = new QLabel(widget);
  pDownloadResultHintIcon->setObjectName(QStringLiteral("pDownloadResultHintIcon"));
  pDownloadResultHintIcon->setFixedSize(20, 20);
  pDownloadResultHintIcon->setStyleSheet(QStringLiteral("QLabel{\nimage: url(:/Wardline/Resources/error_max.png);}"));
  horizontalLayout->addWidget(pDownloadResultHintIcon);
  horizontalLayout->addSpacing(5);
  pDownloadResultHintLabel = new QLabel(widget);
  pDownloadResultHintLabel->setObjectName(QStringLiteral("pDownloadResultHintLabel"));
  pDownloadResultHintLabel->setStyleSheet(QStringLiteral("font: 14px;"));
  horizontalLayout->addWidget(pDownloadResultHintLabel);
  horizontalLayout->addStretch(1);
  verticalLayout->addWidget(widget);
  verticalLayout->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  auto* widget_2 = new QWidget(this);
  widget_2->setObjectName(QStringLiteral("widget_2"));
  auto* horizontalLayout_2 = hbox(widget_2, "horizontalLayout_2");
  btnDownloadResultRightButton = new QPushButton(widget_2);
  btnDownloadResultRightButton->setObjectName(QStringLiteral("btnDownloadResultRightButton"));
  btnDownloadResultRightButton->setMinimumSize(100, 32);
  horizontalLayout_2->addWidget(btnDownloadResultRightButton);
  horizontalLayout_2->addSpacing(10);
  btnDownloadResultLeftButton = new QPushButton(widget_2);
  btnDownloadResultLeftButton->setObjectName(QStringLiteral("btnDownloadResultLeftButton"));
  btnDownloadResultLeftButton->setMinimumSize(100, 32);
  btnDownloadResultLeftButton->setMaximumSize(300, 32);
  horizontalLayout_2->addWidget(btnDownloadResultLeftButton);
  horizontalLayout_2->addStretch(1);
  verticalLayout->addWidget(widget_2);
  retranslateUi();
}

void SettingNewestVersionDownloadFinishedWidget::retranslateUi() {
  setWindowTitle(QStringLiteral("SettingNewestVersionDownloadFinishedWidget"));
  pDownloadResultHintLabel->setText(tr("New version software downloaded."));
  btnDownloadResultRightButton->setText(tr("Install"));
  btnDownloadResultLeftButton->setText(tr("Retry"));
}

void SettingNewestVersionDownloadFinishedWidget::setDownloadResult(int code, const QString& text) {
  if (code == 0) {
    pDownloadResultHintIcon->setStyleSheet(
        QStringLiteral("QLabel{    image:url(:/Wardline/Resources/versioncheck_success.png); }"));
    btnDownloadResultLeftButton->hide();
    btnDownloadResultRightButton->show();
    btnDownloadResultRightButton->setStyleSheet(QString::fromLatin1(kFilledLook));
    btnDownloadResultRightButton->setText(IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_ACTION_INSTALL));
  } else {
    btnDownloadResultLeftButton->show();
    btnDownloadResultLeftButton->setStyleSheet(QString::fromLatin1(kFilledLook));
    btnDownloadResultLeftButton->setText(IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_ACTION_RETRY));
    btnDownloadResultRightButton->show();
    btnDownloadResultRightButton->setStyleSheet(QString::fromLatin1(kOutlinedLook));
    btnDownloadResultRightButton->setText(IPCStringConstant::tr(IPCStringConstant::IPCAPP_VERSION_ACTION_CANCLE));
  }
  pDownloadResultHintLabel->setText(text);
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
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  HvTitleAbstractWidget::changeEvent(event);
}
