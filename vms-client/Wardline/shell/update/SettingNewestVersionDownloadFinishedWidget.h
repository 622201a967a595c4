// The download result page of the update dialog: success with Install, or the
// failure text with Retry and Cancel. GUI thread.
#pragma once
#include "widgets/HvTitleAbstractWidget.h"

class QLabel;
class QPushButton;

class SettingNewestVersionDownloadFinishedWidget : public HvTitleAbstractWidget {
  Q_OBJECT

 public:
  explicit SettingNewestVersionDownloadFinishedWidget(QWidget* parent = nullptr);

  void setDownloadResult(int code, const QString& text);
  int resultCode() const { return code_; }
  QLabel* hintLabel() const { return pDownloadResultHintLabel; }
  QPushButton* leftButton() const { return btnDownloadResultLeftButton; }
  QPushButton* rightButton() const { return btnDownloadResultRightButton; }

 signals:
  void signalDownloadNewestVersion();
  void signalNewestVersionInstall();

 public slots:
  void slotDownloadLeftButtonClicked();
  void slotDownloadRightButtonClicked();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void setupUi();
  void retranslateUi();

  int32_t code_ = 0;
  QLabel* pDownloadResultHintIcon = nullptr;
  QLabel* pDownloadResultHintLabel = nullptr;
  QPushButton* btnDownloadResultRightButton = nullptr;
  QPushButton* btnDownloadResultLeftButton = nullptr;
};
