#include "shell/update/SettingVersionCheckWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/IPCStringConstant.h"
#include "shell/update/UpdateContext.h"
#include "shell/update/UpdatePageText.h"

namespace {
QWidget* row(QWidget* parent, const char* name, const char* layoutName, QWidget* content) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  w->setFixedSize(560, 32);
  auto* l = new QHBoxLayout(w);
  l->setObjectName(layoutName);
  l->setSpacing(0);
  l->setContentsMargins(0, 0, 0, 0);
  l->addSpacing(24);
  l->addWidget(content);
  l->addSpacing(20);
  return w;
}
}  // namespace

SettingVersionCheckWidget::SettingVersionCheckWidget(UpdateContext* context, QWidget* parent)
    : HvTitleAbstractWidget(parent), context_(context) {
  setupUi();
  pCurrentVersionHintLabel->setText(
      IPCStringConstant::tr(IPCStringConstant::VERSION).arg(updateAppVersionText(), 0, QLatin1Char(' ')));
  connect(btnCheckVersionUpdate, &QPushButton::clicked, this, &SettingVersionCheckWidget::slotCheckNewestVersion);
  installEventFilter(this);
}

SettingVersionCheckWidget::~SettingVersionCheckWidget() { delete movie_; }

void SettingVersionCheckWidget::setupUi() {
  setObjectName(QStringLiteral("SettingVersionCheckWidget"));
  resize(560, 165);
  setMinimumSize(560, 160);
  setMaximumSize(560, 165);
  auto* verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
  verticalLayout->setSpacing(1);
  verticalLayout->setContentsMargins(0, 0, 0, 0);
  verticalLayout->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

  auto* widget = new QWidget(this);
  widget->setObjectName(QStringLiteral("widget"));
  auto* verticalLayout_2 = new QVBoxLayout(widget);
  verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
  verticalLayout_2->setSpacing(0);
  verticalLayout_2->setContentsMargins(0, 0, 0, 0);
  pCurrentVersionHintLabel = new QLabel(widget);
  pCurrentVersionHintLabel->setObjectName(QStringLiteral("pCurrentVersionHintLabel"));
  pCurrentVersionHintLabel->setStyleSheet(QStringLiteral("font: 14px;"));
  verticalLayout_2->addWidget(row(widget, "widget_3", "horizontalLayout_2", pCurrentVersionHintLabel));
  verticalLayout->addWidget(widget);

  labelCopyright = new QLabel(this);
  labelCopyright->setObjectName(QStringLiteral("labelCopyright"));
  labelCopyright->setStyleSheet(QStringLiteral("QLabel\n{\n\tfont: 12px;\n     color: rgba(255,255,255,0.8);\n}"));
  verticalLayout->addWidget(row(this, "widget_5", "horizontalLayout_5", labelCopyright));

  pNewestVersionHintLabel = new QLabel(this);
  pNewestVersionHintLabel->setObjectName(QStringLiteral("pNewestVersionHintLabel"));
  pNewestVersionHintLabel->setStyleSheet(QStringLiteral("QLabel\n{\n\tfont: 12px;\n}"));
  verticalLayout->addWidget(row(this, "widget_2", "horizontalLayout", pNewestVersionHintLabel));
  verticalLayout->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

  auto* widget_4 = new QWidget(this);
  widget_4->setObjectName(QStringLiteral("widget_4"));
  widget_4->setFixedSize(560, 32);
  auto* horizontalLayout_3 = new QHBoxLayout(widget_4);
  horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
  horizontalLayout_3->setSpacing(0);
  horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
  horizontalLayout_3->addSpacing(24);
  btnCheckVersionUpdate = new QPushButton(widget_4);
  btnCheckVersionUpdate->setObjectName(QStringLiteral("btnCheckVersionUpdate"));
  btnCheckVersionUpdate->setMinimumSize(180, 32);
  btnCheckVersionUpdate->setMaximumSize(240, 32);
  btnCheckVersionUpdate->setCursor(Qt::PointingHandCursor);
  btnCheckVersionUpdate->setStyleSheet(
      QStringLiteral("QPushButton\n{\n\tcolor: #ffffff;\n\tfont: 14px;\n\tpadding:5px;\n}\n"));
  horizontalLayout_3->addWidget(btnCheckVersionUpdate);
  horizontalLayout_3->addSpacing(10);
  pCheckVersionFailedHint = new QLabel(widget_4);
  pCheckVersionFailedHint->setObjectName(QStringLiteral("pCheckVersionFailedHint"));
  pCheckVersionFailedHint->setFixedSize(16, 16);
  pCheckVersionFailedHint->setStyleSheet(QStringLiteral("image: url(:/Wardline/Resources/versioncheck_error.png);"));
  horizontalLayout_3->addWidget(pCheckVersionFailedHint);
  horizontalLayout_3->addSpacing(7);
  pVersionCheckFailedLabel = new QLabel(widget_4);
  pVersionCheckFailedLabel->setObjectName(QStringLiteral("pVersionCheckFailedLabel"));
  pVersionCheckFailedLabel->setMinimumSize(180, 0);
  pVersionCheckFailedLabel->setMaximumSize(320, 60);
  pVersionCheckFailedLabel->setWordWrap(true);
  pVersionCheckFailedLabel->setStyleSheet(QStringLiteral("font: 12px;\ncolor: #FF3E19;"));
  horizontalLayout_3->addWidget(pVersionCheckFailedLabel);
  pCheckingNewestVersionHint = new QLabel(widget_4);
  pCheckingNewestVersionHint->setObjectName(QStringLiteral("pCheckingNewestVersionHint"));
  pCheckingNewestVersionHint->setFixedSize(32, 32);
  horizontalLayout_3->addWidget(pCheckingNewestVersionHint);
  horizontalLayout_3->addSpacing(20);
  horizontalLayout_3->addStretch(1);
  verticalLayout->addWidget(widget_4);
  verticalLayout->addSpacerItem(new QSpacerItem(20, 24, QSizePolicy::Minimum, QSizePolicy::Fixed));
  retranslateUi();
}

