// The version page of the update dialog: the program's version, a check button
// that asks the controller for a version check (also on every show), a spinner
// while it runs and the outcome (up to date or the failure text). GUI thread;
// owns its spinner movie.
#pragma once
#include "widgets/HvTitleAbstractWidget.h"

class QLabel;
class QMovie;
class QPushButton;
class UpdateContext;

class SettingVersionCheckWidget : public HvTitleAbstractWidget {
  Q_OBJECT

 public:
  explicit SettingVersionCheckWidget(UpdateContext* context, QWidget* parent = nullptr);
  ~SettingVersionCheckWidget() override;

  QLabel* upToDateLabel() const { return pNewestVersionHintLabel; }
  QLabel* failedLabel() const { return pVersionCheckFailedLabel; }
  QLabel* spinnerLabel() const { return pCheckingNewestVersionHint; }
  QPushButton* checkButton() const { return btnCheckVersionUpdate; }

 signals:
  void singleCheckNewestVersion();

 public slots:
  void slotCheckNewestVersion();
  void slotCheckNewestVersionFinished(int iErrorCode, QString pErrorString);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setupUi();
  void retranslateUi();

  UpdateContext* context_;
  QMovie* movie_ = nullptr;
  QLabel* pCurrentVersionHintLabel = nullptr;
  QLabel* labelCopyright = nullptr;
  QLabel* pNewestVersionHintLabel = nullptr;
  QPushButton* btnCheckVersionUpdate = nullptr;
  QLabel* pCheckVersionFailedHint = nullptr;
  QLabel* pVersionCheckFailedLabel = nullptr;
  QLabel* pCheckingNewestVersionHint = nullptr;
};
