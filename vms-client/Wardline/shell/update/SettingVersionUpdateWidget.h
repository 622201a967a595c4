// The update page of the update dialog: the program's and the newest version,
// the change log, and Upgrade Now (Install when the installer is already in the
// data folder) with Later (Exit for a forced update). GUI thread.
#pragma once
#include <memory>

#include "widgets/HvTitleAbstractWidget.h"

class Ui_SettingVersionUpdateWidget;
class QLabel;
class QPushButton;
class QTextEdit;
class UpdateContext;

class SettingVersionUpdateWidget : public HvTitleAbstractWidget {
  Q_OBJECT

 public:
  explicit SettingVersionUpdateWidget(UpdateContext* context, QWidget* parent = nullptr);
  ~SettingVersionUpdateWidget() override;

  QPushButton* leftButton() const;
  QPushButton* rightButton() const;
  QLabel* downloadedLabel() const;
  QTextEdit* logEdit() const;
  // Upgrade Now (or Install): what a person opening the offer does first.
  QWidget* openingFocusWidget() const override;

 signals:
  void signalInstallNewestVersion();
  void signalUpgradeNewestVersion();

 public slots:
  void slotVersionUpdateLeftButtonClick();
  void slotVersionUpdateRightButtonClick();
  void slotSimulateClick(int iCode) override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyTexts();
  std::unique_ptr<Ui_SettingVersionUpdateWidget> ui;

  UpdateContext* context_;
};
