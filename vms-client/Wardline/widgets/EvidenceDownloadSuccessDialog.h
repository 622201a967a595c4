#pragma once
// Frameless notice that a download finished: shows the folder it was saved in and offers
// "Open" (today's download folder in the desktop's file browser) and "Cancel". The owner
// names where the external data folder is; every hide emits signalHideWidget.
// GUI thread only.
#include <functional>

#include "widgets/HvBaseDialog.h"

class QLabel;
class QPushButton;

class EvidenceDownloadSuccessDialog : public HvBaseDialog {
  Q_OBJECT

 public:
  explicit EvidenceDownloadSuccessDialog(QWidget* parent);

  // Source of the external data folder, asked each time "Open" is pressed.
  void setExternalDataPathSource(std::function<QString()> source) { m_dataPathSource = std::move(source); }
  void setFilePath(const QString& path);
  // The day's download folder under base: base, one separator, yyyyMMdd, a separator.
  static QString dayFolder(const QString& base, const QDate& day);

  QLabel* pathLabel() const { return labelPath; }
  QPushButton* openButton() const { return btnOpenFile; }
  QPushButton* cancelButton() const { return btnCancel; }
  QPushButton* closeButton() const { return btnClose; }

 signals:
  void signalHideWidget();

 public slots:
  void slotCancelButtonClicked();
  void slotOKButtonClicked();
  void slotOpenFileButtonClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setupUi();
  void retranslateUi();

  QWidget* titleWidget = nullptr;
  QLabel* labelTitle = nullptr;
  QPushButton* btnClose = nullptr;
  QLabel* labelTitle_2 = nullptr;
  QLabel* labelPath = nullptr;
  QPushButton* btnOpenFile = nullptr;
  QPushButton* btnCancel = nullptr;
  std::function<QString()> m_dataPathSource;
};
