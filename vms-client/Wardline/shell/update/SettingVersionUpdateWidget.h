// The update page of the update dialog: the program's and the newest version,
// the change log, and Upgrade Now (Install when the installer is already in the
// data folder) with Later (Exit for a forced update). GUI thread.
#pragma once
#include "widgets/HvTitleAbstractWidget.h"

class QLabel;
class QPushButton;
class QTextEdit;
class UpdateContext;

class SettingVersionUpdateWidget : public HvTitleAbstractWidget {
  Q_OBJECT

 public:
  explicit SettingVersionUpdateWidget(UpdateContext* context, QWidget* parent = nullptr);

  QPushButton* leftButton() const { return btnVersionUpdateLeft; }
  QPushButton* rightButton() const { return btnVersionUpdateRight; }
  QLabel* downloadedLabel() const { return pNewestVersionDownloadedLabel; }
  QTextEdit* logEdit() const { return pVersionInfoTextEdit; }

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
  void setupUi();
  void retranslateUi();

  UpdateContext* context_;
  QLabel* stNewVersionImage = nullptr;
  QLabel* pNewVersionHintLabel = nullptr;
  QLabel* pCurrentVersionLabel = nullptr;
  QLabel* pNewVersionGuideImage = nullptr;
  QLabel* pNewVersionLabel = nullptr;
  QLabel* labelCopyright = nullptr;
  QLabel* pVersionInfoLabel = nullptr;
  QTextEdit* pVersionInfoTextEdit = nullptr;
  QLabel* pNewestVersionDownloadedIcon = nullptr;
  QLabel* pNewestVersionDownloadedLabel = nullptr;
  QPushButton* btnVersionUpdateLeft = nullptr;
  QPushButton* btnVersionUpdateRight = nullptr;
};