void SettingVersionCheckWidget::retranslateUi() {
  setWindowTitle(QStringLiteral("SettingVersionCheckWidget"));
  pNewestVersionHintLabel->setText(tr("Up-to-date"));
  btnCheckVersionUpdate->setText(tr("Check for Updates"));
  pVersionCheckFailedLabel->setText(QStringLiteral("TextLabel"));
  pCheckingNewestVersionHint->setText(QStringLiteral("TextLabel"));
}

bool SettingVersionCheckWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this && event->type() == QEvent::Show) slotCheckNewestVersion();
  return HvTitleAbstractWidget::eventFilter(watched, event);
}

void SettingVersionCheckWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  HvTitleAbstractWidget::changeEvent(event);
}

void SettingVersionCheckWidget::slotCheckNewestVersion() {
  pCheckVersionFailedHint->hide();
  pVersionCheckFailedLabel->hide();
  btnCheckVersionUpdate->hide();
  pNewestVersionHintLabel->hide();
  delete movie_;
  movie_ = new QMovie(QStringLiteral(":/Wardline/Resources/versioncheck_loading.gif"));
  movie_->setScaledSize(QSize(32, 32));
  connect(movie_, &QMovie::finished, movie_, &QMovie::start);
  pCheckingNewestVersionHint->setMovie(movie_);
  pCheckingNewestVersionHint->show();
  movie_->start();
  emit singleCheckNewestVersion();
}

void SettingVersionCheckWidget::slotCheckNewestVersionFinished(int iErrorCode, QString pErrorString) {
  if (movie_ != nullptr) movie_->stop();
  pCheckingNewestVersionHint->hide();
  btnCheckVersionUpdate->show();
  if (iErrorCode >= 0) {
    if (context_ != nullptr && context_->GetOwnVersionCode() >= context_->GetNewestAppVersionInfo().versionCode) {
      pNewestVersionHintLabel->show();
    }
  } else if (iErrorCode == kUpToDateCloudCode) {
    pNewestVersionHintLabel->show();
  } else {
    pCheckVersionFailedHint->show();
    pVersionCheckFailedLabel->setText(pErrorString);
    pVersionCheckFailedLabel->show();
  }
}
