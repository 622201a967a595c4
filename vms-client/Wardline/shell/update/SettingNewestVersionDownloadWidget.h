// The download page of the update dialog: the installer download's progress bar
// and a Cancel button behind a confirmation box. An optional update's page can be
// minimised into the tray menu; on a forced one cancelling ends the program.
// GUI thread; owns its confirmation box.
#pragma once
#include <memory>

#include "widgets/HvTitleAbstractWidget.h"

class HvWarningDialog;
class Ui_SettingNewestVersionDownloadWidget;
class QLabel;
class QProgressBar;
class QPushButton;

class SettingNewestVersionDownloadWidget : public HvTitleAbstractWidget {
  Q_OBJECT

 public:
  explicit SettingNewestVersionDownloadWidget(bool forced, QWidget* parent = nullptr);
  ~SettingNewestVersionDownloadWidget() override;

  void setProgress(int value);
  QProgressBar* progressBar() const;
  QPushButton* cancelButton() const;
  HvWarningDialog* confirmBox() const { return confirm_.get(); }

 signals:
  void signalDialogMinimumClicked();
  void signalNewestVersionDownloadCancelClicked();

 public slots:
  void slotSettingNewestVersionDownload(int iProgress);
  void slotCancelButtonClicked();
  void slotSimulateClick(int iCode) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  std::unique_ptr<Ui_SettingNewestVersionDownloadWidget> ui;

  bool forced_;
  std::unique_ptr<HvWarningDialog> confirm_;
};
