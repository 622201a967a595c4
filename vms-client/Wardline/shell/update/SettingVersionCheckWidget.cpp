#include "shell/update/SettingVersionCheckWidget.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

#include "resources/IPCStringConstant.h"
#include "ui_SettingVersionCheckWidget.h"
#include "shell/update/UpdateContext.h"
#include "shell/update/UpdatePageText.h"

SettingVersionCheckWidget::SettingVersionCheckWidget(UpdateContext* context, QWidget* parent)
    : HvTitleAbstractWidget(parent), ui(new Ui_SettingVersionCheckWidget()), context_(context) {
  ui->setupUi(this);
  ui->pCurrentVersionHintLabel->setText(
      IPCStringConstant::tr(IPCStringConstant::VERSION).arg(updateAppVersionText(), 0, QLatin1Char(' ')));
  connect(ui->btnCheckVersionUpdate, &QPushButton::clicked, this, &SettingVersionCheckWidget::slotCheckNewestVersion);
  installEventFilter(this);
}

SettingVersionCheckWidget::~SettingVersionCheckWidget() { delete movie_; }

QLabel* SettingVersionCheckWidget::upToDateLabel() const { return ui->pNewestVersionHintLabel; }
QLabel* SettingVersionCheckWidget::failedLabel() const { return ui->pVersionCheckFailedLabel; }
QLabel* SettingVersionCheckWidget::spinnerLabel() const { return ui->pCheckingNewestVersionHint; }
QPushButton* SettingVersionCheckWidget::checkButton() const { return ui->btnCheckVersionUpdate; }

bool SettingVersionCheckWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this && event->type() == QEvent::Show) slotCheckNewestVersion();
  return HvTitleAbstractWidget::eventFilter(watched, event);
}

void SettingVersionCheckWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
  HvTitleAbstractWidget::changeEvent(event);
}

void SettingVersionCheckWidget::slotCheckNewestVersion() {
  ui->pCheckVersionFailedHint->hide();
  ui->pVersionCheckFailedLabel->hide();
  ui->btnCheckVersionUpdate->hide();
  ui->pNewestVersionHintLabel->hide();
  delete movie_;
  movie_ = new QMovie(QStringLiteral(":/Wardline/Resources/versioncheck_loading.gif"));
  movie_->setScaledSize(QSize(32, 32));
  connect(movie_, &QMovie::finished, movie_, &QMovie::start);
  ui->pCheckingNewestVersionHint->setMovie(movie_);
  ui->pCheckingNewestVersionHint->show();
  movie_->start();
  emit singleCheckNewestVersion();
}

void SettingVersionCheckWidget::slotCheckNewestVersionFinished(int iErrorCode, QString pErrorString) {
  if (movie_ != nullptr) movie_->stop();
  ui->pCheckingNewestVersionHint->hide();
  ui->btnCheckVersionUpdate->show();
  if (iErrorCode >= 0) {
    if (context_ != nullptr && context_->GetOwnVersionCode() >= context_->GetNewestAppVersionInfo().versionCode) {
      ui->pNewestVersionHintLabel->show();
    }
  } else if (iErrorCode == kUpToDateCloudCode) {
    ui->pNewestVersionHintLabel->show();
  } else {
    ui->pCheckVersionFailedHint->show();
    // The failure and what the user can do about it.
    const QString next = context_ != nullptr && !context_->HasUpdateServer()
                             ? tr("Ask your administrator to set the update server in deployment.ini.")
                             : tr("Check the network connection, then check again.");
    ui->pVersionCheckFailedLabel->setText(pErrorString + QLatin1Char('\n') + next);
    ui->pVersionCheckFailedLabel->show();
  }
}
