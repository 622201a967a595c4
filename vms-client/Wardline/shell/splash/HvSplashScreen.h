// The start-up splash: background picture, percentage, progress bar, logo and
// an "initializing" line. The program body creates it; the main window reports
// progress and closes it. GUI thread only; owns its child widgets.
#pragma once
#include <QSplashScreen>

class QLabel;
class QProgressBar;

class HvSplashScreen : public QSplashScreen {
  Q_OBJECT

 public:
  explicit HvSplashScreen(const QPixmap& background);
  void setProgress(int n);

  QString percentText() const;
  int barValue() const;

 public slots:
  void progressChanged(int value);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QProgressBar* progressBar;
  QLabel* percentLabel;
  QLabel* logoLabel;
  QLabel* textLabel;
};
