#include "shell/update/SettingVersionUpdateWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "resources/IPCStringConstant.h"
#include "shell/update/UpdateContext.h"
#include "shell/update/UpdatePageText.h"

namespace {
QLabel* label(QWidget* parent, const char* name, const char* style) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setStyleSheet(QString::fromUtf8(style));
  return l;
}
QHBoxLayout* hbox(QWidget* w, const char* name) {
  auto* l = new QHBoxLayout(w);
  l->setObjectName(name);
  l->setSpacing(0);
  l->setContentsMargins(0, 0, 0, 0);
  return l;
}
const char kLogStyle[] =
    "QTextEdit{background:#3d454e; font:12px; border:1px solid #6b7178; color:rgba(255,255,255,0.8);}"
    "QScrollBar:vertical{width:8px; background:transparent;}"
    "QScrollBar::handle:vertical{background:rgba(0,0,0,0.25); border-radius:4px; min-height:20px;}"
    "QScrollBar::handle:vertical:hover{background:rgba(0,0,0,0.5);}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}";
}  // namespace

SettingVersionUpdateWidget::SettingVersionUpdateWidget(UpdateContext* context, QWidget* parent)
    : HvTitleAbstractWidget(parent), context_(context) {
  setupUi();
  connect(btnVersionUpdateLeft, &QPushButton::clicked, this,
          &SettingVersionUpdateWidget::slotVersionUpdateLeftButtonClick);
  connect(btnVersionUpdateRight, &QPushButton::clicked, this,
          &SettingVersionUpdateWidget::slotVersionUpdateRightButtonClick);
  const UpdateVersionInfo info = context_ != nullptr ? context_->GetNewestAppVersionInfo() : UpdateVersionInfo();
  pCurrentVersionLabel->setText(IPCStringConstant::tr(IPCStringConstant::IPCAPP_CURRENT_VERSION_FMT)
                                    .arg(updateAppVersionText(), 0, QLatin1Char(' ')));
  pNewVersionLabel->setText(
      IPCStringConstant::tr(IPCStringConstant::IPCAPP_NEWEST_VERSION_FMT).arg(info.versionName, 0, QLatin1Char(' ')));
  pVersionInfoTextEdit->setText(info.versionLog);
  btnVersionUpdateLeft->show();
  btnVersionUpdateRight->show();
  btnVersionUpdateRight->setText(IPCStringConstant::tr(info.forced()
                                                           ? IPCStringConstant::IPCAPP_VERSION_ACTION_EXIT
                                                           : IPCStringConstant::IPCAPP_VERSION_ACTION_NEXT_TIME));
  const bool present = updateInstallerPresent(context_);
  pNewestVersionDownloadedIcon->setVisible(present);
  pNewestVersionDownloadedLabel->setVisible(present);
  btnVersionUpdateLeft->setText(IPCStringConstant::tr(present ? IPCStringConstant::IPCAPP_VERSION_ACTION_INSTALL
                                                              : IPCStringConstant::IPCAPP_VERSION_ACTION_UPDATE_NOW));
}

