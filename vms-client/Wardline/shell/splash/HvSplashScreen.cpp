/*
 * Draws the start-up picture with a percentage, a bar and a status line laid over it. A progress
 * report sets the label and then the bar, whose value change triggers an immediate repaint.
 */
#include "shell/splash/HvSplashScreen.h"

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>

#include "resources/IPCStringConstant.h"

HvSplashScreen::HvSplashScreen(const QPixmap& background)
    : QSplashScreen(background),
      progressBar(new QProgressBar(this)),
      percentLabel(new QLabel(this)),
      logoLabel(new QLabel(this)),
      textLabel(new QLabel(this)) {
  // The children below sit at fixed pixel positions, so a picture narrower than 660 px would cut
  // off the bar (160 + 500).
  setFixedSize(background.width(), background.height());

  percentLabel->setGeometry(371, 214, 78, 40);
  percentLabel->setStyleSheet("font-family: Microsoft YaHei;color:#FFFFFF;font:28px;");
  percentLabel->setAlignment(Qt::AlignCenter);
  percentLabel->setText("0%");
  percentLabel->raise();

  progressBar->setGeometry(160, 270, 500, 8);
  progressBar->setTextVisible(false);
  progressBar->setStyleSheet(
      "QProgressBar{ background-color: rgba(255,255,255,0.40);border-radius:4px;}         "
      "QProgressBar::chunk {background-color: #4ACBD6;border-radius:4px;}");
  progressBar->setRange(0, 100);
  progressBar->setValue(0);
  progressBar->raise();
  // Connected after the initial value is set, so construction itself triggers no repaint.
  connect(progressBar, SIGNAL(valueChanged(int)), this, SLOT(progressChanged(int)));

  logoLabel->setGeometry(280, 90, 260, 50);
  logoLabel->setPixmap(QPixmap(":/Wardline/Resources/OMNEL_VMS/OMNELVMSLog.svg")
                           .scaled(260, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  logoLabel->raise();

  textLabel->setGeometry(240, 298, 340, 22);
  textLabel->setStyleSheet("font-family: Microsoft YaHei;color:#FFFFFF; font:16px;");
  textLabel->setAlignment(Qt::AlignCenter);
  textLabel->setText(IPCStringConstant::tr("INITIALIZING"));
  textLabel->raise();
}

// The text goes first because changing the bar repaints at once. The bar ignores values outside 0
// to 100: 120 would show "120%" over an unmoved bar.
void HvSplashScreen::setProgress(int n) {
  percentLabel->setText(QString::number(n) + "%");
  progressBar->setValue(n);
}

QString HvSplashScreen::percentText() const { return percentLabel->text(); }

int HvSplashScreen::barValue() const { return progressBar->value(); }

// Paints now instead of waiting for the event loop, which may not run during start-up.
void HvSplashScreen::progressChanged(int) { repaint(); }

// Replaces the base class handler, which hides the splash on a click.
void HvSplashScreen::mousePressEvent(QMouseEvent*) { show(); }
