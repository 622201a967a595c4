// The version page of the update dialog: the program's version, a check button
// that asks the controller for a version check (also on every show), a spinner
// while it runs and the outcome (up to date or the failure text). GUI thread;
// owns its spinner movie.
#pragma once
#include <memory>

#include "widgets/HvTitleAbstractWidget.h"

class Ui_SettingVersionCheckWidget;
class QLabel;
class QMovie;
class QPushButton;
class UpdateContext;

class SettingVersionCheckWidget : public HvTitleAbstractWidget {
  Q_OBJECT

 public:
  explicit SettingVersionCheckWidget(UpdateContext* context, QWidget* parent = nullptr);
  ~SettingVersionCheckWidget() override;

  QLabel* upToDateLabel() const;
  QLabel* failedLabel() const;
  QLabel* spinnerLabel() const;
  QPushButton* checkButton() const;

 signals:
  void singleCheckNewestVersion();

 public slots:
  void slotCheckNewestVersion();
  void slotCheckNewestVersionFinished(int iErrorCode, QString pErrorString);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The page takes the height its shown rows need, the dialog with it.
  void fitToContents();

  std::unique_ptr<Ui_SettingVersionCheckWidget> ui;

  UpdateContext* context_;
  QMovie* movie_ = nullptr;
};