void SettingVersionUpdateWidget::setupUi() {
  setObjectName(QStringLiteral("SettingVersionUpdateWidget"));
  resize(460, 353);
  setMinimumSize(460, 310);
  setMaximumSize(460, 414);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  auto* verticalLayout_2 = new QVBoxLayout(this);
  verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
  verticalLayout_2->setSpacing(0);
  verticalLayout_2->setContentsMargins(30, 14, 30, 14);

  auto* NewVersionHintWidget = new QWidget(this);
  NewVersionHintWidget->setObjectName(QStringLiteral("NewVersionHintWidget"));
  auto* horizontalLayout = hbox(NewVersionHintWidget, "horizontalLayout");
  stNewVersionImage =
      label(NewVersionHintWidget, "stNewVersionImage", "image: url(:/Wardline/Resources/versioncheck_upgrade.png);");
  stNewVersionImage->setFixedSize(32, 32);
  stNewVersionImage->setFrameShape(QFrame::NoFrame);
  horizontalLayout->addWidget(stNewVersionImage);
  horizontalLayout->addSpacing(12);
  pNewVersionHintLabel = label(NewVersionHintWidget, "pNewVersionHintLabel", "font: 24px;\ncolor:#FFFFFF;");
  horizontalLayout->addWidget(pNewVersionHintLabel);
  horizontalLayout->addStretch(1);
  verticalLayout_2->addWidget(NewVersionHintWidget);
  verticalLayout_2->addSpacerItem(new QSpacerItem(20, 14, QSizePolicy::Minimum, QSizePolicy::Fixed));

  auto* VersionHintWidget = new QWidget(this);
  VersionHintWidget->setObjectName(QStringLiteral("VersionHintWidget"));
  auto* horizontalLayout_2 = hbox(VersionHintWidget, "horizontalLayout_2");
  pCurrentVersionLabel = label(VersionHintWidget, "pCurrentVersionLabel", "QLabel{\n\tfont: 12px;}");
  horizontalLayout_2->addWidget(pCurrentVersionLabel);
  horizontalLayout_2->addSpacing(13);
  pNewVersionGuideImage =
      label(VersionHintWidget, "pNewVersionGuideImage", "image: url(:/Wardline/Resources/arrow_newversion .png);");
  pNewVersionGuideImage->setFixedSize(16, 16);
  horizontalLayout_2->addWidget(pNewVersionGuideImage);
  horizontalLayout_2->addSpacing(13);
  pNewVersionLabel = label(VersionHintWidget, "pNewVersionLabel", "QLabel\n{\n\tfont: 12px;\n}");
  horizontalLayout_2->addWidget(pNewVersionLabel);
  horizontalLayout_2->addStretch(1);
  verticalLayout_2->addWidget(VersionHintWidget);

  auto* widget_5 = new QWidget(this);
  widget_5->setObjectName(QStringLiteral("widget_5"));
  widget_5->setMaximumWidth(560);
  widget_5->setFixedHeight(32);
  auto* horizontalLayout_4 = hbox(widget_5, "horizontalLayout_4");
  labelCopyright = label(widget_5, "labelCopyright", "QLabel\n{\n\tfont: 12px;\n    color: rgba(255,255,255,0.8);\n}");
  horizontalLayout_4->addWidget(labelCopyright);
  horizontalLayout_4->addSpacing(20);
  verticalLayout_2->addWidget(widget_5);
  verticalLayout_2->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

  pVersionInfoLabel = label(this, "pVersionInfoLabel", "font: 12px;");
  pVersionInfoLabel->setMaximumSize(400, 18);
  verticalLayout_2->addWidget(pVersionInfoLabel);
  verticalLayout_2->addSpacerItem(new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Fixed));
  pVersionInfoTextEdit = new QTextEdit(this);
  pVersionInfoTextEdit->setObjectName(QStringLiteral("pVersionInfoTextEdit"));
  pVersionInfoTextEdit->setFixedWidth(400);
  pVersionInfoTextEdit->setMinimumHeight(86);
  pVersionInfoTextEdit->setMaximumHeight(240);
  pVersionInfoTextEdit->setReadOnly(true);
  pVersionInfoTextEdit->setTextInteractionFlags(Qt::NoTextInteraction);
  pVersionInfoTextEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  pVersionInfoTextEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pVersionInfoTextEdit->setStyleSheet(QString::fromLatin1(kLogStyle));
  verticalLayout_2->addWidget(pVersionInfoTextEdit);
  verticalLayout_2->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));

  auto* widget = new QWidget(this);
  widget->setObjectName(QStringLiteral("widget"));
  widget->setFixedSize(400, 32);
  auto* horizontalLayout_5 = hbox(widget, "horizontalLayout_5");
  pNewestVersionDownloadedIcon =
      label(widget, "pNewestVersionDownloadedIcon", "image: url(:/Wardline/Resources/versioncheck_success.png);");
  pNewestVersionDownloadedIcon->setFixedSize(24, 24);
  horizontalLayout_5->addWidget(pNewestVersionDownloadedIcon);
  horizontalLayout_5->addSpacing(5);
  pNewestVersionDownloadedLabel = label(widget, "pNewestVersionDownloadedLabel", "font: 12px;");
  pNewestVersionDownloadedLabel->setWordWrap(true);
  horizontalLayout_5->addWidget(pNewestVersionDownloadedLabel);
  horizontalLayout_5->addStretch(1);
  btnVersionUpdateLeft = new QPushButton(widget);
  btnVersionUpdateLeft->setObjectName(QStringLiteral("btnVersionUpdateLeft"));
  btnVersionUpdateLeft->setFixedSize(180, 32);
  btnVersionUpdateLeft->setCursor(Qt::PointingHandCursor);
  horizontalLayout_5->addWidget(btnVersionUpdateLeft);
  horizontalLayout_5->addSpacing(10);
  btnVersionUpdateRight = new QPushButton(widget);
  btnVersionUpdateRight->setObjectName(QStringLiteral("btnVersionUpdateRight"));
  btnVersionUpdateRight->setFixedSize(80, 32);
  btnVersionUpdateRight->setCursor(Qt::PointingHandCursor);
  horizontalLayout_5->addWidget(btnVersionUpdateRight);
  verticalLayout_2->addWidget(widget);
  retranslateUi();
}

void SettingVersionUpdateWidget::retranslateUi() {
  setWindowTitle(QStringLiteral("SettingVersionUpdateWidget"));
  pNewVersionHintLabel->setText(tr("New version available"));
  pCurrentVersionLabel->setText(QStringLiteral("TextLabel"));
  pNewVersionLabel->setText(QStringLiteral("TextLabel"));
  pVersionInfoLabel->setText(tr("What is New"));
  pNewestVersionDownloadedLabel->setText(tr("New version software downloaded."));
  btnVersionUpdateLeft->setText(tr("Upgrade"));
  btnVersionUpdateRight->setText(tr("Later"));
}

void SettingVersionUpdateWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  HvTitleAbstractWidget::changeEvent(event);
}

void SettingVersionUpdateWidget::slotVersionUpdateLeftButtonClick() {
  if (updateInstallerPresent(context_)) {
    emit signalInstallNewestVersion();
  } else {
    emit signalUpgradeNewestVersion();
  }
}

void SettingVersionUpdateWidget::slotVersionUpdateRightButtonClick() { emit signalSimulateDone(2); }

void SettingVersionUpdateWidget::slotSimulateClick(int iCode) {
  if (iCode == 2) {
    emit signalSimulateDone(2);
    return;
  }
  HvTitleAbstractWidget::slotSimulateClick(iCode);
}
