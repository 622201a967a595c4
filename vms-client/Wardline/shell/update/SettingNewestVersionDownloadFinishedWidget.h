// The download result page of the update dialog: success with Install, or the
// failure text with Retry and Cancel. GUI thread.
#pragma once
#include <memory>

#include "widgets/HvTitleAbstractWidget.h"

class Ui_SettingNewestVersionDownloadFinishedWidget;
class QLabel;
class QPushButton;

class SettingNewestVersionDownloadFinishedWidget : public HvTitleAbstractWidget {
  Q_OBJECT

 public:
  explicit SettingNewestVersionDownloadFinishedWidget(QWidget* parent = nullptr);
  ~SettingNewestVersionDownloadFinishedWidget() override;

  void setDownloadResult(int code, const QString& text);
  int resultCode() const { return code_; }
  QLabel* hintLabel() const;
  QPushButton* leftButton() const;
  QPushButton* rightButton() const;
  // The filled button, the page's answer: Install after a success, Retry after a failure.
  QWidget* openingFocusWidget() const override;

 signals:
  void signalDownloadNewestVersion();
  void signalNewestVersionInstall();

 public slots:
  void slotDownloadLeftButtonClicked();
  void slotDownloadRightButtonClicked();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::unique_ptr<Ui_SettingNewestVersionDownloadFinishedWidget> ui;

  int32_t code_ = 0;
};
