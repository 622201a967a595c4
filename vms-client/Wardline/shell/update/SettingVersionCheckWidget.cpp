#include "shell/update/SettingVersionCheckWidget.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

#include "resources/IPCStringConstant.h"
#include "ui_SettingVersionCheckWidget.h"
#include "shell/update/UpdateContext.h"
#include "shell/update/UpdatePageText.h"

namespace {
constexpr int kActionRowPx = 32;  // the check button's row as designed
}  // namespace

SettingVersionCheckWidget::SettingVersionCheckWidget(UpdateContext* context, QWidget* parent)
    : HvTitleAbstractWidget(parent), ui(new Ui_SettingVersionCheckWidget()), context_(context) {
  ui->setupUi(this);
  applyUpdatePageLook(this);
  // The action row grows with a two-line failure text (the form keeps it to
  // one 32-pixel row) and the page with it; the button keeps its own height.
  setMaximumHeight(QWIDGETSIZE_MAX);
  ui->widget_4->setMaximumHeight(QWIDGETSIZE_MAX);
  ui->btnCheckVersionUpdate->setFixedHeight(32);
  ui->pVersionCheckFailedLabel->setMaximumHeight(QWIDGETSIZE_MAX);
  ui->pVersionCheckFailedLabel->setMaximumWidth(QWIDGETSIZE_MAX);
  ui->pVersionCheckFailedLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  ui->horizontalLayout_3->setStretchFactor(ui->pVersionCheckFailedLabel, 1);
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
  fitToContents();
  emit singleCheckNewestVersion();
}

void SettingVersionCheckWidget::slotCheckNewestVersionFinished(int iErrorCode, QString pErrorString) {
  if (movie_ != nullptr) movie_->stop();
  ui->pCheckingNewestVersionHint->hide();
  ui->btnCheckVersionUpdate->show();
  // The check hid the button, and the focus it held went with it: the button is
  // the page's one control, so it takes the focus back unless something else
  // of the window holds it (Return or Space then checks again).
  const QWidget* holder = window()->focusWidget();
  if (holder == nullptr || !holder->isVisible()) ui->btnCheckVersionUpdate->setFocus(Qt::OtherFocusReason);
  if (iErrorCode >= 0) {
    if (context_ != nullptr && context_->GetOwnVersionCode() >= context_->GetNewestAppVersionInfo().versionCode) {
      ui->pNewestVersionHintLabel->show();
    }
  } else if (iErrorCode == kUpToDateCloudCode) {
    ui->pNewestVersionHintLabel->show();
  } else {
    ui->pNewestVersionHintLabel->hide();
    ui->pCheckVersionFailedHint->show();
    // The failure and what the user can do about it; without an update server
    // nothing was asked of the network, so the network is not blamed.
    const bool noServer = context_ != nullptr && !context_->HasUpdateServer();
    const QString what = noServer ? tr("No update server is set.") : pErrorString;
    const QString next = noServer ? tr("Ask your administrator to set the update server in deployment.ini.")
                                  : tr("Check the network connection, then check again.");
    ui->pVersionCheckFailedLabel->setText(what + QLatin1Char('\n') + next);
    ui->pVersionCheckFailedLabel->show();
  }
  fitToContents();
}

void SettingVersionCheckWidget::fitToContents() {
  // The failure text's row is as tall as the text wrapped at the width the row gives it.
  layout()->activate();
  QLabel* failed = ui->pVersionCheckFailedLabel;
  ui->widget_4->setMinimumHeight(failed->isVisibleTo(this) ? qMax(kActionRowPx, failed->heightForWidth(failed->width()))
                                                           : kActionRowPx);
  layout()->invalidate();
  layout()->activate();
  const int needed = qMax(layout()->totalMinimumSize().height(), layout()->totalSizeHint().height());
  const int grow = qMax(minimumHeight(), needed) - height();
  QWidget* dialog = window();
  // The dialog's layout sets the page's height: the dialog grows by what the page lacks.
  if (dialog != this) {
    dialog->resize(dialog->width(), dialog->height() + grow);
  } else {
    resize(width(), height() + grow);
  }
}
